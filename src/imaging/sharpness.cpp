#include "imaging/sharpness.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/geometry.h"
#include "imaging/grey_planes.h"

namespace taviron {

namespace {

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
bool logHistSlope(const int* h, int last, double& slope) {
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

} // namespace

// The scan keeps three rows of the measured byte (one pixel either side of the scanned columns)
// and the row of byte 0 as plain int lines, so that the per-pixel sums run as vector loops; the
// edge histogram and the cell statistic then read the row's edge responses. Every sum is an
// integer sum, so the order of the work does not change the result.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TAVIRON_SHARP_CLONES [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define TAVIRON_SHARP_CLONES
#endif

namespace {

struct RowSums {
    uint64_t S = 0, n = 0, B = 0, nb = 0, ebr = 0, ct = 0, ct255 = 0;
};

// Byte b of pixels x0 .. x0 + count - 1 of a row.
void extractByte(const uint8_t* row, int x0, int count, int b, int32_t* out) {
    const uint8_t* p = row + 3 * x0 + b;
    for (int i = 0; i < count; ++i) out[i] = p[3 * i];
}

// Sums of one row of W pixels: um, c0, dp are the rows above, at and below with one pixel either
// side (index i + 1 is pixel i), b0 byte 0 of the pixels. k receives the clipped edge responses
// (0 where there is no edge).
TAVIRON_SHARP_CLONES void scanRow(const int32_t* __restrict um, const int32_t* __restrict c0,
                                  const int32_t* __restrict dp, const int32_t* __restrict b0,
                                  int W, int imin, int imax, int32_t* __restrict k, RowSums& t) {
    uint64_t S = 0;
    uint32_t n = 0, B = 0, nb = 0, ebr = 0, ct = 0, ct255 = 0;
    const int twiceMid = imin + imax;
    for (int x = 0; x < W; ++x) {
        const int a = um[x], b = um[x + 1], c = um[x + 2];
        const int d = c0[x], e = c0[x + 2];
        const int f = dp[x], g = dp[x + 1], h = dp[x + 2];
        const int sx = (c - a) + 2 * (e - d) + (h - f);
        const int sy = (a + 2 * b + c) - (f + 2 * g + h);
        const int v = c0[x + 1];
        const int q = sx * sx + sy * sy;
        const bool midRange = imin < v && v < imax;
        S += uint64_t(midRange ? q : 0);
        n += midRange && q > 0 ? 1 : 0;
        const bool bright = 2 * v > twiceMid && v < imax;
        B += bright ? uint32_t(b0[x]) : 0;
        nb += bright ? 1 : 0;
        ct255 += b0[x] == 255 ? 1 : 0;
        const int edge = sx - sy;
        const int kk = edge > 0 ? std::min(edge, 255) : 0;
        k[x] = kk;
        ebr += kk > 10 ? uint32_t(kk) : 0;
        ct += kk > 10 ? 1 : 0;
    }
    t.S += S;
    t.n += n;
    t.B += B;
    t.nb += nb;
    t.ebr += ebr;
    t.ct += ct;
    t.ct255 += ct255;
}

} // namespace

double SharpnessIndexSobel(const Plane& FromBit, const TRect& aRect, int f, int imin, int imax,
                           double& v, double& vs, double& brf, uint32_t& ct, uint32_t& ct255) {
    // 1. Clip and clear.
    TRect r = aRect;
    TrimImgSize(FromBit, r);
    f = std::clamp(f, 0, 2);
    int h[256] = {};
    CellTable cells(FromBit);
    RowSums t;
    const int64_t MinCount = int64_t(r.Right - r.Left) * (r.Bottom - r.Top) / 10;

    // 2. Scan; the neighbour rows and columns must lie inside the plane.
    const int y0 = std::max(r.Top, 1), y1 = std::min(r.Bottom - 1, FromBit.height() - 2);
    const int x0 = std::max(r.Left + 1, 1), x1 = std::min(r.Right - 2, FromBit.width() - 2);
    if (y0 <= y1 && x0 <= x1) {
        const int W = x1 - x0 + 1;
        std::vector<int32_t> lines(size_t(5) * (W + 2));
        int32_t* rows[3] = {lines.data(), lines.data() + (W + 2), lines.data() + 2 * (W + 2)};
        int32_t* b0 = lines.data() + 3 * (W + 2);
        int32_t* k = lines.data() + 4 * (W + 2);
        extractByte(FromBit.row(y0 - 1), x0 - 1, W + 2, f, rows[0]);
        extractByte(FromBit.row(y0), x0 - 1, W + 2, f, rows[1]);
        // Four histograms side by side, so that equal responses in a row do not wait on each other.
        std::vector<uint32_t> hist4(4 * 256, 0);
        for (int y = y0; y <= y1; ++y) {
            extractByte(FromBit.row(y + 1), x0 - 1, W + 2, f, rows[2]);
            const int32_t* b = rows[1] + 1;
            if (f != 0) {
                extractByte(FromBit.row(y), x0, W, 0, b0);
                b = b0;
            }
            scanRow(rows[0], rows[1], rows[2], b, W, imin, imax, k, t);
            int x = 0;
            for (; x + 4 <= W; x += 4) {
                ++hist4[k[x]];
                ++hist4[256 + k[x + 1]];
                ++hist4[512 + k[x + 2]];
                ++hist4[768 + k[x + 3]];
            }
            for (; x < W; ++x) ++hist4[k[x]];
            // The running maximum and minimum of the row's edges go into the cell of every
            // column that is a multiple of 8 and has an edge itself; no edge leaves them alone.
            int mxx = 0, mix = 255;
            for (int i = 0; i < W; ++i) {
                const int e = k[i];
                mxx = std::max(mxx, e);
                mix = std::min(mix, e > 0 ? e : 255);
                const int px = x0 + i;
                if (px % 8 == 0 && e > 0) {
                    cells.raise(px, y, uint8_t(mxx), uint8_t(mix));
                    mxx = 0;
                    mix = 255;
                }
            }
            std::rotate(rows, rows + 1, rows + 3);
        }
        for (int i = 1; i < 256; ++i)
            h[i] = int(hist4[i] + hist4[256 + i] + hist4[512 + i] + hist4[768 + i]);
    }
    const uint64_t S = t.S, n = t.n, B = t.B, nb = t.nb, ebr = t.ebr;
    ct = uint32_t(t.ct);
    ct255 = uint32_t(t.ct255);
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

double GetCombinedSharpness(const Plane& FromBit, const TRect& aRect, int z, uint32_t& ct255,
                            uint32_t& ct, double& brf, double& ri, double& rs) {
    return SharpnessIndexSobel(FromBit, aRect, z, 10, 250, ri, rs, brf, ct, ct255);
}

double GetVarianz(const Plane& FromBit, Plane& ToBit, int dim, int& count, int& contrast, int& br,
                  int heigh, int low, int skip) {
    // 1.
    contrast = 0;
    ToBit.assign(FromBit);
    dim = std::clamp(dim, 0, 10);
    skip = std::max(skip, 1);
    int64_t brs = 0;
    int nb = 0;
    double R = 0, Q = 0;
    count = 0;
    br = 0;
    const int W = FromBit.width(), H = FromBit.height();
    // Distance weights of the off-axis neighbours.
    std::vector<double> dist(size_t(2 * dim + 1) * (2 * dim + 1));
    for (int i = -dim; i <= dim; ++i)
        for (int j = -dim; j <= dim; ++j)
            dist[size_t(i + dim) * (2 * dim + 1) + (j + dim)] = std::sqrt(double(i * i + j * j));
    // 2.
    for (int y = dim; y < H - dim - 1; y += skip) {
        const uint8_t* r0 = FromBit.row(y);
        for (int x = dim; x < W - dim - 1; x += skip) {
            const int w = r0[3 * x];
            if (!(low < w && w < heigh)) continue;
            brs += w;
            Q += double(w) * w;
            ++nb;
            double sum = 0, sq = 0;
            int k = 0;
            for (int i = -dim; i <= dim; ++i) {
                if (i == 0) continue;
                const uint8_t* ri = FromBit.row(y + i);
                const double* dw = &dist[size_t(i + dim) * (2 * dim + 1) + dim];
                for (int j = -dim; j <= dim; ++j) {
                    if (j == 0) continue;
                    const int u = ri[3 * (x + j)];
                    if (!(low < u && u < heigh)) continue;
                    const double d = dw[j] * std::abs(u - w);
                    sum += d;
                    sq += d * d;
                    ++k;
                }
            }
            if (k > 0) {
                const double s = GetStd(sum / k, sq, k);
                R += s;
                ++count;
                const int t = int(roundEven(std::min(s, 255.0) * 10));
                uint8_t* p = ToBit.row(y / skip) + 3 * (x / skip);
                p[0] = p[1] = uint8_t(t & 0xFF);
                p[2] = 0;
            }
        }
    }
    // 3.
    if (nb == 0) return 0;
    br = int(brs * 10 / nb);
    contrast = int(roundEven(GetStd(br / 10.0, Q, nb) * 100));
    return count > 0 ? double(skip) * skip * R / count : 0.0;
}

double SharpnessIndex(const Plane& FromBit, const TRect& aRect, int f, int imin) {
    f = std::clamp(f, 0, 2);
    uint64_t S = 0, n = 0;
    const int y0 = std::max(aRect.Top, 1), y1 = std::min(aRect.Bottom - 1, FromBit.height() - 2);
    const int x0 = std::max(aRect.Left + 1, 1), x1 = std::min(aRect.Right - 2, FromBit.width() - 2);
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* rm = FromBit.row(y - 1);
        const uint8_t* r0 = FromBit.row(y);
        const uint8_t* rp = FromBit.row(y + 1);
        for (int x = x0; x <= x1; ++x) {
            const int o = 3 * x + f;
            const int c = r0[o];
            if (c <= imin || c == 255) continue;
            const Sobel s(rm, r0, rp, o);
            const uint64_t q = uint64_t(s.sx * s.sx + s.sy * s.sy);
            if (q > 0) {
                S += q;
                ++n;
            }
        }
    }
    return n > 0 ? double(S) / double(n) : 0.0;
}

double SharpnessSobelImg(const Plane& FromBit, Plane& NewBit, const TRect& aRect, int z,
                         std::array<int, 256>& hist, int& MaxHist, int& ct, double& brf) {
    // 1.
    TRect r = aRect;
    TrimImgSize(FromBit, r);
    z = std::clamp(z, 0, 2);
    NewBit.assign(FromBit);
    uint64_t B = 0, nb = 0;
    ct = 0;
    brf = 0;
    double result = 0;
    CellTable cells(FromBit);
    hist.fill(0);
    MaxHist = 0;
    // 2.
    const int y0 = std::max(r.Top + 1, 1), y1 = std::min(r.Bottom - 2, FromBit.height() - 2);
    const int x0 = std::max(r.Left + 1, 1), x1 = std::min(r.Right - 2, FromBit.width() - 2);
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* rm = FromBit.row(y - 1);
        const uint8_t* r0 = FromBit.row(y);
        const uint8_t* rp = FromBit.row(y + 1);
        CellRun run;
        for (int x = x0; x <= x1; ++x) {
            B += r0[3 * x];
            ++nb;
            const int k = std::clamp(Sobel(rm, r0, rp, 3 * x + z).edge(), 0, 255);
            ++hist[k];
            if (k > 0 && hist[k] > MaxHist) MaxHist = hist[k];
            if (k > 0) run.add(cells, x, y, uint8_t(k));
            NewBit.setGrey(x, y, uint8_t(k));
        }
    }
    // 3. The cell map in the top left 160 x 128 pixels of the edge picture (the whole cells of a
    // full plane); the edge picture beyond it stays.
    ct = 1;
    const int mapRows = std::min({cells.rows, NewBit.height(), 128});
    const int mapCols = std::min({cells.cols, NewBit.width(), 160});
    for (int cy = 0; cy < mapRows; ++cy)
        for (int cx = 0; cx < mapCols; ++cx) {
            const size_t k = size_t(cy) * cells.cols + cx;
            const uint8_t mi = cells.cntmin[k], mx = cells.cntmax[k];
            const bool sharp = mi > 0 && mi < 255 && mx > mi;
            if (sharp) ++ct;
            NewBit.setGrey(cx, cy, sharp ? 255 : 0);
        }
    // 4.
    double slope = 0;
    if (logHistSlope(hist.data(), 255, slope)) {
        if (nb > 0) brf = double(B) / double(nb);
        result = slope;
    }
    return result;
}

void SharpbmpSkip(const Plane& FromBit, Plane& NewBit, double f) {
    const TFilter K{{{-f, -f, -f}, {-f, 8 * f + 1, -f}, {-f, -f, -f}}};
    ApplyFilterSkip(FromBit, NewBit, K);
}

void DrawSharp(Plane& tbmp) { SmoothInPlace(tbmp); }

} // namespace taviron
