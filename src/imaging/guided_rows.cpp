// The guided sharpening of sharpness.h as row passes the compiler vectorises (this file builds
// with -fno-math-errno so the square roots stay in vector registers).
#include "imaging/sharpness.h"

#include "imaging/plane_border.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace taviron {

namespace {

// Rounds half to even as std::nearbyint does in the default rounding mode (|s| < 2^51), inline so
// the row loop vectorises.
inline double roundHalfEven(double s) {
    constexpr double magic = 6755399441055744.0;
    return (s + magic) - magic;
}

// One output row: every operation and its order as in the window formula of the guided
// sharpening (mean, sample deviation, blend, rounding), on whole rows of doubles. This file is
// built with -fno-math-errno so the square root vectorises; the results are the same.
__attribute__((target_clones("avx2", "default"))) void blendRow(
    const int32_t* __restrict S, const int32_t* __restrict Q, const uint8_t* __restrict cm,
    const uint8_t* __restrict c0, const uint8_t* __restrict cp, uint8_t* __restrict g, int x0,
    int x1, int N, double eps) {
    const double n = N, n1 = N - 1;
    for (int x = x0; x < x1; ++x) {
        const double mu = double(S[x]) / n;
        const double v = n * (double(Q[x]) / n - mu * mu) / n1;
        const double sd = N > 1 && v >= 1e-10 ? std::sqrt(v) : 0.0;
        const double sigma = sd * eps;
        const int lap = 9 * c0[x] - (cm[x - 1] + cm[x] + cm[x + 1] + c0[x - 1] + c0[x + 1] +
                                     cp[x - 1] + cp[x] + cp[x + 1]);
        const double s = std::clamp(lap, 0, 255);
        const double r = roundHalfEven(s * sigma / 255 + (255 - sigma) * mu / 255);
        g[x] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
    }
}

} // namespace

void ApplyGuidedSharpFilter(const Plane& FromBit, Plane& NewBit, double eps, int dim, int ch) {
    dim = std::clamp(dim, 0, 5);
    if (ch > 2 || ch < 0) ch = 0;
    const int N = (2 * dim + 1) * (2 * dim + 1);
    const int W = FromBit.width(), H = FromBit.height();
    if (W < 2 * dim + 1 || H < 2 * dim + 1 || W < 3 || H < 3) {
        NewBit.assign(FromBit);
        return;
    }
    const int d1 = std::max(dim, 1);
    // Every byte of the interior is written below; only the margin is a copy.
    copyOutside(FromBit, NewBit, d1, d1, d1, d1);
    // Column sums of byte ch and of its square over the 2 dim + 1 rows around y, slid down the
    // plane; window sums along the row from them.
    std::vector<int32_t> colS(W, 0), colQ(W, 0), S(W, 0), Q(W, 0);
    std::vector<uint8_t> rows(size_t(3) * W), g(W);
    auto channel = [&](int y, uint8_t* c) {
        const uint8_t* r = FromBit.row(y);
        for (int x = 0; x < W; ++x) c[x] = r[3 * x + ch];
    };
    uint8_t* cm = rows.data();
    uint8_t* c0 = cm + W;
    uint8_t* cp = c0 + W;
    auto addRow = [&](int y, int sign) {
        const uint8_t* r = FromBit.row(y);
        for (int x = 0; x < W; ++x) {
            const int b = r[3 * x + ch];
            colS[x] += sign * b;
            colQ[x] += sign * b * b;
        }
    };
    for (int i = 0; i < 2 * dim; ++i) addRow(i, 1);
    bool haveRows = false;
    for (int y = dim; y < H - dim; ++y) {
        addRow(y + dim, 1);
        if (y >= d1 && y < H - d1) {
            if (!haveRows) {
                channel(y - 1, cm);
                channel(y, c0);
                haveRows = true;
            } else {
                std::swap(cm, c0);
                std::swap(c0, cp);
            }
            channel(y + 1, cp);
            for (int x = dim; x < W - dim; ++x) {
                int32_t s = 0, q = 0;
                for (int k = -dim; k <= dim; ++k) {
                    s += colS[x + k];
                    q += colQ[x + k];
                }
                S[x] = s;
                Q[x] = q;
            }
            const int x0 = std::max(dim, d1), x1 = std::min(W - dim, W - d1);
            blendRow(S.data(), Q.data(), cm, c0, cp, g.data(), x0, x1, N, eps);
            uint8_t* out = NewBit.row(y);
            for (int x = x0; x < x1; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g[x];
        }
        addRow(y - dim, -1);
    }
}

} // namespace taviron
