#include "measure/film_burl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/alternatives.h"
#include "analysis/dot_measures.h"
#include "analysis/neighbours.h"
#include "analysis/segmentation.h"
#include "app/value_text.h"
#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/threshold.h"
#include "measure/dot_class_steps.h"
#include "measure/plate_alternative.h"

namespace taviron {

namespace {

// The plate's grey plane (the Plate pair, gamma 1) into dbmp and the density plane into rbmp.
// A plain picture has no working values: its kept byte is the grey, and its density is that of
// the grey taken as a share of full light.
void burlPlanes(Workbench& wb) {
    if (contentMarker(wb.ibmp) == CM_PICTURE) {
        const int w = wb.ibmp.width(), h = wb.ibmp.height();
        wb.dbmp.resize(w, h);
        Plane values(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t g = wb.ibmp.at(x, y, 2);
                wb.dbmp.setGrey(x, y, g);
                if (y > 0) values.setValue(x, y, uint32_t(roundEven(g * 10000.0 / 255)));
            }
        setContentMarker(values, CM_CORRECTED);
        GetHist(wb.aHist, wb.dbmp);
        wb.rbmp.assign(wb.dbmp);
        GetDens16bmpAndHist(wb.aHist, values, wb.rbmp, 150, 50);
        return;
    }
    const TBRConv& pair = BRConv[PG_PLATE];
    GetGrayBmp16Hist(0, 10000, 255, wb.aHist, wb.ibmp, wb.dbmp, pair.m, pair.c, 1.0, wb.maxbr,
                     wb.minbr);
    wb.rbmp.assign(wb.dbmp);
    GetDens16bmpAndHist(wb.aHist, wb.ibmp, wb.rbmp, 150, 50);
}

// The size limit of the SizeLimit text; no number reads 0.
double sizeLimitUm(const BurlInputs& in) {
    double s = 0;
    if (!GetValue(in.SizeLimit, s) || !std::isfinite(s)) return 0;
    return s;
}

} // namespace

int32_t burlSizeLimit(double sUm, double PixelperInch) {
    if (!(sUm > 0) || !(PixelperInch > 0)) return 0;
    const double rho = sUm * PixelperInch / 25400 / 2;
    const double L = std::numbers::pi * rho * rho;
    return L >= 2e9 ? int32_t(2000000000) : int32_t(roundEven(L));
}

uint16_t burlThreshold(int32_t T, int32_t th, int P) {
    const double delta = double(T) - double(th);
    const double rho = delta > 0 ? std::sqrt(delta) : -std::sqrt(-delta);
    const double t = roundEven(rho + 5 + P);
    return uint16_t(std::clamp(t, 0.0, 65535.0));
}

int32_t burlDotSize(int32_t fsize, int32_t fedge, int P) {
    const double e = fedge;
    const double s = P <= 0 ? fsize + e - P * e / 40 : fsize + e - P * e / 20;
    return int32_t(roundEven(s));
}

PlateOutcome KodakDotbtnClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                              const BurlInputs& in, const PlateView& view, ProgressSink& progress) {
    PlateOutcome out;
    if (!modes.ImgCaptured) return out;
    // 1. Manual mode off.
    BusyScope busy(progress);
    modes.ManOn = false;
    progress.progress(0);
    // A record of an earlier measurement must not survive where a value is not measured.
    wb.MyMess.clear();
    const int P = std::clamp(in.PlateTHBar, PlateTHBarMin, PlateTHBarMax);

    // 2. Grey plane, density plane and its histogram.
    burlPlanes(wb);
    out.drawHist = true;

    // 3. Local threshold of the density plane; T its mean.
    ClearResult(ctx);
    progress.progress(0);
    const int32_t T = GetLocalTH(ctx, wb.rbmp, 200, 0, 255, false, 256, 6);

    // 4. Thresholds pulled towards the mean by the root of their distance, raised by the bar.
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            ctx.ThImage.at(x, y) = burlThreshold(T, ctx.ThImage.at(x, y), P);

    // 5. Binary density plane; its inverse shows the burls light.
    BinLocalTh(ctx, wb.rbmp);
    Plane A(wb.rbmp.width(), wb.rbmp.height());
    InvImg(wb.rbmp, A);

    // 6. Light dots up to the size limit.
    ctx.GDotList =
        GetDots(ctx, A, wb.rbmp, ctx.GResult, ctx.ThImage, 0, TRect{0, 0, A.width(), A.height()});
    progress.progress(20);
    const int32_t L = burlSizeLimit(sizeLimitUm(in), wb.units.PixelperInch);
    ctx.GDotList = RemoveLargeObjects(ctx, ctx.GDotList, ctx.GDotList, ctx.GResult, true, 10, L);
    wb.rbmp.assign(wb.dbmp);

    // 7. Sizes with the edge corrected by the bar.
    for (PDot d = ctx.GDotList; d; d = d->next) {
        if (d->isblack || d->border) continue;
        GetDotSizeMask(d, ctx.GResult, 0, d->fsize, d->fedge);
        d->fsize = burlDotSize(d->fsize, d->fedge, P);
    }
    progress.progress(50);

    // 8. The light dots form the class; its grid.
    PDotList wList = nullptr, bList = nullptr;
    long double warea = 0, wedge = 0, barea = 0, bedge = 0;
    int32_t wcount = 0, bcount = 0;
    GetSortedDotListMask(ctx, ctx.GDotList, wList, bList, warea, wedge, barea, bedge, wcount,
                         bcount);
    progress.progress(60);
    const PSortedDotList cls = NewSortedDotList(ctx, true);
    cls->isBlack = false;
    cls->area = double(warea);
    cls->edgelen = double(wedge);
    cls->Count = wcount;
    cls->dots = wList;
    GetNachbarn(cls, cls->dots);
    FreeDotListSimple(ctx.Store, bList);
    cls->distance = GetNachbarAbstand(cls->dots, cls->alpha, 1.25, 5);

    // 9. The only alternative, shown on the Plate page.
    progress.progress(80);
    makeOnlyAlternative(ctx, cls);
    if (!view.display && view.UpdateImage) view.UpdateImage(wb);
    ShowAlternative(wb, ctx, cls, false, modes.GScreen, view.display, view.lang);
    wb.panels.show({"PDotAreaPanel"});
    progress.progress(100);
    out.ran = true;
    out.showDotAreaPanel = true;
    wb.MESSTYPE = MT_NXBURL;
    wb.MyMess.aType = MT_NXBURL;
    return out;
}

} // namespace taviron
