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

namespace taviron {

namespace {

constexpr int PatternSide = 1024;
constexpr int PatternOffset = 128; // first image column of the central square

const TRect WholeImage{0, 0, ImWidth, ImHeight};

// The class becomes the only alternative.
void makeOnlyAlternative(AnalysisContext& ctx, PSortedDotList c) {
    c->next = nullptr;
    c->prev = nullptr;
    ctx.GAlternative = c;
    ctx.ActAlternative = c;
    ctx.GAlternativencount = 1;
}

// The segmentation paints its edges into rbmp and only covers the part of the image that rbmp
// covers; the frequency picture of the line pattern leaves rbmp smaller than the image.
void fullSizeOverlay(Workbench& wb) {
    if (!wb.rbmp.sameSize(wb.dbmp)) wb.rbmp = wb.dbmp;
}

// Threshold of the dot measurements: between TH and the population of the dots.
void fillMaskThreshold(const Workbench& wb, AnalysisContext& ctx) {
    const int th = wb.aHist.TH;
    FillLocalTh(ctx, wb.isDens ? (3 * th + wb.aHist.l) / 4 : (3 * th + wb.aHist.r) / 4);
}

// Mean segmentation area of the inner (non-border) dots with more than 3 pixels, per colour.
void meanAreas(PDot chain, double& dark, double& light) {
    double sb = 0, sw = 0;
    int nb = 0, nw = 0;
    for (PDot d = chain; d; d = d->next) {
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

// The central square of dbmp (columns 128 .. 1151).
Plane centralSquare(const Plane& dbmp) {
    Plane w(PatternSide, PatternSide);
    for (int y = 0; y < PatternSide && y < dbmp.height(); ++y) {
        const uint8_t* s = dbmp.row(y) + 3 * PatternOffset;
        std::copy(s, s + 3 * PatternSide, w.row(y));
    }
    return w;
}

} // namespace

void AnalyzeMask(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                 ProgressSink& sink) {
    BusyScope busy(sink);
    // 1. Fresh result. The dots are cut from the grey plane itself: the segmentation only reads
    // it, so a scratch copy would change nothing.
    sink.progress(0);
    ClearResult(ctx);
    const Plane& scratch = wb.dbmp;

    // 2. Threshold.
    fillMaskThreshold(wb, ctx);
    sink.progress(20);
    ClearResult(ctx);

    // 3. Dots: segment, prune by the mean sizes, measure, split by colour.
    fullSizeOverlay(wb);
    ctx.GDotList = GetDots(ctx, scratch, wb.rbmp, ctx.GResult, ctx.ThImage, 0, WholeImage);
    sink.progress(20);
    double bMean = 0, wMean = 0;
    meanAreas(ctx.GDotList, bMean, wMean);
    ctx.GDotList = RemoveSmallBigObjects(ctx, ctx.GDotList, ctx.GDotList, ctx.GResult,
                                         int(roundEven(0.1 * bMean)), int(roundEven(3 * bMean)),
                                         int(roundEven(0.01 * wMean)), int(roundEven(3 * wMean)));
    GetAllInnerDots(ctx, ctx.GDotList, ctx.GResult);
    sink.progress(30);
    for (PDot d = ctx.GDotList; d; d = d->next)
        GetDotSizeMask(d, ctx.GResult, wb.values.ADDEDGE, d->fsize, d->fedge);
    sink.progress(50);

    PDotList wList = nullptr, bList = nullptr;
    long double warea = 0, wedge = 0, barea = 0, bedge = 0;
    int32_t wcount = 0, bcount = 0;
    const bool dark = GetSortedDotListMask(ctx, ctx.GDotList, wList, bList, warea, wedge, barea,
                                           bedge, wcount, bcount);
    const PSortedDotList cls = NewSortedDotList(ctx, true);
    cls->isBlack = dark;
    cls->area = double(dark ? barea : warea);
    cls->edgelen = double(dark ? bedge : wedge);
    cls->Count = dark ? bcount : wcount;
    cls->dots = dark ? bList : wList;
    FreeDotListSimple(ctx.Store, dark ? wList : bList);
    GetNachbarn(cls, cls->dots);
    cls->distance = GetNachbarAbstand(cls->dots, cls->alpha, 1.25, 5);

    // 4. Only the dots that fit one grid cell.
    sink.progress(50);
    IgnoreChainDots(cls);
    sink.progress(80);
    makeOnlyAlternative(ctx, cls);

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
    ctx.GDotList = GetDots(ctx, wb.dbmp, wb.rbmp, ctx.GResult, ctx.ThImage, 0, WholeImage);
    sink.progress(20);
    for (PDot d = ctx.GDotList; d; d = d->next)
        if (!d->border) GetDotSizeMask(d, ctx.GResult, wb.values.ADDEDGE, d->fsize, d->fedge);
    sink.progress(50);
    const PSortedDotList cls = NewSortedDotList(ctx, false);
    IgnoreChainDots(cls);
    sink.progress(80);
    makeOnlyAlternative(ctx, cls);
    ShowMaskAlternative(wb, ctx, cls, params.DSF, false, params, view, sink);
    sink.progress(100);
}

double pixelPatternRuling(const std::string& WSILcm, const Units& units) {
    double r = 0;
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

    // 2. + 3. Spectrum of the central square.
    Plane W = centralSquare(wb.dbmp);
    ws.iComp.ensure(PatternSide);
    SetImageToComplex(W, ws.iComp, PatternSide, 0, PatternSide);
    sink.progress(3);
    FFT2D(ws.iComp, PatternSide, PatternSide, 1, ws.plans);
    sink.progress(14);

    // 4. Nominal ruling, period and the expected ring.
    const double r = pixelPatternRuling(params.WSILcm, u);
    view.WSILcm = std::to_string(roundEven(r));
    const double p = u.PixelperInch / (u.LUnits * r);
    const double q = PatternSide / p;

    // 5. The strongest ring near it and the pattern angle, folded into [0, 90].
    double w = 0;
    const double rho = GetMaxAmp(ws, PatternSide, q - 2, q + 10, w, ws.iComp);
    double wg = -180 * w / std::numbers::pi;
    while (wg > 90)
        wg -= 90;
    while (wg < 0)
        wg += 90;

    // 6. Band pass around the ring, back to a binary picture of the cells.
    BandPassFilterTimes(PatternSide, ws.iComp, int(roundEven(rho + 5)), int(roundEven(rho - 4)));
    sink.progress(17);
    FFT2D(ws.iComp, PatternSide, PatternSide, -1, ws.plans);
    SetComplexToImage(W, ws.iComp, PatternSide, 3, PatternSide);
    const int TH = GetFFTTH(W, TRect{0, 0, PatternSide - 1, PatternSide - 1}, 0.8);
    SetComplexToImageBin(W, ws.iComp, PatternSide, TH, 3, PatternSide);
    sink.progress(31);

    // 7. The light dots of the binary picture are the cells.
    FillLocalTh(ctx, 128);
    fullSizeOverlay(wb);
    ctx.GDotList = GetDots(ctx, W, wb.rbmp, ctx.GResult, ctx.ThImage, 0,
                           TRect{0, 0, PatternSide, PatternSide});
    sink.progress(44);

    // 8. Threshold of the grey plane (read only, so no copy of it is needed); the labels are
    // written anew cell by cell.
    if (wb.isDens)
        FillLocalTh(ctx, wb.aHist.TH);
    else
        GetLocalTH(ctx, wb.dbmp, 200, 0, 170, false, 256, 4);
    ctx.GResult.clear();

    // 9. The class, with the ring as its provisional period.
    const PSortedDotList cls = NewSortedDotList(ctx, true);
    cls->distance = rho - 3;
    cls->alpha = wg;
    const double c = std::fabs(std::sqrt(2.0) * (rho - 3) / 2);

    // 10. Every light cell re-segmented in the grey plane.
    double sumSize = 0, sumEdge = 0;
    int n = 0;
    PDot first = nullptr;
    PDotList list = nullptr;
    for (PDot d = ctx.GDotList; d; d = d->next) {
        if (d->isblack || d->border) continue;
        if (!GetDotInCellPolygon(ctx, wb.dbmp, *d, c, wg, PatternOffset, 0, ctx.GResult,
                                 ctx.ThImage))
            continue;
        sumSize += d->fsize;
        sumEdge += d->fedge;
        list = NewDotList(ctx.Store, d, list);
        ++n;
        if (!first) first = d;
    }
    sink.progress(93);

    // 11. Class means, grid period and direction, grid table.
    if (n > 0) {
        cls->area = sumSize / n;
        cls->edgelen = sumEdge / n;
    }
    cls->isBlack = false;
    cls->Count = n;
    cls->dots = list;
    GetNachbarn(cls, cls->dots);
    cls->distance = GetNachbarAbstand(cls->dots, cls->alpha, 1.25, 5);
    if (first) FillGrid(ctx, cls, first->swp.X, first->swp.Y);
    sink.progress(98);

    // 12. Show with the grid annotation.
    makeOnlyAlternative(ctx, cls);
    ShowMaskAlternative(wb, ctx, cls, params.DSF, true, params, view, sink);
    sink.progress(100);
}

void AnalyzeMaskbtnClick(Workbench& wb, AnalysisContext& ctx, const MaskParams& params,
                         MaskView& view, ProgressSink& sink) {
    AnalyzeMask(wb, ctx, params, view, sink);
    view.dotDetails = true;
    showMaskPanels(wb, true);
    wb.MESSTYPE = MT_LAMSDOT;
    wb.MyMess.aType = MT_LAMSDOT;
}

void AnalyzeMaskStructClick(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                            const MaskParams& params, MaskView& view, ProgressSink& sink) {
    wb.MyMess.clear();
    AnalyzeWSI(wb, ctx, ws, params, view, sink);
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
    if (!(v > 0) || !std::isfinite(v)) return 0;
    return units.PixelperInch / (v * units.LUnits);
}

void ShowActiveMaskAlternative(Workbench& wb, AnalysisContext& ctx, const MaskParams& params,
                               MaskView& view, ProgressSink& sink) {
    ShowMaskAlternative(wb, ctx, ctx.ActAlternative, params.DSF, false, params, view, sink);
    showMaskPanels(wb, view.dotDetails);
    sink.progress(100);
    wb.MESSTYPE = wb.MyMess.aType;
}

} // namespace taviron
