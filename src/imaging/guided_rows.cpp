// The guided sharpening of sharpness.h as row passes the compiler vectorises (this file builds
// with -fno-math-errno so the square roots stay in vector registers).
#include "imaging/sharpness.h"

#include "imaging/flag_scan.h"
#include "imaging/grey_steps.h"
#include "imaging/plane_border.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace taviron {

namespace {

// Rounds half to even as std::nearbyint does in the default rounding mode (|s| < 2^51), inline so
// the row loop vectorises.
inline double roundHalfEven(double s) {
    constexpr double magic = 6755399441055744.0;
    return (s + magic) - magic;
}

// The blend of one pixel: every operation and its order as in the window formula of the guided
// sharpening (mean, sample deviation, blend, rounding).
inline uint8_t blendExact(int32_t S, int32_t Q, int lap, int N, double eps) {
    const double n = N, n1 = N - 1;
    const double mu = double(S) / n;
    const double v = n * (double(Q) / n - mu * mu) / n1;
    const double sd = N > 1 && v >= 1e-10 ? std::sqrt(v) : 0.0;
    const double sigma = sd * eps;
    const double s = std::clamp(lap, 0, 255);
    const double r = roundHalfEven(s * sigma / 255 + (255 - sigma) * mu / 255);
    return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

// One output row of blendExact on whole rows of doubles. cm, c0 and cp are the rows above, at and
// below, with neighbours px bytes apart; g receives one byte per pixel.
template <int px>
__attribute__((target_clones("avx2", "default"))) void blendRow(
    const int32_t* __restrict S, const int32_t* __restrict Q, const uint8_t* __restrict cm,
    const uint8_t* __restrict c0, const uint8_t* __restrict cp, uint8_t* __restrict g, int x0,
    int x1, int N, double eps) {
    const double n = N, n1 = N - 1;
    for (int x = x0; x < x1; ++x) {
        const int o = px * x;
        const double mu = double(S[x]) / n;
        const double v = n * (double(Q[x]) / n - mu * mu) / n1;
        const double sd = N > 1 && v >= 1e-10 ? std::sqrt(v) : 0.0;
        const double sigma = sd * eps;
        const int lap = 9 * c0[o] - (cm[o - px] + cm[o] + cm[o + px] + c0[o - px] + c0[o + px] +
                                     cp[o - px] + cp[o] + cp[o + px]);
        const double s = std::clamp(lap, 0, 255);
        const double r = roundHalfEven(s * sigma / 255 + (255 - sigma) * mu / 255);
        g[x] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
    }
}

// blendRow in single precision with one square root per pixel and no division. The sample
// variance is D / (N (N - 1)) with D = N Q - S^2 an exact integer. D = 0 makes the window
// formula's v a rounding residue below 1e-10, so sd = 0 in both forms; D > 0 makes v at least
// 1 / (121 * 120), and then the window formula's blend value A is within 2e-9 (1 + |eps|) of the
// exact one, this form's within 1.5e-4 (1 + |eps|) (|eps| <= 8). A byte whose A lies within the
// wider band around a rounding half is flagged in tie, to be redone with blendExact; every other
// byte is round(A) in both forms. Returns whether a byte was flagged.
template <int px>
__attribute__((target_clones("avx2", "default"))) bool blendRowFast(
    const int32_t* __restrict S, const int32_t* __restrict Q, const uint8_t* __restrict cm,
    const uint8_t* __restrict c0, const uint8_t* __restrict cp, uint8_t* __restrict g,
    uint8_t* __restrict tie, int x0, int x1, int N, float eps) {
    const float invn = 1.0f / float(N);
    const float c = N > 1 ? float(1.0 / (double(N) * double(N - 1))) : 0.0f;
    const float inv255 = 1.0f / 255, band = 5e-4f * (1 + std::abs(eps));
    constexpr float magic = 12582912.0f; // 1.5 * 2^23: rounds half to even for |a| < 2^22
    uint8_t any = 0;
    for (int x = x0; x < x1; ++x) {
        const int o = px * x;
        const int32_t D = N * Q[x] - S[x] * S[x];
        const float mu = float(S[x]) * invn;
        const float sd = D > 0 ? std::sqrt(float(D) * c) : 0.0f;
        const float sigma = sd * eps;
        const int lap = 9 * c0[o] - (cm[o - px] + cm[o] + cm[o + px] + c0[o - px] + c0[o + px] +
                                     cp[o - px] + cp[o] + cp[o + px]);
        const float s = float(std::clamp(lap, 0, 255));
        const float A = mu + sigma * (s - mu) * inv255;
        const float r = (A + magic) - magic;
        g[x] = static_cast<uint8_t>(std::clamp(r, 0.0f, 255.0f));
        const float h = A - 0.5f, d = h - ((h + magic) - magic);
        const uint8_t t = uint8_t(d < band && d > -band);
        tie[x] = t;
        any |= t;
    }
    return any != 0;
}

// One output row of the blend: the fast form with its ties redone, or the window formula itself
// for blend factors beyond the fast form's error bound.
template <int px>
void blend(const int32_t* S, const int32_t* Q, const uint8_t* cm, const uint8_t* c0,
           const uint8_t* cp, uint8_t* g, uint8_t* tie, int x0, int x1, int N, double eps) {
    if (!(std::abs(eps) <= 8.0)) return blendRow<px>(S, Q, cm, c0, cp, g, x0, x1, N, eps);
    if (!blendRowFast<px>(S, Q, cm, c0, cp, g, tie, x0, x1, N, float(eps))) return;
    forEachFlag(tie, x0, x1, [&](int x) {
        const int o = px * x;
        const int lap = 9 * c0[o] - (cm[o - px] + cm[o] + cm[o + px] + c0[o - px] + c0[o + px] +
                                     cp[o - px] + cp[o] + cp[o + px]);
        g[x] = blendExact(S[x], Q[x], lap, N, eps);
    });
}

template <int dim>
__attribute__((target_clones("avx2", "default"))) void windowSums(const int32_t* __restrict colS, const int32_t* __restrict colQ,
                int32_t* __restrict S, int32_t* __restrict Q, int W) {
    for (int x = dim; x < W - dim; ++x) {
        int32_t s = 0, q = 0;
        for (int k = -dim; k <= dim; ++k) {
            s += colS[x + k];
            q += colQ[x + k];
        }
        S[x] = s;
        Q[x] = q;
    }
}

// Window sums along the row from the column sums (integers: any order gives the same sums).
void windowSums(const int32_t* colS, const int32_t* colQ, int32_t* S, int32_t* Q, int W,
                int dim) {
    switch (dim) {
    case 0: return windowSums<0>(colS, colQ, S, Q, W);
    case 1: return windowSums<1>(colS, colQ, S, Q, W);
    case 2: return windowSums<2>(colS, colQ, S, Q, W);
    case 3: return windowSums<3>(colS, colQ, S, Q, W);
    case 4: return windowSums<4>(colS, colQ, S, Q, W);
    default: return windowSums<5>(colS, colQ, S, Q, W);
    }
}

// Column sums of bytes and squares: row a enters, row r leaves.
template <int px>
__attribute__((target_clones("avx2", "default"))) void
slideColumns(const uint8_t* __restrict a, const uint8_t* __restrict r, int32_t* __restrict cs,
             int32_t* __restrict cq, int W) {
    for (int x = 0; x < W; ++x) {
        const int b = a[px * x], e = r[px * x];
        cs[x] += b - e;
        cq[x] += b * b - e * e;
    }
}

// The interior of the guided sharpening of byte ch of pixels px bytes wide: rows and columns
// d1 .. size - d1 - 1 of `to`, all px bytes of a pixel.
template <int px>
void guidedRows(ConstRows from, Rows to, int W, int H, double eps, int dim, int ch) {
    const int N = (2 * dim + 1) * (2 * dim + 1);
    const int d1 = std::max(dim, 1);
    // Column sums of byte ch and of its square over the 2 dim + 1 rows around y, slid down the
    // plane; window sums along the row from them.
    std::vector<int32_t> colS(W, 0), colQ(W, 0), S(W, 0), Q(W, 0);
    std::vector<uint8_t> g(W), tie(W, 0);
    auto addRow = [&](int y, int sign) {
        const uint8_t* r = from.row(y) + ch;
        for (int x = 0; x < W; ++x) {
            const int b = r[px * x];
            colS[x] += sign * b;
            colQ[x] += sign * b * b;
        }
    };
    // Row y + dim enters the column sums, row y - dim - 1 leaves them, in one pass.
    auto slide = [&](int y) {
        slideColumns<px>(from.row(y + dim) + ch, from.row(y - dim - 1) + ch, colS.data(),
                         colQ.data(), W);
    };
    for (int i = 0; i < 2 * dim; ++i) addRow(i, 1);
    const int x0 = d1, x1 = W - d1;
    for (int y = dim; y < H - dim; ++y) {
        if (y == dim)
            addRow(y + dim, 1);
        else
            slide(y);
        if (y >= d1 && y < H - d1) {
            windowSums(colS.data(), colQ.data(), S.data(), Q.data(), W, dim);
            uint8_t* out = to.row(y);
            blend<px>(S.data(), Q.data(), from.row(y - 1) + ch, from.row(y) + ch,
                      from.row(y + 1) + ch, px == 1 ? out : g.data(), tie.data(), x0, x1, N, eps);
            if constexpr (px != 1)
                for (int x = x0; x < x1; ++x)
                    for (int b = 0; b < px; ++b) out[px * x + b] = g[x];
        }
    }
}

} // namespace

void ApplyGuidedSharpFilter(const Plane& FromBit, Plane& NewBit, double eps, int dim, int ch) {
    dim = std::clamp(dim, 0, 5);
    if (ch > 2 || ch < 0) ch = 0;
    const int W = FromBit.width(), H = FromBit.height();
    if (W < 2 * dim + 1 || H < 2 * dim + 1 || W < 3 || H < 3) {
        NewBit.assign(FromBit);
        return;
    }
    const int d1 = std::max(dim, 1);
    // Every byte of the interior is written below; only the margin is a copy.
    copyOutside(FromBit, NewBit, d1, d1, d1, d1);
    guidedRows<3>(rowsOf(FromBit), rowsOf(NewBit), W, H, eps, dim, ch);
}

void GuidedSharpGrey(const GreyPlane& from, GreyPlane& to, double eps, int dim) {
    dim = std::clamp(dim, 0, 5);
    const int W = from.width(), H = from.height();
    // Every byte of the interior is written below; only the margin is a copy (all of a plane
    // too small for the window).
    const int d1 = std::max(dim, 1);
    copyGreyOutside(from, to, d1, d1, d1, d1);
    if (W < 2 * dim + 1 || H < 2 * dim + 1 || W < 3 || H < 3) return;
    guidedRows<1>(rowsOf(from), rowsOf(to), W, H, eps, dim, 0);
}

} // namespace taviron
