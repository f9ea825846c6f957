#pragma once
// The focus measure as the program computed it before its row-wise passes: one loop over the
// pixels doing every sum, histogram and cell statistic at once. The tests compare the fast
// measure against it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/plane.h"
#include "imaging/rect.h"

namespace taviron::reference {

// Per 8 x 8 cell the largest and the smallest edge response seen.
struct CellTable {
    int cols = 0, rows = 0;
    std::vector<uint8_t> cntmax, cntmin;
    explicit CellTable(const Plane& p)
        : cols(p.width() / 8 + 1), rows(p.height() / 8 + 1), cntmax(size_t(cols) * rows, 0),
          cntmin(size_t(cols) * rows, 255) {}
    void raise(int x, int y, uint8_t mx, uint8_t mi) {
        const size_t k = size_t(y / 8) * cols + x / 8;
        cntmax[k] = std::max(cntmax[k], mx);
        cntmin[k] = std::min(cntmin[k], mi);
    }
};

// Running maximum and minimum of the edge responses of one row, flushed into the cell table at
// every column that is a multiple of 8.
struct CellRun {
    uint8_t mxx = 0, mix = 255;
    void add(CellTable& cells, int x, int y, uint8_t k) {
        mxx = std::max(mxx, k);
        mix = std::min(mix, k);
        if (x % 8 == 0) {
            cells.raise(x, y, mxx, mix);
            mxx = 0;
            mix = 255;
        }
    }
};

// Sobel responses of byte offset o from the three rows around the pixel.
struct Sobel {
    int sx, sy;
    Sobel(const uint8_t* rm, const uint8_t* r0, const uint8_t* rp, int o) {
        const int a = rm[o - 3], b = rm[o], c = rm[o + 3];
        const int d = r0[o - 3], e = r0[o + 3];
        const int f = rp[o - 3], g = rp[o], h = rp[o + 3];
        sx = (c - a) + 2 * (e - d) + (h - f);
        sy = (a + 2 * b + c) - (f + 2 * g + h);
    }
    // Edge response: horizontal plus vertical Sobel with the second kernel pointing down.
    int edge() const { return sx - sy; }
};

// Negated slope (x 100) of the line i = a ln h[i] + c through the first m - 1 populated bins of
// 1..last; false when there are at most five of them or the fit fails.
inline bool logHistSlope(const int* h, int last, double& slope) {
    std::vector<double> xx, yy;
    for (int i = 1; i <= last; ++i)
        if (h[i] > 0) {
            xx.push_back(std::log(double(h[i])));
            yy.push_back(i);
        }
    if (xx.size() <= 5) return false;
    long double a = 0, c = 0;
    slope = 0;
    if (regression(a, c, xx, yy, int(xx.size()) - 1)) slope = double(-a * 100);
    return true;
}

inline double SharpnessIndexSobel(const Plane& FromBit, const TRect& aRect, int f, int imin,
                                  int imax, double& v, double& vs, double& brf, uint32_t& ct,
                                  uint32_t& ct255) {
    // 1. Clip and clear.
    TRect r = aRect;
    TrimImgSize(FromBit, r);
    f = std::clamp(f, 0, 2);
    int h[256] = {};
    CellTable cells(FromBit);
    uint64_t S = 0, n = 0, B = 0, nb = 0, ebr = 0;
    ct = 0;
    ct255 = 0;
    const int64_t MinCount = int64_t(r.Right - r.Left) * (r.Bottom - r.Top) / 10;
    const double mid = (imin + imax) / 2.0;

    // 2. Scan; the neighbour rows and columns must lie inside the plane.
    const int y0 = std::max(r.Top, 1), y1 = std::min(r.Bottom - 1, FromBit.height() - 2);
    const int x0 = std::max(r.Left + 1, 1), x1 = std::min(r.Right - 2, FromBit.width() - 2);
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* rm = FromBit.row(y - 1);
        const uint8_t* r0 = FromBit.row(y);
        const uint8_t* rp = FromBit.row(y + 1);
        CellRun run;
        for (int x = x0; x <= x1; ++x) {
            const int o = 3 * x + f;
            const int g = r0[o];
            if (g > mid && g < imax) {
                B += r0[3 * x];
                ++nb;
            }
            if (r0[3 * x] == 255) ++ct255;
            const Sobel s(rm, r0, rp, o);
            if (imin < g && g < imax) {
                const uint64_t q = uint64_t(s.sx * s.sx + s.sy * s.sy);
                if (q > 0) {
                    S += q;
                    ++n;
                }
            }
            const int e = s.edge();
            if (e > 0) {
                const int k = std::min(e, 255);
                ++h[k];
                if (k > 10) {
                    ebr += k;
                    ++ct;
                }
                run.add(cells, x, y, uint8_t(k));
            }
        }
    }
    // 3. Gradient energy. A rectangle turned inside out by the clipping (a plane narrower or
    // lower than its corner) has a negative area: no gradient pixel still means 0, not 0 / 0.
    v = n > 0 && int64_t(n) > MinCount ? double(S) / double(n) : 0.0;
    // 4., 5. Slope of the log edge histogram and the brightness of the bright mid-range.
    vs = 0;
    brf = 0;
    double slope = 0;
    if (logHistSlope(h, 254, slope)) {
        if (nb > 0) brf = double(B) / double(nb);
        vs = slope;
    }
    // 6. Cells whose strongest edge lies further above half the mean strong response than their
    // weakest lies below it (unsigned differences, as the cell statistic has always compared them).
    if (ct > 0) {
        const uint32_t half = uint32_t(ebr / (2 * uint64_t(ct)));
        ct = 1;
        for (size_t k = 0; k < cells.cntmax.size(); ++k) {
            const uint32_t mi = cells.cntmin[k], mx = cells.cntmax[k];
            if (mi > 0 && mi < 255 && uint32_t(mx - half) > uint32_t(half - mi)) ++ct;
        }
    }
    // 7.
    return brf > 0 ? std::sqrt(brf) * (vs + v) : 0.0;
}

} // namespace taviron::reference
