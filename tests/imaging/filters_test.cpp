#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/filters.h"

using namespace taviron;

namespace {

Plane constantPlane(int w, int h, uint8_t v) {
    Plane p(w, h);
    p.fill(v);
    return p;
}

Plane randomPlane(int w, int h, unsigned seed) {
    Plane p(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 3; ++b)
                p.at(x, y, b) = uint8_t(rng() & 0xFF);
    return p;
}

} // namespace

TEST(Imaging_Filters, SmoothKeepsConstantPlane) {
    Plane a = constantPlane(7, 5, 100), b;
    Smooth(a, b);
    EXPECT_EQ(a, b);
}

TEST(Imaging_Filters, SmoothSpreadsSinglePixelAndKeepsBorder) {
    Plane a(5, 5), b(5, 5);
    b.fill(9); // the border of the destination keeps what it held
    a.setGrey(2, 2, 200);
    Smooth(a, b);
    EXPECT_EQ(b.grey(2, 2), 80); // 0.4 * 200
    EXPECT_EQ(b.grey(1, 2), 20); // 0.1 * 200
    EXPECT_EQ(b.grey(3, 1), 10); // 0.05 * 200
    EXPECT_EQ(b.grey(0, 0), 9);
    EXPECT_EQ(b.grey(4, 2), 9);
}

TEST(Imaging_Filters, ApplyFilterClipsRoundsAndFiltersEachByte) {
    Plane a(3, 3), b(3, 3);
    a.at(1, 1, 0) = 10;
    a.at(1, 1, 1) = 200;
    a.at(0, 1, 2) = 5; // right neighbour weight 1.5 -> 7.5 -> 8
    const TFilter k{{{0, 0, 0}, {-1.5, 1.25, 0}, {0, 0, 0}}}; // K[0][-1] weights the left neighbour
    ApplyFilter(a, b, k);
    EXPECT_EQ(b.at(1, 1, 0), 12); // 12.5 rounds to even
    EXPECT_EQ(b.at(1, 1, 1), 250);
    EXPECT_EQ(b.at(1, 1, 2), 0); // -7.5 clipped
    const TFilter big{{{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}};
    ApplyFilter(a, b, big);
    EXPECT_EQ(b.at(1, 1, 1), 255);
}

TEST(Imaging_Filters, ApplyFilterSkipReadsTwoPixelsApart) {
    Plane a(12, 12), b = constantPlane(12, 12, 1);
    a.setGrey(5, 3, 100); // two pixels to the right of (3, 3)
    a.setGrey(4, 3, 50);  // the direct neighbour is not read
    const TFilter right{{{0, 0, 0}, {0, 0, 1}, {0, 0, 0}}};
    ApplyFilterSkip(a, b, right);
    EXPECT_EQ(b.grey(3, 3), 100);
    EXPECT_EQ(b.grey(4, 3), 0);
    EXPECT_EQ(b.grey(6, 6), 0); // last written pixel: height - 6, width - 6
    EXPECT_EQ(b.grey(7, 6), 1);
    EXPECT_EQ(b.grey(6, 7), 1);
    EXPECT_EQ(b.grey(2, 3), 1);
    Plane small(8, 8), out = constantPlane(8, 8, 3);
    ApplyFilterSkip(small, out, right);
    EXPECT_EQ(out, constantPlane(8, 8, 3));
}

// The row filters against the plain sum of nine products in doubles, rounded by the library:
// every byte must come out the same for the kernels of the display pipeline (fractions that
// doubles cannot hold exactly, where ties depend on the order of the sum).
TEST(Imaging_Filters, RowFiltersMatchThePlainSumByteForByte) {
    const Plane a = randomPlane(67, 41, 11);
    auto reference = [&](const TFilter& k, int step) {
        const int w = a.width(), h = a.height(), m = step == 1 ? 1 : 3;
        Plane out = a;
        for (int y = m; y <= h - 1 - (step == 1 ? 1 : 5); ++y)
            for (int x = m; x <= w - 1 - (step == 1 ? 1 : 5); ++x)
                for (int z = 0; z < 3; ++z) {
                    double s = 0;
                    for (int i = -1; i <= 1; ++i)
                        for (int j = -1; j <= 1; ++j)
                            s += k[i + 1][j + 1] * a.at(x + j * step, y + i * step, z);
                    out.at(x, y, z) = uint8_t(std::nearbyint(std::clamp(s, 0.0, 255.0)));
                }
        return out;
    };
    auto sharpen = [](double f) {
        return TFilter{{{-f, -f, -f}, {-f, 8 * f + 1, -f}, {-f, -f, -f}}};
    };
    const TFilter kernels[] = {SmoothFilter,     sharpen(0.25), sharpen(0.2), sharpen(0.1),
                               sharpen(1.0 / 3), sharpen(1.7),  sharpen(0)};
    for (const TFilter& k : kernels) {
        Plane b;
        ApplyFilter(a, b, k);
        EXPECT_EQ(b, reference(k, 1)) << k[1][1];
        Plane skip; // a fresh plane: a destination of the same size keeps its border
        ApplyFilterSkip(a, skip, k);
        EXPECT_EQ(skip, reference(k, 2)) << k[1][1];
        Plane inPlace = a; // filtering a plane into itself reads the unfiltered neighbours
        ApplyFilter(inPlace, inPlace, k);
        EXPECT_EQ(inPlace, reference(k, 1)) << k[1][1];
    }
}

TEST(Imaging_Filters, Sobelx2CentroidOfEdgeOrWindowCentre) {
    Plane flat = constantPlane(40, 40, 80), edge(40, 40), scratch;
    const TRect window{5, 6, 30, 33};
    EXPECT_EQ(Sobelx2(flat, scratch, window), (TPoint{18, 20})); // (17.5, 19.5) rounded to even
    // A vertical bright half: only the horizontal kernel responds, on columns 19 and 20.
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            edge.setGrey(x, y, 100);
    const TPoint p = Sobelx2(edge, scratch, window);
    EXPECT_EQ(p.X, 20); // (19 * 255 + 20 * 255) / 510 = 19.5 -> 20
    EXPECT_EQ(p.Y, 19); // rows 7..31
    EXPECT_EQ(scratch.grey(19, 10), 255);
    EXPECT_EQ(scratch.grey(21, 10), 0);
}

TEST(Imaging_Filters, TexturKontrastConstantPlaneAndChannels) {
    Plane a = constantPlane(9, 9, 90), b;
    TexturKontrast(a, b, 1, 2);
    EXPECT_EQ(b.at(4, 4, 1), 120); // round(12 * 90 / 9)
    EXPECT_EQ(b.at(4, 4, 0), 90);
    EXPECT_EQ(b.at(4, 4, 2), 90);
    EXPECT_EQ(b.at(0, 4, 1), 90); // border
    TexturKontrast(a, b, 0, 7);   // dim 0 works as 1
    EXPECT_EQ(b.grey(4, 4), 120);
    EXPECT_EQ(b.at(4, 4, 2), 120);
}

TEST(Imaging_Filters, TexturKontrastMatchesDirectWindowSum) {
    const Plane a = randomPlane(31, 27, 7);
    for (int dim : {1, 3, 10}) {
        Plane b;
        TexturKontrast(a, b, dim, 1);
        const int N = (2 * dim + 1) * (2 * dim + 1);
        for (int y = dim; y < a.height() - dim; y += 3)
            for (int x = dim; x < a.width() - dim; x += 2) {
                double R = 0;
                for (int i = -dim; i <= dim; ++i)
                    for (int j = -dim; j <= dim; ++j)
                        R += (i - j) * (i - j) * a.at(x + j, y + i, 0);
                const int want = int(std::min(255.0, std::nearbyint(R / N)));
                ASSERT_EQ(b.at(x, y, 0), want) << "dim " << dim << " at " << x << "," << y;
            }
    }
}

TEST(Imaging_Filters, EdgeEnhancementOnConstantPlane) {
    for (int f : {20, -20}) {
        Plane a = constantPlane(6, 5, 100), b;
        EXPECT_EQ(EdgeEnhancement(a, b, f, 0), 0.0);
        EXPECT_EQ(b.grey(2, 2), 93) << f; // 100 - round(6.67) either way
        EXPECT_EQ(b.grey(0, 2), 100);
    }
}

TEST(Imaging_Filters, EdgeEnhancementMatchesFourKernels) {
    // The edge enhancement is four directional kernels, each applied to the picture in turn;
    // they are applied here one by one and the routine must give the same picture.
    const TFilter E[4] = {{{{-1, 1, 1}, {-1, -2, 1}, {-1, 1, 1}}},
                          {{{1, 1, -1}, {1, -2, -1}, {1, 1, -1}}},
                          {{{1, 1, 1}, {1, -2, 1}, {-1, -1, -1}}},
                          {{{-1, -1, -1}, {1, -2, 1}, {1, 1, 1}}}};
    const Plane a = randomPlane(23, 19, 3);
    for (int f : {20, 5, -5}) {
        const int ch = f == 5 ? 2 : 0;
        Plane b;
        const double T = EdgeEnhancement(a, b, f, ch);
        const int w = a.width(), h = a.height();
        std::vector<int> v(w * h, -1);
        double sum = 0;
        int n = 0;
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) {
                double s = 0;
                for (const TFilter& k : E)
                    for (int i = -1; i <= 1; ++i)
                        for (int j = -1; j <= 1; ++j)
                            s += std::trunc(k[i + 1][j + 1] * a.at(x + j, y + i, ch));
                const int r =
                    int(std::clamp(std::nearbyint(s * (-std::abs(f) / 255.0)), 0.0, 255.0));
                v[y * w + x] = r;
                if (r > 0) sum += r, ++n;
                sum += r;
            }
        const double wantT = n > 0 ? std::nearbyint(sum / n) : sum;
        ASSERT_EQ(T, wantT);
        auto P = [&](int x, int y) { return v[y * w + x] >= 0 ? v[y * w + x] : a.at(x, y, ch); };
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) {
                int c = 0;
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j)
                        c += P(x + j, y + i) > wantT;
                const int t = int(std::nearbyint(P(x, y) * (c + 1) / 10.0 - f / 3.0));
                const int d = std::clamp(f > 0 ? a.at(x, y, ch) + t : a.at(x, y, ch) - t, 0, 255);
                ASSERT_EQ(b.at(x, y, 0), d) << f << " at " << x << "," << y;
                ASSERT_EQ(b.at(x, y, 2), d);
            }
    }
}

TEST(Imaging_Filters, ImgDiffTHComparesTheSharesAboveTheThreshold) {
    // Two populations at 50 and 200: half bright against a quarter bright.
    Plane half(50, 40), quarter(50, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            half.setGrey(x, y, x < 25 ? 50 : 200);
            quarter.setGrey(x, y, y < 30 ? 50 : 200);
        }
    EXPECT_EQ(ImgDiffTH(half, half, 0), 0);
    // The region histogram fills empty bins from their neighbours, so the shares are near, not
    // at, 50 % and 25 %.
    const int d = ImgDiffTH(half, quarter, 0);
    EXPECT_NEAR(d, 2500, 20);
    EXPECT_EQ(ImgDiffTH(quarter, half, 1), -d);
}
