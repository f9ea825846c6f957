/*
 * Builds one dot class for the LAMS page and shows it with ShowMaskAlternative. MaskDotClass and
 * StartManualMask cut the dots from dbmp at the mask threshold and measure them, while AnalyzeWSI
 * takes its class from FindPatternCells. Each path starts from ClearResult. The click handlers
 * then set view.dotDetails, the panels and the record type in MESSTYPE and MyMess.aType, and
 * ShowActiveMaskAlternative reuses these on every redraw.
 */
#include "measure/mask_measure.h"

#include <cmath>
#include <numbers>

#include "analysis/alternatives.h"
#include "analysis/dot_measures.h"
#include "analysis/grid.h"
#include "analysis/inner_dots.h"
#include "analysis/neighbours.h"
#include "analysis/segmentation.h"
#include "app/value_text.h"
#include "imaging/geometry.h"
#include "imaging/threshold.h"
#include "measure/dot_class_steps.h"
#include "measure/structure_cells.h"

namespace taviron {

namespace {

const TRect WholeImage{0, 0, ImWidth, ImHeight};

// Threshold of the dot measurements: between TH and the population of the dots.
void fillMaskThreshold(const Workbench& wb, AnalysisContext& ctx) {
    // The level lies a quarter of the way from TH towards l in the density view and towards r
    // otherwise: TH 100 and r 180 give (300 + 180) / 4 = 120.
    const int th = wb.aHist.TH;
    FillLocalTh(ctx, wb.isDens ? (3 * th + wb.aHist.l) / 4 : (3 * th + wb.aHist.r) / 4);
}

// Mean segmentation area of the inner (non-border) dots with more than 3 pixels, per colour.
void meanAreas(PDot chain, double& dark, double& light) {
    double sb = 0, sw = 0;
    int nb = 0, nw = 0;
    for (PDot d = chain; d; d = d->next) {
        // Border dots and specks of 3 pixels or less are not counted; the pruning limits in
        // MaskDotClass are fractions of these means.
        if (d->border || d->area <= 3) continue;
        if (d->isblack) {
            sb += d->area;
            ++nb;
        } else {
            sw += d->area;
            ++nw;
        }
    }
    dark = nb ? sb / nb : 0;
    light = nw ? sw / nw : 0;
}

} // namespace

PSortedDotList MaskDotClass(Workbench& wb, AnalysisContext& ctx,
                            const std::function<void(AnalysisContext&)>& fillThreshold,
                            double edgeWeight, ProgressSink& sink, EdgeModel model) {
    // 1. Fresh result. The dots are cut from the grey plane itself: the segmentation only reads
    // it, so a scratch copy would change nothing.
    sink.progress(0);
    ClearResult(ctx);
    const Plane& scratch = wb.dbmp;

    // 2. Threshold.
    fillThreshold(ctx);
    sink.progress(20);
    ClearResult(ctx);

    // 3. Dots: segment, prune by the mean sizes, measure, split by colour.
    fullSizeOverlay(wb);
    ctx.GDotList = GetDots(ctx, scratch, wb.rbmp, ctx.GResult, ctx.ThImage, 0, WholeImage);
    sink.progress(20);
    double bMean = 0, wMean = 0;
    meanAreas(ctx.GDotList, bMean, wMean);
    // The limits are 10 % and 300 % of the dark mean and 1 % and 300 % of the light mean, passed
    // through roundEven; bMean 200 and wMean 500 give 20, 600, 5 and 1500.
    ctx.GDotList = RemoveSmallBigObjects(ctx, ctx.GDotList, ctx.GDotList, ctx.GResult,
                                         int(roundEven(0.1 * bMean)), int(roundEven(3 * bMean)),
                                         int(roundEven(0.01 * wMean)), int(roundEven(3 * wMean)));
    GetAllInnerDots(ctx, ctx.GDotList, ctx.GResult);
    sink.progress(30);
    // Every dot is measured here, border dots included, unlike StartManualMask.
    for (PDot d = ctx.GDotList; d; d = d->next)
        GetDotSizeMask(d, ctx.GResult, edgeWeight, d->fsize, d->fedge);
    sink.progress(50);

    // The dominant colour forms the class; its grid.
    const PSortedDotList cls = dominantColourClass(ctx);

    // 4. Only the dots that fit one grid cell.
    sink.progress(50);
    IgnoreChainDots(cls);
    sink.progress(80);
    makeOnlyAlternative(ctx, cls);
    applyEdgeModel(model, ctx, scratch, cls);
    return cls;
}

void AnalyzeMask(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                 ProgressSink& sink) {
    BusyScope busy(sink);
    const PSortedDotList cls = MaskDotClass(
        wb, ctx, [&wb](AnalysisContext& c) { fillMaskThreshold(wb, c); }, wb.values.ADDEDGE,
        sink, wb.values.edgeModel);

    // 5. Show.
    ShowMaskAlternative(wb, ctx, cls, params.DSF, false, params, view, sink);
    sink.progress(100);
}

void StartManualMask(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                     ProgressSink& sink) {
    BusyScope busy(sink);
    sink.progress(0);
    ClearResult(ctx);
    fillMaskThreshold(wb, ctx);
    sink.progress(20);
    fullSizeOverlay(wb);
    // Same segmentation as MaskDotClass, but without the pruning by mean sizes and without the
    // dominant-colour class.
    ctx.GDotList = GetDots(ctx, wb.dbmp, wb.rbmp, ctx.GResult, ctx.ThImage, 0, WholeImage);
    sink.progress(20);
    for (PDot d = ctx.GDotList; d; d = d->next)
        if (!d->border) GetDotSizeMask(d, ctx.GResult, wb.values.ADDEDGE, d->fsize, d->fedge);
    sink.progress(50);
    // The class comes from NewSortedDotList(ctx, false) instead of the dominant colour, and
    // IgnoreChainDots still filters it.
    const PSortedDotList cls = NewSortedDotList(ctx, false);
    IgnoreChainDots(cls);
    sink.progress(80);
    makeOnlyAlternative(ctx, cls);
    ShowMaskAlternative(wb, ctx, cls, params.DSF, false, params, view, sink);
    sink.progress(100);
}

double pixelPatternRuling(const std::string& WSILcm, const Units& units) {
    double r = 0;
    // isfinite rejects infinities and NaN; anything unreadable, non-finite or not above 0 falls
    // back to 1432.56 / LUnits, which is 716.28 for LUnits 2.
    if (GetValue(WSILcm, r) && std::isfinite(r) && r > 0) return r;
    return 1432.56 / units.LUnits;
}

void AnalyzeWSI(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws, const MaskParams& params,
                MaskView& view, ProgressSink& sink) {
    BusyScope busy(sink);
    const Units& u = wb.units;
    // 1. Fresh result.
    sink.progress(0);
    ClearResult(ctx);

    // 2. .. 11. The nominal ruling, written back rounded, and the cells of the pattern,
    // re-segmented in the grey plane.
    const double r = pixelPatternRuling(params.WSILcm, u);
    // The edit gets back the ruling actually used, so an empty or unreadable edit shows the
    // fallback value.
    view.WSILcm = std::to_string(roundEven(r));
    const PSortedDotList cls = FindPatternCells(wb, ctx, ws, r, MicroDotPicture::Grey, sink);

    // 12. Show with the grid annotation.
    ShowMaskAlternative(wb, ctx, cls, params.DSF, true, params, view, sink);
    sink.progress(100);
}

void AnalyzeMaskbtnClick(Workbench& wb, AnalysisContext& ctx, const MaskParams& params,
                         MaskView& view, ProgressSink& sink) {
    AnalyzeMask(wb, ctx, params, view, sink);
    view.dotDetails = true;
    showMaskPanels(wb, true);
    // The type is stored in both places so ShowActiveMaskAlternative can restore MESSTYPE from the
    // record.
    wb.MESSTYPE = MT_LAMSDOT;
    wb.MyMess.aType = MT_LAMSDOT;
}

void AnalyzeMaskStructClick(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                            const MaskParams& params, MaskView& view, ProgressSink& sink) {
    // Only the pattern handler clears MyMess first; the dot handlers keep the record as it stands.
    wb.MyMess.clear();
    AnalyzeWSI(wb, ctx, ws, params, view, sink);
    // dotDetails stays false until a dot handler runs, so redraws keep the details panel hidden.
    view.dotDetails = false;
    showMaskPanels(wb, false);
    wb.MESSTYPE = MT_LAMSWSI;
    wb.MyMess.aType = MT_LAMSWSI;
}

void ManMaskStart(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                  ProgressSink& sink) {
    StartManualMask(wb, ctx, params, view, sink);
    view.dotDetails = true;
    showMaskPanels(wb, true);
    wb.MESSTYPE = MT_LAMSDOT;
    wb.MyMess.aType = MT_LAMSDOT;
}

double fixedScreenPeriod(double v, const Units& units) {
    // The negated comparison also sends NaN to 0. Example: PixelperInch 1270, LUnits 2.54 and v 50
    // give 1270 / 127 = 10 pixels.
    if (!(v > 0) || !std::isfinite(v)) return 0;
    return units.PixelperInch / (v * units.LUnits);
}

void ShowActiveMaskAlternative(Workbench& wb, AnalysisContext& ctx, const MaskParams& params,
                               MaskView& view, ProgressSink& sink) {
    ShowMaskAlternative(wb, ctx, ctx.ActAlternative, params.DSF, false, params, view, sink);
    showMaskPanels(wb, view.dotDetails);
    sink.progress(100);
    // MESSTYPE returns to the type of the record that the last handler set.
    wb.MESSTYPE = wb.MyMess.aType;
}

} // namespace taviron
