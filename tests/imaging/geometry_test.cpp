/*
 * Checks the free geometry helpers against hand-worked values: angles and distances between
 * points, lines through two points and their crossings, least-squares regression, 3-vector
 * arithmetic with a signed point-to-line distance, a squared-weight centroid, a spread value and
 * ties-to-even rounding. Each test is independent and only calls the helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "imaging/geometry.h"

using namespace taviron;

// Each case is the angle of p1 seen from the origin; (10,-10) gives -45 rather than 315, so
// results are not held to 0..360.
TEST(Imaging_Geometry, PTWinkelCoversAllQuadrants) {
    struct Case {
        TPoint p1;
        double deg;
    };
    const Case cases[] = {
        {{10, 0}, 0}, {{0, 10}, 90}, {{-10, 0}, 180}, {{0, -10}, 270}, {{10, -10}, -45},
        {{0, 0}, 270}, // two equal points
        {{-10, -10}, 225},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PTWinkel(c.p1, TPoint{0, 0}, 1), c.deg, 1e-9) << c.p1.X << "," << c.p1.Y;
    // The y difference is scaled before the angle is taken.
    EXPECT_NEAR(PTWinkel({10, 10}, {0, 0}, 0.5), std::atan(0.5) * 180 / std::numbers::pi, 1e-9);
    // The y difference is scaled by 0.5 first: (3, 8·0.5 = 4) gives 5.
    EXPECT_NEAR(PTAbstand({3, 8}, {0, 0}, 0.5), 5.0, 1e-12);
    EXPECT_NEAR(Abstand(1, 1, 4, 5), 5.0, 1e-12);
}

TEST(Imaging_Geometry, GetWinkelDradVerticalAndBackward) {
    const double pi = std::numbers::pi;
    // Equal points, x of 1e-11 and a negative y with x 0 all take the vertical branches; (1,-1)
    // shows this result can also be negative.
    EXPECT_DOUBLE_EQ(GetWinkelDrad(0, 0), 3 * pi / 2);
    EXPECT_DOUBLE_EQ(GetWinkelDrad(1e-11, 5), pi / 2);
    EXPECT_DOUBLE_EQ(GetWinkelDrad(0, -5), 3 * pi / 2);
    EXPECT_NEAR(GetWinkelDrad(-1, 1), 3 * pi / 4, 1e-12);
    EXPECT_NEAR(GetWinkelDrad(1, -1), -pi / 4, 1e-12);
}

TEST(Imaging_Geometry, LinesAndIntersections) {
    double m = -1, c = -1;
    GeradeDurch2Punkte(5, 1, 5, 9, m, c); // vertical: horizontal line through the first point
    EXPECT_EQ(m, 0);
    EXPECT_EQ(c, 1);
    GeradeDurch2Punkte(0, 1, 2, 5, m, c);
    EXPECT_DOUBLE_EQ(m, 2);
    EXPECT_DOUBLE_EQ(c, 1);

    double px = -1, py = -1;
    // Equal slopes 2 and 2 never meet: false, and both outputs are set to 0.
    EXPECT_FALSE(SchnittpunktGeradenGL(2, 1, 2, 7, px, py));
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    EXPECT_TRUE(SchnittpunktGeradenGL(1, 0, -1, 4, px, py));
    EXPECT_DOUBLE_EQ(px, 2);
    EXPECT_DOUBLE_EQ(py, 2);

    // Point (0,0) against y = x + 2: 2 / sqrt(1 + 1) = sqrt(2).
    EXPECT_NEAR(double(AbstandPunktGerade(0, 0, 1, 2)), std::sqrt(2.0), 1e-12);
}

TEST(Imaging_Geometry, RegressionCases) {
    long double m = 9, c = 9;
    const std::vector<double> x1{3}, y1{4};
    EXPECT_FALSE(regression(m, c, x1, y1, 1));
    EXPECT_EQ(m, 0);
    EXPECT_EQ(c, 0);

    const std::vector<double> xs{2, 2, 2}, ys{1, 2, 6};
    // All x equal gives false, slope 0 and c as the mean of y: (1 + 2 + 6) / 3 = 3.
    EXPECT_FALSE(regression(m, c, xs, ys, 3));
    EXPECT_EQ(m, 0);
    EXPECT_NEAR(double(c), 3.0, 1e-12);

    const std::vector<double> xl{0, 1, 2, 3}, yl{1, 3, 5, 7.5};
    EXPECT_TRUE(regression(m, c, xl, yl, 4));
    // Worked: x mean 1.5, y mean 4.125, Sxy 10.75, Sxx 5, so m = 2.15 and c = 4.125 − 1.5 · 2.15 =
    // 0.9.
    EXPECT_NEAR(double(m), 2.15, 1e-12);
    EXPECT_NEAR(double(c), 0.9, 1e-12);
    // Only the first n entries count; n beyond the arrays is limited to them.
    EXPECT_TRUE(regression(m, c, xl, yl, 3));
    EXPECT_NEAR(double(m), 2.0, 1e-12);
    EXPECT_TRUE(regression(m, c, xl, yl, 99));
    EXPECT_NEAR(double(m), 2.15, 1e-12);
}

TEST(Imaging_Geometry, VectorsAndSignedDistance) {
    TVector3 C{};
    VectorXproduct({1, 0, 0}, {0, 1, 0}, C);
    EXPECT_EQ(C, (TVector3{0, 0, 1}));
    SubVector({5, 3, 1}, {1, 1, 1}, C);
    EXPECT_EQ(C, (TVector3{4, 2, 0}));
    EXPECT_NEAR(double(BetragVector({3, 4, 12})), 13.0, 1e-12);

    // Line along x through the origin: points below (+y) are positive, above negative.
    EXPECT_NEAR(double(AbstandPunktGeradeVector({0, 0, 0}, {1, 0, 0}, {5, 3, 0})), 3.0, 1e-12);
    EXPECT_NEAR(double(AbstandPunktGeradeVector({0, 0, 0}, {1, 0, 0}, {5, -3, 0})), -3.0, 1e-12);
    // The sign sum uses a plus: along y, points to the right are positive.
    EXPECT_NEAR(double(AbstandPunktGeradeVector({0, 0, 0}, {0, 2, 0}, {4, 1, 0})), 4.0, 1e-12);
    // A zero direction vector yields 0 instead of a division by zero.
    EXPECT_EQ(AbstandPunktGeradeVector({0, 0, 0}, {0, 0, 0}, {4, 1, 0}), 0);
}

TEST(Imaging_Geometry, SchwerpunktAndStd) {
    const std::vector<uint32_t> zeros(10, 0);
    EXPECT_EQ(getSchwerpunkt(zeros, 0, 9), 0);
    const std::vector<uint32_t> l{0, 1, 0, 3};
    EXPECT_DOUBLE_EQ(getSchwerpunkt(l, 0, 3), (1 * 1 + 3 * 9) / 10.0); // squared weights
    // A start above the end is an empty range and gives 0.
    EXPECT_EQ(getSchwerpunkt(l, 3, 2), 0);
    EXPECT_DOUBLE_EQ(getSchwerpunkt(l, 0, 100), 2.8); // range clipped to the array

    EXPECT_EQ(GetStd(5, 25, 1), 0);
    EXPECT_NEAR(GetStd(2, 10, 2), std::sqrt(2.0), 1e-12);
    EXPECT_EQ(GetStd(3, 18, 2), 0); // no spread
}

TEST(Imaging_Geometry, RoundEvenHalvesToEven) {
    // Halves go to the even neighbour on both signs (−0.5 → 0, −7.5 → −8); 1e17 shows results
    // wider than 32 bits.
    const double in[] = {0.5, 1.5, 2.5, -0.5, -1.5, 2.4999, 2.5001, 1e17 + 0.0, -7.5};
    const int64_t out[] = {0, 2, 2, 0, -2, 2, 3, int64_t(1e17), -8};
    for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(roundEven(in[i]), out[i]) << in[i];
    EXPECT_EQ(maxInt(-3, 2), 2);
    EXPECT_EQ(minInt(-3, 2), -3);
}
