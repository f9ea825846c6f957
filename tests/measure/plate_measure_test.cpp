// The plate dot analysis of the Plate page on generated plates of known ruling, angle and dot
// area; the density threshold, the record and labels, and the states without image or dots.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/grid.h"
#include "app/result_labels.h"
#include "app/value_text.h"
#include "measure/plate_measure.h"
#include "plate_fixture.h"

namespace taviron::test {
namespace {

struct ScreenCase {
    double dotArea, rulingLcm, angleDeg;
};

class Plate_AnalyzeScreen : public ::testing::TestWithParam<ScreenCase> {};

// The dot area of one cell, the ruling and the angle of the screen come out close to the truth
// from highlights to shadows (light dots up to 50 %, dark holes above).
TEST_P(Plate_AnalyzeScreen, measuresCloseToTruth) {
    const ScreenCase c = GetParam();
    PlateScene s;
    s.dotArea = c.dotArea;
    s.rulingLcm = c.rulingLcm;
    s.angleDeg = c.angleDeg;
    const auto& img = cachedPlate(s);
    PlateBench b(img);
    const PlateOutcome out = AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);

    ASSERT_TRUE(out.ran);
    EXPECT_TRUE(out.addStatistic);
    EXPECT_TRUE(out.showDotAreaPanel);
    ASSERT_NE(b.ctx->ActAlternative, nullptr);
    EXPECT_EQ(b.ctx->ActAlternative, b.ctx->GAlternative);
    EXPECT_EQ(b.ctx->ActAlternative->isBlack, c.dotArea > 50);
    const TMessung& m = b.wb->MyMess;
    EXPECT_EQ(m.aType, MT_PLATEDOT);
    EXPECT_EQ(b.wb->MESSTYPE, MT_PLATEDOT);
    EXPECT_NEAR(m.DotArea, img.truth.dotArea, 2.5);
    EXPECT_NEAR(m.LCM, img.truth.rulingLcm, 0.005 * img.truth.rulingLcm);
    EXPECT_NEAR(m.Alpha, img.truth.angleDeg, 0.3);
    EXPECT_GT(m.DiamAvg, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, Plate_AnalyzeScreen,
                         ::testing::Values(ScreenCase{3, 120, 15}, ScreenCase{3, 60, 30},
                                           ScreenCase{10, 60, 15}, ScreenCase{30, 120, 15},
                                           ScreenCase{50, 100, 30}, ScreenCase{70, 60, 15},
                                           ScreenCase{90, 120, 15}));

// Labels and the result line are built from the same numbers as the record.
TEST(Plate_Analyze, labelsAndResultLineFollowTheRecord) {
    PlateScene s;
    s.dotArea = 30;
    s.rulingLcm = 120;
    PlateBench b(cachedPlate(s));
    applyUnitLabels(b.wb->units, b.wb->labels);
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    const TMessung& m = b.wb->MyMess;
    const ResultLabels& L = b.wb->labels;
    EXPECT_EQ(L.text("PlateDotAreaRes"), SetVal(2, m.DotArea) + "%");
    EXPECT_EQ(L.text("PlateLCMResult"), SetVal(2, m.LCM)); // L/cm shown as stored
    EXPECT_EQ(L.text("PlateAlphaRes"), SetVal(2, m.Alpha) + "°");
    EXPECT_EQ(L.text("PlateDotDiameterRes"), SetVal(2, m.DiamAvg));
    const std::string line = GetMessString(*b.wb);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0], 'F'); // MT_PLATEDOT
    EXPECT_NE(line.find(L.text("PlateDotAreaRes")), std::string::npos);
}

// Without an image nothing happens; without dots no class is shown and the labels stay empty.
TEST(Plate_Analyze, noImageAndNoDots) {
    PlateScene s;
    s.dotArea = 0;
    PlateBench b(cachedPlate(s));
    b.modes.ImgCaptured = false;
    b.wb->MyMess.DotArea = 42;
    EXPECT_FALSE(AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress).ran);
    EXPECT_FALSE(DotAnalyze2THClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress).ran);
    EXPECT_FALSE(DotNXPixelClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress).ran);
    EXPECT_FALSE(ManPlatebtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress).ran);
    EXPECT_EQ(b.wb->MyMess.DotArea, 42);

    b.modes.ImgCaptured = true;
    b.modes.ManOn = true;
    const PlateOutcome out = AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    EXPECT_TRUE(out.ran);
    EXPECT_FALSE(b.modes.ManOn);
    EXPECT_EQ(b.ctx->GAlternative, nullptr);
    EXPECT_EQ(b.wb->labels.text("PlateDotAreaRes"), "---%");
    EXPECT_EQ(b.wb->labels.text("PlateLCMResult"), "---");
    // The stale value of the earlier record does not pass as this measurement's.
    EXPECT_EQ(b.wb->MyMess.DotArea, 0);
    EXPECT_EQ(b.wb->MyMess.aType, MT_PLATEDOT);
}

// In density mode a typed density is the threshold (in hundredths), 0 selects it automatically,
// and every class changes colour: the same dots give the complementary dot area.
TEST(Plate_Analyze, densityModeThresholdAndColours) {
    PlateScene s;
    s.dotArea = 30;
    s.rulingLcm = 120;
    PlateBench b(cachedPlate(s));
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    const double normal = b.wb->MyMess.DotArea;
    const int th = b.wb->aHist.TH;
    ASSERT_GT(normal, 0);

    b.wb->isDens = true;
    b.in.PlateDensEdit = "0";
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    EXPECT_EQ(b.wb->aHist.TH, th);
    ASSERT_NE(b.ctx->ActAlternative, nullptr);
    EXPECT_TRUE(b.ctx->ActAlternative->isBlack);
    EXPECT_NEAR(b.wb->MyMess.DotArea, 100 - normal, 1e-9);

    b.in.PlateDensEdit = "2,0";
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    EXPECT_EQ(b.wb->aHist.TH, 200);
}

// A highlight screen with a grainy floor yields more than one class; the first is the screen's,
// stepping shows the others in turn and comes back to the first.
TEST(Plate_Alternatives, highlightStepping) {
    PlateScene s;
    s.dotArea = 3;
    s.rulingLcm = 120;
    s.material.grain = 0.3;
    s.noise = 3;
    const auto& img = cachedPlate(s);
    PlateBench b(img);
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    int count = 0;
    for (auto a = b.ctx->GAlternative; a; a = a->next)
        ++count;
    ASSERT_GE(count, 2);
    EXPECT_NEAR(b.wb->MyMess.DotArea, img.truth.dotArea, 1.0);
    const TMessung first = b.wb->MyMess;

    // One click of the Alternative button shows the second class.
    PlateBench c(img);
    AnalyzePlateBtnClick(*c.wb, *c.ctx, c.modes, c.in, {}, c.progress);
    c.modes.ManOn = true;
    const PlateOutcome out = PlateAlternativeClick(*c.wb, *c.ctx, c.modes, {});
    EXPECT_TRUE(out.ran);
    EXPECT_FALSE(c.modes.ManOn);
    const TSortedDotList* second = c.ctx->ActAlternative;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->index, 2);
    EXPECT_EQ(c.wb->MESSTYPE, MT_PLATEDOT);
    EXPECT_NEAR(c.wb->MyMess.DotArea, DotAreaPercent(second->area, second->distance), 1e-9);
    EXPECT_NE(c.wb->MyMess.DotArea, first.DotArea);

    // The n-th class directly is what n − 1 clicks show; past the end it starts again.
    ASSERT_TRUE(ShowPlateAlternativeNo(*b.wb, *b.ctx, b.modes, 2, {}));
    EXPECT_EQ(b.ctx->ActAlternative->index, 2);
    EXPECT_EQ(b.wb->MyMess, c.wb->MyMess);
    EXPECT_EQ(b.wb->rbmp, c.wb->rbmp);
    ASSERT_TRUE(ShowPlateAlternativeNo(*b.wb, *b.ctx, b.modes, count + 1, {}));
    EXPECT_EQ(b.ctx->ActAlternative, b.ctx->GAlternative);
    EXPECT_EQ(b.wb->MyMess, first);
    EXPECT_FALSE(ShowPlateAlternativeNo(*b.wb, *b.ctx, b.modes, 0, {}));
}

// The fixed ruling: asked with the ruling label and the shown ruling, it takes the place of the
// measured period in the display and restricts the classes of later analyses.
TEST(Plate_FixScreen, fixReleaseAndCancel) {
    PlateScene s;
    s.dotArea = 30;
    s.rulingLcm = 120;
    PlateBench b(cachedPlate(s));
    applyUnitLabels(b.wb->units, b.wb->labels);
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    const double area = b.ctx->ActAlternative->area;

    bool down = false;
    std::string asked;
    auto answer = [&](const char* text) {
        return [&asked, text](const std::string& cap, const std::string& prompt,
                              const std::string& def) -> std::optional<std::string> {
            asked = cap + "|" + prompt + "|" + def;
            if (!text) return std::nullopt;
            return std::string(text);
        };
    };
    const std::string shown = b.wb->labels.text("PlateLCMResult");
    FixScreenbtnClick(*b.wb, *b.ctx, b.modes, down, answer("118"), {});
    EXPECT_EQ(asked, "TAVIRON|L/cm|" + shown);
    EXPECT_TRUE(down);
    const double period = 43000.0 / (118 * 2.54);
    EXPECT_NEAR(b.modes.GScreen, period, 1e-9);
    EXPECT_NEAR(b.wb->MyMess.LCM, 118, 1e-9);
    EXPECT_EQ(b.wb->labels.text("PlateLCMResult"), "118.00");
    EXPECT_NEAR(b.wb->MyMess.DotArea, area / (period * period) * 100, 1e-9);
    EXPECT_EQ(b.wb->MESSTYPE, MT_PLATEDOT);

    // Within a fifth of the fixed period the screen is still found, and shown with it.
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    ASSERT_NE(b.ctx->ActAlternative, nullptr);
    EXPECT_NEAR(b.wb->MyMess.LCM, 118, 1e-9);

    // A second click releases without asking.
    asked.clear();
    FixScreenbtnClick(*b.wb, *b.ctx, b.modes, down, answer("50"), {});
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(down);
    EXPECT_EQ(b.modes.GScreen, 0);

    // A ruling far from the screen's leaves no class.
    FixScreenbtnClick(*b.wb, *b.ctx, b.modes, down, answer("60"), {});
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    EXPECT_EQ(b.ctx->GAlternative, nullptr);
    EXPECT_EQ(b.wb->labels.text("PlateDotAreaRes"), "---%");
    FixScreenbtnClick(*b.wb, *b.ctx, b.modes, down, answer("60"), {});

    // Cancel keeps the button down with nothing fixed; a ruling of 0 releases.
    FixScreenbtnClick(*b.wb, *b.ctx, b.modes, down, answer(nullptr), {});
    EXPECT_TRUE(down);
    EXPECT_EQ(b.modes.GScreen, 0);
    FixScreenbtnClick(*b.wb, *b.ctx, b.modes, down, answer("0"), {});
    EXPECT_FALSE(down);
    EXPECT_EQ(b.modes.GScreen, 0);
}

// Manual selection: an empty light class to which clicks add dots; a second click on a dot takes
// it out again; the next press of the button ends the mode.
TEST(Plate_Manual, selectDotsByHand) {
    PlateScene s;
    s.dotArea = 10;
    s.rulingLcm = 120;
    const auto& img = cachedPlate(s);
    PlateBench b(img);
    AnalyzePlateBtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    const TSortedDotList* screen = b.ctx->GAlternative;
    ASSERT_NE(screen, nullptr);
    // An operator picks neighbouring dots: the five nearest the image centre.
    std::vector<TPoint> centres;
    for (PDotList n = screen->dots; n; n = n->next)
        if (n->dots) centres.push_back(n->dots->swp);
    auto d2 = [](TPoint p) { return (p.X - 640) * (p.X - 640) + (p.Y - 512) * (p.Y - 512); };
    std::sort(centres.begin(), centres.end(), [&](TPoint a, TPoint b) { return d2(a) < d2(b); });
    centres.resize(5);

    PlateOutcome out = ManPlatebtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    EXPECT_TRUE(out.manPlateDown);
    EXPECT_TRUE(b.modes.ManOn);
    EXPECT_FALSE(out.addStatistic);
    ASSERT_NE(b.ctx->ActAlternative, nullptr);
    EXPECT_EQ(b.ctx->ActAlternative->Count, 0);
    EXPECT_FALSE(b.ctx->ActAlternative->isBlack);
    EXPECT_EQ(b.wb->MESSTYPE, MT_PLATEDOT);
    EXPECT_EQ(b.wb->labels.text("PlateDotAreaRes"), "---%");

    for (const TPoint& p : centres)
        EXPECT_TRUE(PlateDotClick(*b.wb, *b.ctx, b.modes, p.X, p.Y, false, false, {}));
    EXPECT_EQ(b.ctx->ActAlternative->Count, int(centres.size()));
    EXPECT_NEAR(b.wb->MyMess.LCM, img.truth.rulingLcm, 0.02 * img.truth.rulingLcm);
    EXPECT_NEAR(b.wb->MyMess.DotArea, img.truth.dotArea, 2.5);
    EXPECT_TRUE(
        PlateDotClick(*b.wb, *b.ctx, b.modes, centres[0].X, centres[0].Y, false, false, {}));
    EXPECT_EQ(b.ctx->ActAlternative->Count, int(centres.size()) - 1);

    out = ManPlatebtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    EXPECT_FALSE(b.modes.ManOn);
    EXPECT_TRUE(out.releaseManualButtons);
    EXPECT_FALSE(
        PlateDotClick(*b.wb, *b.ctx, b.modes, centres[1].X, centres[1].Y, false, false, {}));
}

// The line pattern's frequency picture leaves rbmp 1024 × 1024; the plate segmentations that
// paint into rbmp without rebuilding it first still cover the whole image.
TEST(Plate_Overlay, segmentsTheWholeImageAfterTheFrequencyPictureShrankRbmp) {
    enum Run { Manual, DensityAnalysis };
    for (const Run run : {Manual, DensityAnalysis}) {
        SCOPED_TRACE(run);
        PlateBench b(cachedPlate(PlateScene{}));
        Workbench& wb = *b.wb;
        // Light 15 × 15 squares every 40 pixels on a dark floor, in the grey plane as it is.
        wb.dbmp.resize(ImWidth, ImHeight);
        for (int y = 0; y < ImHeight; ++y)
            for (int x = 0; x < ImWidth; ++x)
                wb.dbmp.setGrey(x, y, x % 40 < 15 && y % 40 < 15 ? 220 : 60);
        wb.aHist.TH = 128;
        wb.rbmp.resize(1024, 1024);
        if (run == Manual) {
            ManPlatebtnClick(wb, *b.ctx, b.modes, {}, b.progress);
            EXPECT_TRUE(PlateDotClick(wb, *b.ctx, b.modes, 1207, 487, false, false, {}));
        } else {
            wb.isDens = true;
            b.in.PlateDensEdit = "1.28";
            AnalyzePlateBtnClick(wb, *b.ctx, b.modes, b.in, {}, b.progress);
        }
        int right = 0;
        for (PDot d = b.ctx->GDotList; d; d = d->next)
            right += d->Outrect.Left > 1100;
        EXPECT_GT(right, 80);
    }
}

TEST(Plate_Texts, structContrast) {
    EXPECT_EQ(plateStructContrastText(-10), "-10");
    EXPECT_EQ(plateStructContrastText(30), "30");
}

} // namespace
} // namespace taviron::test
