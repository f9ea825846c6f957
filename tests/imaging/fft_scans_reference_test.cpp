// The spectrum scans and the spectrum pictures against their first plain versions, kept here as
// the reference: the same frequencies, amplitudes, ring tables and picture bytes on spectra of
// pictures, on random and tied spectra and on spectra holding NaN, infinite and huge values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "imaging/fft.h"
#include "imaging/geometry.h"

using namespace taviron;

namespace reference {

inline int signedFreq(int i, int n) {
    return ((i + n / 2) % n) - n / 2;
}
inline double amplitude(const tcomplex& c) {
    return std::sqrt(c.r * c.r + c.i * c.i);
}
inline bool clearlyGreater(double a, double b) {
    return a > b + 1e-9 * std::abs(b);
}
inline int iround(double v) {
    return int(roundEven(v));
}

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
        for (int x = 0; x < w; ++x)
            put(x, y, int(std::clamp<int64_t>(roundEven((r[x].r - mn) * s), 0, 255)));
    }
}

void putByte(Plane& p, int x, int y, int color, uint8_t v) {
    if (color >= 0 && color <= 2)
        p.at(x, y, color) = v;
    else
        p.setGrey(x, y, v);
}

void SetComplexToImage(Plane& Bild, const TCimage& Image, int SizeX, int color, int SizeY) {
    scaledReal(Image, Bild, SizeX, SizeY,
               [&](int x, int y, int g) { putByte(Bild, x, y, color, uint8_t(g)); });
}

void SetComplexToImageBin(Plane& Bild, const TCimage& Image, int SizeX, int Th, int Color,
                          int SizeY) {
    scaledReal(Image, Bild, SizeX, SizeY,
               [&](int x, int y, int g) { putByte(Bild, x, y, Color, g > Th ? 255 : 0); });
}

// Steps 1 and 2 of MaxAmp (the rest is shared with the program's version and runs on the tables
// these fill).
double maxAmpScan(FftWorkspace& ws, int size, const TCimage& Image, double& f1, double& dx,
                  double& dy) {
    f1 = dx = dy = 0;
    ws.ff.fill(0);
    ws.fa.fill(0);
    double best = 0;
    const int n = std::clamp(size, 0, Image.side());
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

} // namespace reference

namespace {

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameTable(const TCLine& a, const TCLine& b) {
    return std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

struct Spectrum {
    std::string name;
    int side; // plane side
    int n;    // scanned side
    TCimage c;
};

// A screen picture of side n transformed forward (conjugate-symmetric, with equal twins).
TCimage pictureSpectrum(int n, double fu, double fv, std::mt19937& rng, bool binary) {
    TCimage c(n);
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) {
            const double g = std::cos(2 * std::numbers::pi * (u * fu + v * fv)) +
                             std::cos(2 * std::numbers::pi * (v * fu - u * fv));
            c.at(u, v) = tcomplex{binary ? (g > 0.2 ? 255.0 : 0.0) : 128 + 60 * g + rng() % 20, 0};
        }
    FFT2D(c, n, n, 1);
    return c;
}

std::vector<Spectrum> spectra() {
    std::mt19937 rng(7);
    std::vector<Spectrum> list;
    list.push_back({"binary screen 256", 256, 256, pictureSpectrum(256, 0.11, 0.03, rng, true)});
    list.push_back({"grey screen 128", 128, 128, pictureSpectrum(128, 0.07, 0.13, rng, false)});
    list.push_back(
        {"binary screen 1024", 1024, 1024, pictureSpectrum(1024, 0.02, 0.01, rng, true)});
    {
        Spectrum s{"random 100 of 128", 128, 100, TCimage(128)};
        std::uniform_real_distribution<double> d(-500, 500);
        for (int u = 0; u < 128; ++u)
            for (int v = 0; v < 128; ++v)
                s.c.at(u, v) = tcomplex{d(rng), d(rng)};
        list.push_back(std::move(s));
    }
    {
        // Small integers: many exact ties between entries and rings.
        Spectrum s{"tied integers 77 of 80", 80, 77, TCimage(80)};
        for (int u = 0; u < 80; ++u)
            for (int v = 0; v < 80; ++v)
                s.c.at(u, v) = tcomplex{double(int(rng() % 7) - 3), double(int(rng() % 3) - 1)};
        list.push_back(std::move(s));
    }
    {
        Spectrum s{"NaN, infinite and huge values 64", 64, 64, TCimage(64)};
        std::uniform_real_distribution<double> d(-3, 3);
        const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  1e300,
                                  -1e300,
                                  4e18,
                                  -0.0,
                                  0.0};
        for (int u = 0; u < 64; ++u)
            for (int v = 0; v < 64; ++v)
                s.c.at(u, v) = (u * 64 + v) % 37 == 5 ? tcomplex{special[(u + v) % 8], d(rng)}
                                                      : tcomplex{d(rng), d(rng)};
        list.push_back(std::move(s));
    }
    {
        // Amplitudes rising along the scan (column by column) in steps just below and just above
        // what counts as clearly greater: every entry is a candidate for the strongest.
        // Weak entries near the origin (radius up to 45).
        Spectrum s{"rising by rounding steps 96", 96, 96, TCimage(96)};
        double a = 100;
        for (int v = 0; v < 96; ++v)
            for (int u = 0; u < 96; ++u) {
                const int fu = reference::signedFreq(u, 96), fv = reference::signedFreq(v, 96);
                if (fu * fu + fv * fv <= 45 * 45) {
                    s.c.at(u, v) = tcomplex{0.5, 0.25};
                    continue;
                }
                a *= (u + v) % 2 ? 1 + 0.6e-9 : 1 + 1.5e-9;
                s.c.at(u, v) = tcomplex{a * 0.6, -a * 0.8};
            }
        list.push_back(std::move(s));
    }
    {
        Spectrum s{"constant 32", 32, 32, TCimage(32)};
        for (int u = 0; u < 32; ++u)
            for (int v = 0; v < 32; ++v)
                s.c.at(u, v) = tcomplex{3.5, -1};
        list.push_back(std::move(s));
    }
    return list;
}

} // namespace

TEST(Imaging_FftScansReference, SpectrumPicturesAreByteForByteTheSame) {
    for (const Spectrum& s : spectra()) {
        SCOPED_TRACE(s.name);
        std::mt19937 rng(3);
        // Pictures larger and smaller than the corner; every channel choice, grey included.
        for (const auto& [w, h] :
             {std::pair{s.side, s.side}, {s.n + 3, s.n - 5}, {s.n / 2 + 1, s.n}}) {
            for (int color : {-1, 0, 1, 2, 3}) {
                Plane start(w, h);
                for (size_t i = 0; i < start.byteSize(); ++i)
                    start.data()[i] = uint8_t(rng());
                Plane got = start, want = start;
                SetComplexToImage(got, s.c, s.n, color, s.n - 1);
                reference::SetComplexToImage(want, s.c, s.n, color, s.n - 1);
                EXPECT_TRUE(got == want) << "plain, colour " << color << ", " << w << " x " << h;
                for (int th : {-1, 0, 100, 254}) {
                    Plane gotBin = start, wantBin = start;
                    SetComplexToImageBin(gotBin, s.c, s.n, th, color, s.n);
                    reference::SetComplexToImageBin(wantBin, s.c, s.n, th, color, s.n);
                    EXPECT_TRUE(gotBin == wantBin) << "threshold " << th << ", colour " << color;
                }
            }
        }
    }
}

TEST(Imaging_FftScansReference, FrequencySearchesGiveTheSameResults) {
    for (const Spectrum& s : spectra()) {
        SCOPED_TRACE(s.name);
        FftWorkspace got, want;
        double f1, f2, f3, dx, dy, maxb;
        const double best = MaxAmp(got, s.n, s.c, f1, f2, f3, dx, dy, maxb);
        double rf1, rdx, rdy;
        // The reference scan fills the ring tables the rest of MaxAmp works on; the program's
        // tables must be the same, and so the strongest entry before the refinement.
        const double rbest = reference::maxAmpScan(want, s.n, s.c, rf1, rdx, rdy);
        EXPECT_TRUE(sameBits(best, rbest)) << best << " " << rbest;
        EXPECT_TRUE(sameTable(got.fa, want.fa));
        EXPECT_TRUE(sameTable(got.ff, want.ff));
        // The refinement moves dx, dy by less than a bin from the peak the scan found.
        EXPECT_EQ(std::lround(std::floor(dx + 0.5)) - std::lround(rdx), 0) << dx << " " << rdx;
        EXPECT_EQ(std::lround(std::floor(dy + 0.5)) - std::lround(rdy), 0) << dy << " " << rdy;

        for (const auto& [lo, hi] : {std::pair{2.0, 12.0}, {0.0, 1e9}, {5.5, 5.5}}) {
            double w = -1, rw = -2;
            const double ans = GetMaxAmp(got, s.n, lo, hi, w, s.c);
            const double rans = reference::GetMaxAmp(want, s.n, lo, hi, rw, s.c);
            EXPECT_TRUE(sameBits(ans, rans) && sameBits(w, rw)) << ans << " " << rans;
            EXPECT_TRUE(sameTable(got.fa, want.fa));
            EXPECT_TRUE(sameTable(got.ff, want.ff));
            EXPECT_TRUE(sameTable(got.fw, want.fw));
        }
    }
}

// The ring search finds the ring of a squared radius without a root: iround(sqrt(d2)) is the
// whole number c with c^2 - c < d2 <= c^2 + c for every squared radius a transform can have.
TEST(Imaging_FftScansReference, RingOfASquaredRadiusWithoutARoot) {
    const int last = 2 * (FftMaxSide / 2) * (FftMaxSide / 2);
    int c = 0;
    for (int d2 = 1; d2 <= last; ++d2) {
        while (d2 > c * c + c)
            ++c;
        ASSERT_EQ(c, reference::iround(std::sqrt(double(d2)))) << d2;
    }
}
