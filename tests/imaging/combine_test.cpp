#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "imaging/combine.h"

using namespace taviron;

namespace {

// The robust extremes as the two lists of 111 distinct values describe them, for comparison.
struct RobustLists {
    uint32_t maxv[111], maxc[111], minv[111], minc[111];
    RobustLists() {
        for (int i = 0; i < 111; ++i) maxv[i] = maxc[i] = minc[i] = 0, minv[i] = 4294967295u;
    }
    void add(uint32_t w) {
        int j = 0;
        while (j < 110 && maxv[j] > w) ++j;
        if (maxv[j] < w) {
            for (int k = 110; k > j; --k) maxv[k] = maxv[k - 1], maxc[k] = maxc[k - 1];
            maxv[j] = w, maxc[j] = 1;
        } else if (maxv[j] == w) ++maxc[j];
        j = 0;
        while (j < 110 && minv[j] < w) ++j;
        if (w < minv[j]) {
            for (int k = 110; k > j; --k) minv[k] = minv[k - 1], minc[k] = minc[k - 1];
            minv[j] = w, minc[j] = 1;
        } else if (minv[j] == w) ++minc[j];
    }
    static uint32_t mean(const uint32_t* v, const uint32_t* c) {
        double M = 0, C = 0;
        for (int i = 0; i < 111; ++i)
            if (c[i] > 0) M += double(v[i]) * c[i], C += c[i];
        return uint32_t(std::nearbyint(M / C));
    }
};

// Background 60 with a bright square 240 centred at (cx, cy), darkened by 1 / ratio.
Plane squareFrame(int w, int h, int cx, int cy, double ratio) {
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = std::abs(x - cx) <= 20 && std::abs(y - cy) <= 20;
            p.setGrey(x, y, uint8_t(std::lround((in ? 240 : 60) / ratio)));
        }
    return p;
}

} // namespace

TEST(Imaging_Combine, TwoFramesOfShutterZeroAndOne) {
    std::vector<Plane> f(2, Plane(4, 3));
    for (Plane& p : f) p.fill(100);
    std::vector<TPoint> d(2);
    Plane out;
    uint32_t avg, mn, mx;
    EXPECT_EQ(KombinierenBR(out, f, avg, mn, mx, d, 2, 2, 0, 0), 150u);
    EXPECT_EQ(out.value(2, 1), 150u); // round((100 + 2 * 100) / 2)
    EXPECT_EQ(mx, 150u);
    EXPECT_EQ(mn, 150u);
    EXPECT_EQ(avg, 150u);
    EXPECT_EQ(out.value(0, 0), 150u);
    EXPECT_EQ(out.value(1, 0), 150u);
    // Halves round to even: b = 1 gives 1.5 -> 2, b = 3 gives 4.5 -> 4.
    f[0].fill(1);
    f[1].fill(1);
    KombinierenBR(out, f, avg, mn, mx, d, 0, 2, 0, 0);
    EXPECT_EQ(out.value(3, 2), 2u);
    f[0].fill(3);
    f[1].fill(3);
    KombinierenBR(out, f, avg, mn, mx, d, 0, 2, 0, 0);
    EXPECT_EQ(out.value(3, 2), 4u);
}

TEST(Imaging_Combine, OneFrameIsAPlainCopy) {
    std::vector<Plane> f(1, Plane(5, 4));
    f[0].fill(77);
    std::vector<TPoint> d(1);
    Plane out;
    uint32_t avg = 9, mn = 9, mx = 9;
    EXPECT_EQ(KombinierenBR(out, f, avg, mn, mx, d, 2, 1, 3, 0), 0u);
    EXPECT_EQ(mx, 0u);
    EXPECT_EQ(avg, 0u);
    EXPECT_EQ(mn, 134217727u);
    EXPECT_EQ(out.grey(3, 2), 77);
    EXPECT_EQ(out.value(0, 0), 0u);
    EXPECT_EQ(out.value(1, 0), 16777215u);
}

TEST(Imaging_Combine, ShiftedSeriesIsAlignedAndExposureNormalised) {
    // The window is 257 pixels from (32, 200), centre (160, 328). The edge response is clipped at
    // 0, so only the left and top edges of the square answer: the square sits 10 pixels right of
    // and below the centre to put their centroid on it.
    const int W = 320, H = 400, cx = 170, cy = 338;
    // Shutter indices 0, 1, 2: exposure ratios 1, 2, 3.75 relative to the first frame.
    const TPoint shift[3] = {{0, 0}, {3, -2}, {-4, 4}};
    std::vector<Plane> f;
    for (int k = 0; k < 3; ++k)
        f.push_back(squareFrame(W, H, cx + shift[k].X, cy + shift[k].Y, IMBR[k] / IMBR[0]));
    std::vector<TPoint> d(3);
    OverlayImgs(f, d, 128, 2, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d[k], shift[k]) << k;

    Plane out;
    uint32_t avg, mn, mx;
    KombinierenBR(out, f, avg, mn, mx, d, 0, 3, 0, 0);
    // 240 / 3.75 = 64 and 60 / 3.75 = 16 are exact, so aligned pixels come back as 240 and 60.
    for (int y = cy - 25; y <= cy + 25; ++y)
        for (int x = cx - 25; x <= cx + 25; ++x) {
            const bool in = std::abs(x - cx) <= 20 && std::abs(y - cy) <= 20;
            ASSERT_EQ(out.value(x, y), in ? 240u : 60u) << x << "," << y;
        }
    // Only two distinct values: both robust extremes are the mean of all pixels.
    const uint32_t mean = uint32_t(std::lround((240.0 * 41 * 41 + 60.0 * (W * H - 41 * 41)) / (W * H)));
    EXPECT_EQ(mx, mean);
    EXPECT_EQ(mn, mean);
    EXPECT_EQ(out.value(0, 0), mean);
    EXPECT_EQ(out.value(1, 0), mean);
}

TEST(Imaging_Combine, OverlayRejectsLargeShiftsAndSingleFrames) {
    const int W = 320, H = 400, cx = 170, cy = 338;
    std::vector<Plane> f{squareFrame(W, H, cx, cy, 1), squareFrame(W, H, cx + 5, cy, 1),
                         squareFrame(W, H, cx + 1, cy + 4, 1)};
    std::vector<TPoint> d(3, TPoint{9, 9});
    OverlayImgs(f, d, 128, 0, 3);
    EXPECT_EQ(d[1], (TPoint{0, 0}));
    EXPECT_EQ(d[2], (TPoint{1, 4}));
    std::fill(d.begin(), d.end(), TPoint{9, 9});
    OverlayImgs(f, d, 128, 0, 1);
    for (const TPoint& p : d) EXPECT_EQ(p, (TPoint{0, 0}));
}

TEST(Imaging_Combine, RobustExtremesAreMeansOfTheDistinctEnds) {
    // Random frames with a wide spread of combined values, compared with the two lists.
    std::mt19937 rng(11);
    for (int fromBR : {0, 2, 5}) {
        const int count = 4, W = 97, H = 61;
        std::vector<Plane> f(count, Plane(W, H));
        for (Plane& p : f)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) p.at(x, y, 2) = uint8_t(rng() % 256);
        std::vector<TPoint> d{{0, 0}, {1, -1}, {-2, 3}, {4, 4}};
        Plane out;
        uint32_t avg, mn, mx;
        const uint32_t r = KombinierenBR(out, f, avg, mn, mx, d, 2, count, fromBR, 0);
        RobustLists lists;
        double A = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Exact: the exposures are multiples of 1/2.
                long s2 = 0;
                for (int k = 0; k < count; ++k) {
                    const int xk = std::clamp(x + d[k].X, 0, W - 1), yk = std::clamp(y + d[k].Y, 0, H - 1);
                    s2 += f[k].at(xk, yk, 2) * std::lround(2 * IMBR[fromBR + k]);
                }
                const long den = std::lround(2 * IMBR[fromBR]) * count;
                long q = s2 / den;
                if (2 * (s2 % den) > den || (2 * (s2 % den) == den && (q & 1))) ++q;
                const uint32_t w = uint32_t(q);
                if (x > 1 || y > 0) {
                    ASSERT_EQ(out.value(x, y), w) << x << "," << y;
                }
                lists.add(w);
                A += w;
            }
        EXPECT_EQ(mx, RobustLists::mean(lists.maxv, lists.maxc)) << fromBR;
        EXPECT_EQ(mn, RobustLists::mean(lists.minv, lists.minc)) << fromBR;
        EXPECT_EQ(r, mx);
        EXPECT_EQ(avg, uint32_t(std::nearbyint(A / (W * H))));
        EXPECT_EQ(out.value(0, 0), mx);
        EXPECT_EQ(out.value(1, 0), mn);
    }
}

TEST(Imaging_Combine, SeriesLongerThanTheShutterTableIsCut) {
    std::vector<Plane> f(5, Plane(8, 8));
    for (Plane& p : f) p.fill(10);
    std::vector<TPoint> d(5);
    Plane out;
    uint32_t avg, mn, mx;
    // Shutter indices 17 and 18 exist; the frames beyond them are not combined.
    KombinierenBR(out, f, avg, mn, mx, d, 0, 5, 17, 0);
    EXPECT_EQ(out.value(4, 4), uint32_t(std::nearbyint((10 + 10 * 5000.0 / 4000) / 2)));
}
