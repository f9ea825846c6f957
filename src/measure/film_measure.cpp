#include "measure/film_measure.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/alternatives.h"
#include "analysis/dot_measures.h"
#include "analysis/inner_dots.h"
#include "analysis/neighbours.h"
#include "analysis/plate_dots.h"
#include "analysis/segmentation.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "app/view_pipeline.h"
#include "config/language.h"
#include "config/language_ids.h"
#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/sharpness.h"
#include "imaging/threshold.h"
#include "measure/dot_class_steps.h"
#include "measure/plate_alternative.h"

namespace taviron {

namespace {

constexpr double Pi = std::numbers::pi;

// Texts far outside any sensible value must not overflow the integer.
int roundedInput(double v) {
    if (!std::isfinite(v)) return 0;
    return int(roundEven(std::clamp(v, -1e6, 1e6)));
}

// The tolerance of PlateDotTol; a text that is no number reads 0.
double filmTolerance(const FilmInputs& in) {
    double t = 0;
    if (!GetValue(in.PlateDotTol, t) || !std::isfinite(t)) return 0;
    return t;
}

// Common start of the three analyses: modes off, fresh result and grid.
void startAnalysis(AnalysisContext& ctx, FilmModes& modes, ProgressSink& progress) {
    modes.ManOn = false;
    modes.LineOn = false;
    progress.progress(0);
    ClearResult(ctx); // also empties GGrid
}

// Threshold between TH and the dark population (density view) or the bright one.
void fillFilmThreshold(const Workbench& wb, AnalysisContext& ctx, bool towardsDark) {
    const int th = wb.aHist.TH;
    FillLocalTh(ctx, towardsDark ? (3 * th + wb.aHist.l) / 4 : (3 * th + wb.aHist.r) / 4);
}

// A film display of the record's type. A film dot class always shows the share of the printing
// (dark) dots, whichever colour the class has, as the analysis shows it (with the density flag
// it ran with); the mini-dot and cluster classes are shown with the window's flag, as they were
// measured.
void showRecordType(Workbench& wb, const AnalysisContext& ctx, const FilmModes& modes,
                    const FilmView& view) {
    const bool filmDot = wb.MyMess.aType == MT_FILMDOT;
    ShowFilmAlternative(wb, ctx, ctx.ActAlternative, false, false, modes.GFScreen,
                        filmDot || wb.isDens, view);
}

void analysisPanels(Workbench& wb, FilmOutcome& out) {
    wb.panels.show({"FilmDotAreaPanel", "FilmDotDetailsPanel"});
    out.ran = true;
    out.addStatistic = true;
    out.releaseManualButtons = true;
    out.releaseLineButtons = true;
}

} // namespace

double filmDotArea(double area, double d, bool isBlack, bool inv, bool isDens) {
    if (!(d > 0)) return 0;
    double A = area / (d * d) * 100;
    if ((isDens && !isBlack && !inv) || (!isDens && isBlack && inv)) A = 100 - A;
    return A;
}

void ShowFilmAlternative(Workbench& wb, const AnalysisContext& ctx, const TSortedDotList* tList,
                         bool inv, bool mask, double GFScreen, bool isDens, const FilmView& view) {
    // 1. Fresh view and empty labels.
    if (view.display)
        RunDisplayPipeline(wb, *view.display);
    else if (view.UpdateImage)
        view.UpdateImage(wb);
    ShowEmpty(wb, view.lang);
    if (tList) {
        const TSortedDotList& a = *tList;
        const Units& u = wb.units;
        ResultLabels& L = wb.labels;
        TMessung& M = wb.MyMess;

        // 2. Period and cell.
        const double d = GFScreen > 0 ? GFScreen : a.distance;
        const double S = d * d;

        // 3. Dot area and ruling.
        if (S > 0) {
            const double A = filmDotArea(a.area, d, a.isBlack, inv, isDens);
            L.set("FilmDotAreaRes", SetVal(u.Digits, A) + "%");
            M.DotArea = A;
            const QString section = QString::fromLatin1(lang::MEASRESULT);
            if (view.lang && view.lang->hasSection(section))
                L.set("DotAreaCapFilm",
                      view.lang->text(section, lang::measresult::DotArea).toStdString());
            L.set("FilmLCMResult", SetVal(u.Digits, u.PixelperInch / (u.LUnits * d)));
            M.LCM = u.PixelperInch / (d * 2.54);
        }

        // 4. Diameter of the circle of the mean dot size.
        if (a.area > 0)
            L.set("FilmDotDiameterRes",
                  SetVal(u.Digits, 2 * std::sqrt(a.area / Pi) * 1000 * u.DUnits / u.PixelperInch));

        // 5. Angle: the grid direction itself.
        L.set("FilmAlphaREs", SetVal(u.Digits, a.alpha) + "°");
        M.Alpha = a.alpha;

        // 6. Edge factor against the circumference of a circle of the mean size.
        L.set("FilmEdgeFaktorRes", "-.--");
        if (a.edgelen > 0) {
            const double c = 2 * Pi * std::sqrt(a.area / Pi);
            if (c > 5) {
                const double e = a.edgelen * 100 / c;
                if (e < 1000) {
                    L.set("FilmEdgeFaktorRes", SetVal(u.Digits, e));
                    M.EdgeFaktor = e;
                }
            }
        }

        // 7. Overlay: the class's own dots with their cells.
        PaintClassDots(wb.rbmp, ctx, a, mask, true);
    }
    // 8. The window shows rbmp. The page shows the record's measurement again (the emptying
    // above cleared it), so a later click takes the type shown from the record.
    wb.MESSTYPE = wb.MyMess.aType;
}

int PrepareFilm(Workbench& wb) {
    // 1. The film's grey plane. A plain picture keeps its red byte: it holds no working values.
    rebuildPageGrey(wb, PG_FILM);
    // 2. Threshold and the two populations.
    int32_t prozent = 0, th = 0, l = 0, r = 0;
    GetThreshold(wb.aHist, 0, 257, prozent, th, l, r);
    // 3. Smoothing, the overlay plane and a fresh record.
    DrawSharp(wb.dbmp);
    wb.rbmp.assign(wb.dbmp);
    wb.MyMess.clear();
    return r;
}

void AnalyzeStandardFilm(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                         const FilmInputs& in, const FilmView& view, ProgressSink& progress) {
    // 1. Common start. The segmentation only reads dbmp, so it needs no scratch copy.
    BusyScope busy(progress);
    startAnalysis(ctx, modes, progress);
    fullSizeOverlay(wb);

    // 2. Threshold plane (the density flag is set during this analysis).
    fillFilmThreshold(wb, ctx, true);
    progress.progress(20);

    // 3. Tolerance; no frequency hint.
    const double tau = filmTolerance(in);
    modes.maxf = 0;
    modes.maxfcm = 0;

    // 4. Segmentation, dot sizes and alternatives.
    AnalyzeTRANSImage(ctx, wb.dbmp, wb.rbmp, roundedInput(modes.GFScreen), progress,
                      roundedInput(tau), tau >= 50, modes.maxf, modes.maxfcm, wb.values.ADDEDGE);
    applyEdgeModel(wb.values.edgeModel, ctx, wb.dbmp, ctx.GAlternative);

    // 5. The first class, as the share of the printing dots: a class of the clear holes between
    // them (a film above 50 %) shows the complement of its own share.
    ctx.ActAlternative = ctx.GAlternative;
    ShowFilmAlternative(wb, ctx, ctx.ActAlternative, false, false, modes.GFScreen, wb.isDens, view);
    progress.progress(100);
}

void AnalyzeFilm(Workbench& wb, AnalysisContext& ctx, FilmModes& modes, const FilmView& view,
                 ProgressSink& progress) {
    // 1. Common start.
    BusyScope busy(progress);
    startAnalysis(ctx, modes, progress);
    fullSizeOverlay(wb);

    // 2. Threshold towards the dots' population.
    fillFilmThreshold(wb, ctx, wb.isDens);
    progress.progress(20);
    ClearResult(ctx);

    // 3. Dots of 3 to 120 pixels of either colour, sized without their edge.
    ctx.GDotList = GetDots(ctx, wb.dbmp, wb.rbmp, ctx.GResult, ctx.ThImage, 0,
                           TRect{0, 0, wb.dbmp.width(), wb.dbmp.height()});
    progress.progress(20);
    ctx.GDotList =
        RemoveSmallBigObjects(ctx, ctx.GDotList, ctx.GDotList, ctx.GResult, 0, 120, 0, 120);
    GetAllInnerDots(ctx, ctx.GDotList, ctx.GResult);
    progress.progress(30);
    for (PDot d = ctx.GDotList; d; d = d->next)
        GetDotSizeMask(d, ctx.GResult, 0, d->fsize, d->fedge);
    progress.progress(50);

    // 4. The dominant colour forms the class; its grid.
    const PSortedDotList cls = dominantColourClass(ctx);

    // 5. Only the dots that fit one grid cell; the class is the only alternative.
    progress.progress(50);
    IgnoreChainDots(cls);
    progress.progress(80);
    makeOnlyAlternative(ctx, cls);
    applyEdgeModel(wb.values.edgeModel, ctx, wb.dbmp, cls);
    ShowFilmAlternative(wb, ctx, cls, false, false, modes.GFScreen, wb.isDens, view);
    progress.progress(100);
}

void AnalyzeKFilm(Workbench& wb, AnalysisContext& ctx, FilmModes& modes, const FilmView& view,
                  ProgressSink& progress, int FilterTh) {
    // 1. Common start.
    BusyScope busy(progress);
    startAnalysis(ctx, modes, progress);
    progress.progress(0);
    fullSizeOverlay(wb);
    Plane A;
    A.assign(wb.dbmp);

    // 2. Cluster filter: a wide count joins the parts of an element, a narrow one shrinks the
    // joined area back; the result is binary, so a mid threshold segments it.
    Dilatation(wb.dbmp, A, 2, 6, FilterTh, 5);
    Dilatation(A, wb.rbmp, 2, 3, FilterTh, 48);
    A.assign(wb.rbmp);
    wb.rbmp.assign(wb.dbmp);
    FillLocalTh(ctx, 128);
    progress.progress(20);

    // 3. Clusters from (10, 10) on; specks go; inner dots.
    ctx.GDotList =
        GetDots(ctx, A, wb.rbmp, ctx.GResult, ctx.ThImage, 0, TRect{10, 10, A.width(), A.height()});
    progress.progress(20);
    ctx.GDotList = RemoveSmallObjects(ctx, ctx.GDotList, ctx.GDotList, ctx.GResult, 3);
    progress.progress(50);
    GetAllInnerDotsRec(ctx, ctx.GDotList, ctx.GResult);
    ctx.MaxDot = nullptr;

    // 4. Sizes with the edge weight on the filtered picture; the largest cluster.
    MeasurePlateDots(ctx, A, wb.values.ADDEDGE);

    // 5. Alternatives.
    progress.progress(80);
    ctx.GAlternative = GetAlternativen(ctx, ctx.GDotList, 10, 20, 0, false, 0, 0);
    ctx.ActAlternative = ctx.GAlternative;
    progress.progress(100);
    ctx.ResAvail = true;
    ShowFilmAlternative(wb, ctx, ctx.ActAlternative, false, true, modes.GFScreen, wb.isDens, view);
    progress.progress(100);
}

FilmOutcome AnalyzeFilmbtnClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                                const FilmInputs& in, const FilmView& view,
                                ProgressSink& progress) {
    FilmOutcome out;
    if (!modes.ImgCaptured) return out;
    BusyScope busy(progress);
    const bool dens = wb.isDens;
    wb.isDens = true;
    PrepareFilm(wb);
    AnalyzeStandardFilm(wb, ctx, modes, in, view, progress);
    wb.isDens = dens;
    analysisPanels(wb, out);
    wb.MESSTYPE = MT_FILMDOT;
    wb.MyMess.aType = MT_FILMDOT;
    progress.progress(100);
    return out;
}

FilmOutcome AnalyseKFilmbtnClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                                 const FilmView& view, ProgressSink& progress) {
    FilmOutcome out;
    if (!modes.ImgCaptured) return out;
    BusyScope busy(progress);
    PrepareFilm(wb);
    AnalyzeFilm(wb, ctx, modes, view, progress);
    analysisPanels(wb, out);
    wb.MESSTYPE = MT_FILMSDOT;
    wb.MyMess.aType = MT_FILMSDOT;
    return out;
}

FilmOutcome KFilmClusterbtnClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                                 const FilmView& view, ProgressSink& progress) {
    FilmOutcome out;
    if (!modes.ImgCaptured) return out;
    BusyScope busy(progress);
    const int r = PrepareFilm(wb);
    wb.MESSTYPE = MT_FILMCLUSTER;
    wb.MyMess.aType = MT_FILMCLUSTER;
    AnalyzeKFilm(wb, ctx, modes, view, progress, r);
    analysisPanels(wb, out);
    return out;
}

FilmOutcome ManFilmbtnClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                            const FilmView& view, ProgressSink& progress) {
    FilmOutcome out;
    if (!modes.ImgCaptured) return out;
    out.ran = true;
    if (modes.ManOn) {
        // 1. Second click: the mode ends.
        modes.ManOn = false;
        modes.LineOn = false;
        out.releaseManualButtons = true;
        out.releaseLineButtons = true;
        out.hideFilmParameterPages = true;
    } else {
        // 2. Segment at the dark side of the threshold, an empty light class to fill by hand.
        BusyScope busy(progress);
        out.manFilmDown = true;
        progress.progress(0);
        ClearResult(ctx);
        FillLocalTh(ctx, (3 * wb.aHist.TH + wb.aHist.l) / 4);
        fullSizeOverlay(wb);
        SegmentManualPlate(ctx, wb.dbmp, wb.rbmp, 2.0,
                           [&progress](int p) { progress.progress(p == 20 ? 40 : p); });
        const PSortedDotList cls = NewSortedDotList(ctx, true);
        cls->isBlack = false;
        IgnoreChainDots(cls);
        progress.progress(80);
        makeOnlyAlternative(ctx, cls);
        wb.MyMess.aType = MT_FILMDOT;
        ShowFilmAlternative(wb, ctx, cls, false, false, modes.GFScreen, true, view);
        progress.progress(100);
        modes.ManOn = true;
    }
    // 3. Both ways the page shows a film dot measurement.
    wb.panels.show({"FilmDotAreaPanel"});
    wb.MESSTYPE = MT_FILMDOT;
    wb.MyMess.aType = MT_FILMDOT;
    return out;
}

FilmOutcome FilmAlternativeClick(Workbench& wb, AnalysisContext& ctx, FilmModes& modes,
                                 const FilmView& view) {
    FilmOutcome out;
    if (!modes.ImgCaptured) return out;
    modes.ManOn = false;
    out.releaseManualButtons = true;
    if (ctx.ActAlternative)
        ctx.ActAlternative = ctx.ActAlternative->next ? ctx.ActAlternative->next : ctx.GAlternative;
    showRecordType(wb, ctx, modes, view);
    out.ran = true;
    wb.panels.show({"FilmDotAreaPanel"});
    return out;
}

FilmOutcome FixFScreenbtnClick(Workbench& wb, const AnalysisContext& ctx, FilmModes& modes,
                               bool& fixDown, const RulingQuery& query, const FilmView& view) {
    FilmOutcome out;
    out.ran = true;
    // 1. + 2. Release the fixed ruling, or ask for one.
    toggleFixedScreen(wb, query, "LCMLabelFilm", "FilmLCMResult", modes.GFScreen, fixDown);
    // 3. The shown class again with the new period.
    showRecordType(wb, ctx, modes, view);
    wb.panels.show({"FilmDotAreaPanel"});
    return out;
}

bool FilmDotClick(Workbench& wb, AnalysisContext& ctx, const FilmModes& modes, int x, int y,
                  bool ctrl, bool shift, const FilmView& view) {
    if (!modes.ImgCaptured || !ctx.ActAlternative) return false;
    const bool changed = EditAlternativeDot(ctx, x, y, ctrl, shift, modes.ManOn) != DotEdit::None;
    showRecordType(wb, ctx, modes, view);
    wb.panels.show({"FilmDotAreaPanel"});
    return changed;
}

bool ShowFilmAlternativeNo(Workbench& wb, AnalysisContext& ctx, FilmModes& modes, int n,
                           const FilmView& view) {
    if (!modes.ImgCaptured || n < 1 || !ctx.GAlternative) return false;
    ctx.ActAlternative = alternativeBefore(ctx, n);
    FilmAlternativeClick(wb, ctx, modes, view);
    return true;
}

} // namespace taviron
