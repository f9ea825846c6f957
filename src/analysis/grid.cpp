#include "analysis/grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "analysis/alternatives.h"
#include "imaging/geometry.h"

namespace taviron {

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

int iround(double v) { return int(roundEven(v)); }

// The dot of the class whose centroid is nearest to the image centre; the first of equals.
PDot centreDot(const TSortedDotList& l) {
    PDot best = nullptr;
    int64_t bestD = 0;
    for (PDotList n = l.dots; n; n = n->next) {
        if (!n->dots) continue;
        const int64_t dx = n->dots->swp.X - ImWidth / 2, dy = n->dots->swp.Y - ImHeight / 2;
        const int64_t d = dx * dx + dy * dy;
        if (!best || d < bestD) best = n->dots, bestD = d;
    }
    return best;
}

// Removes the nodes for which drop() holds; Count drops by one for each.
template <typename Pred> void removeNodes(AnalysisContext& ctx, TSortedDotList& l, Pred drop) {
    PDotList* link = &l.dots;
    while (*link) {
        PDotList n = *link;
        if (drop(*n)) {
            *link = n->next;
            ctx.Store.dotLists.release(n);
            --l.Count;
        } else {
            link = &n->next;
        }
    }
}

} // namespace

void RemoveIsolatedDots(AnalysisContext& ctx, TSortedDotList* root) {
    if (!root) return;
    removeNodes(ctx, *root, [](const TDotList& n) { return !n.NB1 && !n.NB2 && !n.NB3 && !n.NB4; });
}

void RemoveDotsNotOnGrid(AnalysisContext& ctx, TSortedDotList* root) {
    // 1. Only a class with a period and a direction within -90 ... 90.
    if (!root || !root->dots || root->distance <= 0 || std::fabs(root->alpha) > 90) return;
    // 2. Grid axes and tolerance.
    const double D = root->distance;
    const double sx = std::sin(root->alpha * DegToRad), cx = std::cos(root->alpha * DegToRad);
    const double sy = std::sin((root->alpha + 90) * DegToRad);
    const double cy = std::cos((root->alpha + 90) * DegToRad);
    const int t = iround(D / 8);
    // 3. Reference dot.
    const PDot c = centreDot(*root);
    if (!c) return;
    const TPoint cp = c->swp;
    // 4. Keep the dots within t of their nearest grid point.
    removeNodes(ctx, *root, [&](const TDotList& n) {
        if (!n.dots) return false;
        const double dx = n.dots->swp.X - cp.X, dy = n.dots->swp.Y - cp.Y;
        // Grid coordinates of the offset. The axes (cx, sx) and (cy, sy) form a rotation, so the
        // inverse is its transpose. (Eliminating step by step divides by cos alpha, which for
        // the folded direction 90 of every upright screen is 6e-17, not 0, and the result is
        // noise.)
        double u = (dx * sy - dy * cy) / D;
        double v = (dy * cx - dx * sx) / D;
        u = double(roundEven(u));
        v = double(roundEven(v));
        const double ex = double(roundEven(cx * u * D + cy * v * D));
        const double ey = double(roundEven(sx * u * D + sy * v * D));
        return !(std::fabs(dx - ex) <= t && std::fabs(dy - ey) <= t);
    });
}

void AddDotsOnGrid(AnalysisContext& ctx, PDot dotroot, TSortedDotList* root,
                   const TIntImage& ResImage, bool fuzzy) {
    // 1. Nothing for an empty class; a class without a period has no grid points either.
    if (!root || !root->dots || !(root->distance > 0)) return;
    const double q = fuzzy ? 2.0 : 0.2;
    // 2. Grid axes, sample step, reference dot.
    const double D = root->distance;
    const double sx = std::sin(root->alpha * DegToRad), cx = std::cos(root->alpha * DegToRad);
    const double sy = std::sin((root->alpha + 90) * DegToRad);
    const double cy = std::cos((root->alpha + 90) * DegToRad);
    const int s = iround(D / 32);
    const PDot c = centreDot(*root);
    if (!c) return;

    const std::vector<PDot> byID = DotsByID(dotroot);
    std::vector<bool> inClass(size_t(IDMask) + 1, false);
    for (PDotList n = root->dots; n; n = n->next)
        if (n->dots) inClass[n->dots->ID & IDMask] = true;

    // 3. Every grid point inside the image margin, nine samples each.
    const int nv = iround(512 / D), nu = iround(640 / D);
    for (int v = -nv; v <= nv; ++v) {
        for (int u = -nu; u <= nu; ++u) {
            const int gx = iround(cx * D * u + cy * D * v + c->swp.X);
            const int gy = iround(sx * D * u + sy * D * v + c->swp.Y);
            if (gx < 10 || gx > 1279 || gy < 10 || gy > 1023) continue;
            int lastWord = -1;
            bool havePrev = false;
            PDot prevDot = nullptr;
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    const int px = gx + i * s, py = gy + j * s;
                    if (px < 0 || px >= TIntImage::Cols || py < 0 || py >= TIntImage::Rows)
                        continue;
                    const uint16_t w = ResImage.at(px, py);
                    if (IsFlagged(w) || int(w) == lastWord) continue;
                    lastWord = w;
                    const PDot dot = byID[w & IDMask];
                    if (havePrev && dot == prevDot) continue;
                    havePrev = true;
                    prevDot = dot;
                    if (!dot || dot->border || inClass[dot->ID & IDMask] ||
                        dot->isblack != root->isBlack || dot->area < 6 || dot->area > 9999)
                        continue;
                    const double dev = std::fabs(double(dot->area) - root->area);
                    if (!(dev < 10 || dev < q * root->area)) continue;
                    root->dots = NewDotList(ctx.Store, dot, root->dots);
                    root->dots->flag = 1;
                    inClass[dot->ID & IDMask] = true;
                }
            }
        }
    }
    // 4. The class's means with the new dots.
    CalculateAlternativeResult(ctx, root);
}

namespace {
std::array<TPoint, 4> cellCorners(double cxp, double cyp, double size, double angle) {
    std::array<TPoint, 4> p;
    for (int k = 0; k < 4; ++k) {
        const double th = (angle + 45.0 + 90.0 * k) * DegToRad;
        p[size_t(k)] = {iround(cxp + size * std::cos(th)), iround(cyp + size * std::sin(th))};
    }
    return p;
}

void drawSquare(PlaneCanvas& cv, const std::array<TPoint, 4>& p) {
    cv.penColor = PenRed;
    const std::array<TPoint, 5> closed{p[0], p[1], p[2], p[3], p[0]};
    cv.polyline(closed);
}
} // namespace

void DrawCell(PlaneCanvas& aCanvas, TPoint center, double size, double angle) {
    drawSquare(aCanvas, cellCorners(center.X, center.Y, size, angle));
}

void DrawICell(PlaneCanvas& aCanvas, TPoint center, double size, double angle) {
    const double th = (angle + 45.0) * DegToRad;
    const TPoint m{iround(center.X + size * std::cos(th)), iround(center.Y + size * std::sin(th))};
    drawSquare(aCanvas, cellCorners(m.X, m.Y, size, angle));
}

namespace {
// Floor and ceiling of a / b for b > 0.
int64_t floorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t ceilDiv(int64_t a, int64_t b) {
    return -floorDiv(-a, b);
}

// The columns of row y inside the quadrilateral p, boundary included: the points where the cross
// products of the four edges are not of both signs. Each cross product is linear in x, so the
// columns where one of them is positive are x <= lp or x >= rp, those where one is negative
// x <= ln or x >= rn; the inside is what lies strictly between lp and rp or between ln and rn:
// at most two runs [a0, b0] and [a1, b1] (empty when a > b). For a convex polygon they are the
// pixels of the row that the point-by-point test takes.
struct RowRuns {
    int64_t a0, b0, a1, b1;
};

RowRuns insideRuns(const std::array<TPoint, 4>& p, int y) {
    constexpr int64_t Lo = INT64_MIN / 4, Hi = INT64_MAX / 4;
    int64_t lp = Lo, rp = Hi, ln = Lo, rn = Hi;
    for (size_t k = 0; k < 4; ++k) {
        const TPoint& a = p[k];
        const TPoint& b = p[(k + 1) % 4];
        // cr(x) = (b.X - a.X) * (y - a.Y) - (b.Y - a.Y) * (x - a.X) = c + d * x
        const int64_t d = -int64_t(b.Y - a.Y);
        const int64_t c = int64_t(b.X - a.X) * (y - a.Y) + int64_t(b.Y - a.Y) * a.X;
        if (d == 0) {
            if (c > 0) lp = Hi; // positive everywhere
            if (c < 0) ln = Hi; // negative everywhere
        } else if (d > 0) {
            rp = std::min(rp, floorDiv(-c, d) + 1); // c + d x > 0
            ln = std::max(ln, ceilDiv(-c, d) - 1);  // c + d x < 0
        } else {
            lp = std::max(lp, ceilDiv(c, -d) - 1);  // c + d x > 0
            rn = std::min(rn, floorDiv(c, -d) + 1); // c + d x < 0
        }
    }
    return {lp + 1, rp - 1, ln + 1, rn - 1};
}
} // namespace

bool GetDotInCellPolygon(AnalysisContext& ctx, const Plane& FromBit, TDot& aDot, double size,
                         double angle, int xdx, int f, TIntImage& ResImage,
                         const TIntImage& ThImg) {
    // 1. The cell centre must lie well inside the image.
    const int left = iround(1.5 * size + 1), top = left;
    const int width = iround(FromBit.width() - 4 * size) - 3;
    const int height = iround(FromBit.height() - 4 * size) - 3;
    const TPoint m{(aDot.Outrect.Left + aDot.Outrect.Right) / 2 + xdx,
                   (aDot.Outrect.Top + aDot.Outrect.Bottom) / 2};
    if (m.X < left || m.X >= left + width || m.Y < top || m.Y >= top + height) return false;
    // The new ID must fit the ID bits of the label word.
    if (int(ctx.GDotID) + 1 > int(IDMask)) return false;
    if (f < 0 || f > 2) f = 0;

    // 2. Cell polygon.
    const std::array<TPoint, 4> poly = cellCorners(m.X, m.Y, size, angle);

    // 3. The dot starts anew under a new ID.
    ++ctx.GDotID;
    aDot.ID = ctx.GDotID;
    aDot.area = aDot.edgelen = aDot.Slur = aDot.fsize = aDot.fedge = 0;
    aDot.iarea = aDot.iedge = 0;
    aDot.radius = 0;
    aDot.swp = m;

    // 4. Label the light pixels of the cell.
    const int W = FromBit.width(), H = FromBit.height();
    const int y0 = iround(m.Y - 1.5 * size), y1 = iround(m.Y + 1.5 * size);
    const int x0 = iround(m.X - 1.5 * size), x1 = iround(m.X + 1.5 * size);
    const int64_t cx0 = std::max(x0, 1), cx1 = std::min({x1, W - 2, TIntImage::Cols - 1});
    auto labelPixel = [&](int x, int y) {
        uint16_t& w = ResImage.at(x, y);
        w = 0;
        const int t = ThImg.at(x, y);
        const int g = FromBit.at(x, y, f);
        bool anyDark = false, anyLight = false;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                if (FromBit.at(x + j, y + i, f) < t)
                    anyDark = true;
                else
                    anyLight = true;
            }
        if (g < t) {
            if (anyLight) w = DarkEdgeBit;
            return;
        }
        if (anyDark) w = LightEdgeBit;
        if (IsFlagged(w))
            ++aDot.edgelen;
        else
            ++aDot.area;
        w |= aDot.ID;
        aDot.Outrect.Left = std::min(aDot.Outrect.Left, x);
        aDot.Outrect.Right = std::max(aDot.Outrect.Right, x);
        aDot.Outrect.Top = std::min(aDot.Outrect.Top, y);
        aDot.Outrect.Bottom = std::max(aDot.Outrect.Bottom, y);
    };
    for (int y = y0; y <= y1; ++y) {
        if (y < 1 || y > H - 2 || y >= TIntImage::Rows) continue;
        const RowRuns r = insideRuns(poly, y);
        // The two runs in column order, the second without the columns the first took.
        const bool firstLeft = r.a0 <= r.a1;
        const int64_t a = firstLeft ? r.a0 : r.a1, b = firstLeft ? r.b0 : r.b1;
        int64_t c = firstLeft ? r.a1 : r.a0;
        const int64_t d = firstLeft ? r.b1 : r.b0;
        if (a <= b) c = std::max(c, b + 1);
        for (int64_t x = std::max(a, cx0); x <= std::min(b, cx1); ++x)
            labelPixel(int(x), y);
        for (int64_t x = std::max(c, cx0); x <= std::min(d, cx1); ++x)
            labelPixel(int(x), y);
    }
    // 5. Measures. The size is every light pixel of the cell, its edge ring included: counting
    // only the unflagged ones put a 10 µm opening of a 564 L/cm pattern 9 points low.
    aDot.fsize = aDot.area + aDot.edgelen;
    aDot.fedge = aDot.edgelen;
    return true;
}

void FillGrid(AnalysisContext& ctx, const TSortedDotList* tList, int X0, int Y0) {
    // 1. Clear the table; cell axes and step.
    ctx.GGrid.clear();
    if (!tList) return;
    const double a = (tList->alpha + 45.0) * DegToRad;
    const double b = (tList->alpha + 135.0) * DegToRad;
    const double d = std::sqrt(2.0) * tList->distance / 2 + 0.5;
    if (!(d > 0)) return;
    // 2. Move the origin near x 128.
    const double k = std::trunc((X0 - 128) / d);
    const int ox = iround(X0 + (k + 1) * d * std::cos(b));
    const int oy = iround(Y0 + (k + 1) * d * std::sin(b));
    const TVector3 A{(long double)ox, (long double)oy, 0};
    const TVector3 Ba{(long double)std::cos(a), (long double)std::sin(a), 0};
    const TVector3 Bb{(long double)std::cos(b), (long double)std::sin(b), 0};
    // 3. Enter the light dots.
    for (PDotList n = tList->dots; n; n = n->next) {
        const PDot p = n->dots;
        if (!p || p->isblack || p->border || p->swp.X <= 0 || p->swp.Y <= 0) continue;
        const TVector3 P{(long double)p->swp.X, (long double)p->swp.Y, 0};
        const int64_t i = roundEvenL(AbstandPunktGeradeVector(A, Ba, P) / d);
        const int64_t j = roundEvenL(-AbstandPunktGeradeVector(A, Bb, P) / d);
        if (i < 0 || i >= GridCols || j < 0 || j >= GridRows) continue;
        TGridCell& c = ctx.GGrid.at(int(i), int(j));
        c.p = p;
        c.x = int16_t(p->swp.X);
        c.y = int16_t(p->swp.Y);
    }
}

void DrawLines(PlaneCanvas& aCanvas, TPoint center, double size, double angle) {
    if (!(size > 0)) return; // a zero (or negative) spacing has no lines
    const double s = std::sin(angle * DegToRad), k = std::cos(angle * DegToRad);
    const double s2 = std::sin((angle + 90) * DegToRad), k2 = std::cos((angle + 90) * DegToRad);
    auto line = [&](double o) {
        const double bx = center.X + o * k2, by = center.Y + o * s2;
        aCanvas.moveTo({iround(bx + 1920 * k), iround(by + 1920 * s)});
        aCanvas.lineTo({iround(bx - 1920 * k), iround(by - 1920 * s)});
    };
    for (double o = size / 2; o < 1920; o += size) {
        line(o);
        line(-o);
    }
}

void GetGrid(PlaneCanvas& aCanvas, Rgb aColor, PDotList aList, double alpha, double distance,
             GridOffset& offset) {
    offset = {};
    const int D = iround(distance);
    if (D <= 0) return;
    // Residuals of the flagged centroids across each family's lines (signed distance along the
    // family's normal, so both sides of the origin line agree).
    std::array<std::array<int, 501>, 2> hist{};
    std::array<double, 2> theta{alpha * DegToRad, (alpha + 90) * DegToRad};
    for (PDotList n = aList; n; n = n->next) {
        if (!n->flag || !n->dots) continue;
        for (size_t f = 0; f < 2; ++f) {
            const double nd = -std::sin(theta[f]) * n->dots->swp.X + std::cos(theta[f]) * n->dots->swp.Y;
            int r = int(roundEven(nd)) % D;
            if (r < 0) r += D;
            ++hist[f][size_t(std::min(r, 500))];
        }
    }
    std::array<int, 2> off{0, 0};
    for (size_t f = 0; f < 2; ++f) {
        int best = 0;
        for (int i = 0; i < 500; ++i)
            if (hist[f][size_t(i)] > best) best = hist[f][size_t(i)], off[f] = i;
    }
    offset = {off[0], off[1]};

    aCanvas.penColor = aColor;
    aCanvas.penWidth = 2;
    for (size_t f = 0; f < 2; ++f) {
        // DrawLines puts its lines half a spacing off its centre: centre the family so that one
        // line runs at the offset from the origin (the top-left image corner).
        const double o = off[f] + distance / 2;
        const TPoint c{iround(-std::sin(theta[f]) * o), iround(std::cos(theta[f]) * o)};
        DrawLines(aCanvas, c, distance, theta[f] / DegToRad);
    }
    aCanvas.penWidth = 1;
}

double ScreenRulingLcm(double pixelPerInch, double d) { return pixelPerInch / (d * 2.54); }
double ScreenRulingShown(double pixelPerInch, double lUnits, double d) {
    return pixelPerInch / (lUnits * d);
}
double PlateScreenAngle(double alpha) { return 90.0 - alpha; }
double DotAreaPercent(double meanDotSize, double d) { return meanDotSize / (d * d) * 100.0; }

} // namespace taviron
