#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/max_freq.h"
#include "imaging/threshold.h"

using namespace taviron;

namespace {

// dbmp with vertical stripes of the given period (dark first), binarised at 128.
struct StripeBench {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    std::unique_ptr<ThresholdContext> th = std::make_unique<ThresholdContext>();
    explicit StripeBench(int period, int page = PG_LAMS) {
        wb->page = page;
        for (int y = 0; y < ImHeight; ++y)
            for (int x = 0; x < ImWidth; ++x) wb->dbmp.setGrey(x, y, (x / (period / 2)) % 2 ? 200 : 40);
        FillLocalTh(*th, 128);
    }
};

} // namespace

TEST(App_MaxFreq, SixteenPixelStripesGiveRadius64) {
    StripeBench b(16);
    double dx = -1, dy = -1;
    EXPECT_EQ(GetMaxFreq(*b.wb, *b.th, dx, dy, false), 0);
    EXPECT_NEAR(b.wb->maxf, 64, 0.5);
    EXPECT_EQ(dx, 0);
    EXPECT_NEAR(dy, 64, 0.5);
    EXPECT_NEAR(b.wb->maxa, 255.0 / 16 / std::sin(M_PI / 16), 1e-6);
    EXPECT_EQ(b.wb->maxf2, 0.0);
    // Without Show the display planes stay as they were.
    EXPECT_EQ(b.wb->rbmp.width(), ImWidth);
    // The period in pixels and the ruling follow from maxf.
    EXPECT_NEAR(1024 / b.wb->maxf, 16, 0.2);
}

TEST(App_MaxFreq, ThresholdAboveEverythingLeavesNoSpectrum) {
    StripeBench b(16);
    FillLocalTh(*b.th, 250);
    double dx, dy;
    GetMaxFreq(*b.wb, *b.th, dx, dy, false);
    EXPECT_EQ(b.wb->maxa, 0.0);
    EXPECT_EQ(b.wb->maxf, 0.0);
}

TEST(App_MaxFreq, ShowBuildsTheRingPictureOnLams) {
    StripeBench b(16, PG_LAMS);
    double dx, dy;
    Plane comp;
    const int rc = GetMaxFreq(*b.wb, *b.th, dx, dy, true, &comp);
    ASSERT_EQ(comp.width(), MaxFreqSide);
    ASSERT_EQ(b.wb->rbmp.width(), MaxFreqSide);
    ASSERT_EQ(b.wb->rbmp.height(), MaxFreqSide);
    // Green: only the dominant ring, a clean wave of period 16 spanning 0..255.
    for (int x = 0; x < 64; ++x) EXPECT_EQ(comp.at(x, 100, 1), comp.at(x + 16, 500, 1)) << x;
    int mn = 255, mx = 0;
    for (int x = 0; x < 16; ++x) mn = std::min<int>(mn, comp.at(x, 7, 1)), mx = std::max<int>(mx, comp.at(x, 7, 1));
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 255);
    // No secondary and no third ring: blue is flat, red repeats blue.
    EXPECT_EQ(comp.at(5, 5, 0), 0);
    EXPECT_EQ(comp.at(700, 900, 0), 0);
    EXPECT_EQ(comp.at(700, 900, 2), comp.at(700, 900, 0));
    // rbmp: inverted luminance of the composite; the result compares it with dbmp.
    const int g = int(std::lround(0.5 * comp.at(3, 3, 1)));
    EXPECT_EQ(b.wb->rbmp.grey(3, 3), 255 - g);
    EXPECT_GE(rc, -10000);
    EXPECT_LE(rc, 10000);
}

TEST(App_MaxFreq, ShowOnOtherPagesDampsInsteadOfRemoving) {
    StripeBench lams(16, PG_LAMS), plate(16, PG_PLATE);
    double dx, dy;
    Plane cl, cp;
    GetMaxFreq(*lams.wb, *lams.th, dx, dy, true, &cl);
    GetMaxFreq(*plate.wb, *plate.th, dx, dy, true, &cp);
    // Plate: the harmonics of the square wave survive at a tenth, so the green wave is no longer
    // the pure sine of the LAMS picture; the secondary picture is the damped spectrum itself.
    int diff = 0;
    for (int x = 0; x < 16; ++x) diff += std::abs(cl.at(x, 3, 1) - cp.at(x, 3, 1));
    EXPECT_GT(diff, 16);
    EXPECT_GT(cp.at(7, 3, 0) + cp.at(8, 3, 0), 0);
    EXPECT_EQ(cp.at(9, 3, 2), cp.at(9, 3, 0)); // no third ring: red repeats blue
}
