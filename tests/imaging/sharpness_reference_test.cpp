// The focus measure against the single-loop one it replaced: every output bit for bit on
// generated pictures, rectangles, bytes and mid-range limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "imaging/sharpness.h"
#include "sharpness_reference.h"

using namespace taviron;

namespace {

Plane picture(int w, int h, int kind, unsigned seed) {
    Plane p(w, h);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = p.row(y) + 3 * x;
            double g = 0;
            switch (kind) {
            case 0: // random bytes, every byte on its own
                q[0] = uint8_t(rng()), q[1] = uint8_t(rng()), q[2] = uint8_t(rng());
                continue;
            case 1: // halftone screen with noise
                g = 140 + 90 * std::cos(0.45 * x + 0.12 * y) * std::cos(0.45 * y - 0.12 * x) +
                    noise(rng);
                break;
            case 2: // saturated blocks and steps
                g = ((x / 37 + y / 23) % 3) * 127.5 + (x % 50 < 3 ? 40 : 0);
                break;
            case 3: // uniform
                g = 128;
                break;
            default: // soft gradient with noise
                g = x * 255.0 / std::max(w - 1, 1) + noise(rng);
            }
            const uint8_t b = uint8_t(std::clamp(std::lround(g), 0L, 255L));
            q[0] = b, q[1] = uint8_t(255 - b), q[2] = uint8_t(std::min(255, b * 2));
        }
    return p;
}

struct Outputs {
    double r, v, vs, brf;
    uint32_t ct, ct255;
};

void expectSame(const Outputs& a, const Outputs& b) {
    EXPECT_EQ(std::bit_cast<uint64_t>(a.r), std::bit_cast<uint64_t>(b.r)) << a.r << " vs " << b.r;
    EXPECT_EQ(std::bit_cast<uint64_t>(a.v), std::bit_cast<uint64_t>(b.v)) << a.v << " vs " << b.v;
    EXPECT_EQ(std::bit_cast<uint64_t>(a.vs), std::bit_cast<uint64_t>(b.vs))
        << a.vs << " vs " << b.vs;
    EXPECT_EQ(std::bit_cast<uint64_t>(a.brf), std::bit_cast<uint64_t>(b.brf))
        << a.brf << " vs " << b.brf;
    EXPECT_EQ(a.ct, b.ct);
    EXPECT_EQ(a.ct255, b.ct255);
}

} // namespace

TEST(Imaging_SharpnessReference, SameMeasureBitForBit) {
    struct Case {
        int w, h;
        TRect rect;
    };
    const Case cases[] = {
        {1280, 1024, TRect{50, 50, 50 + 1180, 50 + 924}}, // the live view
        {1280, 1024, TRect{0, 0, 1280, 1024}},
        {300, 200, TRect{13, 7, 290, 199}},   // columns not on the cell grid
        {300, 200, TRect{-20, -5, 500, 400}}, // larger than the plane
        {64, 64, TRect{9, 9, 10, 10}},        // nothing left to scan
        {40, 30, TRect{35, 25, 10, 10}},      // inside out
        {3, 3, TRect{0, 0, 3, 3}},
        {1, 1, TRect{0, 0, 1, 1}},
        {17, 9, TRect{0, 0, 17, 9}},
    };
    const std::pair<int, int> limits[] = {{10, 250}, {0, 255}, {100, 150}, {-1, 256}};
    for (const Case& c : cases)
        for (int kind = 0; kind < 5; ++kind) {
            const Plane p = picture(c.w, c.h, kind, unsigned(c.w * 31 + kind));
            const bool big = c.w * c.h > 100000;
            for (int f = 0; f < 3; ++f)
                for (const auto& [imin, imax] : limits) {
                    if (big && (f > 0 || imin != 10) && kind > 1) continue; // keeps the test quick
                    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " kind " +
                                 std::to_string(kind) + " byte " + std::to_string(f) + " limits " +
                                 std::to_string(imin) + ".." + std::to_string(imax));
                    Outputs a{}, b{};
                    a.r = SharpnessIndexSobel(p, c.rect, f, imin, imax, a.v, a.vs, a.brf, a.ct,
                                              a.ct255);
                    b.r = reference::SharpnessIndexSobel(p, c.rect, f, imin, imax, b.v, b.vs, b.brf,
                                                         b.ct, b.ct255);
                    expectSame(a, b);
                }
        }
}

TEST(Imaging_SharpnessReference, LiveFrameMeasureUnchanged) {
    // The live view's call, on a frame whose measure depends on every part: gradient energy,
    // histogram slope, brightness, saturated pixels and sharp cells.
    const Plane p = picture(1280, 1024, 1, 99);
    Outputs a{}, b{};
    a.r = GetCombinedSharpness(p, TRect{50, 50, 1230, 974}, 0, a.ct255, a.ct, a.brf, a.v, a.vs);
    b.r = reference::SharpnessIndexSobel(p, TRect{50, 50, 1230, 974}, 0, 10, 250, b.v, b.vs, b.brf,
                                         b.ct, b.ct255);
    expectSame(a, b);
    EXPECT_GT(a.r, 0);
    EXPECT_GT(a.ct, 1u);
    EXPECT_NE(a.vs, 0); // the histogram slope takes part
}
