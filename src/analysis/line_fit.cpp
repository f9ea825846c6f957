#include "analysis/line_fit.h"

#include <cmath>
#include <span>
#include <utility>

#include "imaging/geometry.h"

namespace taviron {

namespace {

void paint(Plane& p, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= p.width() || y >= p.height()) return;
    uint8_t* q = p.row(y) + 3 * x;
    q[0] = b;
    q[1] = g;
    q[2] = r;
}

bool inLabelPlane(int x, int y) {
    return x >= 0 && y >= 0 && x < TIntImage::Cols && y < TIntImage::Rows;
}

void store(LineEdgePoints& pts, double x, double y) {
    if (pts.n >= MaxLineEdgePoints) return;
    pts.x[size_t(pts.n)] = x;
    pts.y[size_t(pts.n)] = y;
    ++pts.n;
}

// Orientation from the first and last left point: flat edges (y = m·x + c) unless the edge
// spans less horizontally than half its vertical span.
int orientationOf(const LineEdgePoints& left) {
    const double dx = left.x[size_t(left.n - 1)] - left.x[0];
    const double dy = left.y[size_t(left.n - 1)] - left.y[0];
    return std::fabs(dx) >= std::fabs(dy) / 2 ? LO_Y_OF_X : LO_X_OF_Y;
}

// For steep edges both lists are turned into x = m·y + c form by exchanging the coordinates.
// Then the two regressions, each without the last stored point.
int fitEdges(LineEdgePoints& left, LineEdgePoints& right, LineFit& fit, int code) {
    if (code == LO_X_OF_Y) {
        std::swap(left.x, left.y);
        std::swap(right.x, right.y);
    }
    regression(fit.m0, fit.c0, std::span<const double>(left.x), std::span<const double>(left.y),
               left.n - 1);
    regression(fit.m1, fit.c1, std::span<const double>(right.x), std::span<const double>(right.y),
               right.n - 1);
    return code;
}

// Sum of the distances of the points, projected onto line (ma, ca), from line (mb, cb).
long double distanceSum(const LineEdgePoints& p, long double ma, long double ca, long double mb,
                        long double cb) {
    long double s = 0;
    for (int i = 0; i < p.n; ++i) {
        const long double x = p.x[size_t(i)];
        s += AbstandPunktGerade(x, ma * x + ca, mb, cb);
    }
    return s;
}

} // namespace

int DrawLine(Plane& ToBit, const TDot& aDot, const TIntImage& ResImage, uint8_t r, uint8_t g,
             uint8_t b, const TRect& aRect, TPoint pc, double cr, LineFit& fit) {
    fit = LineFit{};
    LineEdgePoints left, right;
    const uint16_t id = aDot.ID & IDMask;

    // One pixel of the scan; k tells whether an interior pixel was met in this row.
    auto visit = [&](int x, int y, int& k, LineEdgePoints& pts) {
        if (!inLabelPlane(x, y)) return;
        if (!(PTAbstand(TPoint{x, y}, pc, 1) < cr)) return;
        const uint16_t w = ResImage.at(x, y);
        if ((w & IDMask) != id) return;
        if ((w & (LightEdgeBit | DarkEdgeBit)) == 0) {
            paint(ToBit, x, y, r, g, b);
            k = 1;
        } else {
            paint(ToBit, x, y, 255, 0, 0);
            if (k == 0) store(pts, x, y);
        }
    };

    for (int y = aRect.Top; y <= aRect.Bottom; ++y) {
        int k = 0;
        for (int x = aDot.Outrect.Left; x <= aDot.Outrect.Right; ++x)
            visit(x, y, k, left);
        k = 0;
        for (int x = aRect.Right; x >= aRect.Left; --x)
            visit(x, y, k, right);
    }

    if (left.n <= 10 || right.n <= 10) return LO_NONE;
    const int code = orientationOf(left);
    if (code == LO_Y_OF_X) {
        // A row runs along a flat line's edges rather than across them: in a horizontal line
        // the scans from both ends of a row meet both edges, and the two fitted lines fall
        // together (width 0). Flat lines are scanned down and up the columns instead.
        left.n = right.n = 0;
        for (int x = aRect.Left; x <= aRect.Right; ++x) {
            int k = 0;
            for (int y = aDot.Outrect.Top; y <= aDot.Outrect.Bottom; ++y)
                visit(x, y, k, left);
            k = 0;
            for (int y = aRect.Bottom; y >= aRect.Top; --y)
                visit(x, y, k, right);
        }
        if (left.n <= 10 || right.n <= 10) return LO_NONE;
    }
    fit.n0 = left.n;
    fit.n1 = right.n;
    fit.code = fitEdges(left, right, fit, code);
    fit.d = (distanceSum(left, fit.m0, fit.c0, fit.m1, fit.c1) +
             distanceSum(right, fit.m1, fit.c1, fit.m0, fit.c0)) /
            (left.n + right.n);
    return fit.code;
}

int DrawNotLine(Plane& ToBit, const TDot& aDot, const TDot& bDot, const TIntImage& ResImage,
                uint8_t r, uint8_t g, uint8_t b, const TRect& aRect, TPoint pc, double cr,
                LineFit& fit) {
    fit = LineFit{};
    LineEdgePoints left, right;
    const uint16_t ida = aDot.ID & IDMask;
    const uint16_t idb = bDot.ID & IDMask;

    // dx moves a stored point back onto the dot the scan came from.
    auto visit = [&](int x, int y, int& k, LineEdgePoints& pts, int dx) {
        if (!inLabelPlane(x, y)) return;
        if (!(PTAbstand(TPoint{x, y}, pc, 1) < cr)) return;
        const uint16_t w = ResImage.at(x, y);
        const uint16_t id = w & IDMask;
        if (id == ida || id == idb) {
            k = 1;
        } else if ((w & (LightEdgeBit | DarkEdgeBit)) != 0) {
            paint(ToBit, x, y, 255, 0, 0);
            if (k == 1) store(pts, x + dx, y);
        } else if (k > 0) {
            paint(ToBit, x, y, r, g, b);
            k = 2;
        }
    };

    for (int y = aRect.Top; y <= aRect.Bottom; ++y) {
        int k = 0;
        for (int x = aRect.Left; x <= aRect.Right; ++x)
            visit(x, y, k, left, -1);
        k = 0;
        for (int x = aRect.Right; x >= aRect.Left; --x)
            visit(x, y, k, right, 1);
    }

    if (left.n <= 10 || right.n <= 10) return LO_NONE;
    fit.n0 = left.n;
    fit.n1 = right.n;
    fit.code = fitEdges(left, right, fit, orientationOf(left));
    fit.d = distanceSum(left, fit.m0, fit.c0, fit.m1, fit.c1) / left.n;
    return fit.code;
}

double GetWProc(const Plane& ToBit, int aTH, int color) {
    const int w = ToBit.width(), h = ToBit.height();
    if (w == 0 || h == 0) return 0;
    const int cx = w / 2, cy = h / 2;
    const int c = color < 0 || color > 2 ? 0 : color;
    // The weight depends on the distance only; a table over the squared distance of one
    // quadrant would be larger than the image, so the weight is computed per pixel, with the
    // common case (inside the full-weight disc) decided without a square root.
    double all = 0, bright = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = ToBit.row(y) + c;
        const double dy = double(y - cy);
        for (int x = 0; x < w; ++x) {
            const double dx = double(x - cx);
            const double r2 = dx * dx + dy * dy;
            const double wt = r2 <= 512.0 * 512.0 ? 1.0 : 1.0 / std::sqrt(std::sqrt(r2) - 450.0);
            all += wt;
            if (int(row[3 * x]) > aTH) bright += wt;
        }
    }
    return all > 0 ? bright / all : 0;
}

} // namespace taviron
