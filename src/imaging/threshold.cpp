#include "imaging/threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/grey_planes.h"

namespace taviron {

namespace {

constexpr int LastBin = 10000;

// Bin count with bins outside the record reading as empty, for the scans that may step past it.
struct Bins {
    const std::array<int32_t, 10001>& H;
    int64_t operator()(int i) const { return i < 0 || i > LastBin ? 0 : H[i]; }
};

// Sums of a centroid Σ i·w(i) / Σ w(i) in extended precision.
struct Centroid {
    long double num = 0;
    long double den = 0;
    void add(int i, long double w) {
        num += (long double)i * w;
        den += w;
    }
    // Rounded centroid into v; v keeps its value without weight.
    bool roundInto(int32_t& v) const {
        if (den == 0) return false;
        v = int32_t(roundEvenL(num / den));
        return true;
    }
};

// Rounded centroid of the counts over from..to (clipped to the record); v kept without weight.
void countCentroid(const Bins& h, int from, int to, int32_t& v) {
    from = std::max(from, 0);
    to = std::min(to, LastBin);
    Centroid c;
    for (int i = from; i <= to; ++i) c.add(i, (long double)h.H[i]);
    c.roundInto(v);
}

int64_t binSum(const Bins& h, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, LastBin);
    int64_t s = 0;
    for (int i = from; i <= to; ++i) s += h.H[i];
    return s;
}

int32_t clampBin(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, LastBin)); }

// Step 6 of both threshold searches: th walks towards the peak (down for a dark peak,
// LRFlag >= 128, up otherwise) until the next three bins that way are all higher, at most to
// 10 bins before the peak's limit lm or rm.
int32_t valleyFloor(const Bins& h, int32_t th, int32_t LRFlag, int32_t lm, int32_t rm) {
    if (LRFlag >= 128)
        while (th > lm + 10 && !(h(th - 1) > h(th) && h(th - 2) > h(th) && h(th - 3) > h(th))) --th;
    else
        while (th < rm - 10 && !(h(th + 1) > h(th) && h(th + 2) > h(th) && h(th + 3) > h(th))) ++th;
    return th;
}

// Step 8 of both searches: past th the falling flank still flattens, so th may move on.
bool flankFlattens(const Bins& h, int32_t th) {
    return h(th + 1) < h(th) && h(th + 2) <= h(th + 1) && h(th) - h(th + 1) > h(th + 1) - h(th + 2);
}

} // namespace

int32_t GetThreshold(THist& Hist, int32_t von, int32_t Limit, int32_t& Prozent,
                     int32_t& Threshold, int32_t& left, int32_t& right) {
    const Bins h{Hist.Hist};
    const auto& H = Hist.Hist;

    // 1. Limits.
    if (Limit > LastBin) Limit = LastBin;
    if (Limit < 0) Limit = 0;
    if (von < 0) von = 0;
    int32_t m = Hist.MaxPos;
    const int64_t max = Hist.MaxHist;

    // 2. Peak refinement over m ± 20, clipped to the range.
    countCentroid(h, std::max(m - 20, von), std::min(m + 20, Limit), m);

    // 3. Side of the second population.
    int64_t A = 0, B = 0;
    if (Limit < LastBin) {
        if (m < Limit / 6) {
            A = 0, B = 1;
        } else if (m > 5 * Limit / 6) {
            A = 1, B = 0;
        } else {
            A = binSum(h, 0, m - 11);
            B = binSum(h, m + 10, (Limit + m) / 2);
        }
    } else {
        if (m < Limit / 4) {
            A = 0, B = 1;
        } else if (m > 3 * Limit / 4) {
            A = 1, B = 0;
        } else {
            for (int i = std::max(von + 10, 0); i <= m - 11; ++i) A += int64_t(H[i]) * (m - i);
            for (int i = m + 10; i <= Limit - 10; ++i) B += int64_t(H[i]) * (i - m);
        }
    }

    // Count of the 20-bin window around x, clipped to the range.
    auto window = [&](int x) { return binSum(h, std::max(x - 10, von), std::min(x + 9, Limit)); };

    // 4. Far population.
    int32_t l = 0, r = 0, lm = 0, rm = 0, LRFlag = 0;
    if (B < A) { // the peak is the bright population
        m = std::max(m, Limit / 4);
        r = m;
        lm = 0;
        rm = m;
        l = von;
        while (l < r && h(l) + h(l + 1) + h(l + 2) < 15) ++l;
        countCentroid(h, l, (l + r) / 2 - 1, l);
        const int64_t Sl = window(l), Sr = window(r);
        LRFlag = Sr == 0 ? 0 : int32_t(roundEven(100.0 * double(Sl) / double(Sr)));
    } else { // the peak is the dark population
        m = std::min(m, 3 * Limit / 4);
        l = m;
        lm = m;
        r = Limit - 10;
        while (r > l && h(r) + h(r - 1) + h(r - 2) < 15) --r;
        rm = m + 10;
        while (rm < (l + r) / 2 && (h(rm + 1) < h(rm) || h(rm + 2) < h(rm) || h(rm + 3) < h(rm)))
            ++rm;
        countCentroid(h, rm + 1, r, r);
        const int64_t Sl = window(l), Sr = window(r);
        LRFlag = Sl == 0 ? 128 : 128 + int32_t(roundEven(100.0 * double(Sr) / double(Sl)));
    }

    // 5. Valley: centroid of the depth below the peak count.
    int32_t th = Limit / 2;
    {
        Centroid c;
        for (int i = std::max(l + 1, 0); i < std::min(r, LastBin + 1); ++i) {
            const int64_t d = max - H[i];
            if (d > 0) c.add(i, (long double)d);
        }
        c.roundInto(th);
        th = clampBin(th);
    }

    // 6. Walk to the valley floor, then re-estimate the far population.
    th = valleyFloor(h, th, LRFlag, lm, rm);
    if (LRFlag >= 128) {
        const int e = std::min(3 * th - 2 * l, Limit - 10);
        countCentroid(h, th + 1, e, r);
    } else {
        countCentroid(h, 0, th - 1, l);
    }

    // 7. Population check.
    const int64_t N = binSum(h, 0, LastBin);
    if (N == 0) {
        l = 0;
        r = 255;
    } else {
        // 8. Mostly dark picture: follow the falling flank while it flattens.
        const int64_t below = binSum(h, 0, th - 1);
        if (roundEven(1000.0 * double(below) / double(N)) > 900)
            while (th < Limit - 1 && th < 9999 && flankFlattens(h, th)) ++th;

        // 9. Iterative refinement of both populations and the valley between them.
        const int32_t t = th;
        const int64_t max10 = max / 100;
        for (int round = 0; round < 20; ++round) {
            const int32_t before = th;
            const int64_t Hth = h(th);
            {
                Centroid c; // a. dark population minus the ramp towards the threshold
                for (int i = von; i < th && i <= LastBin; ++i) {
                    const int64_t ramp = i > l ? Hth * (th - i) / (th - l) : 0;
                    const int64_t w = H[i] - ramp;
                    if (w > 0) c.add(i, (long double)w);
                }
                if (!c.roundInto(l)) l = th / 2;
            }
            {
                Centroid c; // b. bright population minus the ramp away from the threshold
                for (int i = std::max(th + 1, 0); i <= Limit; ++i) {
                    const int64_t ramp = i < r ? Hth * (i - th) / (r - th) : 0;
                    const int64_t w = H[i] - ramp;
                    if (w > 0) c.add(i, (long double)w);
                }
                if (!c.roundInto(r)) r = 3 * th / 2;
                r = std::max(r, 2 * t - l);
                r = std::min(r, Limit);
            }
            {
                Centroid c; // c. valley between them, ignoring the top percent of depth
                for (int i = std::max(l + 1, 0); i < std::min(r, LastBin + 1); ++i) {
                    const int64_t d = max - H[i];
                    if (d > max10) c.add(i, (long double)(d - max10));
                }
                if (!c.roundInto(th)) th = (Limit + von) / 2;
                th = clampBin(th);
            }
            if (th == before) break;
        }

        // 10. Nothing darker than the first bin: the valley estimate sits too high.
        if (Hist.MaxPos == 0) th = int32_t(roundEven(0.8 * th));
    }

    // 11. Results.
    Prozent = N == 0 ? 0 : int32_t(roundEven(10000.0 * double(binSum(h, th + 1, LastBin)) / double(N)));
    Threshold = th;
    left = l;
    right = r;
    Hist.TH = uint16_t(th);
    Hist.l = uint16_t(l);
    Hist.r = uint16_t(r);
    Hist.pc = Prozent;
    return th;
}

namespace {

// Integer centroid Σ i·w div Σ w of the counts over from..to (clipped); v kept without weight.
void intCentroid(const Bins& h, int from, int to, int32_t& v) {
    from = std::max(from, 0);
    to = std::min(to, LastBin);
    int64_t num = 0, den = 0;
    for (int i = from; i <= to; ++i) {
        num += int64_t(i) * h.H[i];
        den += h.H[i];
    }
    if (den != 0) v = int32_t(num / den);
}

} // namespace

int32_t GetICPThreshold(THist& Hist, int32_t q, int32_t& prozent, int32_t& l, int32_t& r,
                        int32_t& kont) {
    const Bins h{Hist.Hist};
    const auto& H = Hist.Hist;

    // 1. Peak among the bins up to halfway between q and 255.
    int32_t m = 0;
    for (int i = 1; i <= std::min((q + 255) / 2, LastBin); ++i)
        if (H[i] > H[m]) m = i;
    const int64_t max = H[m];

    // 2. Peak refinement, always applied.
    intCentroid(h, m <= 20 ? 0 : m - 20, (m >= 235 ? 254 : m + 20) - 1, m);

    // 3. Side of the second population.
    int64_t A = 0, B = 0;
    if (m < q / 4.0) {
        A = 0, B = 1;
    } else if (m > 3 * q / 4.0) {
        A = 1, B = 0;
    } else {
        for (int i = 10; i <= m - 11; ++i) A += h(i) * (m - i);
        for (int i = m + 10; i <= q - 1; ++i) B += h(i) * (i - m);
    }

    auto window = [&](int x) { return binSum(h, x - 10, x + 9); };

    // 4. Far population.
    int32_t lm = 0, rm = 0, LRFlag = 0;
    if (A > B) { // bright peak
        m = std::max(m, q / 4);
        r = m;
        lm = 0;
        rm = m;
        l = 10;
        while (l < 2 * m / 3 && h(l) + h(l + 1) + h(l + 2) > 15) ++l;
        intCentroid(h, l, (l + r) / 2 - 1, l);
        const int64_t Sl = window(l), Sr = window(r);
        LRFlag = Sr == 0 ? 0 : int32_t(100 * Sl / Sr);
    } else { // dark peak
        m = std::min(m, 3 * q / 4);
        l = m;
        lm = m;
        r = 245;
        while (h(r) + h(r - 1) + h(r - 2) < 15 && r > 3 * m / 2) --r;
        rm = m + 10;
        while (2 * rm < l + r && (h(rm + 1) < h(rm) || h(rm + 2) < h(rm) || h(rm + 3) < h(rm)))
            ++rm;
        intCentroid(h, rm + 1, r, r);
        const int64_t Sl = window(l), Sr = window(r);
        LRFlag = Sl == 0 ? 128 : 128 + int32_t(100 * Sr / Sl);
    }

    // 5. Valley, every depth counted.
    int32_t th = q / 2;
    {
        int64_t num = 0, den = 0;
        for (int i = std::max(l, 0); i < std::min(r, LastBin + 1); ++i) {
            num += int64_t(i) * (max - H[i]);
            den += max - H[i];
        }
        if (den != 0) th = clampBin(num / den);
    }

    // 6. Walk to the valley floor, then re-estimate the far population.
    th = valleyFloor(h, th, LRFlag, lm, rm);
    if (LRFlag >= 128) {
        intCentroid(h, th + 1, std::min(3 * th - 2 * l, 245), r);
    } else {
        intCentroid(h, 10, th - 1, l);
    }

    // 7. Population check on the bins 2..254 (the clipped ends do not count).
    const int64_t N = binSum(h, 2, 254);
    if (N == 0) {
        l = 0;
        r = 255;
    } else {
        // 8. Mostly dark tile: follow the falling flank while it flattens.
        if (1000 * binSum(h, 2, std::min(th - 1, 254)) / N > 900)
            while (th < q && flankFlattens(h, th)) ++th;

        // 9. Iterative refinement.
        const int32_t t = th;
        const int64_t max10 = max / 100;
        for (int round = 0; round < 20; ++round) {
            const int32_t before = th;
            const int64_t Hth = h(th);
            {
                int64_t num = 0, den = 0;
                for (int i = 10; i < th && i <= LastBin; ++i) {
                    const int64_t ramp =
                        i > l ? roundEven(double(Hth) * (th - i) / double(th - l)) : 0;
                    const int64_t w = H[i] - ramp;
                    if (w > 0) num += int64_t(i) * w, den += w;
                }
                l = den != 0 ? int32_t(num / den) : th / 2;
            }
            {
                int64_t num = 0, den = 0;
                for (int i = std::max(th + 1, 0); i <= 244; ++i) {
                    const int64_t ramp =
                        i < r ? roundEven(double(Hth) * (i - th) / double(r - th)) : 0;
                    const int64_t w = H[i] - ramp;
                    if (w > 0) num += int64_t(i) * w, den += w;
                }
                r = den != 0 ? int32_t(num / den) : 3 * th / 2;
                r = std::max(r, t + t / 4);
                r = std::min(r, 254);
            }
            {
                int64_t num = 0, den = 0;
                for (int i = std::max(l + 1, 0); i < std::min(r, LastBin + 1); ++i) {
                    const int64_t d = max - H[i];
                    if (d > max10) num += int64_t(i) * (d - max10), den += d - max10;
                }
                th = den != 0 ? clampBin(num / den) : (l + r) / 2;
            }
            if (th == before) break;
        }
    }

    // 11. Results.
    prozent = N == 0 ? 0 : int32_t(1000 * binSum(h, 2, std::min(th - 1, 254)) / N);
    kont = r - l;
    return th;
}

double GetFMittel(int32_t dx, int32_t dy, int32_t A, int32_t B, int32_t C, int32_t D, int32_t x,
                  int32_t y) {
    // Integer products as in the tile grid; 64-bit only so that no product can overflow.
    if (dx == 0 && dy == 0) return A;
    if (dy == 0) return double(int64_t(A) * (dx - x) + int64_t(B) * x) / dx;
    if (dx == 0) return double(int64_t(A) * (dy - y) + int64_t(B) * y) / dy;
    const int64_t P = int64_t(A) * (dx - x) + int64_t(B) * x;
    const int64_t Q = int64_t(C) * (dx - x) + int64_t(D) * x;
    return (double(P * (dy - y)) / dx + double(Q * y) / dx) / dy;
}

namespace {

// The fixed extent of the threshold plane: one image.
constexpr int ThW = ImWidth;
constexpr int ThH = ImHeight;

inline void putTh(TIntImage& img, int x, int y, double v) {
    if (x < 0 || y < 0 || x >= TIntImage::Cols || y >= TIntImage::Rows) return;
    img.at(x, y) = uint16_t(std::clamp<int64_t>(roundEven(v), 0, 65535));
}

// Whole-plane threshold of the spike-filtered histogram, written into every pixel.
int32_t globalFallback(ThresholdContext& ctx, const Plane& FromBit, int32_t HMax) {
    auto hist = std::make_unique<THist>();
    GetHistogram(FromBit, *hist, TRect{0, 0, FromBit.width() - 1, FromBit.height() - 1}, HMax, 0);
    auto S = std::make_unique<THist>(*hist);
    const auto& H = hist->Hist;
    for (int x = 1; x <= 9998; ++x) {
        const int64_t a = int64_t(H[x]) - H[x - 1];
        const int64_t b = int64_t(H[x]) - H[x + 1];
        if (std::llabs(a - b) < std::llabs(a) && std::llabs(a - b) < std::llabs(b))
            S->Hist[x] = int32_t((int64_t(H[x - 1]) + H[x + 1]) / 2);
    }
    S->findMax(HMax - 1);
    int32_t pc = 0, th = 0, l = 0, r = 0;
    th = GetThreshold(*S, 0, HMax - 1, pc, th, l, r);
    FillLocalTh(ctx, th);
    ctx.GlobalTH = th;
    return th;
}

} // namespace

int32_t GetLocalTH(ThresholdContext& ctx, const Plane& FromBit, int32_t Limit, int32_t f,
                   int32_t q, bool ForzeLocal, int32_t HMax, int32_t dim) {
    // 1. Tile grid.
    dim = std::clamp(dim, 0, 9);
    const int N = dim + 1;
    const int width = FromBit.width(), height = FromBit.height();
    const int sx = width / N, sy = height / N;
    ctx.ThImage.clear();

    // 2. One histogram and threshold per tile; tiles overlap by half a step.
    for (int j = 0; j <= dim; ++j) {
        for (int i = 0; i <= dim; ++i) {
            TRect t;
            t.Left = std::max(i * sx - sx / 2, 0);
            t.Right = std::min(t.Left + 2 * sx - 1, width - 1);
            t.Top = std::max(j * sy - sy / 2, 0);
            t.Bottom = std::min(t.Top + 2 * sy - 1, height - 1);
            THist& hist = ctx.Hists[i][j];
            GetHistogram(FromBit, hist, t, HMax, f);
            int32_t pc = 0, l = 0, r = 0, kont = 0;
            ctx.Ths[i][j].TH = GetICPThreshold(hist, q, pc, l, r, kont);
            ctx.Ths[i][j].x = (t.Left + t.Right) / 2;
            ctx.Ths[i][j].y = (t.Top + t.Bottom) / 2;
        }
        ctx.Ths[dim + 1][j] = ctx.Ths[dim][j];
    }
    auto T = [&](int i, int j) { return ctx.Ths[i][j].TH; };

    // 3. Consistency: neighbouring tiles must agree within Limit.
    if (!ForzeLocal) {
        bool consistent = true;
        for (int j = 0; j <= dim && consistent; ++j)
            for (int i = 0; i <= dim && consistent; ++i) {
                const int t = T(i, j);
                if ((i < dim && std::abs(t - T(i + 1, j)) > Limit) ||
                    (j < dim && std::abs(t - T(i, j + 1)) > Limit) ||
                    (i < dim && j < dim && std::abs(t - T(i + 1, j + 1)) > Limit))
                    consistent = false;
            }
        // 4. Global fallback.
        if (!consistent) return globalFallback(ctx, FromBit, HMax);
    }

    // 5. Local interpolation between the tile centres.
    TIntImage& img = ctx.ThImage;
    const int hx = sx / 2, hy = sy / 2;
    const int bottom = height - dim; // bottom corners and band count upward/downward from here
    for (int y = 0; y <= hy; ++y)
        for (int x = 0; x <= hx; ++x) {
            putTh(img, x, y, T(0, 0));
            putTh(img, width - 1 - x, y, T(dim, 0));
            putTh(img, x, bottom - y, T(0, dim));
            putTh(img, width - 1 - x, bottom - y, T(dim, dim));
        }
    for (int i = 0; i < dim; ++i)
        for (int y = 0; y <= hy; ++y)
            for (int x = 0; x < sx; ++x) {
                putTh(img, i * sx + hx + x, y, GetFMittel(sx, 0, T(i, 0), T(i + 1, 0), 0, 0, x, y));
                putTh(img, i * sx + hx + x, bottom - hy + y,
                      GetFMittel(sx, 0, T(i, dim), T(i + 1, dim), 0, 0, x, y));
            }
    for (int j = 0; j < dim; ++j)
        for (int y = 0; y < sy; ++y)
            for (int x = 0; x <= hx; ++x) {
                putTh(img, x, j * sy + hy + y, GetFMittel(0, sy, T(0, j), T(0, j + 1), 0, 0, x, y));
                putTh(img, width - 1 - hx + x, j * sy + hy + y,
                      GetFMittel(0, sy, T(dim, j), T(dim, j + 1), 0, 0, x, y));
            }
    uint64_t sum = 0, count = 0;
    for (int j = 0; j < dim; ++j)
        for (int i = 0; i < dim; ++i)
            for (int y = 0; y <= sy; ++y)
                for (int x = 0; x < sx; ++x) {
                    const double v = GetFMittel(sx, sy, T(i, j), T(i + 1, j), T(i, j + 1),
                                                T(i + 1, j + 1), x, y);
                    putTh(img, i * sx + hx + x, j * sy + hy + y, v);
                    sum += uint64_t(std::max<int64_t>(roundEven(v), 0));
                    ++count;
                }
    // The last rows below the bottom band take the band's last row, so no pixel keeps 0.
    if (bottom >= 0 && bottom < TIntImage::Rows)
        for (int y = bottom + 1; y < std::min(height, TIntImage::Rows); ++y)
            std::copy_n(img.rowPtr(bottom), TIntImage::Cols, img.rowPtr(y));

    // A single tile has no interior: its own threshold is the mean.
    ctx.GlobalTH = count > 0 ? int32_t(sum / count) : T(0, 0);
    return ctx.GlobalTH;
}

int32_t GetFFTTH(const Plane& FromBit, const TRect& aRect, double p) {
    auto hist = std::make_unique<THist>();
    GetHistogram(FromBit, *hist, aRect, 10000, 0);
    const double target = p * hist->Histsum;
    int64_t sum = 0;
    int i = 0;
    do {
        sum += hist->Hist[i];
        ++i;
    } while (!(sum > target || i >= 9999));
    return i;
}

void FillLocalTh(ThresholdContext& ctx, int32_t TH) {
    const uint16_t v = uint16_t(std::clamp(TH, 0, 65535));
    for (int y = 0; y < ThH; ++y) std::fill_n(ctx.ThImage.rowPtr(y), ThW, v);
}

void BinLocalTh(const ThresholdContext& ctx, Plane& abmp) {
    const int w = std::min(abmp.width(), TIntImage::Cols);
    const int h = std::min(abmp.height(), TIntImage::Rows);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = abmp.row(y);
        const uint16_t* t = ctx.ThImage.rowPtr(y);
        for (int x = 0; x < w; ++x, p += 3) p[0] = p[1] = p[2] = p[0] >= t[x] ? 255 : 0;
    }
}

int32_t BinImg(const Plane& FromBit, Plane& ToBit, int32_t Th) {
    const int w = std::min(ToBit.width(), FromBit.width());
    const int h = std::min(ToBit.height(), FromBit.height());
    int64_t white = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = FromBit.row(y);
        uint8_t* d = ToBit.row(y);
        for (int x = 0; x < w; ++x) {
            const bool on = s[3 * x] > Th;
            white += on;
            d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = on ? 255 : 0;
        }
    }
    const int64_t all = int64_t(w) * std::max(h, 0);
    return all > 0 ? int32_t(roundEven(10000.0 * double(white) / double(all))) : 0;
}

int32_t GetHRTH(const Plane& dbmp, int32_t th) {
    std::array<int64_t, 256> H{};
    for (int y = 0; y < dbmp.height(); ++y) {
        const uint8_t* s = dbmp.row(y);
        for (int x = 0; x < dbmp.width(); ++x) {
            const int64_t b = (int64_t(Get16BitValue(s, x)) - th + 128) / 8;
            ++H[std::clamp<int64_t>(b, 0, 255)];
        }
    }
    const int64_t max = *std::max_element(H.begin(), H.end());
    long double num = 0, den = 0;
    for (int b = 1; b <= 254; ++b) {
        num += (long double)b * (max - H[b]);
        den += max - H[b];
    }
    if (num <= 0) return th;
    return int32_t(roundEvenL(8 * (num / den) + th - 128));
}

int32_t HRBinImg(const Plane& FromBit, Plane& ToBit, int32_t Th, int32_t d) {
    const int w = std::min(ToBit.width(), FromBit.width());
    const int h = std::min(ToBit.height(), FromBit.height());
    const int64_t lowEnd = int64_t(Th) - d;
    int64_t white = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = FromBit.row(y);
        uint8_t* o = ToBit.row(y);
        for (int x = 0; x < w; ++x) {
            const int64_t v = Get16BitValue(s, x);
            const bool on = v <= lowEnd || v > Th;
            white += on;
            o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = on ? 255 : 0;
        }
    }
    const int64_t all = int64_t(w) * std::max(h, 0);
    return all > 0 ? int32_t(roundEven(10000.0 * double(white) / double(all))) : 0;
}

namespace {

// Window count around every pixel at least dim away from the edges; thAt(x, y) gives the
// threshold compared with the window pixels of the centre (x, y).
template <typename ThAt>
void countWindows(const Plane& FromBit, Plane& ToBit, int channel, int dim, int level, ThAt thAt) {
    dim = std::clamp(dim, 0, 10);
    channel = std::clamp(channel, 0, 2);
    if (!ToBit.sameSize(FromBit)) ToBit.resize(FromBit.width(), FromBit.height());
    const int w = FromBit.width(), h = FromBit.height();
    for (int y = dim; y < h - dim; ++y) {
        uint8_t* out = ToBit.row(y);
        for (int x = dim; x < w - dim; ++x) {
            const int t = thAt(x, y);
            int c = 0;
            for (int wy = y - dim; wy <= y + dim; ++wy) {
                const uint8_t* p = FromBit.row(wy) + 3 * (x - dim) + channel;
                for (int k = 0; k <= 2 * dim; ++k) c += p[3 * k] > t;
            }
            const uint8_t g = c > level ? 255 : 0;
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
        }
    }
}

} // namespace

void Dilatation(const Plane& FromBit, Plane& ToBit, int32_t channel, int32_t dim, int32_t th,
                int32_t level) {
    // One threshold for every window: running sums of the bright pixels give the same counts as
    // counting each window, in a time that does not grow with the window. Written in place, the
    // windows see the rows already written, so that case counts each window.
    if (&FromBit == &ToBit) {
        countWindows(FromBit, ToBit, channel, dim, level, [th](int, int) { return th; });
        return;
    }
    dim = std::clamp(dim, 0, 10);
    channel = std::clamp(channel, 0, 2);
    if (!ToBit.sameSize(FromBit)) ToBit.resize(FromBit.width(), FromBit.height());
    const int w = FromBit.width(), h = FromBit.height(), k = 2 * dim + 1;
    if (w < k || h < k) return;
    // col[x]: bright pixels of column x in the rows of the window.
    std::vector<int> col(size_t(w), 0);
    auto addRow = [&](int y, int sign) {
        const uint8_t* p = FromBit.row(y) + channel;
        for (int x = 0; x < w; ++x)
            col[size_t(x)] += sign * (p[3 * x] > th);
    };
    for (int y = 0; y < k - 1; ++y)
        addRow(y, 1);
    for (int y = dim; y < h - dim; ++y) {
        addRow(y + dim, 1);
        uint8_t* out = ToBit.row(y);
        int c = 0;
        for (int x = 0; x < k - 1; ++x)
            c += col[size_t(x)];
        for (int x = dim; x < w - dim; ++x) {
            c += col[size_t(x + dim)];
            const uint8_t g = c > level ? 255 : 0;
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
            c -= col[size_t(x - dim)];
        }
        addRow(y - dim, -1);
    }
}

void DilatationLTH(const Plane& FromBit, Plane& ToBit, const TIntImage& th, int32_t channel,
                   int32_t dim, int32_t level) {
    countWindows(FromBit, ToBit, channel, dim, level, [&th](int x, int y) {
        return x < TIntImage::Cols && y < TIntImage::Rows ? int(th.at(x, y)) : 0;
    });
}

} // namespace taviron
