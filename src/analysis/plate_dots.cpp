#include "analysis/plate_dots.h"

#include "analysis/alternatives.h"
#include "analysis/dot_measures.h"
#include "analysis/inner_dots.h"
#include "analysis/segmentation.h"
#include "imaging/geometry.h"
#include "imaging/threshold.h"

namespace taviron {

namespace {

void report(const PlateProgressFn& progress, int percent) {
    if (progress) progress(percent);
}

void measureDots(AnalysisContext& ctx, const Plane& FromBit, double edgeWeight, bool findMax) {
    for (PDot d = ctx.GDotList; d; d = d->next) {
        if (d->border) continue;
        int32_t area = 0, edgelen = 0;
        GetDotSize(d, FromBit, ctx.GResult, 255, 0, area, edgelen);
        d->fsize = int32_t(roundEven(area + edgelen * edgeWeight));
        d->fedge = edgelen;
        // The first of equal dots stays the largest.
        if (findMax && (!ctx.MaxDot || d->fsize > ctx.MaxDot->fsize)) ctx.MaxDot = d;
    }
}

} // namespace

void MeasurePlateDots(AnalysisContext& ctx, const Plane& FromBit, double edgeWeight) {
    measureDots(ctx, FromBit, edgeWeight, true);
}

void AnalyzeKPlateDots(AnalysisContext& ctx, const Plane& dbmp, Plane& rbmp, Plane& W,
                       const KPlateParams& p, const PlateProgressFn& progress) {
    // Local threshold map of the grey plane.
    W.assign(dbmp);
    GetLocalTH(ctx, W, 255, 0, 170, false, 256, 4);

    // Solid dots: a wide count filter opens the gaps between dots, a narrow one closes what the
    // first left ragged; the result is nearly binary, so one mid threshold segments it.
    if (p.dilate) {
        DilatationLTH(dbmp, W, ctx.ThImage, 2, 9, 2);
        DilatationLTH(W, rbmp, ctx.ThImage, 2, 3, 47);
        W.assign(rbmp);
        FillLocalTh(ctx, 128);
    }
    rbmp.assign(dbmp);
    report(progress, 20);

    // Segment away from the frame the filters leave unwritten.
    ctx.GDotList = GetDots(ctx, W, rbmp, ctx.GResult, ctx.ThImage, 0,
                           TRect{10, 10, W.width() - 10, W.height() - 10});
    ctx.GDotList = RemoveSmallObjects(ctx, ctx.GDotList, ctx.GDotList, ctx.GResult, 3);
    report(progress, 50);
    GetAllInnerDotsRec(ctx, ctx.GDotList, ctx.GResult);

    measureDots(ctx, W, p.edgeWeight, true);
    report(progress, 80);

    ctx.GAlternative =
        GetAlternativen(ctx, ctx.GDotList, p.aTol, 2 * p.aTol, p.Screening, p.aTol > 50, 0, 0);
    ctx.ActAlternative = ctx.GAlternative;
    report(progress, 100);
    ctx.ResAvail = true;
}

void SegmentManualPlate(AnalysisContext& ctx, const Plane& dbmp, Plane& rbmp, double edgeWeight,
                        const PlateProgressFn& progress) {
    ctx.GDotList = GetDots(ctx, dbmp, rbmp, ctx.GResult, ctx.ThImage, 0,
                           TRect{0, 0, dbmp.width(), dbmp.height()});
    report(progress, 20);
    // No largest dot here: the class of hand-picked dots takes every dot's own edge length.
    measureDots(ctx, dbmp, edgeWeight, false);
    report(progress, 50);
}

} // namespace taviron
