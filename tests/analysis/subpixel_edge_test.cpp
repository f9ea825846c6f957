// The sub-pixel edge model against rendered edges of known position: discs of 3 to 200 pixels
// radius, turned squares and straight bands, blurred by 0.5 to 3 pixels, in 8-bit grey.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/segmentation.h"
#include "analysis/subpixel_edge.h"
#include "dot_fixtures.h"

namespace taviron {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double DarkLevel = 40, LightLevel = 215;

// Dark share of every pixel of a w × h picture (16 × 16 samples where the shape's edge passes),
// Gaussian blur sigma, 8-bit grey between the two levels, optional noise (grey values).
Plane render(int w, int h, const std::function<bool(double, double)>& dark, double sigma,
             double noise = 0, uint64_t seed = 1) {
    std::vector<double> f(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Corners and centre decide whether the pixel holds an edge.
            const bool c0 = dark(x + 0.5, y + 0.5);
            bool mixed = false;
            for (double dy : {0.0, 1.0})
                for (double dx : {0.0, 1.0})
                    mixed |= dark(x + dx, y + dy) != c0;
            double cov = c0 ? 1 : 0;
            if (mixed) {
                int n = 0;
                for (int j = 0; j < 16; ++j)
                    for (int i = 0; i < 16; ++i)
                        n += dark(x + (i + 0.5) / 16, y + (j + 0.5) / 16);
                cov = n / 256.0;
            }
            f[size_t(y) * w + x] = cov;
        }
    if (sigma > 0) {
        const int r = int(std::ceil(4 * sigma));
        std::vector<double> k(size_t(2 * r + 1));
        double s = 0;
        for (int i = -r; i <= r; ++i)
            s += k[size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
        for (double& v : k)
            v /= s;
        std::vector<double> t(f.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double a = 0;
                for (int i = -r; i <= r; ++i)
                    a += k[size_t(i + r)] * f[size_t(y) * w + std::clamp(x + i, 0, w - 1)];
                t[size_t(y) * w + x] = a;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double a = 0;
                for (int i = -r; i <= r; ++i)
                    a += k[size_t(i + r)] * t[size_t(std::clamp(y + i, 0, h - 1)) * w + x];
                f[size_t(y) * w + x] = a;
            }
    }
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> nd(0, noise > 0 ? noise : 1);
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = LightLevel - (LightLevel - DarkLevel) * f[size_t(y) * w + x];
            if (noise > 0) v += nd(rng);
            p.setGrey(x, y, uint8_t(std::clamp(std::lround(v), 0L, 255L)));
        }
    return p;
}

// A solid dark block in the corner gives the picture its dark level also where the shape is too
// small or too blurred to reach it.
bool block(double x, double y) {
    return x < 90 && y < 90;
}

struct Measured {
    SubpixelSize size;
    bool found = false;
};

// Segments at the mid grey and measures the dark dot under (cx, cy).
Measured measureDotAt(testing::DotScene& s, int cx, int cy) {
    s.segment();
    LevelMap lv;
    lv.build(s.src, 0, s.ctx->ThImage);
    Measured m;
    const PDot d = s.dotAt(cx, cy);
    if (!d || !lv.valid()) return m;
    m.size = SubpixelDotSize(*d, s.src, 0, s.ctx->GResult, lv, s.ctx->GDotList);
    m.found = m.size.ok;
    return m;
}

struct DiscCase {
    double radius, sigma;
};

class SubpixelDisc : public ::testing::TestWithParam<DiscCase> {};

// The radius of the measured area against the drawn radius.
TEST_P(SubpixelDisc, AreaGivesTheDrawnRadius) {
    const DiscCase c = GetParam();
    const int n = int(2 * c.radius + 140);
    const double cx = n - c.radius - 30.3, cy = n - c.radius - 29.6;
    testing::DotScene s(n, n);
    s.src = render(
        n, n,
        [&](double x, double y) {
            return block(x, y) || (x - cx) * (x - cx) + (y - cy) * (y - cy) <= c.radius * c.radius;
        },
        c.sigma);
    const Measured m = measureDotAt(s, int(cx), int(cy));
    ASSERT_TRUE(m.found);
    const double r = std::sqrt(m.size.area / Pi);
    EXPECT_NEAR(r, c.radius, 0.08) << "sigma " << c.sigma;
    if (c.radius >= 25) {
        EXPECT_NEAR(m.size.perimeter, 2 * Pi * c.radius, 0.03 * 2 * Pi * c.radius);
    }
}

INSTANTIATE_TEST_SUITE_P(Radii, SubpixelDisc,
                         ::testing::Values(DiscCase{3, 0.5}, DiscCase{3, 1.0}, DiscCase{3, 1.5},
                                           DiscCase{6, 0.5}, DiscCase{6, 2.0}, DiscCase{6, 3.0},
                                           DiscCase{12, 1.0}, DiscCase{12, 3.0}, DiscCase{25, 0.5},
                                           DiscCase{25, 2.5}, DiscCase{50, 1.5}, DiscCase{100, 3.0},
                                           DiscCase{200, 0.8}, DiscCase{200, 3.0}));

struct SquareCase {
    double side, angleDeg, sigma;
};

class SubpixelSquare : public ::testing::TestWithParam<SquareCase> {};

// A turned square: straight edges at an angle; the area error spread over the perimeter is the
// mean error of the edge position.
TEST_P(SubpixelSquare, StraightEdgesLieWhereDrawn) {
    const SquareCase c = GetParam();
    const int n = int(c.side * 1.5 + 160);
    const double cx = n - c.side * 0.75 - 40.25, cy = n - c.side * 0.75 - 39.7;
    const double a = c.angleDeg * Pi / 180, ca = std::cos(a), sa = std::sin(a);
    testing::DotScene s(n, n);
    s.src = render(
        n, n,
        [&](double x, double y) {
            const double u = (x - cx) * ca + (y - cy) * sa, v = -(x - cx) * sa + (y - cy) * ca;
            return block(x, y) || (std::fabs(u) <= c.side / 2 && std::fabs(v) <= c.side / 2);
        },
        c.sigma);
    const Measured m = measureDotAt(s, int(cx), int(cy));
    ASSERT_TRUE(m.found);
    const double edgeError = (m.size.area - c.side * c.side) / (4 * c.side);
    EXPECT_NEAR(edgeError, 0, 0.05) << "angle " << c.angleDeg << " sigma " << c.sigma;
}

INSTANTIATE_TEST_SUITE_P(Angles, SubpixelSquare,
                         ::testing::Values(SquareCase{40, 0, 0.5}, SquareCase{40, 10, 1.0},
                                           SquareCase{60, 30, 2.0}, SquareCase{60, 45, 3.0},
                                           SquareCase{120, 63, 1.5}, SquareCase{120, 80, 2.5}));

// Bands (lines) of known width at several angles: the coverage across the band, averaged along
// it, is the width.
TEST(SubpixelBand, WidthAtAnglesAndBlur) {
    struct Case {
        double width, angleDeg, sigma;
    };
    for (const Case c : {Case{8.4, 0, 0.5}, Case{8.4, 20, 2.0}, Case{17.1, 45, 1.0},
                         Case{17.1, 90, 3.0}, Case{60.6, 33, 2.5}, Case{120.3, 75, 1.5}}) {
        const int n = 400;
        const double a = c.angleDeg * Pi / 180, nx = -std::sin(a), ny = std::cos(a);
        const double cx = 200.3, cy = 199.6;
        const Plane p = render(
            n, n,
            [&](double x, double y) {
                return block(x, y) || std::fabs((x - cx) * nx + (y - cy) * ny) <= c.width / 2;
            },
            c.sigma);
        LevelMap lv;
        lv.build(p, 0, 128);
        ASSERT_TRUE(lv.valid());
        const double w =
            BandWidth(p, 0, lv, true, cx, cy, c.angleDeg, 40, c.width / 2 + 4 * c.sigma + 4);
        EXPECT_NEAR(w, c.width, 0.15) << "angle " << c.angleDeg << " sigma " << c.sigma;
    }
}

// Uneven light: the levels are estimated locally, so a picture darkening by 25 % towards one
// side measures as the even one does.
TEST(SubpixelLevels, VignettingCancels) {
    const int n = 700;
    std::vector<std::pair<double, double>> centres;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            centres.push_back({110 + i * 100 + 0.3, 110 + j * 100 - 0.2});
    const double R = 21;
    testing::DotScene s(n, n);
    s.src = render(
        n, n,
        [&](double x, double y) {
            for (auto [a, b] : centres)
                if ((x - a) * (x - a) + (y - b) * (y - b) <= R * R) return true;
            return false;
        },
        2.0, 1.5);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            s.src.setGrey(x, y, uint8_t(std::lround(s.src.at(x, y, 0) * (1.0 - 0.25 * x / n))));
    s.segment();
    // A threshold that follows the light, as the local thresholds do.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            s.ctx->ThImage.at(x, y) = uint16_t(std::lround(128 * (1.0 - 0.25 * x / n)));
    ClearResult(*s.ctx);
    s.ctx->GDotList =
        GetDots(*s.ctx, s.src, s.overlay, s.ctx->GResult, s.ctx->ThImage, 0, TRect{0, 0, n, n});
    LevelMap lv;
    lv.build(s.src, 0, s.ctx->ThImage);
    ASSERT_TRUE(lv.valid());
    double worst = 0;
    for (auto [a, b] : centres) {
        const PDot d = s.dotAt(int(a), int(b));
        ASSERT_NE(d, nullptr);
        const SubpixelSize m = SubpixelDotSize(*d, s.src, 0, s.ctx->GResult, lv, s.ctx->GDotList);
        worst = std::max(worst, std::fabs(std::sqrt(m.area / Pi) - R));
    }
    EXPECT_LT(worst, 0.15);
}

// A flat picture has no two levels: nothing is measured.
TEST(SubpixelLevels, FlatPictureGivesNoLevels) {
    testing::DotScene s(200, 200, 128);
    s.segment();
    LevelMap lv;
    lv.build(s.src, 0, s.ctx->ThImage);
    EXPECT_FALSE(lv.valid());
    EXPECT_LT(CoverageShare(s.src, 0, lv, nullptr), 0);
    EXPECT_LT(BandWidth(s.src, 0, lv, true, 100, 100, 0, 20, 20), 0);
}

} // namespace
} // namespace taviron
