#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "imaging/filters.h"
#include "imaging/sharpness.h"

using namespace taviron;

namespace {

Plane constantPlane(int w, int h, uint8_t v) {
    Plane p(w, h);
    p.fill(v);
    return p;
}

// Left half 100, right half (x >= edge) 200.
Plane stepPlane(int w, int h, int edge) {
    Plane p = constantPlane(w, h, 100);
    for (int y = 0; y < h; ++y)
        for (int x = edge; x < w; ++x) p.setGrey(x, y, 200);
    return p;
}

// Round dots of a screen with soft edges and a little noise: a focused microscope picture.
Plane dotPicture(int w, int h) {
    Plane p(w, h);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double cx = std::fmod(x + 0.5, 24) - 12, cy = std::fmod(y * 1.0 + 0.5, 24) - 12;
            const double r = std::sqrt(cx * cx + cy * cy);
            const double t = std::clamp(r - 6.0, 0.0, 1.0); // one-pixel edge ramp
            const double v = 210 - 150 * t + noise(rng);
            p.setGrey(x, y, uint8_t(std::clamp(std::lround(v), 0L, 255L)));
        }
    return p;
}

double combined(const Plane& p, double& brf, double& ri, double& rs, uint32_t& ct, uint32_t& ct255) {
    return GetCombinedSharpness(p, TRect{10, 10, p.width() - 10, p.height() - 10}, 0, ct255, ct,
                                brf, ri, rs);
}

} // namespace

TEST(Imaging_Sharpness, DrawSharpSmoothsInPlace) {
    Plane p(6, 6);
    p.setGrey(2, 2, 100);
    DrawSharp(p);
    EXPECT_EQ(p.grey(2, 2), 40);
    EXPECT_EQ(p.grey(3, 3), 5);
    EXPECT_EQ(p.grey(4, 4), 0);
}

TEST(Imaging_Sharpness, UniformAndSaturatedPlanesMeasureZero) {
    double brf = 1, ri = 1, rs = 1;
    uint32_t ct = 9, ct255 = 9;
    EXPECT_EQ(combined(constantPlane(64, 48, 120), brf, ri, rs, ct, ct255), 0.0);
    EXPECT_EQ(brf, 0.0);
    EXPECT_EQ(ri, 0.0);
    EXPECT_EQ(rs, 0.0);
    EXPECT_EQ(ct255, 0u);
    // Saturated: every scanned pixel counts, rows Top..Bottom-1 and columns Left+1..Right-2.
    const Plane white = constantPlane(40, 30, 255);
    EXPECT_EQ(GetCombinedSharpness(white, TRect{2, 3, 30, 25}, 0, ct255, ct, brf, ri, rs), 0.0);
    EXPECT_EQ(ct255, 22u * 26u);
    EXPECT_EQ(brf, 0.0);
    // A rectangle reaching past the plane is clipped, and the first row is never a centre row.
    EXPECT_EQ(GetCombinedSharpness(white, TRect{-5, -5, 100, 100}, 0, ct255, ct, brf, ri, rs), 0.0);
    EXPECT_EQ(ct255, 28u * 37u);
}

TEST(Imaging_Sharpness, PlaneNarrowerOrLowerThanTheRectangleCornerMeasuresZero) {
    // The live rectangle starts at (50, 50): clipped to these planes its width or its height turns
    // negative while the other stays positive, and nothing is scanned.
    const TRect live{50, 50, 50 + 1180, 50 + 924};
    const struct { int w, h; } cases[] = {{40, 1024}, {1280, 30}, {0, 17}, {17, 0}};
    for (const auto& c : cases) {
        const Plane p = stepPlane(c.w, c.h, c.w / 2);
        double brf = 1, ri = 1, rs = 1;
        uint32_t ct = 9, ct255 = 9;
        EXPECT_EQ(GetCombinedSharpness(p, live, 0, ct255, ct, brf, ri, rs), 0.0)
            << c.w << "x" << c.h;
        EXPECT_EQ(ri, 0.0) << c.w << "x" << c.h;
        EXPECT_EQ(rs, 0.0);
        EXPECT_EQ(brf, 0.0);
        EXPECT_EQ(SharpnessIndexSobel(p, TRect{0, 0, c.w, c.h}, 0, 10, 250, ri, rs, brf, ct, ct255),
                  0.0);
        EXPECT_EQ(ri, 0.0) << c.w << "x" << c.h;
    }
}

TEST(Imaging_Sharpness, GradientEnergyOfAStepEdge) {
    // Two columns carry sx = 4 * 100 and sy = 0: the mean squared gradient is 160000.
    const Plane p = stepPlane(12, 20, 5);
    double v, vs, brf;
    uint32_t ct, ct255;
    // 36 gradient pixels against MinCount = 10 * 18 / 10 = 18.
    SharpnessIndexSobel(p, TRect{0, 1, 10, 19}, 0, 10, 250, v, vs, brf, ct, ct255);
    EXPECT_EQ(v, 160000.0);
    // Only one edge level: no slope, no brightness, so the focus measure is 0 all the same.
    EXPECT_EQ(vs, 0.0);
    EXPECT_EQ(brf, 0.0);
    // On a wide rectangle the two columns are fewer than a tenth of the area.
    const Plane wide = stepPlane(60, 20, 5);
    SharpnessIndexSobel(wide, TRect{0, 1, 58, 19}, 0, 10, 250, v, vs, brf, ct, ct255);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(SharpnessIndex(wide, TRect{0, 1, 58, 19}, 0, 50), 160000.0);
    EXPECT_EQ(SharpnessIndex(wide, TRect{0, 1, 58, 19}, 0, 150), 160000.0); // only the 200 side
    EXPECT_EQ(SharpnessIndex(wide, TRect{0, 1, 58, 19}, 0, 200), 0.0);
}

TEST(Imaging_Sharpness, SharpCellsCountedAgainstHalfTheMeanStrongEdge) {
    // Columns: 100, a bump of 104 at x = 10, a ramp 150 at x = 15, then 200. Edge responses per
    // row: 16 at x = 9, 200 at 14, 255 at 15, 200 at 16. The run of cell 2 is flushed at x = 16
    // with max 255 and min 16; half the mean strong response is 671 * 22 / (2 * 88) = 83, and
    // 255 - 83 > 83 - 16, so each of the three cell rows counts.
    Plane p(40, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) p.setGrey(x, y, x == 10 ? 104 : x < 15 ? 100 : x == 15 ? 150 : 200);
    double v, vs, brf;
    uint32_t ct, ct255;
    SharpnessIndexSobel(p, TRect{0, 1, 40, 23}, 0, 10, 250, v, vs, brf, ct, ct255);
    EXPECT_EQ(ct, 4u);
    EXPECT_DOUBLE_EQ(v, (2 * 256.0 + 40000 + 160000 + 40000) / 5); // 110 pixels > MinCount 88
    EXPECT_EQ(ct255, 0u);
    // Without the bump the weakest response of the run lies above half the mean: as an unsigned
    // difference it is huge, and no cell counts.
    for (int y = 0; y < 24; ++y) p.setGrey(10, y, 100);
    SharpnessIndexSobel(p, TRect{0, 1, 40, 23}, 0, 10, 250, v, vs, brf, ct, ct255);
    EXPECT_EQ(ct, 1u);
}

TEST(Imaging_Sharpness, SharpPictureMeasuresAboveBlurredOne) {
    const Plane sharp = dotPicture(240, 192);
    Plane blurred = sharp;
    for (int i = 0; i < 3; ++i) DrawSharp(blurred);
    double brf, ri, rs, brf2, ri2, rs2;
    uint32_t ct, ct255, ctb, ct255b;
    const double a = combined(sharp, brf, ri, rs, ct, ct255);
    const double b = combined(blurred, brf2, ri2, rs2, ctb, ct255b);
    EXPECT_GT(brf, 130.0);
    EXPECT_GT(ri, ri2);
    EXPECT_GT(b, 0.0);
    EXPECT_GT(a, 1.5 * b);
    EXPECT_NEAR(a, std::sqrt(brf) * (rs + ri), 1e-6 * a);
    EXPECT_GT(ct, 1u);
}

TEST(Imaging_Sharpness, SobelPictureHistogramAndCellMap) {
    const Plane flat = constantPlane(200, 160, 90);
    Plane out;
    std::array<int, 256> hist{};
    int maxHist = -1, ct = -1;
    double brf = -1;
    const TRect r{50, 50, 150, 130};
    EXPECT_EQ(SharpnessSobelImg(flat, out, r, 0, hist, maxHist, ct, brf), 0.0);
    EXPECT_EQ(hist[0], 98 * 78);
    EXPECT_EQ(maxHist, 0);
    EXPECT_EQ(ct, 1);
    EXPECT_EQ(out.grey(10, 10), 0);   // cell map: no sharp cell
    EXPECT_EQ(out.grey(100, 100), 0); // edge picture
    EXPECT_EQ(out.grey(199, 150), 90);

    const Plane dots = dotPicture(240, 192);
    const double s = SharpnessSobelImg(dots, out, TRect{10, 10, 230, 182}, 0, hist, maxHist, ct, brf);
    EXPECT_GT(s, 0.0);
    EXPECT_GT(maxHist, 0);
    EXPECT_GT(ct, 1);
    EXPECT_GT(brf, 0.0);
    int white = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x) white += out.grey(x, y) == 255;
    EXPECT_EQ(white, ct - 1);
}

TEST(Imaging_Sharpness, SobelPictureCellMapEndsAt160By128) {
    // A flat full plane: no sharp cell, so the map is black; the pixels beyond it keep the copied
    // plane (outside the scanned rectangle) or the edge response 0 (inside).
    const Plane flat = constantPlane(1280, 1024, 77);
    Plane out;
    std::array<int, 256> hist{};
    int maxHist = 0, ct = 0;
    double brf = 0;
    SharpnessSobelImg(flat, out, TRect{50, 50, 1230, 974}, 0, hist, maxHist, ct, brf);
    const struct {
        int x, y, grey;
    } cases[] = {{159, 5, 0},   {160, 5, 77}, {5, 127, 0},     {5, 128, 77},
                 {159, 127, 0}, {160, 60, 0}, {1279, 1023, 77}};
    for (const auto& c : cases)
        EXPECT_EQ(out.grey(c.x, c.y), c.grey) << c.x << "," << c.y;
    EXPECT_EQ(ct, 1);
}

TEST(Imaging_Sharpness, VarianzOfHandPlacedPixels) {
    // Only the pixels inside (50, 220) take part; dim 1 uses the four diagonal neighbours.
    Plane p(20, 20), to;
    p.setGrey(8, 8, 100);
    p.setGrey(7, 7, 110);
    p.setGrey(9, 9, 90);
    p.setGrey(7, 9, 100);
    p.setGrey(9, 7, 220); // excluded: the upper limit itself
    p.setGrey(3, 3, 50);  // excluded: the lower limit itself
    int count = 0, contrast = 0, br = 0;
    const double r = GetVarianz(p, to, 1, count, contrast, br, 220, 50, 1);
    // Centre (8, 8): d = 10 sqrt 2, 10 sqrt 2, 0 -> sample deviation sqrt(200 / 3); the other three
    // see one neighbour each and add 0.
    EXPECT_EQ(count, 4);
    EXPECT_NEAR(r, std::sqrt(200.0 / 3) / 4, 1e-12);
    EXPECT_EQ(br, 1000);
    EXPECT_EQ(contrast, 816); // deviation of 100, 110, 90, 100 is 8.16497
    EXPECT_EQ(to.at(8, 8, 0), 82);
    EXPECT_EQ(to.at(8, 8, 1), 82);
    EXPECT_EQ(to.at(8, 8, 2), 0);
    // With skip 2 only odd coordinates are measured (each with one neighbour, spread 0), and the
    // map is drawn at half the coordinates: (7, 7) lands on (3, 3), which held 50.
    GetVarianz(p, to, 1, count, contrast, br, 220, 50, 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(to.at(3, 3, 0), 0);
    EXPECT_EQ(to.at(3, 3, 2), 0);
    EXPECT_EQ(to.at(8, 8, 0), 100);
    // A plane without pixels in range measures 0.
    EXPECT_EQ(GetVarianz(constantPlane(20, 20, 230), to, 3, count, contrast, br, 220, 50, 8), 0.0);
    EXPECT_EQ(count, 0);
}

TEST(Imaging_Sharpness, VarianzWindowOfDimThreeHasThirtySixNeighbours) {
    // A centre of 100 among off-axis neighbours of 101: each contributes its distance; the
    // pixels of the centre row and column (0, outside the range) are not neighbours anyway.
    int count, contrast, br;
    Plane to;
    double sum = 0, sq = 0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
            if (i != 0 && j != 0) {
                const double d = std::sqrt(double(i * i + j * j));
                sum += d, sq += d * d;
            }
    Plane big = constantPlane(15, 15, 0);
    big.setGrey(3, 3, 100);
    for (int y = 0; y <= 6; ++y)
        for (int x = 0; x <= 6; ++x)
            if (x != 3 && y != 3) big.setGrey(x, y, 101);
    const double r = GetVarianz(big, to, 3, count, contrast, br, 220, 50, 15);
    EXPECT_EQ(count, 1);
    const double mean = sum / 36;
    EXPECT_NEAR(r, 15.0 * 15.0 * std::sqrt(36 * (sq / 36 - mean * mean) / 35), 1e-9);
}

TEST(Imaging_Sharpness, GuidedSharpFilterFlatAndTextured) {
    // Flat: the standard deviation is 0, so every interior pixel takes its window mean.
    Plane flat = constantPlane(20, 16, 77), out;
    flat.at(5, 5, 1) = 200; // other channels are not read
    ApplyGuidedSharpFilter(flat, out, 2, 2, 0);
    EXPECT_EQ(out.at(5, 5, 1), 77);
    // Textured: compare with the window sums computed directly, for dim 7 (works as 5) and ch 3
    // (reads byte 0).
    std::mt19937 rng(9);
    Plane p(30, 26);
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 30; ++x) p.setGrey(x, y, uint8_t(60 + rng() % 120));
    for (auto [dim, ch, eps] : {std::tuple{2, 0, 2.0}, std::tuple{7, 3, 1.0}}) {
        ApplyGuidedSharpFilter(p, out, eps, dim, ch);
        const int d = std::min(dim, 5), N = (2 * d + 1) * (2 * d + 1);
        for (int y = d; y < 26 - d; ++y)
            for (int x = d; x < 30 - d; ++x) {
                double S = 0, Q = 0;
                for (int i = -d; i <= d; ++i)
                    for (int j = -d; j <= d; ++j) S += p.grey(x + j, y + i), Q += p.grey(x + j, y + i) * p.grey(x + j, y + i);
                const double mu = S / N;
                const double var = N * (Q / N - mu * mu) / (N - 1);
                const double sigma = (var >= 1e-10 ? std::sqrt(var) : 0) * eps;
                int lap = 9 * p.grey(x, y);
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j)
                        if (i || j) lap -= p.grey(x + j, y + i);
                const double s = std::clamp(lap, 0, 255);
                const int want = int(std::min(255.0, std::nearbyint(s * sigma / 255 + (255 - sigma) * mu / 255)));
                ASSERT_EQ(out.at(x, y, 2), want) << dim << " at " << x << "," << y;
            }
        EXPECT_EQ(out.grey(d - 1, 10), p.grey(d - 1, 10)); // border copied
    }
}

TEST(Imaging_Sharpness, SkipSharpeningKeepsFlatAndRaisesContrast) {
    Plane flat = constantPlane(20, 20, 120), out;
    SharpbmpSkip(flat, out, 0.5);
    EXPECT_EQ(out, flat);
    Plane p = constantPlane(20, 20, 100);
    p.setGrey(9, 9, 120);
    SharpbmpSkip(p, out, 0.5);
    EXPECT_EQ(out.grey(9, 9), 200);  // 120 * 5 - 0.5 * 8 * 100
    EXPECT_EQ(out.grey(11, 9), 90);  // two pixels away sees the bright one with -0.5
    EXPECT_EQ(out.grey(10, 9), 100); // the direct neighbour does not
}
