#include "measure/plate_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/alternatives.h"
#include "analysis/plate_dots.h"
#include "analysis/segmentation.h"
#include "app/value_text.h"
#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/sharpness.h"
#include "imaging/threshold.h"
#include "measure/dot_class_steps.h"
#include "measure/plate_alternative.h"

namespace taviron {

namespace {

// Texts far outside any sensible tolerance must not overflow the integer.
int roundedInput(double v) {
    return int(roundEven(std::clamp(v, -1e6, 1e6)));
}

int selectThreshold(THist& h, int von) {
    int32_t prozent = 0, th = 0, l = 0, r = 0;
    return GetThreshold(h, von, 257, prozent, th, l, r);
}

// Common start of the automatic plate dot analyses.
void startAnalysis(Workbench& wb, PlateModes& modes, ProgressSink& progress, PlateOutcome& out) {
    modes.ManOn = false;
    out.releaseManualButtons = true;
    progress.progress(0);
    // A record of an earlier measurement must not survive into this one where a value is not
    // measured (no class, no period).
    wb.MyMess.clear();
}

// Common end: the panel, and the record for the statistics.
void endAnalysis(PlateOutcome& out, ProgressSink& progress) {
    progress.progress(100);
    out.showDotAreaPanel = true;
    out.addStatistic = true;
    out.ran = true;
}

// ShowAlternative empties the labels and with them the shown type; the type shown is the
// record's.
void showClass(Workbench& wb, const AnalysisContext& ctx, const TSortedDotList* cls, double GScreen,
               const PlateView& view) {
    if (!view.display && view.UpdateImage) view.UpdateImage(wb);
    ShowAlternative(wb, ctx, cls, wb.MyMess.aType == MT_PLATESDOT, GScreen, view.display,
                    view.lang);
    wb.panels.show({"PDotAreaPanel"});
    wb.MESSTYPE = wb.MyMess.aType;
}

// The handlers' common preparation of the local-threshold analyses: the plate's grey plane,
// a copy into rbmp, the threshold from bin 20 and the smoothing. Returns the threshold.
int prepareLocalAnalysis(Workbench& wb) {
    rebuildPageGrey(wb, PG_PLATE);
    wb.rbmp.assign(wb.dbmp);
    const int th = selectThreshold(wb.aHist, 20);
    DrawSharp(wb.dbmp);
    return th;
}

PlateOutcome runLocalAnalysis(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                              const PlateInputs& in, const PlateView& view, ProgressSink& progress,
                              MType type, int P) {
    PlateOutcome out;
    if (!modes.ImgCaptured) return out;
    BusyScope busy(progress);
    startAnalysis(wb, modes, progress, out);
    const int th = prepareLocalAnalysis(wb);
    wb.MESSTYPE = type;
    wb.MyMess.aType = type;
    out.drawHist = type == MT_PLATESDOT;
    AnalyzeKPlate(wb, ctx, modes, in, view, progress, 0, P, plateTolerance(in),
                  roundedInput(modes.GScreen));
    out.histMarkX = th + 1;
    endAnalysis(out, progress);
    return out;
}

} // namespace

int plateTolerance(const PlateInputs& in) {
    return roundedInput(GetVal(in.PlateDotTol));
}

PlateOutcome AnalyzePlateBtnClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                                  const PlateInputs& in, const PlateView& view,
                                  ProgressSink& progress) {
    PlateOutcome out;
    if (!modes.ImgCaptured) return out;
    BusyScope busy(progress);
    startAnalysis(wb, modes, progress, out);

    // 1. Threshold: fixed or automatic on the density plane, else on the plate's grey plane.
    if (wb.isDens) {
        const double v = GetVal(in.PlateDensEdit);
        if (v > 0)
            wb.aHist.TH = uint16_t(std::clamp<int64_t>(roundEven(v * 100), 0, 10000));
        else
            selectThreshold(wb.aHist, 0);
    } else {
        rebuildPageGrey(wb, PG_PLATE);
        selectThreshold(wb.aHist, 0);
        DrawSharp(wb.dbmp);
        wb.rbmp.assign(wb.dbmp);
    }
    // 2. Threshold plane.
    out.drawHist = true;
    FillLocalTh(ctx, wb.aHist.TH);

    // 3. Classes, without a frequency hint.
    const int t = plateTolerance(in);
    fullSizeOverlay(wb);
    modes.maxf = 0;
    modes.maxfcm = 0;
    AnalyzeTRANSImage(ctx, wb.dbmp, wb.rbmp, roundedInput(modes.GScreen), progress, t, t >= 50,
                      modes.maxf, modes.maxfcm, wb.values.ADDEDGE);
    applyEdgeModel(wb.values.edgeModel, ctx, wb.dbmp, ctx.GAlternative);

    // 4. Dark and light are swapped in a density plane.
    if (wb.isDens)
        for (PSortedDotList a = ctx.GAlternative; a; a = a->next)
            a->isBlack = !a->isBlack;

    // 5. The first class.
    ctx.ActAlternative = ctx.GAlternative;
    wb.MESSTYPE = MT_PLATEDOT;
    wb.MyMess.aType = MT_PLATEDOT;
    showClass(wb, ctx, ctx.ActAlternative, modes.GScreen, view);

    endAnalysis(out, progress);
    return out;
}

void AnalyzeKPlate(Workbench& wb, AnalysisContext& ctx, PlateModes& modes, const PlateInputs& in,
                   const PlateView& view, ProgressSink& progress, int /*FilterTh*/, int P, int aTol,
                   int Screening) {
    // 1. Fresh result, modes off.
    BusyScope busy(progress);
    modes.ManOn = false;
    modes.LineOn = false;
    progress.progress(0);
    ClearResult(ctx); // also empties GGrid

    // 2. to 8. Local threshold, segmentation, dot sizes and classes.
    KPlateParams p;
    p.dilate = P > 0;
    p.aTol = aTol;
    p.Screening = Screening;
    p.edgeWeight = in.ZOLKStructureFlag ? 0.0 : wb.values.ADDEDGEK;
    Plane W;
    AnalyzeKPlateDots(ctx, wb.dbmp, wb.rbmp, W, p,
                      [&progress](int percent) { progress.progress(percent); });
    showClass(wb, ctx, ctx.ActAlternative, modes.GScreen, view);
}

PlateOutcome DotAnalyze2THClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                                const PlateInputs& in, const PlateView& view,
                                ProgressSink& progress) {
    return runLocalAnalysis(wb, ctx, modes, in, view, progress, MT_PLATESDOT, 1);
}

PlateOutcome DotNXPixelClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                             const PlateInputs& in, const PlateView& view, ProgressSink& progress) {
    return runLocalAnalysis(wb, ctx, modes, in, view, progress, MT_NXPixel, 0);
}

PlateOutcome ManPlatebtnClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                              const PlateView& view, ProgressSink& progress) {
    PlateOutcome out;
    if (!modes.ImgCaptured) return out;
    out.ran = true;
    out.showDotAreaPanel = true;
    wb.panels.show({"PDotAreaPanel"});
    if (modes.ManOn) {
        // 1. Second click: the mode ends.
        modes.ManOn = false;
        modes.LineOn = false;
        out.releaseManualButtons = true;
    } else {
        // 2. Segment with the global threshold and start with an empty light class.
        BusyScope busy(progress);
        out.manPlateDown = true;
        progress.progress(0);
        ClearResult(ctx);
        FillLocalTh(ctx, wb.aHist.TH);
        fullSizeOverlay(wb);
        SegmentManualPlate(ctx, wb.dbmp, wb.rbmp, wb.values.ADDEDGE,
                           [&progress](int percent) { progress.progress(percent); });
        PSortedDotList cls = NewSortedDotList(ctx, true);
        cls->isBlack = false;
        ctx.GAlternative = cls;
        ctx.ActAlternative = cls;
        ctx.GAlternativencount = 1;
        wb.MyMess.aType = MT_PLATEDOT;
        showClass(wb, ctx, cls, modes.GScreen, view);
        progress.progress(100);
        modes.ManOn = true;
    }
    // 3. Both ways the page shows a plate dot measurement.
    wb.MyMess.aType = MT_PLATEDOT;
    wb.MESSTYPE = MT_PLATEDOT;
    return out;
}

bool PlateDotClick(Workbench& wb, AnalysisContext& ctx, const PlateModes& modes, int x, int y,
                   bool ctrl, bool shift, const PlateView& view) {
    wb.panels.show({"PDotAreaPanel"});
    if (EditAlternativeDot(ctx, x, y, ctrl, shift, modes.ManOn) == DotEdit::None) return false;
    showClass(wb, ctx, ctx.ActAlternative, modes.GScreen, view);
    return true;
}

PlateOutcome FixScreenbtnClick(Workbench& wb, const AnalysisContext& ctx, PlateModes& modes,
                               bool& fixDown, const RulingQuery& query, const PlateView& view) {
    PlateOutcome out;
    out.ran = true;
    // 1. + 2. Release the fixed screen, or ask for one.
    toggleFixedScreen(wb, query, "LCMLabelPlate", "PlateLCMResult", modes.GScreen, fixDown);
    // 3. The shown class again with the new period.
    showClass(wb, ctx, ctx.ActAlternative, modes.GScreen, view);
    out.showDotAreaPanel = true;
    return out;
}

PlateOutcome PlateAlternativeClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                                   const PlateView& view) {
    PlateOutcome out;
    if (!modes.ImgCaptured) return out;
    NextAlternative(ctx);
    showClass(wb, ctx, ctx.ActAlternative, modes.GScreen, view);
    modes.ManOn = false;
    out.ran = true;
    out.releaseManualButtons = true;
    out.showDotAreaPanel = true;
    return out;
}

bool ShowPlateAlternativeNo(Workbench& wb, AnalysisContext& ctx, PlateModes& modes, int n,
                            const PlateView& view) {
    if (!modes.ImgCaptured || n < 1 || !ctx.GAlternative) return false;
    ctx.ActAlternative = alternativeBefore(ctx, n);
    PlateAlternativeClick(wb, ctx, modes, view);
    return true;
}

std::string plateStructContrastText(int position) {
    return std::to_string(position);
}

} // namespace taviron
