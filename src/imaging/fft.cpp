#include "imaging/fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/geometry.h"

namespace taviron {

// ---------------------------------------------------------------------------------------------
// Complex planes and plans

void TCimage::ensure(int side) {
    if (side <= n_) return;
    std::vector<tcomplex> grown(size_t(side) * side);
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

constexpr int Lanes = 8; // lines transformed together: one cache line of doubles per point

int log2Exact(int n) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    int m = 0;
    while ((1 << m) < n) ++m;
    return m;
}

// Radix-2 decimation-in-time stages over B interleaved lines already in bit-reversed order:
// point i of lane l is re[i * B + l], im[i * B + l]. Every butterfly of a stage uses one twiddle
// for all lanes, so the lane loop is a plain vector loop.
template <int B>
[[gnu::always_inline]] inline void stages(const FftPlans::Plan& p, double* re, double* im,
                                          bool inverse) {
    const int n = p.n;
    if (n >= 2) {
        for (int a = 0; a < n; a += 2) {
            double* __restrict ra = re + size_t(a) * B;
            double* __restrict ia = im + size_t(a) * B;
            double* __restrict rb = ra + B;
            double* __restrict ib = ia + B;
            for (int l = 0; l < B; ++l) {
                const double tr = rb[l], ti = ib[l];
                rb[l] = ra[l] - tr;
                ib[l] = ia[l] - ti;
                ra[l] += tr;
                ia[l] += ti;
            }
        }
    }
    const double sign = inverse ? -1.0 : 1.0;
    for (int half = 2; half < n; half *= 2) {
        const int tstep = n / (2 * half);
        for (int start = 0; start < n; start += 2 * half) {
            for (int k = 0; k < half; ++k) {
                const double wr = p.wr[size_t(k) * tstep];
                const double wi = sign * p.wi[size_t(k) * tstep];
                double* __restrict ra = re + size_t(start + k) * B;
                double* __restrict ia = im + size_t(start + k) * B;
                double* __restrict rb = ra + size_t(half) * B;
                double* __restrict ib = ia + size_t(half) * B;
                for (int l = 0; l < B; ++l) {
                    const double xr = rb[l], xi = ib[l];
                    const double tr = wr * xr - wi * xi;
                    const double ti = wr * xi + wi * xr;
                    rb[l] = ra[l] - tr;
                    ib[l] = ia[l] - ti;
                    ra[l] += tr;
                    ia[l] += ti;
                }
            }
        }
    }
}

// The same stages for lanes in multiples of four, written with explicit four-double vectors so
// that every butterfly is a handful of vector operations whatever the vectoriser decides.
typedef double v4d __attribute__((vector_size(32)));
// The same vector at the alignment of a double, for loads and stores anywhere in the lines.
typedef double v4du __attribute__((vector_size(32), aligned(8)));
#define LOAD4(p) (*reinterpret_cast<const v4du*>(p))
#define STORE4(p, v) (*reinterpret_cast<v4du*>(p) = (v))

template <int B>
[[gnu::always_inline]] inline void stagesV(const FftPlans::Plan& p, double* re, double* im,
                                           bool inverse) {
    static_assert(B % 4 == 0);
    const int n = p.n;
    if (n >= 2) {
        for (int a = 0; a < n; a += 2) {
            double* ra = re + size_t(a) * B;
            double* ia = im + size_t(a) * B;
            for (int l = 0; l < B; l += 4) {
                const v4d xr = LOAD4(ra + l), xi = LOAD4(ia + l);
                const v4d yr = LOAD4(ra + B + l), yi = LOAD4(ia + B + l);
                STORE4(ra + l, xr + yr);
                STORE4(ia + l, xi + yi);
                STORE4(ra + B + l, xr - yr);
                STORE4(ia + B + l, xi - yi);
            }
        }
    }
    const double sign = inverse ? -1.0 : 1.0;
    for (int half = 2; half < n; half *= 2) {
        const int tstep = n / (2 * half);
        for (int start = 0; start < n; start += 2 * half) {
            for (int k = 0; k < half; ++k) {
                const double wrs = p.wr[size_t(k) * tstep];
                const double wis = sign * p.wi[size_t(k) * tstep];
                const v4d wr = {wrs, wrs, wrs, wrs}, wi = {wis, wis, wis, wis};
                double* ra = re + size_t(start + k) * B;
                double* ia = im + size_t(start + k) * B;
                double* rb = ra + size_t(half) * B;
                double* ib = ia + size_t(half) * B;
                for (int l = 0; l < B; l += 4) {
                    const v4d xr = LOAD4(rb + l), xi = LOAD4(ib + l);
                    const v4d tr = wr * xr - wi * xi;
                    const v4d ti = wr * xi + wi * xr;
                    const v4d ar = LOAD4(ra + l), ai = LOAD4(ia + l);
                    STORE4(rb + l, ar - tr);
                    STORE4(ib + l, ai - ti);
                    STORE4(ra + l, ar + tr);
                    STORE4(ia + l, ai + ti);
                }
            }
        }
    }
}

// The two passes are built for the baseline and for AVX2 with FMA; the loader picks the one the
// processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TAVIRON_FFT_CLONES [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define TAVIRON_FFT_CLONES
#endif

// Transforms the ny columns 0..ny-1 of the first nx rows (lines along the first index), a block
// of ColumnLanes adjacent columns at a time. The rows of a block lie a whole plane row apart, so
// the gather and scatter prefetch a few rows ahead.
constexpr int ColumnLanes = 32;
constexpr int PrefetchRows = 12;

TAVIRON_FFT_CLONES void transformColumns(TCimage& c, int nx, int ny, bool inverse,
                                         FftPlans& plans) {
    constexpr int L = ColumnLanes;
    const FftPlans::Plan& p = plans.get(log2Exact(nx));
    const double scale = inverse ? 1.0 : 1.0 / nx;
    plans.re.resize(size_t(nx) * L);
    plans.im.resize(size_t(nx) * L);
    double* re = plans.re.data();
    double* im = plans.im.data();
    for (int j0 = 0; j0 < ny; j0 += L) {
        const int lanes = std::min(L, ny - j0);
        for (int i = 0; i < nx; ++i) {
            if (i + PrefetchRows < nx) {
                const char* ahead = reinterpret_cast<const char*>(c.row(int(p.bitrev[i + PrefetchRows])) + j0);
                for (int b = 0; b < lanes * int(sizeof(tcomplex)); b += 64) __builtin_prefetch(ahead + b);
            }
            const tcomplex* src = c.row(int(p.bitrev[i])) + j0;
            double* r = re + size_t(i) * L;
            double* m = im + size_t(i) * L;
            for (int l = 0; l < lanes; ++l) r[l] = src[l].r, m[l] = src[l].i;
            for (int l = lanes; l < L; ++l) r[l] = m[l] = 0;
        }
        stagesV<L>(p, re, im, inverse);
        for (int i = 0; i < nx; ++i) {
            if (i + PrefetchRows < nx) {
                const char* ahead = reinterpret_cast<const char*>(c.row(i + PrefetchRows) + j0);
                for (int b = 0; b < lanes * int(sizeof(tcomplex)); b += 64) __builtin_prefetch(ahead + b, 1);
            }
            tcomplex* dst = c.row(i) + j0;
            const double* r = re + size_t(i) * L;
            const double* m = im + size_t(i) * L;
            for (int l = 0; l < lanes; ++l) dst[l].r = r[l] * scale, dst[l].i = m[l] * scale;
        }
    }
}

// Transforms the first nx rows over their columns 0..ny-1 (lines along the second index).
TAVIRON_FFT_CLONES void transformRows(TCimage& c, int nx, int ny, bool inverse, FftPlans& plans) {
    const FftPlans::Plan& p = plans.get(log2Exact(ny));
    const double scale = inverse ? 1.0 : 1.0 / ny;
    plans.re.resize(size_t(ny) * Lanes);
    plans.im.resize(size_t(ny) * Lanes);
    double* re = plans.re.data();
    double* im = plans.im.data();
    for (int i0 = 0; i0 < nx; i0 += Lanes) {
        const int lanes = std::min(Lanes, nx - i0);
        for (int l = 0; l < lanes; ++l) {
            const tcomplex* src = c.row(i0 + l);
            for (int k = 0; k < ny; ++k) {
                const tcomplex& s = src[p.bitrev[k]];
                re[size_t(k) * Lanes + l] = s.r;
                im[size_t(k) * Lanes + l] = s.i;
            }
        }
        for (int l = lanes; l < Lanes; ++l)
            for (int k = 0; k < ny; ++k) re[size_t(k) * Lanes + l] = im[size_t(k) * Lanes + l] = 0;
        stagesV<Lanes>(p, re, im, inverse);
        for (int l = 0; l < lanes; ++l) {
            tcomplex* dst = c.row(i0 + l);
            for (int k = 0; k < ny; ++k) {
                dst[k].r = re[size_t(k) * Lanes + l] * scale;
                dst[k].i = im[size_t(k) * Lanes + l] * scale;
            }
        }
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
    stages<1>(p, re.data(), im.data(), dir != 1);
    const double scale = dir == 1 ? 1.0 / double(n) : 1.0;
    for (size_t i = 0; i < n; ++i) x[i] = re[i] * scale, y[i] = im[i] * scale;
}

int FFT2D(TCimage& c, int nx, int ny, int dir, FftPlans& plans) {
    if (nx > FftMaxSide || ny > FftMaxSide) return -1;
    if (log2Exact(nx) < 0 || log2Exact(ny) < 0) return -1;
    c.ensure(std::max(nx, ny));
    const bool inverse = dir != 1;
    transformColumns(c, nx, ny, inverse, plans);
    transformRows(c, nx, ny, inverse, plans);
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

// Rounded real parts of the corner scaled to 0..255, handed to put(x, y, value).
template <typename Put>
void scaledReal(const TCimage& Image, const Plane& Bild, int SizeX, int SizeY, Put put) {
    const int rows = std::clamp(SizeY, 0, Image.side()), cols = std::clamp(SizeX, 0, Image.side());
    double mn = 10000000, mx = -10000000;
    for (int y = 0; y < rows; ++y) {
        const tcomplex* r = Image.row(y);
        for (int x = 0; x < cols; ++x) {
            mn = std::min(mn, r[x].r);
            mx = std::max(mx, r[x].r);
        }
    }
    const double s = mx > mn ? 255.0 / (mx - mn) : 1.0;
    const int h = std::min(rows, Bild.height()), w = std::min(cols, Bild.width());
    for (int y = 0; y < h; ++y) {
        const tcomplex* r = Image.row(y);
        for (int x = 0; x < w; ++x) put(x, y, int(std::clamp<int64_t>(roundEven((r[x].r - mn) * s), 0, 255)));
    }
}

void putByte(Plane& p, int x, int y, int color, uint8_t v) {
    if (color >= 0 && color <= 2)
        p.at(x, y, color) = v;
    else
        p.setGrey(x, y, v);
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
    scaledReal(Image, Bild, SizeX, SizeY,
               [&](int x, int y, int g) { putByte(Bild, x, y, color, uint8_t(g)); });
}

void SetComplexToImageBin(Plane& Bild, const TCimage& Image, int SizeX, int Th, int Color,
                          int SizeY) {
    scaledReal(Image, Bild, SizeX, SizeY,
               [&](int x, int y, int g) { putByte(Bild, x, y, Color, g > Th ? 255 : 0); });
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

double MaxAmp(FftWorkspace& ws, int size, const TCimage& Image, double& f1, double& f2,
              double& f3, double& dx, double& dy, double& maxb) {
    // 1.
    f1 = f2 = f3 = dx = dy = maxb = 0;
    ws.ff.fill(0);
    ws.fa.fill(0);
    double best = 0;
    const int n = std::clamp(size, 0, Image.side());
    // 2. Ring maxima below radius 40 and the strongest entry.
    for (int v = 0; v < n; ++v) {
        const int fv = signedFreq(v, n);
        for (int u = 0; u < n; ++u) {
            if (u == 0 && v == 0) continue;
            const double a = amplitude(Image.at(u, v));
            const int fu = signedFreq(u, n);
            const double r = std::sqrt(double(fu * fu + fv * fv));
            const int c = iround(r);
            if (c < 40 && a > 1 && a > ws.fa[c]) {
                ws.fa[c] = a;
                ws.ff[c] = r;
            }
            if (clearlyGreater(a, best)) {
                best = a;
                f1 = r;
                dx = u;
                dy = v;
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
    for (int v = 1; v < n; ++v) {
        const int fv = signedFreq(v, n);
        for (int u = 1; u < n; ++u) {
            const double a = amplitude(Image.at(u, v));
            const int fu = signedFreq(u, n);
            const double r = std::sqrt(double(fu * fu + fv * fv));
            const int c = iround(r);
            if (clearlyGreater(a, ws.fa[c])) {
                ws.fa[c] = a;
                ws.fw[c] = GetWinkelDrad(fu, fv);
                ws.ff[c] = r;
                if (f1 <= r && r <= f2 && ws.fa[c] > ws.fa[answer]) answer = c;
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
