/*
 * Forms the Plate page's dot classes and shows them one at a time. AnalyzeTRANSImage fills
 * ctx.GDotList and ctx.GAlternative from a thresholded plane. AlternativeStep advances
 * ctx.ActAlternative and hands it to ShowAlternative, which writes MyMess and the labels and
 * paints through PaintClassDots. The record converts lengths with 1000 × 25.4 / PixelperInch, the
 * labels with 1000 × DUnits / PixelperInch.
 */
#include "measure/plate_alternative.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/alternatives.h"
#include "analysis/dot_paint.h"
#include "analysis/grid.h"
#include "analysis/inner_dots.h"
#include "analysis/plane_canvas.h"
#include "analysis/plate_dots.h"
#include "analysis/segmentation.h"
#include "app/progress.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "app/view_pipeline.h"
#include "app/workbench.h"
#include "imaging/geometry.h"

namespace taviron {

void AnalyzeTRANSImage(AnalysisContext& ctx, const Plane& FromBit, Plane& ToBit, int Screening,
                       ProgressSink& progress, int aTol, bool fuzzy, double mf, double mfcm,
                       double addEdge) {
    // 1. Fresh result.
    ClearResult(ctx);
    progress.progress(0);
    // 2. Segment the whole image.
    ctx.GDotList = GetDots(ctx, FromBit, ToBit, ctx.GResult, ctx.ThImage, 0,
                           TRect{0, 0, FromBit.width(), FromBit.height()});
    progress.progress(20);
    // 3. Drop specks.
    ctx.GDotList = RemoveSmallObjects(ctx, ctx.GDotList, ctx.GDotList, ctx.GResult, 3);
    progress.progress(50);
    // 4. Inner dots.
    GetAllInnerDotsRec(ctx, ctx.GDotList, ctx.GResult);
    // 5. Dot sizes with the edge weight; the largest dot.
    MeasurePlateDots(ctx, FromBit, addEdge);
    // 6. Alternatives.
    progress.progress(80);
    ctx.GAlternative =
        GetAlternativen(ctx, ctx.GDotList, aTol, 2 * aTol, Screening, fuzzy, mf, mfcm);
    progress.progress(100);
    // ResAvail is set only after the alternatives are formed.
    ctx.ResAvail = true;
}

void ShowAlternative(Workbench& wb, const AnalysisContext& ctx, const TSortedDotList* aAlternative,
                     bool mask, double GScreen, const DisplaySettings* display,
                     const Language* lang) {
    // 1. Fresh view, blank labels.
    if (display) RunDisplayPipeline(wb, *display);
    // Labels are blanked before the null check, so showing no class leaves no earlier label texts.
    ShowEmpty(wb, lang);
    if (!aAlternative) return;
    const TSortedDotList& a = *aAlternative;
    const Units& u = wb.units;
    constexpr double pi = std::numbers::pi;

    // 2. Dot area, ruling and angle from the period.
    if (a.distance > 0) {
        // A GScreen above 1 overrides the measured period; 0 or 1 means none.
        const double d = GScreen > 1 ? GScreen : a.distance;
        double A = DotAreaPercent(a.area, d);
        // A dark class shows the complement: A = 30 becomes 70.
        if (a.isBlack) A = 100 - A;
        wb.MyMess.DotArea = A;
        wb.labels.set("PlateDotAreaRes", SetVal(u.Digits, A) + "%");
        wb.MyMess.LCM = ScreenRulingLcm(u.PixelperInch, d);
        wb.labels.set("PlateLCMResult",
                      SetVal(u.Digits, ScreenRulingShown(u.PixelperInch, u.LUnits, d)));
        wb.MyMess.Alpha = PlateScreenAngle(a.alpha);
        wb.labels.set("PlateAlphaRes", SetVal(u.Digits, wb.MyMess.Alpha) + "°");
    }

    // 3. Diameter and edge factor from the mean size.
    if (a.area > 0) {
        const double r = std::sqrt(a.area / pi);
        // r is the radius of the circle with the mean area: area 314.16 gives r ≈ 10, and at 1270
        // pixels per inch DiamAvg = 20 × 25400 / 1270 = 400.
        wb.MyMess.DiamAvg = 2 * r * 1000 * 25.4 / u.PixelperInch;
        const double D = 2 * r * 1000 * u.DUnits / u.PixelperInch;
        wb.labels.set("PlateDotDiameterRes", SetVal(u.Digits, D));
        wb.labels.set("EFRes", "--.-");
        if (!a.isBlack && D > 5) {
            // EF is 100 × edge length over the circumference of the equal-area circle, so a
            // perfect circle gives 100. It is computed only for light classes with D above 5, and
            // it is never below 100.
            const double EF =
                std::max(100.0, (a.edgelen * u.DUnits / u.PixelperInch) * 100000 / (D * pi));
            wb.MyMess.EdgeFaktor = EF;
            // MyMess keeps the value even when the label stays at the placeholder, from 1000 up.
            if (EF < 1000) wb.labels.set("EFRes", SetVal(u.Digits, EF));
        }
    }

    // 4. Overlay: the class's dots and their cells.
    PaintClassDots(wb.rbmp, ctx, a, mask, false);

    // 5. Spread of the dot diameters.
    double s1 = 0, s2 = 0;
    int n = 0;
    for (PDotList l = a.dots; l; l = l->next) {
        if (!l->dots) continue;
        // Diameters of equal-area circles from fsize; negative sizes count as 0.
        const double di = 2 * std::sqrt(std::max(l->dots->fsize, 0) / pi);
        s1 += di, s2 += di * di, ++n;
    }
    double s = 0;
    if (n > 1) {
        const double m1 = s1 / n, m2 = s2 / n;
        // Sample variance: diameters 10 and 12 give m1 = 11, m2 = 122, var = 2 × 1 = 2, s ≈ 1.41.
        // Tiny values, or negative ones from rounding, give 0.
        const double var = double(n) / (n - 1) * (m2 - m1 * m1);
        s = var < 1e-11 ? 0 : std::sqrt(var);
    }
    wb.MyMess.StdDevDiam = s * 1000 * 25.4 / u.PixelperInch;
    wb.labels.set("StdDevPlate", SetVal(u.Digits, s * 1000 * u.DUnits / u.PixelperInch));
}

void PaintClassDots(Plane& rbmp, const AnalysisContext& ctx, const TSortedDotList& a, bool mask,
                    bool classDotsOnly) {
    PlaneCanvas canvas(rbmp);
    canvas.penColor = PenRed;
    const double cell = std::sqrt(2.0) / 2 * a.distance;
    for (PDotList n = a.dots; n; n = n->next) {
        const PDot p = n->dots;
        if (!p) continue;
        if (classDotsOnly && (p->isblack != a.isBlack || p->border)) continue;
        if (p->isblack) {
            DrawPlateDot(rbmp, p, ctx.GResult, 0, 255, 255, false);
            DrawICell(canvas, p->swp, cell, a.alpha);
        } else {
            DrawPlateDot(rbmp, p, ctx.GResult, 255, 255, 0, mask);
            DrawCell(canvas, p->swp, cell, a.alpha);
        }
    }
}

bool AlternativeStep(Workbench& wb, AnalysisContext& ctx, bool imgCaptured, double GScreen,
                     const DisplaySettings* display, const Language* lang) {
    if (!imgCaptured) return false;
    NextAlternative(ctx);
    // Only an MT_PLATESDOT record paints light dots with the mask.
    ShowAlternative(wb, ctx, ctx.ActAlternative, wb.MyMess.aType == MT_PLATESDOT, GScreen, display,
                    lang);
    wb.MESSTYPE = wb.MyMess.aType;
    return true;
}

} // namespace taviron
