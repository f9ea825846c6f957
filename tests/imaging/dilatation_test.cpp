// The neighbourhood-count binarisation with one threshold counts every window exactly as the
// form with a threshold plane does, for every window size, level and channel.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "imaging/threshold.h"
#include "imaging/threshold_context.h"

namespace taviron {
namespace {

TEST(Imaging_Dilatation, runningSumsCountAsTheWindows) {
    Plane src(ImWidth, ImHeight);
    uint32_t s = 12345;
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                s = s * 1664525u + 1013904223u;
                // Blobs and speckle: bright squares of 7 pixels and random bytes.
                const bool blob = ((x / 7) * 31 + (y / 7) * 17) % 5 == 0;
                src.at(x, y, c) = uint8_t(blob ? 200 + (s >> 28) : (s >> 24));
            }
    auto ctx = std::make_unique<ThresholdContext>();
    struct Case {
        int channel, dim, th, level;
    };
    for (const Case c : {Case{2, 6, 150, 5}, Case{2, 3, 150, 48}, Case{0, 1, 100, 0},
                         Case{1, 10, 220, 60}, Case{2, 0, 128, 0}, Case{2, 4, 255, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.channel << " " << c.dim << " " << c.th << " "
                                          << c.level);
        FillLocalTh(*ctx, c.th);
        Plane a(ImWidth, ImHeight), b(ImWidth, ImHeight);
        // The frame the windows do not reach keeps what the destination held.
        a.at(0, 0, 0) = b.at(0, 0, 0) = 77;
        Dilatation(src, a, c.channel, c.dim, c.th, c.level);
        DilatationLTH(src, b, ctx->ThImage, c.channel, c.dim, c.level);
        EXPECT_EQ(a, b);
    }
}

} // namespace
} // namespace taviron
