// Live frames with the sample moved by whole pixels: cut from one render with a margin, they
// match the still render and move the picture by exactly the shift.

#include <gtest/gtest.h>

#include "synth/synth_render.h"

using namespace taviron;
using namespace taviron::synth;

TEST(SynthMotion, ShiftedFramesMoveTheStillRenderByWholePixels) {
    Scene sc;
    sc.screen.rulingLcm = 48;
    sc.screen.angleDeg = 15;
    sc.screen.dotArea = 30;
    sc.blurSigma = 1.0;
    Camera cam; // no noise
    FrameRenderer r(sc, cam);
    const Plane still = r.frame(14, 80);
    Plane at0, moved;
    r.shiftedFrame(at0, 14, 80, 0, 0, 0);
    // Away from the borders (where the blur of the still render continues its edge) the cut
    // equals the still render; values may differ by one where a value lies on a half.
    int off = 0;
    for (int y = 8; y < 1016; y += 3)
        for (int x = 8; x < 1272; x += 3)
            off += std::abs(int(at0.grey(x, y)) - int(still.grey(x, y))) > 1;
    EXPECT_EQ(off, 0);

    struct Case {
        int sx, sy;
    };
    for (Case c : {Case{5, -3}, Case{-48, 48}, Case{17, 0}}) {
        r.shiftedFrame(moved, 14, 80, c.sx, c.sy, 0);
        int wrong = 0;
        for (int y = 60; y < 964; y += 5)
            for (int x = 60; x < 1220; x += 5)
                wrong += moved.grey(x, y) != at0.grey(x - c.sx, y - c.sy);
        EXPECT_EQ(wrong, 0) << c.sx << "," << c.sy;
    }
    // Shifts beyond the margin are held at it.
    r.shiftedFrame(moved, 14, 80, 500, 0, 0);
    Plane atMargin;
    r.shiftedFrame(atMargin, 14, 80, FrameRenderer::MotionMargin, 0, 0);
    EXPECT_TRUE(moved == atMargin);
}
