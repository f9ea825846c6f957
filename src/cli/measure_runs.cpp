/*
 * Holds the table of runs that the measure command offers, one entry per analysis button: its
 * control name, page, whether it needs a drag, a help line and the function that runs it. The Mask
 * (LAMS) page's own runs are defined here. Each turns RunInputs into the parameters the model
 * operation expects, calls that operation with a local view, and leaves the results in the
 * workbench and analysis context. The line-width runs of three pages share one template that
 * enters the page's line mode and then replays a single drag. The functions for the other pages
 * come from their own files. Lookup is by exact control name.
 */
#include "cli/measure_runs.h"

#include "cli/measure_runs_calibration.h"
#include "cli/measure_runs_film.h"
#include "cli/measure_runs_plate.h"
#include "cli/measure_runs_structure.h"
#include "measure/line_measure.h"
#include "measure/line_pattern.h"
#include "measure/mask_measure.h"

namespace taviron::cli {

namespace {

// Builds fresh parameters for each mask run. GLScreen is set only when --screen was given, so the
// class otherwise reports its own period. WSILcm falls back to the default of the current unit
// mode. A missing annotation becomes 0 (diameter).
MaskParams maskParams(const Workbench& wb, const RunInputs& in) {
    MaskParams p;
    // The Fix button of the page: the class shows the fixed period instead of its own.
    if (in.screen) p.GLScreen = fixedScreenPeriod(*in.screen, wb.units);
    p.TolEdit = in.tolerance;
    p.WSILcm = in.wsiLcm ? *in.wsiLcm : wb.units.pixelPatternDefault();
    p.DSF = in.annotation.value_or(0);
    p.lang = in.lang;
    p.UpdateImage = in.updateImage;
    return p;
}

std::string runMaskDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                        ProgressSink& sink) {
    // The view is local and is dropped on return; what the run measured stays in wb and ctx, which
    // the caller reads afterwards.
    MaskView view;
    AnalyzeMaskbtnClick(wb, ctx, maskParams(wb, in), view, sink);
    return {};
}

std::string runMaskPattern(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                           ProgressSink& sink) {
    MaskView view;
    // The pixel-pattern run also takes the workbench's FFT state, unlike the dot run.
    AnalyzeMaskStructClick(wb, ctx, wb.fft, maskParams(wb, in), view, sink);
    return {};
}

std::string runAutoLine(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                        ProgressSink& sink) {
    // Always reports success; any outcome of AutoLine is left in the workbench.
    AutoLine(wb, ctx, in.lang, sink);
    return {};
}

// The line mode of a page, then one drag at zoom 1.
template <MType Type>
std::string runLineWidth(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                         ProgressSink& sink) {
    // Checked before StartLineMode, so a missing --line leaves the page's mode unchanged.
    if (!in.line) return "--line X0,Y0,X1,Y1 is needed";
    StartLineMode(wb, ctx, Type, in.lang, sink);
    // Index 0 of the option is the press point and index 1 the release point, both in image
    // coordinates.
    const TPoint press = (*in.line)[0], release = (*in.line)[1];
    // CalcLine takes the release point before the press point. Zoom 1 makes the given image
    // coordinates act as screen coordinates. The line length is parsed from its text, which
    // defaults to "500".
    const LineDragResult r =
        CalcLine(wb, ctx, release, press, 1, lineLengthFromText(in.lineLength));
    // The first check is whether both ends lie on segmented area, the second whether a line was
    // fitted; each failure gets its own message.
    if (!r.dotsFound) return "the line does not start and end on a segmented area";
    if (r.fit.code == LO_NONE) return "no line found within the circle around the drag";
    return {};
}

} // namespace

const std::vector<MeasureRun>& measureRuns() {
    // A function-local static, so the table is built once, on the first call, and shared by every
    // later caller, including concurrent ones.
    static const std::vector<MeasureRun> runs{
        {"AnalyzeMaskbtn", PG_LAMS, false, "mask dot area, ruling, angle and size classes",
         runMaskDots},
        {"AnalyzeMaskStruct", PG_LAMS, false, "mask pixel pattern (nominal ruling: WSILcm)",
         runMaskPattern},
        {"AutoLine", PG_LAMS, false, "mask line pattern: dark share, periods, line width",
         runAutoLine},
        {"LineBtn", PG_LAMS, true, "mask line width from the drag --line",
         runLineWidth<MT_LAMSLINE>},
        // --- Plate page
        {"AnalyzePlateBtn", PG_PLATE, false, "plate dot area, ruling, angle, diameter",
         runPlateDots},
        {"DotAnalyze2TH", PG_PLATE, false, "plate solid dots: local thresholds, dilatation",
         runPlateSolidDots},
        {"DotNXPixel", PG_PLATE, false, "plate pixel dots: local thresholds", runPlatePixelDots},
        {"FLinebtn", PG_PLATE, true, "plate line width from the drag --line",
         runLineWidth<MT_PLATELINE>},
        {"KodakDotbtn", PG_PLATE, false, "plate burls (micro dots) up to --size-limit", runBurls},
        // --- Structure page
        {"AnalyzeStructurebtn", PG_STRUCTURE, false,
         "structure cells: dark share, ruling, angle (nominal ruling: WSILcmPlate)",
         runStructurePattern},
        {"StructAutoLine", PG_STRUCTURE, false, "structure line pattern: dark share, periods",
         runStructureLines},
        {"StructureStreifen", PG_STRUCTURE, false,
         "multibeam stripe: darkness inside the stripe (width: --multibeam)", runStructureStripes},
        // --- Film page
        {"FilmLinebtn", PG_FILM, true, "film line width from the drag --line",
         runLineWidth<MT_FILMLINE>},
        {"AnalyzeFilmbtn", PG_FILM, false, "film dot area, ruling, angle, diameter", runFilmDots},
        {"AnalyseKFilmbtn", PG_FILM, false, "film mini dots (3 to 120 pixels)", runFilmMiniDots},
        {"KFilmClusterbtn", PG_FILM, false, "film dot clusters (textured dots)", runFilmClusters},
        // --- Calibration page (computes and prints; writes no file)
        {"CalTargetbtn", PG_CALIBRATION, false, "calibration target: ruling and dot area",
         runCalTarget},
        {"Calibbtn", PG_CALIBRATION, false, "image scale from the target ruling --screen",
         runCalibrate},
        {"CalEdgebtn", PG_CALIBRATION, false, "edge weight from the target's dot area", runCalEdge},
    };
    return runs;
}

const MeasureRun* findMeasureRun(std::string_view name) {
    // Linear, case-sensitive comparison of the string_view against each name; the first match
    // wins.
    for (const MeasureRun& r : measureRuns())
        if (name == r.name) return &r;
    return nullptr;
}

} // namespace taviron::cli
