#include "imaging/filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <immintrin.h>

#include "imaging/flag_scan.h"
#include "imaging/grey_planes.h"
#include "imaging/grey_steps.h"
#include "imaging/hist.h"
#include "imaging/plane_border.h"
#include "imaging/threshold.h"

namespace taviron {

namespace {

// Rounds half to even, as std::nearbyint does in the default rounding mode: adding and removing
// 1.5 * 2^52 leaves the rounding to the FPU, valid for |s| < 2^51. Unlike the library call it is
// inlined and lets the row loops vectorise.
inline double roundHalfEven(double s) {
    constexpr double magic = 6755399441055744.0;
    return (s + magic) - magic;
}

inline int roundClip255(double s) {
    s = std::clamp(s, 0.0, 255.0);
    return static_cast<int>(roundHalfEven(s));
}

void ensureCopy(const Plane& from, Plane& to) {
    if (!to.sameSize(from)) to.assign(from);
}

// Kernel sum over the 3 x 3 neighbourhood with neighbours `step` pixels apart. The three bytes
// of a pixel are filtered alike, so a row is one run of bytes; each sum is formed in the same
// order as always, which keeps every rounding (and so every output byte) as it was. A second
// copy for processors with AVX2 is chosen at run time (wider vectors, the same operations: no
// fused multiply-add). px is the number of bytes of a pixel (3, or 1 for a grey byte plane).
__attribute__((target_clones("avx2", "default"))) void filterRows(ConstRows from, Rows to,
                                                                  const TFilter& k, int step,
                                                                  int y0, int y1, int x0, int x1,
                                                                  int px) {
    const int bs = px * step; // byte distance between horizontal neighbours
    const double k00 = k[0][0], k01 = k[0][1], k02 = k[0][2];
    const double k10 = k[1][0], k11 = k[1][1], k12 = k[1][2];
    const double k20 = k[2][0], k21 = k[2][1], k22 = k[2][2];
    const int ob = px * x0, oe = px * x1 + px;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* __restrict rm = from.row(y - step);
        const uint8_t* __restrict r0 = from.row(y);
        const uint8_t* __restrict rp = from.row(y + step);
        uint8_t* __restrict out = to.row(y);
        for (int o = ob; o < oe; ++o) {
            double s = 0;
            s += k00 * rm[o - bs];
            s += k01 * rm[o];
            s += k02 * rm[o + bs];
            s += k10 * r0[o - bs];
            s += k11 * r0[o];
            s += k12 * r0[o + bs];
            s += k20 * rp[o - bs];
            s += k21 * rp[o];
            s += k22 * rp[o + bs];
            out[o] = static_cast<uint8_t>(roundClip255(s));
        }
    }
}

// Weights that are all multiples of 1/q for a small q (the sharpening kernels of the display
// pipeline: f = level / 4, / 5, / 10): m holds the integer multiples.
bool rationalKernel(const TFilter& k, std::array<int32_t, 9>& m, int& q) {
    for (q = 1; q <= 32; ++q) {
        bool ok = true;
        for (int i = 0; i < 9 && ok; ++i) {
            const double t = k[size_t(i / 3)][size_t(i % 3)] * q, r = std::nearbyint(t);
            ok = std::abs(t - r) <= 1e-9 && std::abs(r) <= 1e5;
            m[size_t(i)] = int32_t(r);
        }
        if (ok) return true;
    }
    return false;
}

// filterRows for a kernel m / q: the integer sum S is exact, and S / q lies at least 1 / (2 q) away
// from a rounding boundary unless it is a half, while the double sum of filterRows is off by less
// than 1e-5 (weights within 1e-9 / q of m / q). So every byte that is not a half is the rounded
// S / q. Halves occur only for even q. When the weights are exactly m / q with q a power of two,
// filterRows' double sum is exact too and rounds a half to even as here; otherwise (checkHalves)
// the halves, where the order of the double sum decides, are redone as filterRows does.
template <bool checkHalves>
__attribute__((target_clones("avx2", "default"))) void rationalRows(
    ConstRows from, Rows to, const std::array<int32_t, 9>& m, int q, const TFilter& k, int step,
    int y0, int y1, int x0, int x1, int px, uint8_t* tie) {
    const int bs = px * step;
    const int32_t m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6],
                  m7 = m[7], m8 = m[8];
    const double invq = 1.0 / q, band = 0.25 / q;
    const int ob = px * x0, oe = px * x1 + px;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* __restrict rm = from.row(y - step);
        const uint8_t* __restrict r0 = from.row(y);
        const uint8_t* __restrict rp = from.row(y + step);
        uint8_t* __restrict out = to.row(y);
        uint8_t any = 0;
        for (int o = ob; o < oe; ++o) {
            const int32_t S = m0 * rm[o - bs] + m1 * rm[o] + m2 * rm[o + bs] + m3 * r0[o - bs] +
                              m4 * r0[o] + m5 * r0[o + bs] + m6 * rp[o - bs] + m7 * rp[o] +
                              m8 * rp[o + bs];
            const double V = double(S) * invq;
            out[o] = static_cast<uint8_t>(roundHalfEven(std::clamp(V, 0.0, 255.0)));
            if constexpr (checkHalves) {
                const double h = V - 0.5, d = h - roundHalfEven(h);
                const uint8_t t = uint8_t(d < band && d > -band);
                tie[o] = t;
                any |= t;
            }
        }
        if (!checkHalves || !any) continue;
        for (const uint8_t* p = tie + ob;
             (p = static_cast<const uint8_t*>(std::memchr(p, 1, size_t(tie + oe - p)))); ++p) {
            const int o = int(p - tie);
            double s = 0;
            s += k[0][0] * rm[o - bs];
            s += k[0][1] * rm[o];
            s += k[0][2] * rm[o + bs];
            s += k[1][0] * r0[o - bs];
            s += k[1][1] * r0[o];
            s += k[1][2] * r0[o + bs];
            s += k[2][0] * rp[o - bs];
            s += k[2][1] * rp[o];
            s += k[2][2] * rp[o + bs];
            out[o] = static_cast<uint8_t>(roundClip255(s));
        }
    }
}

// The rows of a 3 x 3 kernel: the integer form when the weights allow it.
void kernelRows(ConstRows from, Rows to, const TFilter& k, int step, int y0, int y1, int x0,
                int x1, int px) {
    std::array<int32_t, 9> m{};
    int q = 0;
    if (y0 > y1 || x0 > x1 || !rationalKernel(k, m, q))
        return filterRows(from, to, k, step, y0, y1, x0, x1, px);
    if (q == 1 && m == std::array<int32_t, 9>{0, 0, 0, 0, 1, 0, 0, 0, 0}) {
        // Sharpening level 0: the kernel copies its centre (the double sum is exact).
        for (int y = y0; y <= y1; ++y)
            std::memcpy(to.row(y) + px * x0, from.row(y) + px * x0, size_t(px) * (x1 - x0 + 1));
        return;
    }
    bool exact = (q & (q - 1)) == 0;
    for (int i = 0; i < 9; ++i)
        exact = exact && k[size_t(i / 3)][size_t(i % 3)] == double(m[size_t(i)]) / q;
    if (exact || q % 2 == 1)
        return rationalRows<false>(from, to, m, q, k, step, y0, y1, x0, x1, px, nullptr);
    std::vector<uint8_t> tie(size_t(px) * (x1 + 1), 0);
    rationalRows<true>(from, to, m, q, k, step, y0, y1, x0, x1, px, tie.data());
}

} // namespace

void ApplyFilter(const Plane& FromBit, Plane& NewBit, const TFilter& aFilter) {
    if (&FromBit == &NewBit) { // the kernel reads the unfiltered neighbours
        const Plane from = FromBit;
        return ApplyFilter(from, NewBit, aFilter);
    }
    ensureCopy(FromBit, NewBit);
    const int w = FromBit.width(), h = FromBit.height();
    if (w < 3 || h < 3) return;
    kernelRows(rowsOf(FromBit), rowsOf(NewBit), aFilter, 1, 1, h - 2, 1, w - 2, 3);
}

void ApplyFilterSkip(const Plane& FromBit, Plane& NewBit, const TFilter& aFilter) {
    if (&FromBit == &NewBit) {
        const Plane from = FromBit;
        return ApplyFilterSkip(from, NewBit, aFilter);
    }
    ensureCopy(FromBit, NewBit);
    const int w = FromBit.width(), h = FromBit.height();
    if (w < 9 || h < 9) return;
    kernelRows(rowsOf(FromBit), rowsOf(NewBit), aFilter, 2, 3, h - 6, 3, w - 6, 3);
}

namespace {

// The flagged bytes of a smoothed row (halves of the integer sum), redone in batches: their nine
// bytes gathered, then the double sums side by side, each term by term in the order of
// filterRows.
template <int px>
__attribute__((target_clones("avx2", "default"))) void
redoSmoothHalves(const uint8_t* rm, const uint8_t* r0, const uint8_t* rp, uint8_t* out,
                 const uint8_t* tie, int ob, int oe) {
    constexpr int Batch = 64;
    int pos[Batch];
    uint8_t v[9][Batch];
    int n = 0;
    auto flush = [&] {
        const TFilter& k = SmoothFilter;
        uint8_t res[Batch];
        for (int i = 0; i < n; ++i) {
            double s = 0;
            s += k[0][0] * double(v[0][i]);
            s += k[0][1] * double(v[1][i]);
            s += k[0][2] * double(v[2][i]);
            s += k[1][0] * double(v[3][i]);
            s += k[1][1] * double(v[4][i]);
            s += k[1][2] * double(v[5][i]);
            s += k[2][0] * double(v[6][i]);
            s += k[2][1] * double(v[7][i]);
            s += k[2][2] * double(v[8][i]);
            res[i] = uint8_t(roundClip255(s));
        }
        for (int i = 0; i < n; ++i) out[pos[i]] = res[i];
        n = 0;
    };
    forEachFlag(tie, ob, oe, [&](int o) {
        pos[n] = o;
        v[0][n] = rm[o - px];
        v[1][n] = rm[o];
        v[2][n] = rm[o + px];
        v[3][n] = r0[o - px];
        v[4][n] = r0[o];
        v[5][n] = r0[o + px];
        v[6][n] = rp[o - px];
        v[7][n] = rp[o];
        v[8][n] = rp[o + px];
        if (++n == Batch) flush();
    });
    flush();
}

// The smoothing kernel is 1/100 of the integer kernel (5 10 5, 10 40 10, 5 10 5). Its sum S is
// exact in 16 bits and S/100 lies at least 0.05 away from a rounding boundary unless S ends in
// 50; the doubles are off by far less, so every other byte is round(S/100) = (S + 50) / 100. The
// halves, where the order of the double sum decides, are redone as the double sum. px is the
// number of bytes of a pixel (3, or 1 for a grey byte plane).
template <int px>
__attribute__((target_clones("avx2", "default"))) void
smoothRow(const uint8_t* __restrict rm, const uint8_t* __restrict r0, const uint8_t* __restrict rp,
          uint8_t* __restrict out, uint8_t* __restrict tie, int w) {
    const int ob = px, oe = px * (w - 1);
    uint8_t any = 0;
    for (int o = ob; o < oe; ++o) {
        const uint16_t c = uint16_t(rm[o - px] + rm[o + px] + rp[o - px] + rp[o + px]);
        const uint16_t e = uint16_t(rm[o] + rp[o] + r0[o - px] + r0[o + px]);
        const uint16_t S = uint16_t(5 * c + 10 * e + 40 * r0[o] + 50);
        // S / 100 for S <= 25550 as a 16-bit high product: (S * 41944) >> 22.
        const uint16_t q = uint16_t(uint16_t((uint32_t(S) * 41944u) >> 16) >> 6);
        const uint8_t t = uint8_t(q * 100 == S);
        out[o] = uint8_t(q);
        tie[o] = t;
        any |= t;
    }
    if (any) redoSmoothHalves<px>(rm, r0, rp, out, tie, ob, oe);
}

void smoothRows(const Plane& from, Plane& to, uint8_t* tie) {
    const int w = from.width(), h = from.height();
    for (int y = 1; y <= h - 2; ++y)
        smoothRow<3>(from.row(y - 1), from.row(y), from.row(y + 1), to.row(y), tie, w);
}

} // namespace

void Smooth(const Plane& FromBit, Plane& NewBit) {
    if (&FromBit == &NewBit) {
        const Plane from = FromBit;
        return Smooth(from, NewBit);
    }
    ensureCopy(FromBit, NewBit);
    const int w = FromBit.width(), h = FromBit.height();
    if (w < 3 || h < 3) return;
    std::vector<uint8_t> tie(size_t(3) * w, 0);
    smoothRows(FromBit, NewBit, tie.data());
}

void SmoothInPlace(Plane& p) {
    const int w = p.width(), h = p.height();
    if (w < 3 || h < 3) return;
    // Each row reads the unsmoothed rows above and below it: the row above and the row itself
    // are kept as they were before being overwritten; the row below is not yet written.
    const size_t n = size_t(3) * size_t(w);
    std::vector<uint8_t> above(p.row(0), p.row(0) + n), here(n), tie(n, 0);
    for (int y = 1; y <= h - 2; ++y) {
        std::memcpy(here.data(), p.row(y), n);
        smoothRow<3>(above.data(), here.data(), p.row(y + 1), p.row(y), tie.data(), w);
        std::swap(above, here);
    }
}

namespace {

// Three copies of each grey byte of a row of w pixels.
__attribute__((target_clones("avx2", "default"))) void expandRow(const uint8_t* __restrict g,
                                                                 uint8_t* __restrict out, int w) {
    for (int x = 0; x < w; ++x) {
        out[3 * x] = g[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = g[x];
    }
}

// expandRow with streaming stores for a 16-byte aligned row: a whole plane is written and read
// only later, so its bytes go to memory without first being read into the cache. Returns the
// pixels written (a multiple of 16).
__attribute__((target("avx2"))) int expandRowStream(const uint8_t* g, uint8_t* out, int w) {
    const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i m2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        __m128i* d = reinterpret_cast<__m128i*>(out + 3 * x);
        _mm_stream_si128(d, _mm_shuffle_epi8(v, m0));
        _mm_stream_si128(d + 1, _mm_shuffle_epi8(v, m1));
        _mm_stream_si128(d + 2, _mm_shuffle_epi8(v, m2));
    }
    return x;
}

// A grey row into its three-byte row, streamed where the processor and alignment allow.
void expandWholeRow(const uint8_t* g, uint8_t* out, int w, bool stream) {
    int x = 0;
    if (stream && reinterpret_cast<uintptr_t>(out) % 16 == 0) x = expandRowStream(g, out, w);
    if (x < w) expandRow(g + x, out + 3 * x, w - x);
}

void sizeForExpand(const GreyPlane& from, Plane& to) {
    if (to.width() != from.width() || to.height() != from.height())
        to.resize(from.width(), from.height());
}

void copyPadding(Plane& to, const Plane* padding, int y) {
    const size_t used = size_t(3) * to.width();
    if (padding && to.stride() > used)
        std::memcpy(to.row(y) + used, padding->row(y) + used, to.stride() - used);
}

} // namespace

void SharpSkipGrey(const GreyPlane& from, GreyPlane& to, double f) {
    const int w = from.width(), h = from.height();
    // The filter writes rows 3..h-6, columns 3..w-6; the rest is a copy.
    copyGreyOutside(from, to, 3, 5, 3, 5);
    if (w < 9 || h < 9) return;
    const TFilter K{{{-f, -f, -f}, {-f, 8 * f + 1, -f}, {-f, -f, -f}}};
    kernelRows(rowsOf(from), rowsOf(to), K, 2, 3, h - 6, 3, w - 6, 1);
}

void ExpandGrey(const GreyPlane& from, Plane& to, const Plane* padding) {
    sizeForExpand(from, to);
    const bool stream = __builtin_cpu_supports("avx2");
    for (int y = 0; y < from.height(); ++y) {
        expandWholeRow(from.row(y), to.row(y), from.width(), stream);
        copyPadding(to, padding, y);
    }
    if (stream) _mm_sfence();
}

void SmoothGrey(const GreyPlane& from, GreyPlane& to) {
    const int w = from.width(), h = from.height();
    copyGreyOutside(from, to, 1, 1, 1, 1);
    if (w < 3 || h < 3) return;
    std::vector<uint8_t> tie(size_t(w), 0);
    for (int y = 1; y < h - 1; ++y) {
        smoothRow<1>(from.row(y - 1), from.row(y), from.row(y + 1), to.row(y), tie.data(), w);
    }
}

void ExpandSmoothedGrey(const GreyPlane& from, Plane& to, const Plane* padding) {
    const int w = from.width(), h = from.height();
    if (w < 3 || h < 3) return ExpandGrey(from, to, padding);
    sizeForExpand(from, to);
    std::vector<uint8_t> smoothed(size_t(w), 0), tie(size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        if (y == 0 || y == h - 1) {
            expandRow(from.row(y), to.row(y), w);
        } else {
            smoothed[0] = from.row(y)[0];
            smoothed[size_t(w) - 1] = from.row(y)[w - 1];
            smoothRow<1>(from.row(y - 1), from.row(y), from.row(y + 1), smoothed.data(),
                         tie.data(), w);
            expandRow(smoothed.data(), to.row(y), w);
        }
        copyPadding(to, padding, y);
    }
}

TPoint ApplyFilter_xDim(const Plane& FromBit, Plane& NewBit, std::span<const TFilter> aFilter,
                        int dim, int z, const TRect& aRect) {
    ensureCopy(FromBit, NewBit);
    dim = std::clamp(dim, 0, static_cast<int>(aFilter.size()));
    z = std::clamp(z, 0, 2);
    // Stay inside both planes: the neighbourhood reads one pixel around each written pixel.
    const int x0 = std::max(aRect.Left + 1, 1);
    const int x1 = std::min(aRect.Right - 2, FromBit.width() - 2);
    const int y0 = std::max(aRect.Top + 1, 1);
    const int y1 = std::min(aRect.Bottom - 2, FromBit.height() - 2);
    // Integer kernels (the alignment ones) are summed into one integer kernel: the sums are then
    // exact, whatever their order. Other kernels are applied one by one in doubles.
    bool integral = true;
    std::array<int, 9> ik{};
    for (int n = 0; n < dim; ++n)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double w = aFilter[n][i][j];
                integral = integral && w == std::trunc(w) && std::abs(w) < 1e6;
                if (integral) ik[3 * i + j] += int(w);
            }
    // The centroid sums are integers below 2^53, so doubles keep them exact.
    double X = 0, Y = 0, T = 0;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* rm = FromBit.row(y - 1);
        const uint8_t* r0 = FromBit.row(y);
        const uint8_t* rp = FromBit.row(y + 1);
        uint8_t* out = NewBit.row(y);
        int64_t rowX = 0, rowT = 0;
        for (int x = x0; x <= x1; ++x) {
            const int o = 3 * x + z;
            int v;
            if (integral) {
                const int s = ik[0] * rm[o - 3] + ik[1] * rm[o] + ik[2] * rm[o + 3] +
                              ik[3] * r0[o - 3] + ik[4] * r0[o] + ik[5] * r0[o + 3] +
                              ik[6] * rp[o - 3] + ik[7] * rp[o] + ik[8] * rp[o + 3];
                v = std::clamp(s, 0, 255);
            } else {
                double s = 0;
                for (int n = 0; n < dim; ++n) {
                    const TFilter& f = aFilter[n];
                    s += f[0][0] * rm[o - 3] + f[0][1] * rm[o] + f[0][2] * rm[o + 3] +
                         f[1][0] * r0[o - 3] + f[1][1] * r0[o] + f[1][2] * r0[o + 3] +
                         f[2][0] * rp[o - 3] + f[2][1] * rp[o] + f[2][2] * rp[o + 3];
                }
                v = roundClip255(s);
            }
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = static_cast<uint8_t>(v);
            rowX += int64_t(x) * v;
            rowT += v;
        }
        X += double(rowX);
        Y += double(y) * double(rowT);
        T += double(rowT);
    }
    if (T > 0)
        return {static_cast<int>(std::nearbyint(X / T)), static_cast<int>(std::nearbyint(Y / T))};
    return {static_cast<int>(std::nearbyint((aRect.Left + aRect.Right) / 2.0)),
            static_cast<int>(std::nearbyint((aRect.Top + aRect.Bottom) / 2.0))};
}

TPoint Sobelx2(const Plane& FromBit, Plane& NewBit, const TRect& aRect) {
    return ApplyFilter_xDim(FromBit, NewBit, AlignFilters, 2, 0, aRect);
}

} // namespace taviron

namespace taviron {

namespace {

// The edge enhancement of byte ch of pixels px bytes wide: writes the interior of `to` (all px
// bytes of a pixel) and returns the threshold T.
template <int px>
double edgeRows(ConstRows from, Rows to, int w, int h, int f, int ch) {
    const double g = -std::abs(f) / 255.0;
    // Pass 1. The four enhancement kernels add up to twice the four-neighbour Laplacian; their
    // weights are integers, so the truncated products sum exactly. The response depends on the
    // Laplacian alone (-2040..2040): a table holds it. R keeps the responses of byte ch, with the
    // border pixels of FromBit around them, as pass 2 reads them.
    constexpr int lapMax = 8 * 255;
    std::array<uint8_t, 2 * lapMax + 1> response;
    for (int lap = -lapMax; lap <= lapMax; ++lap)
        response[size_t(lap + lapMax)] = static_cast<uint8_t>(roundClip255(lap * g));
    std::vector<uint8_t> R(size_t(w) * h);
    auto rrow = [&](int y) { return R.data() + size_t(y) * w; };
    for (int y : {0, h - 1}) {
        const uint8_t* src = from.row(y);
        for (int x = 0; x < w; ++x) rrow(y)[x] = src[px * x + ch];
    }
    // The response sum counts strong responses twice: 2 * (sum of all responses), exact.
    int64_t sum = 0;
    long n = 0;
    for (int y = 1; y < h - 1; ++y) {
        const uint8_t* rm = from.row(y - 1);
        const uint8_t* r0 = from.row(y);
        const uint8_t* rp = from.row(y + 1);
        uint8_t* out = rrow(y);
        out[0] = r0[ch];
        out[w - 1] = r0[px * (w - 1) + ch];
        for (int x = 1; x < w - 1; ++x) {
            const int o = px * x + ch;
            const int lap = 2 * (rm[o] + rp[o] + r0[o - px] + r0[o + px]) - 8 * r0[o];
            const uint8_t v = response[size_t(lap + lapMax)];
            out[x] = v;
            sum += v;
            n += v > 0;
        }
    }
    sum *= 2;
    const double T = n > 0 ? std::nearbyint(double(sum) / double(n)) : double(sum);
    // Pass 2. A response counts as strong above T; T is a whole number, so for bytes that is
    // "above the byte tS". The enhancement of a response p with c strong neighbours (itself
    // included) is again a table.
    const int tS = T >= 255 ? 255 : int(T);
    const double f3 = f / 3.0;
    std::array<int, 256 * 10> enhance;
    for (int p = 0; p < 256; ++p)
        for (int c = 0; c < 10; ++c)
            enhance[size_t(p * 10 + c)] = static_cast<int>(roundHalfEven(p * (c + 1) / 10.0 - f3));
    std::vector<uint8_t> strong(size_t(w) * 3, 0);
    std::vector<uint8_t> neighbours(size_t(w), 0);
    auto strongRow = [&](int y, uint8_t* s) {
        const uint8_t* r = rrow(y);
        for (int x = 0; x < w; ++x) s[x] = uint8_t(r[x] > tS);
    };
    uint8_t* sm = strong.data();
    uint8_t* s0 = sm + w;
    uint8_t* sp = s0 + w;
    strongRow(0, sm);
    strongRow(1, s0);
    for (int y = 1; y < h - 1; ++y) {
        strongRow(y + 1, sp);
        for (int x = 1; x < w - 1; ++x)
            neighbours[size_t(x)] = uint8_t(sm[x - 1] + sm[x] + sm[x + 1] + s0[x - 1] + s0[x] +
                                       s0[x + 1] + sp[x - 1] + sp[x] + sp[x + 1]);
        const uint8_t* p0 = rrow(y);
        const uint8_t* src = from.row(y);
        uint8_t* out = to.row(y);
        for (int x = 1; x < w - 1; ++x) {
            const int t = enhance[size_t(p0[x] * 10 + neighbours[size_t(x)])];
            const int d = f > 0 ? src[px * x + ch] + t : src[px * x + ch] - t;
            const uint8_t v = static_cast<uint8_t>(std::clamp(d, 0, 255));
            for (int b = 0; b < px; ++b) out[px * x + b] = v;
        }
        std::swap(sm, s0);
        std::swap(s0, sp);
    }
    return T;
}

} // namespace

double EdgeEnhancement(const Plane& FromBit, Plane& NewBit, int f, int ch) {
    ch = std::clamp(ch, 0, 2);
    const int w = FromBit.width(), h = FromBit.height();
    if (w < 3 || h < 3) {
        NewBit.assign(FromBit);
        return 0;
    }
    copyOutside(FromBit, NewBit, 1, 1, 1, 1); // pass 2 writes every byte of the interior
    return edgeRows<3>(rowsOf(FromBit), rowsOf(NewBit), w, h, f, ch);
}

namespace {

// Pass 1 of the edge enhancement in 16-bit lanes: the response of a Laplacian lap is
// min(255, round(-lap |f| / 255)) for lap < 0 and 0 otherwise; lap |f| / 255 is never a half
// (255 is odd), so round(a / 255) = (a + 127) / 255. Returns the row's response sum.
__attribute__((target_clones("avx2", "default"))) uint32_t
edgeResponseRow(const uint8_t* __restrict rm, const uint8_t* __restrict r0,
                const uint8_t* __restrict rp, uint8_t* __restrict out, int w, uint16_t af,
                uint32_t& strong) {
    uint32_t sum = 0, n = 0;
    // 16-bit sums over runs of 256 pixels (at most 256 * 255) keep the lanes narrow.
    for (int x0 = 1; x0 < w - 1; x0 += 256) {
        const int x1 = std::min(x0 + 256, w - 1);
        uint16_t runSum = 0, runN = 0;
        for (int x = x0; x < x1; ++x) {
            const int16_t lap =
                int16_t(2 * (rm[x] + rp[x] + r0[x - 1] + r0[x + 1]) - 8 * r0[x]);
            const uint16_t neg = uint16_t(lap < 0 ? -lap : 0);
            const uint16_t a = std::min<uint16_t>(uint16_t(neg * af), 65152);
            const uint8_t v = uint8_t((a + 127) / 255);
            out[x] = v;
            runSum = uint16_t(runSum + v);
            runN = uint16_t(runN + (v > 0));
        }
        sum += runSum;
        n += runN;
    }
    strong += n;
    return sum;
}

// The strong responses (above tS) of a row of responses.
__attribute__((target_clones("avx2", "default"))) void strongRow(const uint8_t* __restrict r,
                                                                 uint8_t* __restrict s, int w,
                                                                 int tS) {
    const uint8_t t = uint8_t(tS);
    if (tS >= 255) {
        std::memset(s, 0, size_t(w));
        return;
    }
    for (int x = 0; x < w; ++x) s[x] = uint8_t(r[x] > t);
}

// The number of strong responses in the 3 x 3 neighbourhood of each interior pixel.
__attribute__((target_clones("avx2", "default"))) void
neighbourRow(const uint8_t* __restrict sm, const uint8_t* __restrict s0,
             const uint8_t* __restrict sp, uint8_t* __restrict nb, int w) {
    for (int x = 1; x < w - 1; ++x)
        nb[x] = uint8_t(sm[x - 1] + sm[x] + sm[x + 1] + s0[x - 1] + s0[x] + s0[x + 1] +
                        sp[x - 1] + sp[x] + sp[x + 1]);
}

// Pass 2 of the edge enhancement in 16-bit lanes: the enhancement of a response p with c strong
// neighbours is round(p (c + 1) / 10 - f / 3) = round((3 p (c + 1) - 10 f) / 30), halves to even.
__attribute__((target_clones("avx2", "default"))) void
edgeEnhanceRow(const uint8_t* __restrict p0, const uint8_t* __restrict nb,
               const uint8_t* __restrict src, uint8_t* __restrict out, int w, int16_t f) {
    // num + 15 + 330 > 0 for |f| <= 32; q and the remainder of the shifted numerator by 30.
    const int16_t shift = int16_t(345 - 10 * f);
    for (int x = 1; x < w - 1; ++x) {
        const uint16_t num = uint16_t(3 * p0[x] * (nb[x] + 1) + shift);
        const uint16_t q = uint16_t(num / 30);
        const bool half = uint16_t(num - 30 * q) == 0;
        const int16_t t = int16_t(q - 11 - (half & (q & 1)));
        const int16_t d = f > 0 ? int16_t(src[x] + t) : int16_t(src[x] - t);
        out[x] = uint8_t(std::clamp<int16_t>(d, 0, 255));
    }
}

// The edge enhancement of a grey byte plane in 16-bit lanes, for |f| <= 32. Both integer forms
// are checked against the double tables of edgeRows first; false when one differs (then
// nothing is written).
bool edgeGreyFast(const GreyPlane& from, GreyPlane& to, int w, int h, int f, double& T) {
    if (f < -32 || f > 32) return false;
    const uint16_t af = uint16_t(std::abs(f));
    const double g = -std::abs(f) / 255.0;
    for (int lap = -8 * 255; lap <= 8 * 255; ++lap) {
        const int a = std::min((lap < 0 ? -lap : 0) * af, 65152);
        if ((a + 127) / 255 != roundClip255(lap * g)) return false;
    }
    const double f3 = f / 3.0;
    for (int p = 0; p < 256; ++p)
        for (int c = 0; c < 10; ++c) {
            const int num = 3 * p * (c + 1) + 345 - 10 * f, q = num / 30;
            const int t = q - 11 - ((num % 30 == 0) & (q & 1));
            if (t != static_cast<int>(roundHalfEven(p * (c + 1) / 10.0 - f3))) return false;
        }
    // Pass 1: responses of the interior, the border pixels themselves around them.
    const size_t n = size_t(w) * h;
    std::unique_ptr<uint8_t[]> R(new uint8_t[n]);
    auto rrow = [&](int y) { return R.get() + size_t(y) * w; };
    std::memcpy(rrow(0), from.row(0), size_t(w));
    std::memcpy(rrow(h - 1), from.row(h - 1), size_t(w));
    int64_t sum = 0;
    uint32_t strong = 0;
    for (int y = 1; y < h - 1; ++y) {
        uint8_t* out = rrow(y);
        out[0] = from.row(y)[0];
        out[w - 1] = from.row(y)[w - 1];
        sum += edgeResponseRow(from.row(y - 1), from.row(y), from.row(y + 1), out, w, af, strong);
    }
    sum *= 2;
    T = strong > 0 ? std::nearbyint(double(sum) / double(strong)) : double(sum);
    const int tS = T >= 255 ? 255 : int(T);
    // Pass 2.
    std::vector<uint8_t> strongRows(size_t(w) * 3, 0), neighbours(size_t(w), 0);
    uint8_t* sm = strongRows.data();
    uint8_t* s0 = sm + w;
    uint8_t* sp = s0 + w;
    strongRow(rrow(0), sm, w, tS);
    strongRow(rrow(1), s0, w, tS);
    for (int y = 1; y < h - 1; ++y) {
        strongRow(rrow(y + 1), sp, w, tS);
        neighbourRow(sm, s0, sp, neighbours.data(), w);
        edgeEnhanceRow(rrow(y), neighbours.data(), from.row(y), to.row(y), w, int16_t(f));
        std::swap(sm, s0);
        std::swap(s0, sp);
    }
    return true;
}

} // namespace

double EdgeEnhancementGrey(const GreyPlane& from, GreyPlane& to, int f) {
    const int w = from.width(), h = from.height();
    // The border is a copy; edgeRows writes the interior.
    copyGreyOutside(from, to, 1, 1, 1, 1);
    if (w < 3 || h < 3) return 0;
    double T = 0;
    if (edgeGreyFast(from, to, w, h, f, T)) return T;
    return edgeRows<1>(rowsOf(from), rowsOf(to), w, h, f, 0);
}

void TexturKontrast(const Plane& FromBit, Plane& ToBit, int dim, int ch) {
    dim = std::clamp(dim, 1, 10);
    const long N = long(2 * dim + 1) * (2 * dim + 1);
    ToBit.assign(FromBit);
    const int w = FromBit.width(), h = FromBit.height();
    if (w < 2 * dim + 1 || h < 2 * dim + 1) return;
    // (i - j)^2 = i^2 - 2ij + j^2 makes the window sum separable: with Hk = sum_j j^k v along a
    // row and Vk = sum_i i^k along a column, R = V2[H0] - 2 V1[H1] + V0[H2], all exact integers.
    const size_t n = size_t(w) * h;
    std::vector<int32_t> H0(n, 0), H1(n, 0), H2(n, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* r = FromBit.row(y);
        for (int x = dim; x < w - dim; ++x) {
            int32_t s0 = 0, s1 = 0, s2 = 0;
            for (int j = -dim; j <= dim; ++j) {
                const int32_t v = r[3 * (x + j)];
                s0 += v;
                s1 += j * v;
                s2 += j * j * v;
            }
            const size_t k = size_t(y) * w + x;
            H0[k] = s0;
            H1[k] = s1;
            H2[k] = s2;
        }
    }
    for (int y = dim; y < h - dim; ++y) {
        uint8_t* out = ToBit.row(y);
        for (int x = dim; x < w - dim; ++x) {
            int64_t R = 0;
            for (int i = -dim; i <= dim; ++i) {
                const size_t k = size_t(y + i) * w + x;
                R += int64_t(i) * i * H0[k] - 2 * i * H1[k] + H2[k];
            }
            // round(R / N) with halves to even, exact in integers
            int64_t q = R / N, rem = R % N;
            if (2 * rem > N || (2 * rem == N && (q & 1))) ++q;
            const uint8_t v = static_cast<uint8_t>(std::min<int64_t>(q, 255));
            if (ch & 1) out[3 * x] = v;
            if (ch & 2) out[3 * x + 1] = v;
            if (ch & 4) out[3 * x + 2] = v;
        }
    }
}

} // namespace taviron

namespace taviron {

int ImgDiffTH(const Plane& bmp1, const Plane& bmp2, int c) {
    const TRect R{0, 0, bmp1.width() - 1, bmp1.height() - 1};
    auto share = [&](const Plane& p) {
        auto hist = std::make_unique<THist>();
        GetHistogram(p, *hist, R, 255, c);
        int32_t pc = 0, th = 0, l = 0, r = 0;
        GetThreshold(*hist, 0, 255, pc, th, l, r);
        return pc;
    };
    return share(bmp1) - share(bmp2);
}

} // namespace taviron
