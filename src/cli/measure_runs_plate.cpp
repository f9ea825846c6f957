/*
 * Holds the Plate page's three dot runs, which share runPlate. Their click functions already have
 * PlateHandler's signature, so they are passed directly without adapters. runPlate follows the
 * film flow: captured modes, an optional fixed ruling, the tolerance text, a view with language
 * and display pipeline, then the handler. After the handler it may show the dot class chosen by
 * --alternative. formsPlateClasses recognises these runs by their function pointers.
 */
#include "cli/measure_runs_plate.h"

#include "cli/measure_runs_film.h"
#include "measure/mask_measure.h"
#include "measure/plate_measure.h"

namespace taviron::cli {

namespace {

using PlateHandler = PlateOutcome (*)(Workbench&, AnalysisContext&, PlateModes&, const PlateInputs&,
                                      const PlateView&, ProgressSink&);

std::string runPlate(PlateHandler h, Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                     ProgressSink& sink) {
    PlateModes modes;
    modes.ImgCaptured = true;
    // GScreen is set only when --screen was given, as the Fix button would set it.
    if (in.screen) modes.GScreen = fixedScreenPeriod(*in.screen, wb.units);
    PlateInputs pin;
    pin.PlateDotTol = in.tolerance;
    PlateView view;
    view.lang = in.lang;
    view.UpdateImage = in.updateImage;
    // The outcome is discarded; the caller reads the results from wb and ctx.
    h(wb, ctx, modes, pin, view, sink);
    // Validated after the run, against the classes that this run left in ctx.GAlternative. An
    // out-of-range value returns the message from the film file's check.
    if (in.alternative) {
        if (std::string problem = alternativeProblem(ctx, *in.alternative); !problem.empty())
            return problem;
        ShowPlateAlternativeNo(wb, ctx, modes, *in.alternative, view);
    }
    return {};
}

} // namespace

std::string runPlateDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                         ProgressSink& sink) {
    return runPlate(AnalyzePlateBtnClick, wb, ctx, in, sink);
}

std::string runPlateSolidDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                              ProgressSink& sink) {
    return runPlate(DotAnalyze2THClick, wb, ctx, in, sink);
}

std::string runPlatePixelDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                              ProgressSink& sink) {
    return runPlate(DotNXPixelClick, wb, ctx, in, sink);
}

bool formsPlateClasses(const MeasureRun& r) {
    return r.run == runPlateDots || r.run == runPlateSolidDots || r.run == runPlatePixelDots;
}

} // namespace taviron::cli
