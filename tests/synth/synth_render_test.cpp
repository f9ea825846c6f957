// The generator's own truth: what it draws must be what its truth file says, or every accuracy
// figure measured on its images is meaningless.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "synth/synth_render.h"

using namespace taviron;
using namespace taviron::synth;

namespace {

constexpr double Pi = 3.14159265358979323846;

Scene screenScene(double ruling, double angle, double area, DotShape shape,
                  Elements el = Elements::Auto) {
    Scene s;
    s.kind = PatternKind::Screen;
    s.screen.rulingLcm = ruling;
    s.screen.angleDeg = angle;
    s.screen.dotArea = area;
    s.screen.shape = shape;
    s.screen.elements = el;
    return s;
}

// Mass of every element (dark share for dark elements, light share for light ones) that does
// not touch the image border, found as 4-connected groups of pixels with some element in them.
std::vector<double> elementMasses(const Field& cov, bool elementsDark) {
    const int W = cov.width, H = cov.height;
    auto mass = [&](int x, int y) { return elementsDark ? cov.at(x, y) : 1.0f - cov.at(x, y); };
    std::vector<int> seen(static_cast<size_t>(W) * H, 0);
    std::vector<double> out;
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < H; ++y0)
        for (int x0 = 0; x0 < W; ++x0) {
            if (seen[size_t(y0) * W + x0] || mass(x0, y0) <= 0) continue;
            double sum = 0;
            bool border = false;
            stack.assign(1, {x0, y0});
            seen[size_t(y0) * W + x0] = 1;
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                sum += mass(x, y);
                border |= x == 0 || y == 0 || x == W - 1 || y == H - 1;
                const int nb[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (auto& n : nb) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= W || n[1] >= H) continue;
                    int& s = seen[size_t(n[1]) * W + n[0]];
                    if (!s && mass(n[0], n[1]) > 0) {
                        s = 1;
                        stack.push_back({n[0], n[1]});
                    }
                }
            }
            if (!border) out.push_back(sum);
        }
    return out;
}

// |DFT| of the field less its mean over an n × n window at frequency (fx, fy) in cycles per
// pixel; the transform is separable, so one frequency costs one pass over the window.
double dftMagnitude(const Field& f, int x0, int y0, int n, double fx, double fy) {
    double mean = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            mean += f.at(x0 + x, y0 + y);
    mean /= double(n) * n;
    std::complex<double> total = 0;
    std::vector<std::complex<double>> ex(static_cast<size_t>(n));
    for (int x = 0; x < n; ++x)
        ex[size_t(x)] = std::polar(1.0, -2 * Pi * fx * x);
    for (int y = 0; y < n; ++y) {
        std::complex<double> row = 0;
        for (int x = 0; x < n; ++x)
            row += (f.at(x0 + x, y0 + y) - mean) * ex[size_t(x)];
        total += row * std::polar(1.0, -2 * Pi * fy * y);
    }
    return std::abs(total);
}

} // namespace

// --- the area of the elements ------------------------------------------------------------------

struct AreaCase {
    double ruling, angle, area;
    DotShape shape;
    Elements elements;
};

class Synth_Area : public testing::TestWithParam<AreaCase> {};

// Each whole element of an unblurred render holds the element area of the truth within 0.2 %
// points of the cell, and the truth's element area is the dot area (or its complement).
TEST_P(Synth_Area, everyElementHoldsTheDotArea) {
    const AreaCase c = GetParam();
    const Scene scene = screenScene(c.ruling, c.angle, c.area, c.shape, c.elements);
    const Pattern pattern(scene);
    const Truth& t = pattern.truth();
    const double cell = t.periodPx * t.periodPx;
    const double share = t.elements == "dots" ? c.area : 100 - c.area;
    EXPECT_NEAR(t.elementAreaPx / cell * 100, share, 1e-6);
    ASSERT_FALSE(t.elementsTouch);

    const auto masses = elementMasses(renderCoverage(pattern), t.elementsDark);
    ASSERT_GE(masses.size(), 2u);
    for (double m : masses)
        EXPECT_NEAR(m / cell * 100, share, 0.2) << "element of " << m;
}

INSTANTIATE_TEST_SUITE_P(Shapes, Synth_Area,
                         testing::Values(AreaCase{80, 0, 2, DotShape::Round, Elements::Auto},
                                         AreaCase{60, 15, 30, DotShape::Round, Elements::Auto},
                                         AreaCase{48, 45, 70, DotShape::Round, Elements::Auto},
                                         AreaCase{80, 75, 95, DotShape::Round, Elements::Auto},
                                         AreaCase{70, 0, 25, DotShape::Square, Elements::Auto},
                                         AreaCase{60, 22.5, 60, DotShape::Square, Elements::Dots},
                                         AreaCase{60, 30, 40, DotShape::Elliptical, Elements::Auto},
                                         AreaCase{54, 7, 85, DotShape::Elliptical,
                                                  Elements::Auto}));

// Where the elements merge (round dots above 78.5 %) the share over a window of whole cells is
// the dot area: the period is 256 pixels and the window holds 5 × 3 cells.
TEST(Synth_Area, wholeCellsHoldTheDotAreaAlsoWhereDotsMerge) {
    const double ruling = DefaultPixelperInch / (2.54 * 256);
    for (DotShape shape : {DotShape::Round, DotShape::Square, DotShape::Elliptical})
        for (double area : {50.0, 90.0}) {
            const Scene scene = screenScene(ruling, 0, area, shape, Elements::Dots);
            const Pattern pattern(scene);
            const Field cov = renderCoverage(pattern);
            double sum = 0;
            for (int y = 128; y < 896; ++y)
                for (int x = 0; x < 1280; ++x)
                    sum += cov.at(x, y);
            EXPECT_NEAR(100 * sum / (1280.0 * 768), pattern.truth().darkShare, 0.2)
                << shapeName(shape) << " " << area;
        }
}

// The lattice of a rotated screen follows its angle: the element drawn at the place the truth
// gives for a missing dot is gone, and an extra dot sits between four others.
TEST(Synth_Area, missingAndExtraDotsAreWhereTheTruthSaysTheyAre) {
    Scene scene = screenScene(80, 30, 20, DotShape::Round);
    scene.screen.missingDots = 2;
    scene.screen.extraDots = 3;
    const Pattern pattern(scene);
    const Truth& t = pattern.truth();
    ASSERT_EQ(t.missing.size(), 2u);
    ASSERT_EQ(t.extra.size(), 3u);
    const Field cov = renderCoverage(pattern);
    for (auto [x, y] : t.missing)
        EXPECT_EQ(cov.at(int(x), int(y)), 0.0f);
    for (auto [x, y] : t.extra)
        EXPECT_EQ(cov.at(int(x), int(y)), 1.0f);
    // The lattice neighbour of the image centre along the screen direction is a dot.
    const double a = 30 * Pi / 180;
    EXPECT_EQ(cov.at(int(640 + t.periodPx * std::cos(a)), int(512 - t.periodPx * std::sin(a))),
              1.0f);
    EXPECT_EQ(cov.at(640 + int(t.periodPx / 2), 512), 0.0f);
    const auto masses = elementMasses(cov, true);
    for (double m : masses)
        EXPECT_NEAR(m / (t.periodPx * t.periodPx) * 100, 20, 0.2);
}

// --- the spectrum ----------------------------------------------------------------------------

struct SpectrumCase {
    PatternKind kind;
    double ruling, angle, area;
};

class Synth_Spectrum : public testing::TestWithParam<SpectrumCase> {};

// The fundamental of a screen or line pattern lies at its ruling and angle: the spectrum there
// is much stronger than at 15 % lower or higher frequency or 10° off.
TEST_P(Synth_Spectrum, peaksAtTheRulingAndAngle) {
    const SpectrumCase c = GetParam();
    Scene scene;
    scene.kind = c.kind;
    scene.blurSigma = 1.5;
    double period = 0;
    if (c.kind == PatternKind::Screen) {
        scene.screen.rulingLcm = c.ruling;
        scene.screen.angleDeg = c.angle;
        scene.screen.dotArea = c.area;
        period = periodFromRuling(c.ruling, scene.PixelperInch);
    } else {
        scene.lines.periodUm = 10000 / c.ruling;
        scene.lines.widthUm = scene.lines.periodUm * c.area / 100;
        scene.lines.angleDeg = c.angle;
        period = pixelsFromUm(scene.lines.periodUm, scene.PixelperInch);
    }
    const Pattern pattern(scene);
    EXPECT_NEAR(pattern.truth().periodPx, period, 1e-9);
    const Field refl = renderReflectance(pattern);
    // Lines at angle a run along (cos a, −sin a); their spectrum lies on the normal
    // (sin a, cos a). A screen has a peak on both axes; the normal is one of them.
    auto at = [&](double f, double deg) {
        const double r = deg * Pi / 180;
        return dftMagnitude(refl, 128, 0, 1024, f * std::sin(r), f * std::cos(r));
    };
    // Neighbours at least one frequency bin of the 1024-pixel window away (a screen of 40 L/cm
    // has only 2.4 periods in it).
    const double f0 = 1 / period;
    const double df = std::max(0.15 * f0, 1.0 / 1024);
    const double dAngle = std::max(10.0, 180 / Pi / (f0 * 1024));
    const double peak = at(f0, c.angle);
    EXPECT_GT(peak, 3 * at(f0 - df, c.angle));
    EXPECT_GT(peak, 3 * at(f0 + df, c.angle));
    EXPECT_GT(peak, 3 * at(f0, c.angle + dAngle));
}

INSTANTIATE_TEST_SUITE_P(Patterns, Synth_Spectrum,
                         testing::Values(SpectrumCase{PatternKind::Screen, 40, 0, 20},
                                         SpectrumCase{PatternKind::Screen, 60, 15, 50},
                                         SpectrumCase{PatternKind::Screen, 80, 45, 8},
                                         SpectrumCase{PatternKind::Screen, 70, 75, 70},
                                         SpectrumCase{PatternKind::Lines, 120, 30, 40}));

// --- lines -----------------------------------------------------------------------------------

// A single line across the image is as wide as the truth says at every angle.
TEST(Synth_Lines, singleLineWidthIsTheGivenWidth) {
    for (double angle : {0.0, 20.0, 45.0, 90.0}) {
        Scene scene;
        scene.kind = PatternKind::SingleLine;
        scene.lines.widthUm = 12.5;
        scene.lines.angleDeg = angle;
        const Pattern pattern(scene);
        const Field cov = renderCoverage(pattern);
        // Dark area per unit length along the line, over a stretch of 400 pixels of it.
        const double a = angle * Pi / 180;
        double sum = 0;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1280; ++x) {
                const double along = (x + 0.5 - 640) * std::cos(a) - (y + 0.5 - 512) * std::sin(a);
                if (std::fabs(along) < 200) sum += cov.at(x, y);
            }
        EXPECT_NEAR(sum / 400, pattern.truth().lineWidthPx, 0.05) << angle;
        EXPECT_NEAR(pattern.truth().lineWidthUm, 12.5, 1e-9);
    }
}

// --- camera ----------------------------------------------------------------------------------

// Brightness follows the exposure time and the gain: one shutter step from 1/1000 s to
// 1/2000 s halves it, gain 160 doubles it.
TEST(Synth_Camera, exposureFollowsShutterTimeAndGain) {
    Camera cam;
    const double base = exposureValue(cam, 1, 1, 14, 80);
    EXPECT_DOUBLE_EQ(base, cam.illumination);
    EXPECT_DOUBLE_EQ(exposureValue(cam, 1, 1, 15, 80), base / 2);
    EXPECT_DOUBLE_EQ(exposureValue(cam, 1, 1, 14, 160), 2 * base);
    EXPECT_DOUBLE_EQ(exposureValue(cam, 0.5, 1, 12, 80), base);

    Scene blank;
    blank.kind = PatternKind::Blank;
    FrameRenderer r(blank, cam);
    const Plane f = r.zeroFrame(14, 80);
    EXPECT_EQ(f.at(640, 512, 2), uint8_t(std::lround(cam.illumination)));
    EXPECT_EQ(r.zeroFrame(0, 80).at(640, 512, 2), 255); // saturated at 1/2 s
}

// The zero image takes out what the camera adds: vignetting and sensor dust vanish from the
// corrected plane of a bare substrate, even where frames of the series saturate.
TEST(Synth_Camera, zeroCorrectionRemovesVignettingAndSensorDust) {
    Camera cam;
    cam.vignetting = 0.3;
    cam.sensorDust = 5;
    Scene blank;
    blank.kind = PatternKind::Blank;
    blank.material.paper = 1.0;
    FrameRenderer r(blank, cam);
    const Plane raw = combineSeries(r.series(1, 18, 80), 1);
    const Plane zero = combineSeries(r.zeroSeries(1, 18, 80), 1);
    EXPECT_LT(raw.value(5, 5), raw.value(640, 512)); // the raw image is vignetted
    const Plane cor = zeroCorrect(raw, zero);
    EXPECT_EQ(contentMarker(cor), CM_CORRECTED);
    for (int y = 1; y < 1024; y += 37)
        for (int x = 0; x < 1280; x += 41)
            ASSERT_EQ(cor.value(x, y), 10000u) << x << "," << y;
    EXPECT_EQ(contentMarker(raw), CM_RAW);
    EXPECT_GE(rawMax(raw), rawMin(raw));
}

// A frame of a sample shifted by whole pixels is the unshifted frame moved by as much.
TEST(Synth_Camera, motionShiftsTheSample) {
    Scene s = screenScene(70, 20, 30, DotShape::Round);
    s.blurSigma = 1;
    Camera cam;
    cam.vignetting = 0; // light is fixed to the camera; keep it flat so only the sample moves
    FrameRenderer r(s, cam);
    const Plane a = r.frame(14, 80);
    const Plane b = renderRawFrame(s, cam, 14, 80, 3, -2);
    int diff = 0, checked = 0;
    for (int y = 10; y < 1000; y += 7)
        for (int x = 10; x < 1260; x += 7) {
            diff += a.at(x, y, 0) != b.at(x + 3, y - 2, 0);
            ++checked;
        }
    EXPECT_EQ(diff, 0) << "of " << checked;
}

// Every image is given by its parameters and seed: the same scene renders the same bytes, and
// another seed moves the random parts.
TEST(Synth_Camera, imagesAreReproducibleFromTheirSeed) {
    Scene s = screenScene(60, 15, 40, DotShape::Round);
    s.screen.missingDots = 2;
    s.dust = 4;
    s.material = plateMaterial();
    Camera cam;
    cam.readNoise = 2;
    cam.shotNoise = 0.5;
    FrameRenderer a(s, cam), b(s, cam);
    EXPECT_EQ(a.frame(13, 80, 0, 0, 4), b.frame(13, 80, 0, 0, 4));
    EXPECT_NE(a.frame(13, 80, 0, 0, 4), a.frame(13, 80, 0, 0, 5)); // other noise per frame
    s.seed = 2;
    FrameRenderer c(s, cam);
    EXPECT_NE(a.truth().missing, c.truth().missing);
    EXPECT_NE(a.truth().dust[0].x, c.truth().dust[0].x);
}
