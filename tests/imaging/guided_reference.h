/*
 * Sharpens one byte channel into a grey plane. Column sums of values and squares slide down the
 * rows, and a window sum slides across each row. Together they give the mean and the `GetStd`
 * spread of the (2 dim + 1)² window at every interior pixel. That spread, scaled by `eps`, weights
 * a clamped 3 x 3 sharpened value against the mean. Pixels outside the interior keep the copied
 * bytes.
 */
#pragma once
// The guided sharpening as first written: one window sum sliding over the plane, one pixel at a
// time. The program's vectorised form must give the same bytes.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/geometry.h"
#include "imaging/plane.h"

namespace taviron::reference {

inline void ApplyGuidedSharpFilter(const Plane& FromBit, Plane& NewBit, double eps, int dim, int ch) {
    // 1.
    NewBit.assign(FromBit);
    // Out-of-range arguments are coerced rather than rejected: dim 7 works as 5, and ch 3 reads
    // byte 0.
    dim = std::clamp(dim, 0, 5);
    if (ch > 2 || ch < 0) ch = 0;
    const int N = (2 * dim + 1) * (2 * dim + 1);
    const int W = FromBit.width(), H = FromBit.height();
    // A plane smaller than the window, or than the 3 x 3 kernel, is returned as an unchanged copy.
    if (W < 2 * dim + 1 || H < 2 * dim + 1 || W < 3 || H < 3) return;
    const int d1 = std::max(dim, 1); // the 3 x 3 kernel needs one pixel around the centre
    // 2. Window sums from column sums that slide down the plane.
    std::vector<int> colS(W, 0), colQ(W, 0);
    // Only rows 0..2 dim - 1 are primed, because each step adds row y + dim before use and removes
    // row y - dim after it.
    for (int i = 0; i < 2 * dim; ++i) {
        const uint8_t* r = FromBit.row(i);
        for (int x = 0; x < W; ++x) {
            const int b = r[3 * x + ch];
            colS[x] += b;
            colQ[x] += b * b;
        }
    }
    for (int y = dim; y < H - dim; ++y) {
        const uint8_t* add = FromBit.row(y + dim);
        for (int x = 0; x < W; ++x) {
            const int b = add[3 * x + ch];
            colS[x] += b;
            colQ[x] += b * b;
        }
        if (y >= d1 && y < H - d1) {
            const uint8_t* rm = FromBit.row(y - 1);
            const uint8_t* r0 = FromBit.row(y);
            const uint8_t* rp = FromBit.row(y + 1);
            int S = 0, Q = 0;
            // The window sum follows the same rule across columns: x + dim is added before use and
            // x - dim is subtracted after it.
            for (int x = 0; x < 2 * dim; ++x) S += colS[x], Q += colQ[x];
            uint8_t* out = NewBit.row(y);
            for (int x = dim; x < W - dim; ++x) {
                S += colS[x + dim];
                Q += colQ[x + dim];
                if (x >= d1 && x < W - d1) {
                    const double mu = double(S) / N;
                    const double sigma = GetStd(mu, Q, N) * eps;
                    const int o = 3 * x + ch;
                    // This is nine times the centre minus its eight neighbours, that is, the
                    // centre plus its Laplacian.
                    const int lap = 9 * r0[o] - (rm[o - 3] + rm[o] + rm[o + 3] + r0[o - 3] +
                                                 r0[o + 3] + rp[o - 3] + rp[o] + rp[o + 3]);
                    const int s = std::clamp(lap, 0, 255);
                    // With a flat window, sigma is 0 and the pixel becomes (255 · mu) / 255 = mu.
                    const int64_t v = roundEven(s * sigma / 255 + (255 - sigma) * mu / 255);
                    const uint8_t g = uint8_t(std::clamp<int64_t>(v, 0, 255));
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
                }
                S -= colS[x - dim];
                Q -= colQ[x - dim];
            }
        }
        const uint8_t* sub = FromBit.row(y - dim);
        for (int x = 0; x < W; ++x) {
            const int b = sub[3 * x + ch];
            colS[x] -= b;
            colQ[x] -= b * b;
        }
    }
}

} // namespace taviron::reference
