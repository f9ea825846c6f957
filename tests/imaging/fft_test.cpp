#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "imaging/fft.h"

using namespace taviron;

namespace {

constexpr double Pi = std::numbers::pi;

void fillRandom(TCimage& c, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-100, 100);
    c.ensure(n);
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) c.at(u, v) = tcomplex{d(rng), d(rng)};
}

// Grey picture of a cosine pattern: 128 + a cos(2 pi (x fx + y fy) / n) for each (a, fx, fy).
Plane cosinePicture(int w, int h, std::initializer_list<std::array<double, 3>> waves, int n = 1024) {
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 128;
            for (const auto& [a, fx, fy] : waves) v += a * std::cos(2 * Pi * (x * fx + y * fy) / n);
            p.setGrey(x, y, uint8_t(std::clamp(std::lround(v), 0L, 255L)));
        }
    return p;
}

} // namespace

TEST(Imaging_Fft, OneDimensionalMatchesDirectSumAndInverts) {
    for (int m : {0, 1, 3, 6}) {
        const int n = 1 << m;
        std::vector<double> x(n + 3), y(n + 3);
        std::mt19937 rng(m);
        for (int i = 0; i < n; ++i) x[i] = double(rng() % 200) - 100, y[i] = double(rng() % 200) - 100;
        const std::vector<double> x0 = x, y0 = y;
        FFT1D(1, m, x, y);
        for (int k = 0; k < n; ++k) {
            std::complex<double> s = 0;
            for (int i = 0; i < n; ++i) s += std::complex<double>(x0[i], y0[i]) * std::polar(1.0, -2 * Pi * k * i / n);
            ASSERT_NEAR(x[k], s.real() / n, 1e-9) << m << " " << k;
            ASSERT_NEAR(y[k], s.imag() / n, 1e-9) << m << " " << k;
        }
        FFT1D(0, m, x, y);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(x[i], x0[i], 1e-9);
            ASSERT_NEAR(y[i], y0[i], 1e-9);
        }
        EXPECT_EQ(x[n], 0.0); // points beyond 2^m untouched
    }
    std::vector<double> shortx(4), shorty(4, 1.0);
    FFT1D(1, 3, shortx, shorty); // 8 points do not fit: nothing happens
    EXPECT_EQ(shorty[0], 1.0);
}

TEST(Imaging_Fft, TwoDimensionalMatchesDirectSumOnARectangle) {
    // nx = 8 lines along the first index (rows), ny = 16 along the second (columns).
    TCimage c;
    fillRandom(c, 16, 3);
    const TCimage orig = c;
    ASSERT_EQ(FFT2D(c, 8, 16, 1), 0);
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 16; ++v) {
            std::complex<double> s = 0;
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 16; ++j)
                    s += std::complex<double>(orig.at(i, j).r, orig.at(i, j).i) *
                         std::polar(1.0, -2 * Pi * (double(u) * i / 8 + double(v) * j / 16));
            ASSERT_NEAR(c.at(u, v).r, s.real() / 128, 1e-9) << u << "," << v;
            ASSERT_NEAR(c.at(u, v).i, s.imag() / 128, 1e-9) << u << "," << v;
        }
    // Rows 8..15 lie outside the corner and keep their values.
    EXPECT_EQ(c.at(12, 5).r, orig.at(12, 5).r);
}

TEST(Imaging_Fft, ForwardThenInverseReturnsThePlane) {
    FftWorkspace ws;
    for (int n : {512, 64}) {
        fillRandom(ws.iComp, n, 7);
        TCimage orig;
        orig.copyFrom(ws.iComp);
        ASSERT_EQ(FFT2D(ws.iComp, n, n, 1, ws.plans), 0);
        EXPECT_GT(std::abs(ws.iComp.at(1, 2).r - orig.at(1, 2).r), 1e-3);
        ASSERT_EQ(FFT2D(ws.iComp, n, n, -1, ws.plans), 0);
        double worst = 0;
        for (int u = 0; u < n; ++u)
            for (int v = 0; v < n; ++v)
                worst = std::max({worst, std::abs(ws.iComp.at(u, v).r - orig.at(u, v).r),
                                  std::abs(ws.iComp.at(u, v).i - orig.at(u, v).i)});
        EXPECT_LT(worst, 1e-10) << n;
    }
}

TEST(Imaging_Fft, RejectedSizesLeaveThePlaneUnchanged) {
    TCimage c;
    fillRandom(c, 8, 1);
    const TCimage orig = c;
    for (auto [nx, ny] : {std::pair{2048, 8}, {8, 2048}, {6, 8}, {8, 0}}) {
        EXPECT_EQ(FFT2D(c, nx, ny, 1), -1) << nx << "x" << ny;
        EXPECT_EQ(c.side(), 8);
        EXPECT_EQ(c.at(3, 4).r, orig.at(3, 4).r);
    }
}

TEST(Imaging_Fft, SixteenPixelStripesPeakAtRadius64) {
    // Vertical stripes: 8 black and 8 white columns.
    Plane p(1280, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1280; ++x) p.setGrey(x, y, (x / 8) % 2 ? 255 : 0);
    FftWorkspace ws;
    SetImageToComplex(p, ws.iComp, 1024, 0, 1024);
    FFT2D(ws.iComp, 1024, 1024, 1, ws.plans);
    double f1, f2, f3, dx, dy, maxb;
    const double best = MaxAmp(ws, 1024, ws.iComp, f1, f2, f3, dx, dy, maxb);
    EXPECT_NEAR(f1, 64, 0.5);
    EXPECT_EQ(dx, 0); // on the line of zero first-index (row) frequency
    EXPECT_NEAR(dy, 64, 0.5);
    // Fundamental of the sampled square wave: 255 / 16 * |sum of 8 unit phasers| = 255 / 16 / sin(pi / 16).
    EXPECT_NEAR(best, 255.0 / 16 / std::sin(Pi / 16), 1e-9);
    // Nothing else below radius 40 is populated.
    EXPECT_EQ(f2, 0.0);
    EXPECT_EQ(f3, 0.0);
    EXPECT_EQ(maxb, 0.0);
}

TEST(Imaging_Fft, SecondaryAndThirdFrequencies) {
    // A spectrum of three real waves: radius 60 at (36, 48), 20 at (12, 16) and 5 at (3, 4),
    // each with its conjugate twin.
    FftWorkspace ws;
    TCimage& c = ws.iComp;
    c.ensure(1024);
    auto wave = [&](int u, int v, double a) {
        c.at(u, v) = {a, 0};
        c.at((1024 - u) % 1024, (1024 - v) % 1024) = {a, 0};
    };
    c.at(0, 0) = {128, 0};
    wave(36, 48, 40);
    wave(12, 16, 15);
    wave(3, 4, 6);
    double f1, f2, f3, dx, dy, maxb;
    EXPECT_EQ(MaxAmp(ws, 1024, c, f1, f2, f3, dx, dy, maxb), 40.0);
    EXPECT_DOUBLE_EQ(f1, 60);
    EXPECT_DOUBLE_EQ(dx, 36); // the twin at (988, 976) comes later in the scan
    EXPECT_DOUBLE_EQ(dy, 48);
    EXPECT_DOUBLE_EQ(f2, 20);
    EXPECT_EQ(maxb, 15.0);
    EXPECT_DOUBLE_EQ(f3, 5);
    EXPECT_EQ(ws.fa[5], 6.0);
    EXPECT_EQ(ws.ff[20], 20.0);
    // GetMaxAmp: the strongest ring within a band, and its angle.
    double w = -1;
    EXPECT_EQ(GetMaxAmp(ws, 1024, 10, 30, w, c), 20.0);
    EXPECT_NEAR(w, std::atan2(16.0, 12.0), 1e-12);
    EXPECT_EQ(GetMaxAmp(ws, 1024, 6, 19, w, c), 0.0); // no populated ring in the band
    EXPECT_EQ(GetMaxAmp(ws, 1024, 0, 1000, w, c), 60.0);
}

TEST(Imaging_Fft, SecondaryRingAboveALowDominantFrequency) {
    // f1 below 20: the secondary ring is searched from f1 + 4 up to 40.
    FftWorkspace ws;
    TCimage& c = ws.iComp;
    c.ensure(256);
    c.at(0, 10) = {50, 0};
    c.at(0, 246) = {50, 0};
    c.at(0, 12) = {20, 0}; // too close: not a candidate
    c.at(0, 30) = {8, 0};
    c.at(0, 32) = {4, 0};
    double f1, f2, f3, dx, dy, maxb;
    MaxAmp(ws, 256, c, f1, f2, f3, dx, dy, maxb);
    // Refinement over the peak and its neighbours: (0, 12) lies outside, so nothing moves.
    EXPECT_DOUBLE_EQ(f1, 10);
    EXPECT_DOUBLE_EQ(dy, 10);
    // Window 26..34: rings 30 and 32 weighted by squared amplitude.
    EXPECT_DOUBLE_EQ(f2, (64.0 * 30 + 16.0 * 32) / 80);
    EXPECT_EQ(maxb, 8.0);
    EXPECT_DOUBLE_EQ(f3, (2500.0 * 10 + 400.0 * 12) / 2900); // rings 0..14
}

// Stripes of a period that is no whole fraction of the window spread over two bins; the
// refinement lands between them, also for peaks on the negative-frequency side of the spectrum
// and next to the zero row.
TEST(Imaging_Fft, RefinementFindsTheFrequencyBetweenBins) {
    struct Case {
        double period, angleDeg;
    };
    for (Case c : {Case{423.3, 0}, Case{169.3, 90}, Case{101.6, 30}, Case{40.6, 120}, Case{16.93, 0}}) {
        SCOPED_TRACE(c.period);
        SCOPED_TRACE(c.angleDeg);
        Plane p(1280, 1024);
        const double a = c.angleDeg * Pi / 180, cx = std::cos(a), sy = std::sin(a);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1280; ++x) {
                const double t = (x * cx + y * sy) / c.period;
                p.setGrey(x, y, t - std::floor(t) < 0.3 ? 0 : 255);
            }
        FftWorkspace ws;
        SetImageToComplex(p, ws.iComp, 1024, 0, 1024);
        FFT2D(ws.iComp, 1024, 1024, 1, ws.plans);
        double f1, f2, f3, dx, dy, maxb;
        MaxAmp(ws, 1024, ws.iComp, f1, f2, f3, dx, dy, maxb);
        const double truth = 1024 / c.period;
        EXPECT_NEAR(f1, truth, 0.2 * std::max(1.0, truth / 10)); // within a fifth of a bin
    }
}

TEST(Imaging_Fft, ConversionsBetweenPlanesAndComplexPlanes) {
    TCimage c(4);
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 4; ++v) c.at(u, v) = tcomplex{7.25, 3};
    Plane p(3, 5);
    p.fill(9);
    SetComplexToImage(p, c, 4, 1, 4); // constant: scale 1, round(r - min) = 0
    EXPECT_EQ(p.at(2, 3, 1), 0);
    EXPECT_EQ(p.at(2, 3, 0), 9);
    EXPECT_EQ(p.at(2, 4, 1), 9); // row 4 lies outside the 4 x 4 corner
    c.at(0, 0).r = -10;
    c.at(1, 2).r = 30;
    SetComplexToImage(p, c, 4, 5, 4);
    EXPECT_EQ(p.grey(0, 0), 0);
    EXPECT_EQ(p.grey(2, 1), 255);
    EXPECT_EQ(p.grey(1, 1), 110); // (7.25 + 10) * 255 / 40 = 109.97
    SetComplexToImageBin(p, c, 4, 109, 5, 4);
    EXPECT_EQ(p.grey(1, 1), 255);
    SetComplexToImageBin(p, c, 4, 110, 5, 4);
    EXPECT_EQ(p.grey(1, 1), 0);

    Plane q(6, 4);
    q.at(4, 1, 2) = 77;
    q.at(4, 1, 0) = 11;
    TCimage d;
    SetImageToComplex(q, d, 8, 2, 8);
    EXPECT_EQ(d.side(), 8);
    EXPECT_EQ(d.at(1, 4).r, 77.0);
    SetImageToComplex(q, d, 8, 3, 8); // above 2: byte 0
    EXPECT_EQ(d.at(1, 4).r, 11.0);
}

TEST(Imaging_Fft, HeatMapColours) {
    TCimage c(2);
    c.at(0, 0) = {3, 4};      // |F| = 5
    c.at(0, 1) = {100, 0};    // 100 * 3 = 300
    c.at(1, 0) = {0, 30000};  // 90000
    Plane p(2, 2);
    SetComplexToImageRE(p, c, 2, 3.0, 0);
    EXPECT_EQ(p.at(0, 0, 2), 15);
    EXPECT_EQ(p.at(0, 0, 1), 0);
    EXPECT_EQ(p.at(1, 0, 1), 1);
    EXPECT_EQ(p.at(1, 0, 2), 255);
    EXPECT_EQ(p.at(0, 1, 0), 1);
    EXPECT_EQ(p.at(0, 1, 1), 255);
    EXPECT_EQ(p.at(1, 1, 2), 0);
}

TEST(Imaging_Fft, CentredSpectrumAndStructureSpread) {
    TCimage c(8);
    c.at(0, 0) = {50, 0};  // radius 0
    c.at(0, 3) = {0, 2};   // radius 3 (weak, |F| <= 5)
    c.at(4, 0) = {-6, 0};  // signed frequency -4: radius 4
    c.at(1, 1) = {0.5, 0}; // too weak to count
    Plane p(8, 8);
    double s = -1;
    SetComplexToImageCenter(p, c, 8, s, 1.0);
    EXPECT_EQ(p.grey(4, 4), 255); // zero frequency in the centre
    EXPECT_EQ(p.grey(4, 0), 255); // [4, 0] -> row 0, column 4
    EXPECT_GT(p.at(7, 4, 2), 0);  // [0, 3] -> row 4, column 7, heat-map colour
    EXPECT_LT(p.at(7, 4, 0), 255);
    // Radii 0, 3, 4: mean 7/3, sample deviation sqrt(13/3).
    EXPECT_NEAR(s, std::sqrt(13.0 / 3), 1e-12);
}

TEST(Imaging_Fft, RingFilters) {
    TCimage c(8);
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) c.at(u, v) = tcomplex{1.0 + u, 1.0 + v};
    TCimage same = c;
    BandStopFilter(0, 0, 8, same, 0);
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) ASSERT_EQ(same.at(u, v).r, c.at(u, v).r);

    TCimage stop = c;
    BandStopFilter(1, 3, 8, stop, 0); // removes 1 < radius < 3
    EXPECT_EQ(stop.at(1, 1).r, 0.0);  // sqrt 2
    EXPECT_EQ(stop.at(0, 2).r, 0.0);  // 2
    EXPECT_EQ(stop.at(0, 1).r, 1.0);  // 1 stays
    EXPECT_EQ(stop.at(0, 3).r, 1.0);  // 3 stays
    EXPECT_EQ(stop.at(7, 6).r, 0.0);  // (-1, -2): sqrt 5
    BandStopFilter(0, 0, 8, stop, 4.5);
    EXPECT_EQ(stop.at(0, 3).r, 0.0); // |(1, 4)| < 4.5

    TCimage pass = c;
    BandPassFilterTimes(8, pass, 2, 1); // keeps 1 <= radius <= 2 (squared comparison)
    EXPECT_EQ(pass.at(1, 1).r, 20.0);
    EXPECT_EQ(pass.at(1, 1).i, 20.0);
    EXPECT_EQ(pass.at(2, 2).r, 0.0);
    EXPECT_EQ(pass.at(0, 5).r, 1.0); // row 0 untouched
    EXPECT_EQ(pass.at(5, 0).r, 6.0); // column 0 untouched
}

TEST(Imaging_Fft, BandStopReconstructionWithoutBandIsThePicture) {
    std::mt19937 rng(4);
    Plane p(300, 280);
    for (int y = 0; y < 280; ++y)
        for (int x = 0; x < 300; ++x) p.setGrey(x, y, uint8_t(rng() % 256));
    p.setGrey(0, 0, 0);
    p.setGrey(1, 0, 255);
    FftWorkspace ws;
    Plane out;
    doFFT(ws, p, out, 512, 0, 0, 3, 0); // 512 is cut to 256, the largest power of two inside
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(out.grey(x, y), p.grey(x, y)) << x << "," << y;
    // A band over every frequency but zero leaves the mean: constant output 0 after scaling.
    doFFT(ws, p, out, 256, 0, 400, 0, 0);
    EXPECT_EQ(out.at(10, 10, 0), 0);
    EXPECT_EQ(out.at(10, 10, 1), p.at(10, 10, 1)); // byte 1 is not touched
    EXPECT_EQ(out.grey(290, 270), p.grey(290, 270));
}

TEST(Imaging_Fft, WorkspaceStaysWithinItsBudget) {
    FftWorkspace ws;
    const Plane p = cosinePicture(1280, 1024, {{{60, 64, 0}}});
    Plane spec;
    DrawFFTLT(ws, p, spec, 1024, 1024, 0);
    double s;
    drawFFT(ws, p, spec, 1024, s, 64, 5);
    EXPECT_EQ(ws.iComp.side(), 1024);
    EXPECT_EQ(ws.iComp2.side(), 0);
    const double mb = 3.0 * 1024 * 1024 * sizeof(tcomplex) / (1 << 20);
    EXPECT_LT(mb, 100.0);
    EXPECT_EQ(spec.width(), 1024); // an empty target becomes the spectrum's size
    EXPECT_EQ(spec.grey(512 + 64, 512), 255); // the peak is white in the centred picture
}
