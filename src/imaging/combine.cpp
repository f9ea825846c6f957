#include "imaging/combine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/filters.h"

namespace taviron {

namespace {

// Number of distinct values kept at each end of the brightness range for the robust extremes.
constexpr int RobustValues = 111;

// n / d rounded to the nearest integer, halves to even (d > 0).
inline uint64_t divRoundEven(uint64_t n, uint64_t d) {
    uint64_t q = n / d, r = n % d;
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    return q;
}

inline int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Pixel-weighted mean of the RobustValues largest (or smallest) distinct values of a histogram,
// scanning from `from` in direction `step`.
bool robustMean(const std::vector<uint32_t>& hist, long from, long step, uint32_t& out) {
    uint64_t M = 0, C = 0;
    int distinct = 0;
    for (long v = from; v >= 0 && v < long(hist.size()) && distinct < RobustValues; v += step) {
        if (hist[v] == 0) continue;
        ++distinct;
        M += uint64_t(v) * hist[v];
        C += hist[v];
    }
    if (C == 0) return false;
    out = static_cast<uint32_t>(divRoundEven(M, C));
    return true;
}

} // namespace

void OverlayImgs(std::span<const Plane> bmps, std::span<TPoint> DeltaPos, int Mask, int ch,
                 int count) {
    (void)ch;
    for (TPoint& d : DeltaPos) d = TPoint{};
    count = std::min({count, int(bmps.size()), int(DeltaPos.size())});
    if (count <= 1) return;
    Plane m;
    m.assign(bmps[0]);
    const int size = 2 * Mask + 1;
    TRect window;
    window.Left = bmps[0].width() / 2 - Mask;
    window.Top = bmps[0].height() / 2;
    window.Right = window.Left + size;
    window.Bottom = window.Top + size;
    const TPoint centre{roundEven((window.Left + window.Right) / 2.0),
                        roundEven((window.Top + window.Bottom) / 2.0)};
    for (int i = 0; i < count; ++i) {
        const TPoint p = Sobelx2(bmps[i], m, window);
        TPoint d{p.X - centre.X, p.Y - centre.Y};
        if (std::abs(d.X) > 4 || std::abs(d.Y) > 4) d = TPoint{};
        DeltaPos[i] = d;
    }
}

uint32_t KombinierenBR(Plane& fbmp, std::span<const Plane> bmps, uint32_t& avg, uint32_t& min,
                       uint32_t& max, std::span<const TPoint> DeltaPos, int ch, int count,
                       int fromBR, int frombmp) {
    max = 0;
    min = 134217727; // 2^27 - 1
    avg = 0;
    if (bmps.empty()) return 0;
    frombmp = std::clamp(frombmp, 0, int(bmps.size()) - 1);
    fbmp.assign(bmps[frombmp]);
    // Every frame needs a shift and an exposure entry.
    fromBR = std::clamp(fromBR, 0, int(IMBR.size()) - 1);
    count = std::min({count, int(bmps.size()), int(DeltaPos.size()), int(IMBR.size()) - fromBR});
    ch = std::clamp(ch, 0, 2);
    const int W = fbmp.width(), H = fbmp.height();

    if (count > 1 && W > 0 && H > 0) {
        // All exposures are multiples of 1/2: with doubled integer weights the sum is exact and
        // w = round(S / (2 IMBR[fromBR] count)) is rounded exactly.
        std::vector<uint32_t> weight(count);
        for (int k = 0; k < count; ++k) weight[k] = uint32_t(std::lround(2 * IMBR[fromBR + k]));
        const uint64_t D = uint64_t(weight[0]) * uint64_t(count);

        // Byte offset of the shifted pixel of every column, per frame.
        std::vector<std::vector<uint32_t>> xoff(count);
        for (int k = 0; k < count; ++k) {
            xoff[k].resize(W);
            const int wk = bmps[k].width();
            for (int x = 0; x < W; ++x)
                xoff[k][x] = uint32_t(3 * std::clamp(x + DeltaPos[k].X, 0, std::max(wk - 1, 0)) + ch);
        }
        // The largest mean is 255 times the largest exposure ratio.
        const uint64_t top = divRoundEven(uint64_t(255) * *std::max_element(weight.begin(), weight.end()) *
                                              uint64_t(count),
                                          D);
        std::vector<uint32_t> hist(top + 1, 0);
        std::vector<uint32_t> acc(W);
        uint64_t A = 0;
        uint32_t wmax = 0, wmin = 134217727;
        for (int y = 0; y < H; ++y) {
            std::fill(acc.begin(), acc.end(), 0u);
            for (int k = 0; k < count; ++k) {
                const Plane& f = bmps[k];
                if (f.empty()) continue;
                const uint8_t* r = f.row(std::clamp(y + DeltaPos[k].Y, 0, f.height() - 1));
                const uint32_t* off = xoff[k].data();
                const uint32_t wk = weight[k];
                for (int x = 0; x < W; ++x) acc[x] += r[off[x]] * wk;
            }
            uint8_t* out = fbmp.row(y);
            for (int x = 0; x < W; ++x) {
                const uint32_t w = uint32_t(divRoundEven(acc[x], D));
                ++hist[w];
                wmax = std::max(wmax, w);
                wmin = std::min(wmin, w);
                Set16BitValue(out, x, w);
                A += w;
            }
        }
        max = wmax;
        min = wmin;
        // Robust extremes: the 111 largest and the 111 smallest distinct values.
        robustMean(hist, long(hist.size()) - 1, -1, max);
        robustMean(hist, 0, 1, min);
        avg = uint32_t(divRoundEven(A, uint64_t(W) * uint64_t(H)));
    }
    if (W > 1 && H > 0) {
        Set16BitValue(fbmp.row(0), 0, max);
        Set16BitValue(fbmp.row(0), 1, min);
    }
    return max;
}

} // namespace taviron
