// Smoothing a plane in place gives the bytes of smoothing a copy of it into the plane, on random
// planes (many sums fall on exact halves there) and on the smallest and thinnest ones.

#include <gtest/gtest.h>

#include <random>

#include "imaging/filters.h"
#include "imaging/sharpness.h"

using namespace taviron;

TEST(Imaging_SmoothInPlace, givesTheBytesOfSmoothingACopy) {
    std::mt19937 rng(11);
    const std::pair<int, int> sizes[] = {{1280, 64}, {37, 23}, {3, 3}, {2, 9}, {9, 2}, {4, 200}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        Plane p(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 3 * w; ++x)
                p.row(y)[x] = uint8_t(rng() % 4 == 0 ? 20 * (rng() % 13) : rng());
        Plane want = p;
        const Plane copy = p;
        Smooth(copy, want);
        Plane got = p;
        SmoothInPlace(got);
        EXPECT_TRUE(got == want);
        Plane shown = p;
        DrawSharp(shown);
        EXPECT_TRUE(shown == want);
    }
}
