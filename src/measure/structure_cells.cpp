#include "measure/structure_cells.h"

#include <QString>

#include <cmath>
#include <numbers>
#include <utility>

#include "analysis/alternatives.h"
#include "analysis/grid.h"
#include "analysis/neighbours.h"
#include "analysis/plane_canvas.h"
#include "analysis/segmentation.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "config/language.h"
#include "config/language_ids.h"
#include "imaging/filters.h"
#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/threshold.h"
#include "measure/mask_measure.h"

namespace taviron {

namespace {

constexpr int PatternSide = 1024;
constexpr int PatternOffset = 128; // first image column of the central square

// The central square of dbmp (columns 128 .. 1151).
Plane centralSquare(const Plane& dbmp) {
    Plane w(PatternSide, PatternSide);
    for (int y = 0; y < PatternSide && y < dbmp.height(); ++y) {
        const uint8_t* s = dbmp.row(y) + 3 * PatternOffset;
        std::copy(s, s + 3 * PatternSide, w.row(y));
    }
    return w;
}

// The mask display's labels and the Structure page's labels that take their texts.
constexpr std::pair<const char*, const char*> StructLabels[] = {
    {"MaskDotAreaRes", "SStructAreaREs"},
    {"LCMResult", "SLCMResult"},
    {"AlphaRes", "SAlphaRes"},
    {"StdDevRes", "SStdDevRes"},
    {"DotSizeStdDev", "SDotSizeStdDev"},
    {"CountValue", "SCountValue"},
    {"CountValueG", "SCountValueG"},
    {"CountValueK", "SCountValueK"},
    {"DotDiameterValue", "SDotDiameterValue"},
    {"DotDiameterValueG", "SDotDiameterValueG"},
    {"DotDiameterValueK", "SDotDiameterValueK"},
    {"DotSizeValue", "SDotSizeValue"},
    {"DotSizeValueG", "SDotSizeValueG"},
    {"DotSizeValueK", "SDotSizeValueK"},
};

} // namespace

double patternAngle(double w) {
    double wg = -180 * w / std::numbers::pi;
    while (wg > 90)
        wg -= 90;
    while (wg < 0)
        wg += 90;
    return wg;
}

PSortedDotList FindPatternCells(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                                double ruling, MicroDotPicture picture, ProgressSink& sink) {
    const Units& u = wb.units;

    // Spectrum of the central square.
    Plane W = centralSquare(wb.dbmp);
    ws.iComp.ensure(PatternSide);
    SetImageToComplex(W, ws.iComp, PatternSide, 0, PatternSide);
    sink.progress(3);
    FFT2D(ws.iComp, PatternSide, PatternSide, 1, ws.plans);
    sink.progress(14);

    // The ring of the nominal period and the strongest ring near it.
    const double p = u.PixelperInch / (u.LUnits * ruling);
    const double q = PatternSide / p;
    double w = 0;
    const double rho = GetMaxAmp(ws, PatternSide, q - 2, q + 10, w, ws.iComp);
    const double wg = patternAngle(w);

    // Band pass around the ring, back to a binary picture of the cells.
    BandPassFilterTimes(PatternSide, ws.iComp, int(roundEven(rho + 5)), int(roundEven(rho - 4)));
    sink.progress(17);
    FFT2D(ws.iComp, PatternSide, PatternSide, -1, ws.plans);
    SetComplexToImage(W, ws.iComp, PatternSide, 3, PatternSide);
    const int TH = GetFFTTH(W, TRect{0, 0, PatternSide - 1, PatternSide - 1}, 0.8);
    SetComplexToImageBin(W, ws.iComp, PatternSide, TH, 3, PatternSide);
    sink.progress(31);

    // The light dots of the binary picture are the cells. The segmentation paints into rbmp,
    // which the frequency picture of a line pattern may have left smaller than the image.
    FillLocalTh(ctx, 128);
    if (!wb.rbmp.sameSize(wb.dbmp)) wb.rbmp = wb.dbmp;
    ctx.GDotList = GetDots(ctx, W, wb.rbmp, ctx.GResult, ctx.ThImage, 0,
                           TRect{0, 0, PatternSide, PatternSide});
    sink.progress(44);

    // The micro-dot picture and its threshold; the labels are written anew cell by cell.
    Plane texture;
    const Plane* micro = &wb.dbmp;
    if (wb.isDens) {
        FillLocalTh(ctx, wb.aHist.TH);
    } else if (picture == MicroDotPicture::Texture) {
        TexturKontrast(wb.dbmp, texture, 1, 7);
        InvImg(texture, texture);
        GetLocalTH(ctx, texture, 200, 0, 170, false, 256, 4);
        micro = &texture;
    } else {
        GetLocalTH(ctx, wb.dbmp, 200, 0, 170, false, 256, 4);
    }
    ctx.GResult.clear();

    // The class, with the ring's period as its provisional period (ρ is a radius in the
    // spectrum of side 1024, so the period is 1024 / ρ pixels).
    const PSortedDotList cls = NewSortedDotList(ctx, true);
    const double period = rho > 0 ? PatternSide / rho : 0;
    cls->distance = period;
    cls->alpha = wg;
    const double c = std::fabs(std::sqrt(2.0) * period / 2);

    // Every light cell re-segmented in the micro-dot picture.
    double sumSize = 0, sumEdge = 0;
    int n = 0;
    PDot first = nullptr;
    PDotList list = nullptr;
    if (c > 0) {
        for (PDot d = ctx.GDotList; d; d = d->next) {
            if (d->isblack || d->border) continue;
            if (!GetDotInCellPolygon(ctx, *micro, *d, c, wg, PatternOffset, 0, ctx.GResult,
                                     ctx.ThImage))
                continue;
            sumSize += d->fsize;
            sumEdge += d->fedge;
            list = NewDotList(ctx.Store, d, list);
            ++n;
            if (!first) first = d;
        }
    }
    sink.progress(93);

    // Class means, grid period and direction, grid table.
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

    cls->next = nullptr;
    cls->prev = nullptr;
    ctx.GAlternative = cls;
    ctx.ActAlternative = cls;
    ctx.GAlternativencount = 1;
    return cls;
}

void clearFramePicture(Plane& p) {
    for (int y = 0; y < p.height(); ++y) {
        uint8_t* r = p.row(y);
        std::fill(r, r + 3 * p.width(), uint8_t(255));
    }
    if (p.empty()) return;
    PlaneCanvas c(p);
    c.penColor = PenBlack;
    const int x1 = p.width() - 1, y1 = p.height() - 1;
    const TPoint pts[] = {{0, 0}, {x1, 0}, {x1, y1}, {0, y1}, {0, 0}};
    c.polyline(pts);
    c.plot(0, 0);
}

void ShowPlateStructAlternative(Workbench& wb, AnalysisContext& ctx, const TSortedDotList* tList,
                                int DSF, bool ShowGrid, const StructureParams& params,
                                StructureView& view, ProgressSink& sink) {
    // The mask display computes everything with the Structure tolerance and the class period;
    // its texts then move to the Structure labels and the mask labels return to empty.
    MaskParams mp;
    mp.TolEdit = params.TolEditPlate;
    mp.DSF = DSF;
    mp.lang = params.lang;
    mp.UpdateImage = params.UpdateImage;
    const double edgeBefore = wb.MyMess.EdgeFaktor;
    const double areaBefore = wb.MyMess.DotArea;
    ShowMaskAlternative(wb, ctx, tList, DSF, ShowGrid, mp, view.mask, sink);
    std::vector<std::pair<const char*, std::string>> texts;
    for (const auto& [from, to] : StructLabels)
        texts.emplace_back(to, wb.labels.text(from));
    ShowEmpty(wb, params.lang);
    for (auto& [to, text] : texts)
        wb.labels.set(to, std::move(text));
    wb.MyMess.EdgeFaktor = edgeBefore;

    if (!tList) return;
    // The dot area is the micro dots' share of the cell in both views.
    wb.MyMess.DotArea = areaBefore;
    if (tList->distance > 0) {
        const double A = tList->area / (tList->distance * tList->distance) * 100;
        wb.MyMess.DotArea = A;
        wb.labels.set("SStructAreaREs", SetVal(wb.units.Digits, A) + "%");
        if (params.lang && params.lang->hasSection(QString::fromLatin1(lang::MEASRESULT)))
            wb.labels.set("DotAreaCapStruct", params.lang
                                                  ->text(QString::fromLatin1(lang::MEASRESULT),
                                                         lang::measresult::StructureArea)
                                                  .toStdString());
    }
}

void AnalyzeWSIPlate(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                     const StructureParams& params, StructureView& view, ProgressSink& sink) {
    BusyScope busy(sink);
    sink.progress(0);
    ClearResult(ctx);
    const double r = pixelPatternRuling(params.WSILcmPlate, wb.units);
    view.WSILcmPlate = std::to_string(roundEven(r));
    const PSortedDotList cls = FindPatternCells(wb, ctx, ws, r, MicroDotPicture::Texture, sink);
    ShowPlateStructAlternative(wb, ctx, cls, params.DSF, true, params, view, sink);
    sink.progress(100);
}

void AnalyzeStructurebtnClick(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                              const StructureParams& params, StructureView& view,
                              ProgressSink& sink) {
    view.PlateStructHist.resize(PlateStructHistWidth, PlateStructHistHeight);
    clearFramePicture(view.PlateStructHist);
    wb.MyMess.clear();
    AnalyzeWSIPlate(wb, ctx, ws, params, view, sink);
    wb.panels.show({"PlateStructAreaPanel", "StructLCMPanel"});
    wb.MESSTYPE = MT_PLATEWSIAREA;
    wb.MyMess.aType = MT_PLATEWSIAREA;
}

} // namespace taviron
