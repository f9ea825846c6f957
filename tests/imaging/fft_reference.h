#pragma once
// The plain radix-2 transform the program used before its radix-4 passes and the real-picture
// road: every line along the first index, then every line along the second, bit-reversed input,
// decimation in time, twiddles from long double angles. The tests compare the fast transform
// against it.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "imaging/fft.h"

namespace taviron::reference {

// In-place radix-2 transform of n points spaced stride entries apart; returns nothing, scales
// the forward transform by 1 / n.
inline void radix2Line(tcomplex* x, int n, size_t stride, bool inverse) {
    int log2n = 0;
    while ((1 << log2n) < n)
        ++log2n;
    std::vector<double> wr(std::max(n / 2, 1)), wi(std::max(n / 2, 1));
    for (int k = 0; k < n / 2; ++k) {
        const long double a = 2.0L * std::numbers::pi_v<long double> * k / n;
        wr[k] = double(std::cos(a));
        wi[k] = double(-std::sin(a));
    }
    std::vector<double> re(n), im(n);
    for (int i = 0; i < n; ++i) {
        uint32_t r = 0;
        for (int b = 0; b < log2n; ++b)
            if (i & (1 << b)) r |= 1u << (log2n - 1 - b);
        re[i] = x[r * stride].r;
        im[i] = x[r * stride].i;
    }
    const double sign = inverse ? -1.0 : 1.0;
    for (int half = 1; half < n; half *= 2) {
        const int tstep = n / (2 * half);
        for (int start = 0; start < n; start += 2 * half)
            for (int k = 0; k < half; ++k) {
                const double c = wr[size_t(k) * tstep], s = sign * wi[size_t(k) * tstep];
                const int a = start + k, b = a + half;
                const double tr = c * re[b] - s * im[b];
                const double ti = c * im[b] + s * re[b];
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    const double scale = inverse ? 1.0 : 1.0 / n;
    for (int i = 0; i < n; ++i)
        x[i * stride] = tcomplex{re[i] * scale, im[i] * scale};
}

// The nx x ny corner of c, as FFT2D transforms it (sizes already valid).
inline void FFT2D(TCimage& c, int nx, int ny, int dir) {
    const bool inverse = dir != 1;
    for (int j = 0; j < ny; ++j)
        radix2Line(c.row(0) + j, nx, size_t(c.side()), inverse);
    for (int i = 0; i < nx; ++i)
        radix2Line(c.row(i), ny, 1, inverse);
}

} // namespace taviron::reference
