#include "imaging/fft.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

#include <sys/mman.h>

#include "imaging/geometry.h"

namespace taviron {

// ---------------------------------------------------------------------------------------------
// Complex planes and plans

void TCimage::ensure(int side) {
    if (side <= n_) return;
    // A large plane asks for huge pages before its first touch, so that the transform's passes
    // down the columns (one row apart each) do not run out of address translations. Only a
    // hint: without them the plane works the same.
    std::vector<tcomplex, PlaneAllocator<tcomplex>> grown;
    const size_t count = size_t(side) * side;
    grown.reserve(count);
    constexpr uintptr_t HugePage = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(grown.data()) + HugePage - 1) & ~(HugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(grown.data() + count)) & ~(HugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    grown.resize(count);
    for (int u = 0; u < n_; ++u) std::copy(row(u), row(u) + n_, grown.data() + size_t(u) * side);
    data_.swap(grown);
    n_ = side;
}

void TCimage::copyFrom(const TCimage& o) {
    if (o.n_ == n_) {
        std::copy(o.data_.begin(), o.data_.end(), data_.begin());
        return;
    }
    ensure(o.n_);
    for (int u = 0; u < o.n_; ++u) std::copy(o.row(u), o.row(u) + o.n_, row(u));
}

const FftPlans::Plan& FftPlans::get(int log2n) {
    Plan& p = plans_[size_t(log2n)];
    if (p.n != 0) return p;
    const int n = 1 << log2n;
    p.n = n;
    p.wr.resize(std::max(n / 2, 1));
    p.wi.resize(std::max(n / 2, 1));
    for (int k = 0; k < n / 2; ++k) {
        // Twiddles from long double angles: each is correctly rounded, unlike a recurrence.
        const long double a = 2.0L * std::numbers::pi_v<long double> * k / n;
        p.wr[k] = double(std::cos(a));
        p.wi[k] = double(-std::sin(a));
    }
    // The radix-4 passes' twiddles w^k, w^2k, w^3k of w = exp(-+2 pi i / 4 h), for h = firstH,
    // 4 firstH, ... and k < h, one after the other: the pass of h starts at 2 (h - firstH).
    p.firstH = log2n % 2 ? 2 : 1;
    for (int inverse = 0; inverse < 2; ++inverse) {
        std::vector<double>& tw = p.passTw[size_t(inverse)];
        tw.clear();
        const double s = inverse ? -1.0 : 1.0;
        // w^m = exp(-2 pi i m / n) from the table of the first half turn; the second half turn
        // is its negative.
        auto twiddle = [&](int m) {
            const bool second = m >= n / 2;
            const size_t i = size_t(second ? m - n / 2 : m);
            tw.push_back(second ? -p.wr[i] : p.wr[i]);
            tw.push_back(s * (second ? -p.wi[i] : p.wi[i]));
        };
        for (int h = p.firstH; 4 * h <= n; h *= 4) {
            const int step = n / (4 * h);
            for (int k = 0; k < h; ++k) twiddle(k * step), twiddle(2 * k * step), twiddle(3 * k * step);
        }
    }
    p.bitrev.resize(n);
    for (int i = 0; i < n; ++i) {
        uint32_t r = 0;
        for (int b = 0; b < log2n; ++b)
            if (i & (1 << b)) r |= 1u << (log2n - 1 - b);
        p.bitrev[i] = r;
    }
    return p;
}

namespace {

int log2Exact(int n) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    int m = 0;
    while ((1 << m) < n) ++m;
    return m;
}

// The vector helpers are always inlined into their callers; their ABI never shows.
#pragma GCC diagnostic ignored "-Wpsabi"

// Four-double vectors for the lanes; the unaligned variant has the alignment of a double, for
// loads and stores anywhere in the lines.
typedef double v4d __attribute__((vector_size(32)));
typedef double v4du __attribute__((vector_size(32), aligned(8)));

// Loads, stores and broadcasts of W lanes at once: plain doubles (W = 1) or four-double vectors.
template <int W> struct Lane;
template <> struct Lane<1> {
    using V = double;
    [[gnu::always_inline]] static V load(const double* p) { return *p; }
    [[gnu::always_inline]] static void store(double* p, V v) { *p = v; }
    [[gnu::always_inline]] static V splat(double d) { return d; }
};
template <> struct Lane<4> {
    using V = v4d;
    [[gnu::always_inline]] static V load(const double* p) { return *reinterpret_cast<const v4du*>(p); }
    [[gnu::always_inline]] static void store(double* p, V v) { *reinterpret_cast<v4du*>(p) = v; }
    [[gnu::always_inline]] static V splat(double d) { return V{d, d, d, d}; }
};


// Decimation-in-time passes over B interleaved lines already in bit-reversed order: point i of
// lane l is re[i * B + l], im[i * B + l]. Every butterfly uses one set of twiddles for all lanes,
// so the lane loop is a plain vector loop. An odd power of two starts with a radix-2 pass; the
// others are radix-4 passes. A radix-4 pass over a block of 4 h points finds there the four
// transforms of h points of the residues 0, 2, 1, 3 (mod 4) of the block's points (bit-reversed
// order) and combines them with the twiddles w^k, w^2k, w^3k of w = exp(-+2 pi i / 4 h).

// The radix-2 pass over points begin .. end-1.
template <int B, int W>
[[gnu::always_inline]] inline void radix2Pass(double* re, double* im, int begin, int end) {
    using L = Lane<W>;
    using V = typename L::V;
    for (int a = begin; a < end; a += 2) {
        double* ra = re + size_t(a) * B;
        double* ia = im + size_t(a) * B;
        for (int l = 0; l < B; l += W) {
            const V xr = L::load(ra + l), xi = L::load(ia + l);
            const V yr = L::load(ra + B + l), yi = L::load(ia + B + l);
            L::store(ra + l, xr + yr);
            L::store(ia + l, xi + yi);
            L::store(ra + B + l, xr - yr);
            L::store(ia + B + l, xi - yi);
        }
    }
}

// The radix-4 pass of blocks of 4 h points over points begin .. end-1 (whole blocks); tw holds
// the pass's twiddles (see FftPlans::Plan::passTw).
template <int B, int W, bool Inverse>
[[gnu::always_inline]] inline void radix4Pass(const double* tw, double* re, double* im, int h,
                                              int begin, int end) {
    using L = Lane<W>;
    using V = typename L::V;
    const size_t hb = size_t(h) * B;
    for (int start = begin; start < end; start += 4 * h) {
        for (int k = 0; k < h; ++k) {
            const double* t = tw + 6 * size_t(k);
            const V w1r = L::splat(t[0]), w1i = L::splat(t[1]);
            const V w2r = L::splat(t[2]), w2i = L::splat(t[3]);
            const V w3r = L::splat(t[4]), w3i = L::splat(t[5]);
            double* r0 = re + size_t(start + k) * B;
            double* i0 = im + size_t(start + k) * B;
            for (int l = 0; l < B; l += W) {
                const V ar = L::load(r0 + l), ai = L::load(i0 + l);
                const V br = L::load(r0 + hb + l), bi = L::load(i0 + hb + l);
                const V cr = L::load(r0 + 2 * hb + l), ci = L::load(i0 + 2 * hb + l);
                const V dr = L::load(r0 + 3 * hb + l), di = L::load(i0 + 3 * hb + l);
                // b holds residue 2 (w^2k), c residue 1 (w^k), d residue 3 (w^3k).
                const V t1r = w2r * br - w2i * bi, t1i = w2r * bi + w2i * br;
                const V t2r = w1r * cr - w1i * ci, t2i = w1r * ci + w1i * cr;
                const V t3r = w3r * dr - w3i * di, t3i = w3r * di + w3i * dr;
                const V s0r = ar + t1r, s0i = ai + t1i;
                const V s1r = ar - t1r, s1i = ai - t1i;
                const V s2r = t2r + t3r, s2i = t2i + t3i;
                // (t2 - t3) turned by -i; the forward transform adds it to the second output,
                // the inverse one (turning by +i) subtracts it.
                const V s3r = t2i - t3i, s3i = t3r - t2r;
                L::store(r0 + l, s0r + s2r);
                L::store(i0 + l, s0i + s2i);
                L::store(r0 + 2 * hb + l, s0r - s2r);
                L::store(i0 + 2 * hb + l, s0i - s2i);
                if constexpr (Inverse) {
                    L::store(r0 + hb + l, s1r - s3r);
                    L::store(i0 + hb + l, s1i - s3i);
                    L::store(r0 + 3 * hb + l, s1r + s3r);
                    L::store(i0 + 3 * hb + l, s1i + s3i);
                } else {
                    L::store(r0 + hb + l, s1r + s3r);
                    L::store(i0 + hb + l, s1i + s3i);
                    L::store(r0 + 3 * hb + l, s1r - s3r);
                    L::store(i0 + 3 * hb + l, s1i - s3i);
                }
            }
        }
    }
}

// All passes. The passes whose blocks fit in a run of at most 32 KB run one run after the other,
// so that a run stays in the first-level cache through them; only the wider passes sweep the
// whole buffer. The order of the butterflies' arithmetic is the same either way.
template <int B, int W, bool Inverse>
[[gnu::always_inline]] inline void passesIn(const FftPlans::Plan& p, double* re, double* im) {
    static_assert(B % W == 0);
    const int n = p.n;
    const int first = p.firstH;
    const double* tw = p.passTw[Inverse].data();
    int run = first;
    while (4 * run <= n && 4 * run * B * int(sizeof(tcomplex)) <= 32768) run *= 4;
    for (int begin = 0; begin < n; begin += run) {
        if (first == 2) radix2Pass<B, W>(re, im, begin, begin + run);
        for (int h = first; 4 * h <= run; h *= 4)
            radix4Pass<B, W, Inverse>(tw + 2 * (h - first), re, im, h, begin, begin + run);
    }
    int h = first;
    while (4 * h <= run) h *= 4;
    for (; 4 * h <= n; h *= 4)
        radix4Pass<B, W, Inverse>(tw + 2 * (h - first), re, im, h, 0, n);
}

template <int B, int W>
[[gnu::always_inline]] inline void passes(const FftPlans::Plan& p, double* re, double* im,
                                          bool inverse) {
    if (inverse)
        passesIn<B, W, true>(p, re, im);
    else
        passesIn<B, W, false>(p, re, im);
}

// Lines along the first index are transformed 2 ColumnLanes adjacent real columns at a time,
// packed into the real and imaginary parts of ColumnLanes lanes, or ComplexLanes complex columns
// at a time; lines along the second index RowLanes rows at a time. The rows of a column block lie
// a whole plane row apart, so the gather and scatter prefetch a few rows ahead.
constexpr int ColumnLanes = 16;
constexpr int ComplexLanes = 8;
constexpr int RowLanes = 8;
constexpr int PrefetchRows = 12;

inline void prefetchRow(const tcomplex* row, int lanes, bool write) {
    const char* p = reinterpret_cast<const char*>(row);
    for (int b = 0; b < lanes * int(sizeof(tcomplex)); b += 64)
        write ? __builtin_prefetch(p + b, 1) : __builtin_prefetch(p + b);
}

typedef long long v4di __attribute__((vector_size(32)));

// Real parts and imaginary parts of four entries.
[[gnu::always_inline]] inline void splitComplex(const tcomplex* src, v4d& re, v4d& im) {
    const v4d x = Lane<4>::load(&src[0].r), y = Lane<4>::load(&src[2].r);
    re = __builtin_shuffle(x, y, v4di{0, 2, 4, 6});
    im = __builtin_shuffle(x, y, v4di{1, 3, 5, 7});
}

// Four entries from their real and imaginary parts.
[[gnu::always_inline]] inline void joinComplex(tcomplex* dst, v4d re, v4d im) {
    Lane<4>::store(&dst[0].r, __builtin_shuffle(re, im, v4di{0, 4, 1, 5}));
    Lane<4>::store(&dst[2].r, __builtin_shuffle(re, im, v4di{2, 6, 3, 7}));
}

// Transposes the 4 x 4 matrix whose rows are a, b, c, d.
[[gnu::always_inline]] inline void transpose4(v4d& a, v4d& b, v4d& c, v4d& d) {
    const v4d t0 = __builtin_shuffle(a, b, v4di{0, 4, 2, 6});
    const v4d t1 = __builtin_shuffle(a, b, v4di{1, 5, 3, 7});
    const v4d t2 = __builtin_shuffle(c, d, v4di{0, 4, 2, 6});
    const v4d t3 = __builtin_shuffle(c, d, v4di{1, 5, 3, 7});
    a = __builtin_shuffle(t0, t2, v4di{0, 1, 4, 5});
    b = __builtin_shuffle(t1, t3, v4di{0, 1, 4, 5});
    c = __builtin_shuffle(t0, t2, v4di{2, 3, 6, 7});
    d = __builtin_shuffle(t1, t3, v4di{2, 3, 6, 7});
}

// Gathers columns j0 .. j0 + lanes - 1 of rows 0..nx-1 in bit-reversed row order into the lanes.
// With packB, the real parts of columns j0 + L .. j0 + L + lanesB - 1 go into the imaginary
// parts instead (two real columns per complex lane). Returns true when every imaginary part read
// from the plane is 0; a pair gather stops at the first one that is not.
template <int L>
[[gnu::always_inline]] inline bool gatherColumns(const TCimage& c, const FftPlans::Plan& p, int nx,
                                                 int j0, int lanes, bool packB, int lanesB,
                                                 double* re, double* im) {
    bool nonzero = false;
    for (int i = 0; i < nx; ++i) {
        if (i + PrefetchRows < nx) {
            const tcomplex* ahead = c.row(int(p.bitrev[i + PrefetchRows])) + j0;
            prefetchRow(ahead, packB && lanesB > 0 ? L + lanesB : lanes, false);
        }
        const tcomplex* src = c.row(int(p.bitrev[i])) + j0;
        double* r = re + size_t(i) * L;
        double* m = im + size_t(i) * L;
        if (lanes == L && (!packB || lanesB == L)) {
            // Whole blocks: four entries at a time, split into real and imaginary vectors.
            v4di any = {0, 0, 0, 0};
            const v4d zero = {0, 0, 0, 0};
            for (int l = 0; l < L; l += 4) {
                v4d ra, ia;
                splitComplex(src + l, ra, ia);
                Lane<4>::store(r + l, ra);
                any |= ia != zero;
                if (packB) {
                    v4d rb, ib;
                    splitComplex(src + L + l, rb, ib);
                    Lane<4>::store(m + l, rb);
                    any |= ib != zero;
                } else {
                    Lane<4>::store(m + l, ia);
                }
            }
            nonzero |= (any[0] | any[1] | any[2] | any[3]) != 0;
            // A pair gather that meets an imaginary part is thrown away by its caller, which
            // gathers the block again as complex columns: no need to read on.
            if (packB && nonzero) return false;
            continue;
        }
        for (int l = 0; l < lanes; ++l) {
            r[l] = src[l].r;
            nonzero |= src[l].i != 0;
        }
        for (int l = lanes; l < L; ++l) r[l] = 0;
        if (packB) {
            for (int l = 0; l < lanesB; ++l) {
                m[l] = src[L + l].r;
                nonzero |= src[L + l].i != 0;
            }
            for (int l = lanesB; l < L; ++l) m[l] = 0;
            if (nonzero) return false;
        } else {
            for (int l = 0; l < lanes; ++l) m[l] = src[l].i;
            for (int l = lanes; l < L; ++l) m[l] = 0;
        }
    }
    return !nonzero;
}

// Complex transform of columns j0 .. j0 + lanes - 1 over the first nx rows.
template <int L, int W>
[[gnu::always_inline]] inline void complexColumns(TCimage& c, const FftPlans::Plan& p, int nx,
                                                  int j0, int lanes, bool inverse, double scale,
                                                  double* re, double* im) {
    gatherColumns<L>(c, p, nx, j0, lanes, false, 0, re, im);
    passes<L, W>(p, re, im, inverse);
    for (int i = 0; i < nx; ++i) {
        if (i + PrefetchRows < nx) prefetchRow(c.row(i + PrefetchRows) + j0, lanes, true);
        tcomplex* dst = c.row(i) + j0;
        const double* r = re + size_t(i) * L;
        const double* m = im + size_t(i) * L;
        if (lanes == L) {
            const v4d sv = Lane<4>::splat(scale);
            for (int l = 0; l < L; l += 4)
                joinComplex(dst + l, Lane<4>::load(r + l) * sv, Lane<4>::load(m + l) * sv);
            continue;
        }
        for (int l = 0; l < lanes; ++l) dst[l].r = r[l] * scale, dst[l].i = m[l] * scale;
    }
}

// Transforms the ny columns 0..ny-1 of the first nx rows (lines along the first index). Returns
// true when the corner was real: then only rows 0 .. nx/2 hold the result (the others are their
// conjugates, row nx - u of row u), else every row does.
template <int W>
[[gnu::always_inline]] inline bool columnsWith(TCimage& c, int nx, int ny, bool inverse,
                                               FftPlans& plans) {
    constexpr int L = ColumnLanes;
    const FftPlans::Plan& p = plans.get(log2Exact(nx));
    const double scale = inverse ? 1.0 : 1.0 / nx;
    const double half = 0.5 * scale;
    plans.re.resize(size_t(nx) * L);
    plans.im.resize(size_t(nx) * L);
    double* re = plans.re.data();
    double* im = plans.im.data();
    bool allReal = true;
    std::vector<int> realBlocks; // first columns of the blocks transformed as real pairs
    const int mid = nx / 2;
    for (int j0 = 0; j0 < ny; j0 += 2 * L) {
        const int la = std::min(L, ny - j0), lb = std::clamp(ny - j0 - L, 0, L);
        if (!gatherColumns<L>(c, p, nx, j0, la, true, lb, re, im)) {
            // Not a picture: two complex blocks.
            allReal = false;
            constexpr int C = ComplexLanes;
            for (int j = j0; j < std::min(ny, j0 + 2 * L); j += C)
                complexColumns<C, W>(c, p, nx, j, std::min(C, ny - j), inverse, scale, re, im);
            continue;
        }
        passes<L, W>(p, re, im, inverse);
        // Z = A + i B of the two real columns A, B: A(u) = (Z(u) + conj Z(-u)) / 2,
        // B(u) = (Z(u) - conj Z(-u)) / 2i.
        for (int u = 0; u <= mid; ++u) {
            if (u + PrefetchRows <= mid) prefetchRow(c.row(u + PrefetchRows) + j0, la + lb, true);
            const int um = (nx - u) & (nx - 1);
            const double* zr = re + size_t(u) * L;
            const double* zi = im + size_t(u) * L;
            const double* mr = re + size_t(um) * L;
            const double* mi = im + size_t(um) * L;
            tcomplex* dst = c.row(u) + j0;
            if (la == L && lb == L) {
                const v4d hv = Lane<4>::splat(half);
                for (int l = 0; l < L; l += 4) {
                    const v4d ar = Lane<4>::load(zr + l), ai = Lane<4>::load(zi + l);
                    const v4d br = Lane<4>::load(mr + l), bi = Lane<4>::load(mi + l);
                    joinComplex(dst + l, (ar + br) * hv, (ai - bi) * hv);
                    joinComplex(dst + L + l, (ai + bi) * hv, (br - ar) * hv);
                }
                continue;
            }
            for (int l = 0; l < la; ++l)
                dst[l].r = (zr[l] + mr[l]) * half, dst[l].i = (zi[l] - mi[l]) * half;
            for (int l = 0; l < lb; ++l)
                dst[L + l].r = (zi[l] + mi[l]) * half, dst[L + l].i = (mr[l] - zr[l]) * half;
        }
        realBlocks.push_back(j0);
    }
    if (!allReal) {
        // Mixed corner: the real blocks still need their conjugate rows.
        for (int j0 : realBlocks) {
            const int j1 = std::min(ny, j0 + 2 * L);
            for (int u = mid + 1; u < nx; ++u) {
                const tcomplex* src = c.row(nx - u);
                tcomplex* dst = c.row(u);
                for (int j = j0; j < j1; ++j) dst[j] = tcomplex{src[j].r, -src[j].i};
            }
        }
    }
    return allReal;
}

// Transforms rows 0 .. rows-1 over their columns 0..ny-1 (lines along the second index).
template <int W>
[[gnu::always_inline]] inline void rowsWith(TCimage& c, int rows, int ny, bool inverse,
                                            FftPlans& plans) {
    constexpr int L = RowLanes;
    const FftPlans::Plan& p = plans.get(log2Exact(ny));
    const double scale = inverse ? 1.0 : 1.0 / ny;
    plans.re.resize(size_t(ny) * L);
    plans.im.resize(size_t(ny) * L);
    double* re = plans.re.data();
    double* im = plans.im.data();
    for (int i0 = 0; i0 < rows; i0 += L) {
        const int lanes = std::min(L, rows - i0);
        if (lanes == L && ny >= 4) {
            // Whole blocks: 4 x 4 transposes, each point stored at once in its bit-reversed
            // place; all lanes of a point are written together, while its line is at hand.
            // With k = hi * loN + lo, point k goes to rev(lo) * hiN + rev(hi): taking the lo
            // outside, each group of four lo fills four runs of hiN whole points, which stay
            // in the first-level cache until they are complete (a plain walk over k would
            // scatter the stores over the whole buffer).
            const int loN = ny >= 16 ? 1 << (log2Exact(ny) / 2) : ny;
            const int hiN = ny / loN;
            for (int lo = 0; lo < loN; lo += 4)
            for (int hi = 0; hi < hiN; ++hi) {
                const int k = hi * loN + lo;
                const size_t b0 = size_t(p.bitrev[k]) * L;
                const size_t b1 = size_t(p.bitrev[k + 1]) * L;
                const size_t b2 = size_t(p.bitrev[k + 2]) * L;
                const size_t b3 = size_t(p.bitrev[k + 3]) * L;
                for (int q = 0; q < L; q += 4) {
                    v4d r0, m0, r1, m1, r2, m2, r3, m3;
                    splitComplex(c.row(i0 + q) + k, r0, m0);
                    splitComplex(c.row(i0 + q + 1) + k, r1, m1);
                    splitComplex(c.row(i0 + q + 2) + k, r2, m2);
                    splitComplex(c.row(i0 + q + 3) + k, r3, m3);
                    transpose4(r0, r1, r2, r3);
                    transpose4(m0, m1, m2, m3);
                    Lane<4>::store(re + b0 + q, r0), Lane<4>::store(re + b1 + q, r1);
                    Lane<4>::store(re + b2 + q, r2), Lane<4>::store(re + b3 + q, r3);
                    Lane<4>::store(im + b0 + q, m0), Lane<4>::store(im + b1 + q, m1);
                    Lane<4>::store(im + b2 + q, m2), Lane<4>::store(im + b3 + q, m3);
                }
            }
            passes<L, W>(p, re, im, inverse);
            const v4d sv = Lane<4>::splat(scale);
            for (int q = 0; q < L; q += 4) {
                tcomplex* d0 = c.row(i0 + q);
                tcomplex* d1 = c.row(i0 + q + 1);
                tcomplex* d2 = c.row(i0 + q + 2);
                tcomplex* d3 = c.row(i0 + q + 3);
                for (int k = 0; k < ny; k += 4) {
                    const double* rs = re + size_t(k) * L + q;
                    const double* ms = im + size_t(k) * L + q;
                    v4d r0 = Lane<4>::load(rs), r1 = Lane<4>::load(rs + L);
                    v4d r2 = Lane<4>::load(rs + 2 * L), r3 = Lane<4>::load(rs + 3 * L);
                    v4d m0 = Lane<4>::load(ms), m1 = Lane<4>::load(ms + L);
                    v4d m2 = Lane<4>::load(ms + 2 * L), m3 = Lane<4>::load(ms + 3 * L);
                    transpose4(r0, r1, r2, r3);
                    transpose4(m0, m1, m2, m3);
                    joinComplex(d0 + k, r0 * sv, m0 * sv);
                    joinComplex(d1 + k, r1 * sv, m1 * sv);
                    joinComplex(d2 + k, r2 * sv, m2 * sv);
                    joinComplex(d3 + k, r3 * sv, m3 * sv);
                }
            }
            continue;
        }
        for (int l = 0; l < lanes; ++l) {
            const tcomplex* src = c.row(i0 + l);
            for (int k = 0; k < ny; ++k) {
                const tcomplex& s = src[p.bitrev[k]];
                re[size_t(k) * L + l] = s.r;
                im[size_t(k) * L + l] = s.i;
            }
        }
        for (int l = lanes; l < L; ++l)
            for (int k = 0; k < ny; ++k) re[size_t(k) * L + l] = im[size_t(k) * L + l] = 0;
        passes<L, W>(p, re, im, inverse);
        for (int l = 0; l < lanes; ++l) {
            tcomplex* dst = c.row(i0 + l);
            for (int k = 0; k < ny; ++k) {
                dst[k].r = re[size_t(k) * L + l] * scale;
                dst[k].i = im[size_t(k) * L + l] * scale;
            }
        }
    }
}

// The column and row passes are built for the baseline and for AVX2 with FMA; the loader picks
// the one the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TAVIRON_FFT_CLONES [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define TAVIRON_FFT_CLONES
#endif

TAVIRON_FFT_CLONES bool transformColumns(TCimage& c, int nx, int ny, bool inverse,
                                         FftPlans& plans) {
    return columnsWith<4>(c, nx, ny, inverse, plans);
}
TAVIRON_FFT_CLONES void transformRows(TCimage& c, int rows, int ny, bool inverse,
                                      FftPlans& plans) {
    rowsWith<4>(c, rows, ny, inverse, plans);
}

// Rows nx/2 + 1 .. nx-1 of the transform of a real corner: F(nx - u, v) = conj F(u, ny - v).
void mirrorConjugateRows(TCimage& c, int nx, int ny) {
    for (int u = nx / 2 + 1; u < nx; ++u) {
        const tcomplex* src = c.row(nx - u);
        tcomplex* dst = c.row(u);
        dst[0] = tcomplex{src[0].r, -src[0].i};
        for (int v = 1; v < ny; ++v) dst[v] = tcomplex{src[ny - v].r, -src[ny - v].i};
    }
}
// Signed frequency of index i in a transform of side n.
inline int signedFreq(int i, int n) { return ((i + n / 2) % n) - n / 2; }

inline double amplitude(const tcomplex& c) { return std::sqrt(c.r * c.r + c.i * c.i); }

// True when a is larger than b beyond rounding. A real picture has conjugate-symmetric spectra
// whose twin coefficients are equal in exact arithmetic; the first one scanned must win.
inline bool clearlyGreater(double a, double b) { return a > b + 1e-9 * std::abs(b); }

inline int iround(double v) { return int(roundEven(v)); }

} // namespace


// ---------------------------------------------------------------------------------------------
// Transforms

void FFT1D(int dir, int m, std::span<double> x, std::span<double> y) {
    if (m < 0 || m > 20) return;
    const size_t n = size_t(1) << m;
    if (n > x.size() || n > y.size()) return;
    FftPlans plans;
    const FftPlans::Plan& p = plans.get(std::min(m, 11));
    if (p.n != int(n)) return;
    std::vector<double> re(n), im(n);
    for (size_t i = 0; i < n; ++i) re[i] = x[p.bitrev[i]], im[i] = y[p.bitrev[i]];
    passes<1, 1>(p, re.data(), im.data(), dir != 1);
    const double scale = dir == 1 ? 1.0 / double(n) : 1.0;
    for (size_t i = 0; i < n; ++i) x[i] = re[i] * scale, y[i] = im[i] * scale;
}

// A corner whose imaginary parts are all 0 (a picture) takes about half the work: two real
// columns share one complex transform, and only rows 0 .. nx/2 are transformed along the second
// index; the others are the mirrored conjugates, F(nx - u, v) = conj F(u, ny - v), so twin
// coefficients of a picture's spectrum are exactly equal in amplitude.
int FFT2D(TCimage& c, int nx, int ny, int dir, FftPlans& plans) {
    if (nx > FftMaxSide || ny > FftMaxSide) return -1;
    if (log2Exact(nx) < 0 || log2Exact(ny) < 0) return -1;
    c.ensure(std::max(nx, ny));
    const bool inverse = dir != 1;
    if (transformColumns(c, nx, ny, inverse, plans)) {
        transformRows(c, nx / 2 + 1, ny, inverse, plans);
        mirrorConjugateRows(c, nx, ny);
    } else {
        transformRows(c, nx, ny, inverse, plans);
    }
    return 0;
}

int FFT2D(TCimage& c, int nx, int ny, int dir) {
    FftPlans plans;
    return FFT2D(c, nx, ny, dir, plans);
}

// ---------------------------------------------------------------------------------------------
// Conversions

void SetImageToComplex(const Plane& Bild, TCimage& Image, int SizeX, int color, int SizeY) {
    SizeX = std::clamp(SizeX, 0, FftMaxSide);
    SizeY = std::clamp(SizeY, 0, FftMaxSide);
    Image.ensure(std::max(SizeX, SizeY));
    const int b = color > 2 || color < 0 ? 0 : color;
    const int rows = std::min(SizeY, Bild.height()), cols = std::min(SizeX, Bild.width());
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = Bild.row(y);
        tcomplex* dst = Image.row(y);
        for (int x = 0; x < cols; ++x) dst[x] = tcomplex{double(src[3 * x + b]), 0.0};
    }
}

namespace {

// Smallest and largest real part of the corner, four running minima and maxima folded at the
// end: min and max pick one of their operands, so the order of the comparisons changes nothing
// (NaNs are passed over in every order; a zero's sign cannot change a scaled value).
void realRange(const TCimage& Image, int rows, int cols, double& mn, double& mx) {
#if defined(__SSE2__)
    __m128d lo0 = _mm_set1_pd(mn), lo1 = lo0, hi0 = _mm_set1_pd(mx), hi1 = hi0;
#endif
    for (int y = 0; y < rows; ++y) {
        const tcomplex* r = Image.row(y);
        int x = 0;
#if defined(__SSE2__)
        // _mm_min_pd(v, lo) is v < lo ? v : lo, as std::min(lo, v); likewise for max.
        const double* d = &r[0].r;
        for (; x + 4 <= cols; x += 4) {
            const __m128d a = _mm_unpacklo_pd(_mm_loadu_pd(d + 2 * x), _mm_loadu_pd(d + 2 * x + 2));
            const __m128d b =
                _mm_unpacklo_pd(_mm_loadu_pd(d + 2 * x + 4), _mm_loadu_pd(d + 2 * x + 6));
            lo0 = _mm_min_pd(a, lo0);
            hi0 = _mm_max_pd(a, hi0);
            lo1 = _mm_min_pd(b, lo1);
            hi1 = _mm_max_pd(b, hi1);
        }
#endif
        for (; x < cols; ++x) {
            mn = std::min(mn, r[x].r);
            mx = std::max(mx, r[x].r);
        }
    }
#if defined(__SSE2__)
    double l[4], h[4];
    _mm_storeu_pd(l, lo0);
    _mm_storeu_pd(l + 2, lo1);
    _mm_storeu_pd(h, hi0);
    _mm_storeu_pd(h + 2, hi1);
    for (int k = 0; k < 4; ++k) {
        mn = std::min(mn, l[k]);
        mx = std::max(mx, h[k]);
    }
#endif
}

// The grey value of one scaled real part: rounded half to even, clamped to 0..255.
inline int scaledGrey(double v, double mn, double s) {
    return int(std::clamp<int64_t>(roundEven((v - mn) * s), 0, 255));
}

// Grey values of the scaled real parts of one row, g[x] for x < w. Values inside -1..256 are
// rounded in the vector registers (adding and removing 1.5 * 2^52 rounds exactly as roundEven
// does there); a row holding any other value (NaN, infinite, out of range) is done again value
// by value.
void scaledRow(const tcomplex* r, int w, double mn, double s, uint8_t* g) {
    int x = 0;
    bool bad = false;
#if defined(__SSE2__)
    const double* d = &r[0].r;
    const __m128d vmn = _mm_set1_pd(mn), vs = _mm_set1_pd(s), lo = _mm_set1_pd(-1.0),
                  hi = _mm_set1_pd(256.0), magic = _mm_set1_pd(6755399441055744.0),
                  zero = _mm_setzero_pd(), top = _mm_set1_pd(255.0);
    int inside = 3;
    auto two = [&](int i) {
        const __m128d v = _mm_unpacklo_pd(_mm_loadu_pd(d + 2 * i), _mm_loadu_pd(d + 2 * i + 2));
        const __m128d t = _mm_mul_pd(_mm_sub_pd(v, vmn), vs);
        inside &= _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(t, lo), _mm_cmple_pd(t, hi)));
        const __m128d q =
            _mm_min_pd(_mm_max_pd(_mm_sub_pd(_mm_add_pd(t, magic), magic), zero), top);
        return _mm_cvttpd_epi32(q); // two int32 in the low half
    };
    for (; x + 8 <= w; x += 8) {
        const __m128i a = _mm_unpacklo_epi64(two(x), two(x + 2));
        const __m128i b = _mm_unpacklo_epi64(two(x + 4), two(x + 6));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(g + x), bytes);
    }
    bad = inside != 3;
#endif
    for (; x < w && !bad; ++x) {
        const double t = (r[x].r - mn) * s;
        if (!(t >= -1.0 && t <= 256.0)) bad = true;
        g[x] = uint8_t(scaledGrey(r[x].r, mn, s));
    }
    if (bad)
        for (x = 0; x < w; ++x)
            g[x] = uint8_t(scaledGrey(r[x].r, mn, s));
}

// Rounded real parts of the corner scaled to 0..255, handed to putRow(y, values, count) a row at
// a time.
template <typename PutRow>
void scaledReal(const TCimage& Image, const Plane& Bild, int SizeX, int SizeY, PutRow putRow) {
    const int rows = std::clamp(SizeY, 0, Image.side()), cols = std::clamp(SizeX, 0, Image.side());
    double mn = 10000000, mx = -10000000;
    realRange(Image, rows, cols, mn, mx);
    const double s = mx > mn ? 255.0 / (mx - mn) : 1.0;
    const int h = std::min(rows, Bild.height()), w = std::min(cols, Bild.width());
    std::vector<uint8_t> g(size_t(std::max(w, 0)));
    for (int y = 0; y < h; ++y) {
        scaledRow(Image.row(y), w, mn, s, g.data());
        putRow(y, g.data(), w);
    }
}

// Writes value(x) for x < w into channel color of row y, or into all three channels when color
// names none.
template <typename Value> void putRow(Plane& p, int y, int color, int w, Value value) {
    uint8_t* q = p.row(y);
    if (color >= 0 && color <= 2) {
        for (int x = 0; x < w; ++x)
            q[3 * x + color] = value(x);
    } else {
        for (int x = 0; x < w; ++x)
            q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = value(x);
    }
}

// Heat-map colour of v: dark red ramp, then red to yellow, then yellow to white.
void putHeat(Plane& p, int x, int y, int64_t v) {
    uint8_t* q = p.row(y) + 3 * x;
    if (v >= 65536) {
        q[0] = uint8_t((v / 65536) % 256), q[1] = 255, q[2] = 255;
    } else if (v >= 256) {
        q[0] = 0, q[1] = uint8_t((v / 256) % 256), q[2] = 255;
    } else {
        q[0] = 0, q[1] = 0, q[2] = uint8_t(std::max<int64_t>(v, 0));
    }
}

inline int64_t heatValue(double v) {
    return roundEven(std::clamp(v, -1.0, 9.0e15));
}

} // namespace

void SetComplexToImage(Plane& Bild, const TCimage& Image, int SizeX, int color, int SizeY) {
    scaledReal(Image, Bild, SizeX, SizeY, [&](int y, const uint8_t* g, int w) {
        putRow(Bild, y, color, w, [g](int x) { return g[x]; });
    });
}

void SetComplexToImageBin(Plane& Bild, const TCimage& Image, int SizeX, int Th, int Color,
                          int SizeY) {
    scaledReal(Image, Bild, SizeX, SizeY, [&](int y, const uint8_t* g, int w) {
        putRow(Bild, y, Color, w, [g, Th](int x) { return uint8_t(g[x] > Th ? 255 : 0); });
    });
}

void SetComplexToImageRE(Plane& Bild, const TCimage& Image, int Size, double factor, int color) {
    (void)color;
    const int n = std::clamp(Size, 0, Image.side());
    const int h = std::min(n, Bild.height()), w = std::min(n, Bild.width());
    for (int y = 0; y < h; ++y) {
        const tcomplex* r = Image.row(y);
        for (int x = 0; x < w; ++x) putHeat(Bild, x, y, heatValue(factor * amplitude(r[x])));
    }
}

void SetComplexToImageCenter(Plane& Bild, const TCimage& Image, int Size, double& Structure,
                             double factor) {
    const int n = std::clamp(Size, 0, Image.side());
    double sum = 0, sq = 0;
    int64_t N = 0;
    // Weak coefficients are amplified 16 times more than in the uncentred heat map, so the
    // amplitude bar's usual settings show the same colours in both pictures.
    const double weak = 16.0 * factor;
    for (int y = 0; y < n; ++y) {
        const tcomplex* r = Image.row(y);
        const int py = (y + n / 2) % n;
        const int fy = signedFreq(y, n);
        for (int x = 0; x < n; ++x) {
            const double a = amplitude(r[x]);
            if (a > 1) {
                const int fx = signedFreq(x, n);
                const double d = std::sqrt(double(fx * fx + fy * fy));
                sum += d;
                sq += d * d;
                ++N;
            }
            const int px = (x + n / 2) % n;
            if (py >= Bild.height() || px >= Bild.width()) continue;
            if (a > 5)
                Bild.setGrey(px, py, 255);
            else
                putHeat(Bild, px, py, heatValue(weak * a));
        }
    }
    double var = 0;
    if (N > 1) {
        const double mean = sum / double(N);
        var = (sq / double(N) - mean * mean) * double(N) / double(N - 1);
    }
    Structure = var > 0 ? std::sqrt(var) : 0.0;
}

// ---------------------------------------------------------------------------------------------
// Filters

void BandPassFilterTimes(int size, TCimage& Image, int high, int low) {
    const int n = std::clamp(size, 0, Image.side());
    const int64_t lo2 = int64_t(low) * low, hi2 = int64_t(high) * high;
    for (int j = 1; j < n; ++j) {
        tcomplex* r = Image.row(j);
        const int64_t fj = signedFreq(j, n);
        for (int k = 1; k < n; ++k) {
            const int64_t fk = signedFreq(k, n);
            const int64_t d2 = fj * fj + fk * fk;
            if (d2 < lo2 || d2 > hi2)
                r[k] = tcomplex{};
            else
                r[k].r *= 10, r[k].i *= 10;
        }
    }
}

void BandStopFilter(int low, int high, int size, TCimage& Image, double amp) {
    const int n = std::clamp(size, 0, Image.side());
    for (int j = 0; j < n; ++j) {
        tcomplex* r = Image.row(j);
        const int fj = signedFreq(j, n);
        for (int k = 0; k < n; ++k) {
            const int fk = signedFreq(k, n);
            const double d = std::sqrt(double(fj * fj + fk * fk));
            if ((low < d && d < high) || amplitude(r[k]) < amp) r[k] = tcomplex{};
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Frequency searches

namespace {
// Power (squared amplitude) of columns v0 .. v0 + nb - 1 of rows u0 .. n - 1, gathered column by
// column: power[k * n + u] for column v0 + k, so the scans read each column as one line.
void columnPowers(const TCimage& Image, int v0, int nb, int u0, int n, std::vector<double>& power) {
    for (int u = u0; u < n; ++u) {
        const tcomplex* q = Image.row(u) + v0;
        for (int k = 0; k < nb; ++k)
            power[size_t(k) * n + u] = q[k].r * q[k].r + q[k].i * q[k].i;
    }
}
} // namespace

double MaxAmp(FftWorkspace& ws, int size, const TCimage& Image, double& f1, double& f2,
              double& f3, double& dx, double& dy, double& maxb) {
    // 1.
    f1 = f2 = f3 = dx = dy = maxb = 0;
    ws.ff.fill(0);
    ws.fa.fill(0);
    double best = 0;
    const int n = std::clamp(size, 0, Image.side());
    // 2. Ring maxima below radius 40 and the strongest entry, scanned column by column. The
    // squared amplitudes of ColumnBlock columns are gathered first, a plane row at a time, so the
    // scan reads whole cache lines. Outside radius 40 only a new strongest entry matters: an
    // entry whose squared amplitude lies below `gate` (a millionth under the square of the
    // strongest) cannot be clearly greater, so its roots are not taken.
    constexpr int ColumnBlock = 8;
    std::vector<double> power(size_t(ColumnBlock) * size_t(n));
    double gate = 0;
    for (int v0 = 0; v0 < n; v0 += ColumnBlock) {
        const int nb = std::min(ColumnBlock, n - v0);
        columnPowers(Image, v0, nb, 0, n, power);
        for (int k = 0; k < nb; ++k) {
            const int v = v0 + k;
            const int fv = signedFreq(v, n);
            const double* pv = power.data() + size_t(k) * n;
            for (int u = 0; u < n; ++u) {
                if (u == 0 && v == 0) continue;
                const int fu = signedFreq(u, n);
                const int d2 = fu * fu + fv * fv;
                const double p = pv[u];
                const bool inner = d2 <= 40 * 40;
                if (!inner && !(p > gate)) continue;
                const double a = std::sqrt(p);
                const double r = std::sqrt(double(d2));
                if (inner) {
                    const int c = iround(r);
                    if (c < 40 && a > 1 && a > ws.fa[c]) {
                        ws.fa[c] = a;
                        ws.ff[c] = r;
                    }
                }
                if (clearlyGreater(a, best)) {
                    best = a;
                    gate = best * best * 0.999999;
                    f1 = r;
                    dx = u;
                    dy = v;
                }
            }
        }
    }
    // 3. Secondary ring: the strongest ring well below (or, for a low f1, above) the dominant one.
    int lo, hi;
    if (f1 >= 20)
        lo = 1, hi = iround(f1 - 4);
    else
        lo = iround(f1 + 4), hi = 40;
    lo = std::max(lo, 0);
    hi = std::min(hi, 40);
    int c2 = 0;
    if (lo <= hi) {
        c2 = lo;
        for (int c = lo + 1; c <= hi; ++c)
            if (ws.fa[c] > ws.fa[c2]) c2 = c;
    }
    // 4. Amplitude-weighted radius of the rings around it.
    auto weighted = [&](int a, int b) {
        double s = 0, sf = 0;
        for (int c = std::max(a, 0); c <= std::min(b, FftMaxSide); ++c) {
            const double w = ws.fa[c] * ws.fa[c];
            s += w;
            sf += w * ws.ff[c];
        }
        return s > 0 ? sf / s : 0.0;
    };
    if (c2 >= 5)
        f2 = weighted(c2 - 4, std::min(c2 + 4, 40));
    else
        f2 = weighted(1, 2 * c2 - 1);
    maxb = ws.fa[size_t(std::clamp(iround(f2), 0, FftMaxSide))];
    // 5.
    f3 = weighted(0, int(std::trunc(f2 / 2)) - 1);
    // 6. Peak refinement. The image is cut off at the window's edges, so a wave between two bins
    // shows in both with amplitudes in the ratio of their distances from it (d / (1 - d)); along
    // each axis the stronger neighbour of the peak gives that fraction. Signed frequencies, the
    // neighbours wrap around the spectrum's edges; dx and dy move by the same fractions.
    if (n > 0 && best > 0) {
        const int su = signedFreq(int(dx), n), sv = signedFreq(int(dy), n);
        auto amp = [&](int fu, int fv) { return amplitude(Image.at(((fu % n) + n) % n, ((fv % n) + n) % n)); };
        auto fraction = [&](double before, double after) {
            const double side = after > before ? after : before, sign = after > before ? 1.0 : -1.0;
            return side > 0 ? sign * side / (side + best) : 0.0;
        };
        const double du = fraction(amp(su - 1, sv), amp(su + 1, sv));
        const double dv = fraction(amp(su, sv - 1), amp(su, sv + 1));
        f1 = std::sqrt((su + du) * (su + du) + (sv + dv) * (sv + dv));
        dx += du;
        dy += dv;
    }
    // 7.
    return best;
}

double GetMaxAmp(FftWorkspace& ws, int size, double f1, double f2, double& w,
                 const TCimage& Image) {
    ws.ff.fill(0);
    ws.fa.fill(0);
    ws.fw.fill(0);
    int answer = 0;
    const int n = std::clamp(size, 0, Image.side());
    // Column by column as in MaxAmp, the squared amplitudes of a block of columns gathered a
    // plane row at a time. An entry whose squared amplitude lies below its ring's gate (a
    // millionth under the square of the ring's strongest) cannot be clearly greater.
    constexpr int ColumnBlock = 8;
    std::vector<double> power(size_t(ColumnBlock) * size_t(n));
    TCLine gate;
    gate.fill(0);
    for (int v0 = 1; v0 < n; v0 += ColumnBlock) {
        const int nb = std::min(ColumnBlock, n - v0);
        columnPowers(Image, v0, nb, 1, n, power);
        for (int k = 0; k < nb; ++k) {
            const int v = v0 + k;
            const int fv = signedFreq(v, n);
            const double* pv = power.data() + size_t(k) * n;
            // The ring c = iround(sqrt(d2)) of the squared radius d2 >= 1 is the whole number
            // with c^2 - c < d2 <= c^2 + c (a root of a whole number never lies within rounding
            // of a half), followed as d2 changes along the row.
            int c = 0;
            for (int u = 1; u < n; ++u) {
                const int fu = signedFreq(u, n);
                const int d2 = fu * fu + fv * fv;
                while (d2 > c * c + c)
                    ++c;
                while (d2 <= c * c - c)
                    --c;
                const double p = pv[u];
                if (!(p > gate[c])) continue;
                const double a = std::sqrt(p);
                const double r = std::sqrt(double(d2));
                if (clearlyGreater(a, ws.fa[c])) {
                    ws.fa[c] = a;
                    gate[c] = a * a * 0.999999;
                    ws.fw[c] = GetWinkelDrad(fu, fv);
                    ws.ff[c] = r;
                    if (f1 <= r && r <= f2 && ws.fa[c] > ws.fa[answer]) answer = c;
                }
            }
        }
    }
    w = ws.fw[answer];
    return answer;
}

// ---------------------------------------------------------------------------------------------
// Pictures

int FftSide(const Plane& p, int Size) {
    int n = 1 << std::clamp(iround(std::log2(double(std::max(Size, 1)))), 0, 10);
    const int limit = std::min({p.width(), p.height(), FftMaxSide});
    while (n > 1 && n > limit) n /= 2; // the transform needs a power of two inside the picture
    return n;
}

void doFFT(FftWorkspace& ws, const Plane& FromBit, Plane& ToBit, int Size, int low, int high,
           int color, double amp) {
    ToBit.assign(FromBit);
    if (FromBit.empty()) return;
    const int n = FftSide(FromBit, Size);
    SetImageToComplex(FromBit, ws.iComp, n, color, n);
    FFT2D(ws.iComp, n, n, 1, ws.plans);
    BandStopFilter(low, high, n, ws.iComp, amp);
    FFT2D(ws.iComp, n, n, -1, ws.plans);
    SetComplexToImage(ToBit, ws.iComp, n, color, n);
}

namespace {

int spectrumOf(FftWorkspace& ws, const Plane& FromBit, Plane& ToBit, int Size, int color) {
    if (color > 2 || color < 0) color = 1;
    const int n = FftSide(FromBit, Size);
    if (ToBit.empty()) ToBit.resize(n, n);
    SetImageToComplex(FromBit, ws.iComp, n, color, n);
    FFT2D(ws.iComp, n, n, 1, ws.plans);
    return n;
}

} // namespace

void drawFFT(FftWorkspace& ws, const Plane& FromBit, Plane& ToBit, int Size, double& Structure,
             double factor, int color) {
    Structure = 0;
    if (FromBit.empty()) return;
    const int n = spectrumOf(ws, FromBit, ToBit, Size, color);
    SetComplexToImageCenter(ToBit, ws.iComp, n, Structure, factor);
}

void DrawFFTLT(FftWorkspace& ws, const Plane& FromBit, Plane& ToBit, int size, double factor,
               int color) {
    if (FromBit.empty()) return;
    const int n = spectrumOf(ws, FromBit, ToBit, size, color);
    SetComplexToImageRE(ToBit, ws.iComp, n, factor, color);
}

} // namespace taviron
