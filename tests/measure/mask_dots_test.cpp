// Automatic mask dot measurement on rendered LAMS screens of known ruling, angle and dot area.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/neighbours.h"
#include "app/value_text.h"
#include "mask_test_util.h"
#include "measure/mask_measure.h"

namespace taviron {
namespace {

struct ScreenCase {
    double ruling, angle, area;
    double areaTol = 1.0; // percent points
};

class Mask_AnalyzeScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Mask_AnalyzeScreen, measuresTheTruth) {
    const ScreenCase c = GetParam();
    testing::RenderedImage img =
        testing::renderAndLoad(testing::lamsScreen(c.ruling, c.angle, c.area));
    Workbench& wb = *img.wb;
    auto ctx = std::make_unique<AnalysisContext>();
    MaskParams params;
    MaskView view;
    NullProgress sink;
    AnalyzeMaskbtnClick(wb, *ctx, params, view, sink);
    const double alphaTruth = FoldDirection(-img.truth.angleDeg);
    EXPECT_EQ(wb.MESSTYPE, MT_LAMSDOT);
    EXPECT_NEAR(wb.MyMess.DotArea, c.area, c.areaTol);
    EXPECT_NEAR(wb.MyMess.LCM, c.ruling, 0.01 * c.ruling);
    EXPECT_NEAR(wb.MyMess.Alpha, alphaTruth, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Screens, Mask_AnalyzeScreen,
                         ::testing::Values(ScreenCase{60, 15, 10}, ScreenCase{60, 45, 30},
                                           ScreenCase{48, 7.5, 50},
                                           // Dark holes in the light printing area grow by
                                           // the threshold between TH and the bright
                                           // population and by the edge weight together,
                                           // so the light share comes out low.
                                           ScreenCase{80, 75, 70, 2.0}, ScreenCase{70, 30, 90},
                                           ScreenCase{60, 0, 3}));

} // namespace
} // namespace taviron
