// The frame-difference motion detector: thresholds, mask modes, formats and the motion period.

#include <gtest/gtest.h>

#include "camera/motion_detect.h"

using namespace taviron;
using namespace taviron::camera;

namespace {

struct FakeClock {
    int64_t ms = 1000;
    TMotionDetect::Clock fn() {
        return [this] { return ms; };
    }
};

// A 64 x 32 grey frame with the first `changed` pixels raised by `delta` in the green byte.
Plane frame(int changed, int delta, uint8_t base = 100) {
    Plane p(64, 32);
    p.fill(base);
    for (int i = 0; i < changed; ++i)
        p.at(i % 64, i / 64, 1) = uint8_t(base + delta);
    return p;
}

TEST(MotionDetect, DefaultsAndClamps) {
    TMotionDetect_bmp m;
    EXPECT_EQ(m.tolerance(), 1000u);
    EXPECT_EQ(m.sensivity(), 32);
    EXPECT_EQ(m.detectionSecs(), 3);
    EXPECT_EQ(m.showMask(), smMotion);
    EXPECT_TRUE(m.detectLightness());
    EXPECT_EQ(m.pixelFormat(), pf24bit);
    m.setTolerance(3);
    EXPECT_EQ(m.tolerance(), 10u);
    m.setTolerance(5000000000ull);
    EXPECT_EQ(m.tolerance(), 2147483647u);
    m.setSensivity(0);
    EXPECT_EQ(m.sensivity(), 1);
    m.setSensivity(300);
    EXPECT_EQ(m.sensivity(), 255);
    m.setDetectionSecs(0);
    EXPECT_EQ(m.detectionSecs(), 1);
    m.setDetectionSecs(9);
    EXPECT_EQ(m.detectionSecs(), 5);
    m.setPixelFormat(7);
    EXPECT_EQ(m.pixelFormat(), pf24bit);
}

TEST(MotionDetect, ChangedPixelsAndSensitivityTable) {
    struct Case {
        int changed, delta;
        bool motion;
        uint32_t value;
    } cases[] = {
        {999, 40, false, 999},
        {1000, 40, true, 1000},
        {1500, 31, false, 0},
        {1500, 32, true, 1500},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        TMotionDetect_bmp m(clock.fn());
        m.initialize(frame(0, 0));
        EXPECT_FALSE(m.hasMotion);
        ASSERT_TRUE(m.feedFrame(frame(c.changed, c.delta)));
        EXPECT_EQ(m.hasMotion, c.motion) << c.changed << " " << c.delta;
        EXPECT_EQ(m.value, c.value) << c.changed << " " << c.delta;
        EXPECT_EQ(m.maxDiff, c.delta);
    }
}

TEST(MotionDetect, InitializeRaisesNoMotionAndLightnessIsMeanByte) {
    int begins = 0;
    TMotionDetect_bmp m;
    m.onMotionBegin = [&] { ++begins; };
    m.initialize(frame(2048, 100)); // every pixel differs from the zero-filled last frame
    EXPECT_EQ(begins, 0);
    EXPECT_FALSE(m.hasMotion);
    EXPECT_EQ(m.value, 0u);
    ASSERT_TRUE(m.feedFrame(frame(0, 0, 90)));
    EXPECT_EQ(m.lightness, 90);
    EXPECT_EQ(m.value, 2048u); // green changes by 110
    EXPECT_EQ(begins, 1);
}

TEST(MotionDetect, PeriodLastsTheDetectionSecondsFromItsStart) {
    FakeClock clock;
    TMotionDetect_bmp m(clock.fn());
    int begins = 0, ends = 0;
    m.onMotionBegin = [&] { ++begins; };
    m.onMotionEnd = [&] { ++ends; };
    m.setDetectionSecs(2);
    m.initialize(frame(0, 0));
    ASSERT_TRUE(m.feedFrame(frame(1200, 50))); // begins at 1000 ms
    EXPECT_TRUE(m.hasMotion);
    clock.ms = 2500; // more motion does not extend the period
    ASSERT_TRUE(m.feedFrame(frame(1200, 0)));
    ASSERT_TRUE(m.feedFrame(frame(1200, 50)));
    clock.ms = 3000; // quiet, but not past the end
    ASSERT_TRUE(m.feedFrame(frame(1200, 50)));
    EXPECT_TRUE(m.hasMotion);
    clock.ms = 3001; // a moving frame past the end keeps it
    ASSERT_TRUE(m.feedFrame(frame(1200, 0)));
    EXPECT_TRUE(m.hasMotion);
    ASSERT_TRUE(m.feedFrame(frame(1200, 0))); // first quiet frame past the end
    EXPECT_FALSE(m.hasMotion);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

TEST(MotionDetect, MaskModesMarkPixels) {
    // smMotion: moving pixels red; smFullMask: still pixels green by change; smMotionNew: a
    // pixel that also changed in the frame before is not marked (the initialising frame changed
    // every pixel against the zero-filled start, so the first move is not marked, the next is).
    struct Case {
        TShowMask mode;
        bool secondMove;    // the same pixels change again in a second frame
        uint8_t r, g, b;    // moving pixel (0, 0) after getImage
        uint8_t sr, sg, sb; // still pixel (10, 10) after getImage
    } cases[] = {
        {smMotion, false, 200, 0, 0, 100, 100, 100},
        {smFullMask, false, 200, 0, 0, 0, 100, 0},
        {smNone, false, 100, 200, 100, 100, 100, 100},
        {smMotionNew, false, 100, 200, 100, 100, 100, 100},
        {smMotionNew, true, 200, 0, 0, 100, 100, 100},
        {smMotion, true, 200, 0, 0, 100, 100, 100},
    };
    for (const auto& c : cases) {
        TMotionDetect_bmp m;
        m.setShowMask(c.mode);
        m.initialize(frame(0, 0));
        ASSERT_TRUE(m.feedFrame(frame(10, 100)));
        if (c.secondMove) {
            ASSERT_TRUE(m.feedFrame(frame(10, 0)));
        }
        Plane shown = c.secondMove ? frame(10, 0) : frame(10, 100);
        ASSERT_TRUE(m.getImage(shown));
        EXPECT_EQ(shown.at(0, 0, 2), c.r) << c.mode;
        EXPECT_EQ(shown.at(0, 0, 1), c.g) << c.mode;
        EXPECT_EQ(shown.at(0, 0, 0), c.b) << c.mode;
        EXPECT_EQ(shown.at(10, 10, 2), c.sr) << c.mode;
        EXPECT_EQ(shown.at(10, 10, 1), c.sg) << c.mode;
        EXPECT_EQ(shown.at(10, 10, 0), c.sb) << c.mode;
    }
}

TEST(MotionDetect, WrongFormatTinyFramesAndResize) {
    TMotionDetect_bmp m;
    m.initialize(frame(0, 0));
    Plane f = frame(1500, 60);
    MotionFrame wrong = motionFrame(f);
    wrong.format = pf32bit;
    EXPECT_FALSE(m.feedFrame(wrong));
    EXPECT_FALSE(m.hasMotion);

    Plane tiny(1, 5);
    EXPECT_FALSE(m.feedFrame(tiny));
    Plane none;
    EXPECT_FALSE(m.getImage(none));

    // A new size starts again from a zero-filled last frame.
    Plane big(128, 64);
    big.fill(100);
    ASSERT_TRUE(m.feedFrame(big));
    EXPECT_EQ(m.width(), 128);
    EXPECT_EQ(m.height(), 64);
    EXPECT_EQ(m.value, 128u * 64u);
    EXPECT_TRUE(m.hasMotion);
    Plane out;
    ASSERT_TRUE(m.getImage(out));
    EXPECT_EQ(out.width(), 128);
    EXPECT_EQ(out.height(), 64);
}

TEST(MotionDetect, GetImageCallsHandler) {
    TMotionDetect_bmp m;
    int calls = 0;
    m.onGetImage = [&](Plane& p) {
        ++calls;
        EXPECT_EQ(p.width(), 64);
    };
    Plane p = frame(0, 0);
    EXPECT_FALSE(m.getImage(p)); // nothing fed yet
    m.initialize(p);
    EXPECT_TRUE(m.getImage(p));
    EXPECT_EQ(calls, 1);
}

} // namespace
