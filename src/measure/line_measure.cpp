#include "measure/line_measure.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "analysis/plane_canvas.h"
#include "analysis/segmentation.h"
#include "analysis/subpixel_edge.h"
#include "app/value_text.h"
#include "app/view_empty.h"
#include "imaging/geometry.h"
#include "imaging/threshold.h"

namespace taviron {

namespace {

constexpr Rgb EdgeGreen{0, 255, 0};

bool insideImage(TPoint p) {
    return p.X >= 0 && p.Y >= 0 && p.X < ImWidth && p.Y < ImHeight;
}

const char* widthLabelOfPage(int page) {
    switch (page) {
    case PG_LAMS:
        return "LineWidthRes";
    case PG_PLATE:
        return "FLineWidthRes";
    case PG_FILM:
        return "FilmLineWidthRes";
    default:
        return "";
    }
}

// Centre of the gap fit: with both ends on the same dot, the middle of the next run along the
// middle row; otherwise between the two dots' boxes.
TPoint gapCentre(const TIntImage& R, const TDot& A, const TDot& B, TPoint p1, TPoint p2) {
    const int ym = (p1.Y + p2.Y) / 2;
    const uint16_t id1 = R.at(p1.X, p1.Y) & IDMask;
    const uint16_t id2 = R.at(p2.X, p2.Y) & IDMask;
    if (id1 != id2) return TPoint{(A.Outrect.Right + B.Outrect.Left) / 2, ym};
    int x = p1.X + 1;
    while ((R.at(x, ym) & IDMask) == id1 && x < p2.X)
        ++x;
    const int f = x;
    const uint16_t idf = R.at(f, ym) & IDMask;
    while ((R.at(x, ym) & IDMask) == idf && x < p2.X)
        ++x;
    const int g = x;
    return TPoint{(f + g) / 2, ym};
}

} // namespace

void StartLineMode(Workbench& wb, AnalysisContext& ctx, MType type, const Language* lang,
                   ProgressSink& sink) {
    BusyScope busy(sink);
    sink.progress(0);
    ClearResult(ctx);
    FillLocalTh(ctx, wb.aHist.TH);
    // The segmentation covers only what rbmp covers; the frequency picture of the line pattern
    // leaves it smaller than the image.
    if (!wb.rbmp.sameSize(wb.dbmp)) wb.rbmp = wb.dbmp;
    ctx.GDotList =
        GetDots(ctx, wb.dbmp, wb.rbmp, ctx.GResult, ctx.ThImage, 0, TRect{0, 0, ImWidth, ImHeight});
    sink.progress(100);
    ShowEmpty(wb, lang);
    showLineModePanels(wb, type == MT_LAMSLINE    ? PG_LAMS
                           : type == MT_PLATELINE ? PG_PLATE
                                                  : PG_FILM);
    wb.MESSTYPE = type;
    wb.MyMess.aType = type;
}

double lineLengthFromText(std::string_view text) {
    double v = 0;
    if (!GetValue(text, v) || !std::isfinite(v) || v < 300) v = 300;
    return v;
}

std::array<LineSegment, 2> fittedLineSegments(const LineFit& fit) {
    std::array<LineSegment, 2> s{};
    const double m[2] = {double(fit.m0), double(fit.m1)};
    const double c[2] = {double(fit.c0), double(fit.c1)};
    for (int i = 0; i < 2; ++i) {
        if (fit.code == LO_X_OF_Y)
            s[size_t(i)] = {c[i], 0, m[i] * ImHeight + c[i], double(ImHeight)};
        else if (fit.code == LO_Y_OF_X)
            s[size_t(i)] = {0, c[i], double(ImWidth), m[i] * ImWidth + c[i]};
    }
    return s;
}

namespace {

// Width of the band (the line, or the gap) between the two fitted edges from the coverage of
// the grey values across it: profiles along the middle line within the circle of the fit.
// Negative when the picture shows no two levels.
double subpixelLineWidth(const Workbench& wb, const AnalysisContext& ctx,
                         const LineDragResult& res, bool dark) {
    LevelMap levels;
    levels.build(wb.dbmp, 0, ctx.ThImage);
    const double m = double(res.fit.m0 + res.fit.m1) / 2, c = double(res.fit.c0 + res.fit.c1) / 2;
    const TPoint pc = std::abs(res.p1.X - res.p2.X) < 10 ? res.p1 : res.centre;
    double cx = 0, cy = 0, dir = 0;
    if (res.fit.code == LO_Y_OF_X) {
        cx = pc.X, cy = m * cx + c;
        dir = std::atan2(m, 1.0);
    } else {
        cy = pc.Y, cx = m * cy + c;
        dir = std::atan2(1.0, m);
    }
    // Across the band: its fitted width and room for the blur on both sides.
    const double halfWidth = double(res.fit.d) / 2 + 6;
    return BandWidth(wb.dbmp, 0, levels, dark, cx, cy, dir * 180 / std::numbers::pi,
                     0.8 * res.radius, halfWidth);
}

} // namespace

LineDragResult CalcLine(Workbench& wb, AnalysisContext& ctx, TPoint p1, TPoint p2, int ZoomOn,
                        double lineLength) {
    LineDragResult res;
    const Units& u = wb.units;

    // 1. Fresh overlay; view coordinates to image coordinates; p1 becomes the left point.
    wb.rbmp = wb.dbmp;
    if (ZoomOn > 1) {
        for (TPoint* p : {&p1, &p2}) {
            p->X = int(roundEven(double(p->X) / ZoomOn));
            p->Y = int(roundEven(double(p->Y) / ZoomOn));
        }
    }
    if (p2.X < p1.X) std::swap(p1, p2);
    res.p1 = p1;
    res.p2 = p2;
    if (!insideImage(p1) || !insideImage(p2)) return res;

    // 2. Both ends must name a dot (an edge pixel names none).
    const PDot A = GetDot(ctx.GDotList, ctx.GResult.at(p1.X, p1.Y));
    const PDot B = GetDot(ctx.GDotList, ctx.GResult.at(p2.X, p2.Y));
    if (!A || !B) return res;
    res.dotsFound = true;

    // 3. Centre of the gap, 4. line length and circle radius.
    res.centre = gapCentre(ctx.GResult, *A, *B, p1, p2);
    const double L = lineLength < 300 ? 300 : lineLength;
    wb.MyMess.LineLenght = L * 0.001 * 0.5 * u.PixelperInch / 10;
    res.radius = L * 0.001 * 0.5 * u.PixelperInch / u.DUnits;

    // 5. One line under the drag, or the gap between two dots.
    if (std::abs(p1.X - p2.X) < 10)
        DrawLine(wb.rbmp, *A, ctx.GResult, EdgeGreen.r, EdgeGreen.g, EdgeGreen.b, A->Outrect, p1,
                 res.radius, res.fit);
    else
        DrawNotLine(wb.rbmp, *A, *B, ctx.GResult, EdgeGreen.r, EdgeGreen.g, EdgeGreen.b,
                    TRect{p1.X, 1, p2.X - 1, 1021}, res.centre, res.radius, res.fit);

    // 6. The width: between the fitted edge pixels, or under the sub-pixel edge model the
    // coverage across the band between them, averaged along it.
    if (res.fit.code != LO_NONE) {
        double d = double(res.fit.d);
        if (wb.values.edgeModel == EdgeModel::Subpixel) {
            const double sub = subpixelLineWidth(wb, ctx, res, std::abs(p1.X - p2.X) < 10
                                                                    ? A->isblack
                                                                    : !A->isblack);
            if (sub > 0) d = sub;
        }
        wb.MyMess.LineWidth = u.lengthStored(d);
        res.widthLabel = widthLabelOfPage(wb.page);
        if (!res.widthLabel.empty())
            wb.labels.set(res.widthLabel, SetVal(u.Digits, u.lengthDisplayed(d)));
        // The fitted edges, drawn by the view over rbmp.
        wb.overlayLines.clear();
        for (const LineSegment& s : fittedLineSegments(res.fit))
            wb.overlayLines.push_back({s.x0, s.y0, s.x1, s.y1, 0x00FFFF, 3});
    }
    return res;
}

} // namespace taviron
