// The result display of the LAMS page on hand-made classes: dot area rule, tolerance classes,
// edge factor, spread, histogram picture, units and the result line.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "analysis/alternatives.h"
#include "app/result_labels.h"
#include "app/value_text.h"
#include "imaging/geometry.h"
#include "measure/mask_measure.h"

namespace taviron {
namespace {

struct DisplayFixture : ::testing::Test {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    MaskParams params;
    MaskView view;
    NullProgress sink;
    uint16_t nextID = 2;

    DisplayFixture() {
        wb->units.Digits = 2;
        applyUnitLabels(wb->units, wb->labels);
    }

    PSortedDotList makeClass(double area, double distance, bool isBlack, double alpha = 45) {
        PSortedDotList c = NewSortedDotList(*ctx, isBlack);
        c->area = area;
        c->distance = distance;
        c->alpha = alpha;
        return c;
    }
    // A dot of the class at (x, y) with the given size.
    PDot addDot(PSortedDotList c, int fsize, int x = 640, int y = 512, bool border = false) {
        PDot d = ctx->Store.newDot();
        d->ID = nextID++;
        d->fsize = fsize;
        d->isblack = c->isBlack;
        d->border = border;
        d->swp = {x, y};
        d->Outrect = {x, y, x + 1, y};
        c->dots = NewDotList(ctx->Store, d, c->dots);
        ++c->Count;
        return d;
    }
    void show(PSortedDotList c, bool grid = false) {
        ShowMaskAlternative(*wb, *ctx, c, 0, grid, params, view, sink);
    }
};

using Mask_Display = DisplayFixture;

TEST_F(Mask_Display, dotAreaIsReplacedExactlyWhenOneOfDensityAndDarkIsSet) {
    struct Case {
        bool isDens, isBlack;
        double area;
    };
    // Class size 100 in a cell of 20 × 20: 25 % of the cell.
    for (const Case k : {Case{false, false, 25}, Case{false, true, 75}, Case{true, false, 75},
                         Case{true, true, 25}}) {
        wb->isDens = k.isDens;
        show(makeClass(100, 20, k.isBlack));
        EXPECT_NEAR(wb->MyMess.DotArea, k.area, 1e-12) << k.isDens << k.isBlack;
        EXPECT_EQ(wb->labels.text("MaskDotAreaRes"), SetVal(2, k.area) + "%");
    }
}

TEST_F(Mask_Display, toleranceLimitsBelongToTheLargeAndSmallClasses) {
    params.TolEdit = "10"; // Δ = 100 of a class size 1000
    PSortedDotList c = makeClass(1000, 40, false);
    for (int s : {900, 901, 1000, 1099, 1100, 1500, 100})
        addDot(c, s);
    addDot(c, 1000, 640, 512, true); // border dots are not counted
    show(c);
    EXPECT_EQ(wb->labels.text("CountValue"), "3");
    EXPECT_EQ(wb->labels.text("CountValueG"), "2");
    EXPECT_EQ(wb->labels.text("CountValueK"), "2");
    EXPECT_EQ(wb->MyMess.CountAvg, 3);
    EXPECT_EQ(wb->MyMess.CountG, 2);
    EXPECT_EQ(wb->MyMess.CountK, 2);
    EXPECT_EQ(wb->MyMess.DSTol, 10);
    // Histogram: larger dots left of the centre; a deviation beyond 200 displayed units lands in
    // the last bin. At 43000 pixels per inch one pixel² is 0.34893 µm².
    const double f = 1e6 * std::pow(25.4 / 43000, 2);
    EXPECT_EQ(view.histBins[size_t(roundEven(200 - 100 * f))], 2); // 1099 and 1100
    EXPECT_EQ(view.histBins[size_t(roundEven(200 - 500 * f))], 1); // 1500
    EXPECT_EQ(view.histBins[400], 1);                              // 100
    EXPECT_EQ(view.histBins[200], 1);                              // 1000

    // Tolerance 0: no dot lies strictly inside, every dot is large or small.
    params.TolEdit = "0";
    show(c);
    EXPECT_EQ(wb->labels.text("CountValue"), "0");
    EXPECT_EQ(wb->MyMess.CountG + wb->MyMess.CountK, 7);
}

TEST_F(Mask_Display, sizesDiametersAndTheMissingLowerRow) {
    params.TolEdit = "10";
    PSortedDotList c = makeClass(1000, 40, false);
    addDot(c, 1000);
    show(c);
    const Units& u = wb->units;
    const double dm = 2 * std::sqrt(1000 / std::numbers::pi);
    EXPECT_EQ(wb->labels.text("DotDiameterValue"), SetVal(2, u.lengthDisplayed(dm)) + " µm");
    EXPECT_EQ(wb->labels.text("DotSizeValue"), SetVal(3, u.areaDisplayed(1000)) + " µm²");
    EXPECT_EQ(wb->labels.text("DotSizeValueG"), SetVal(3, u.areaDisplayed(1100)) + " µm²");
    EXPECT_EQ(wb->labels.text("DotSizeValueK"), SetVal(3, u.areaDisplayed(900)) + " µm²");
    EXPECT_NEAR(wb->MyMess.DiamAvg, u.lengthStored(dm), 1e-9);
    EXPECT_NEAR(wb->MyMess.SizeK, u.areaStored(900), 1e-9);
    // Δ equal to the class size: the lower row keeps the empty texts.
    params.TolEdit = "100";
    show(c);
    EXPECT_EQ(wb->labels.text("DotDiameterValueK"), "...");
    EXPECT_EQ(wb->labels.text("DotSizeValueK"), "...");

    // Inch / mil: the labels change, the record stays metric.
    wb->units.applyMode(UM_INCH_MIL);
    applyUnitLabels(wb->units, wb->labels);
    params.TolEdit = "10";
    show(c);
    EXPECT_EQ(wb->labels.text("DotDiameterValue"),
              SetVal(2, wb->units.lengthDisplayed(dm)) + " mil");
    EXPECT_EQ(wb->labels.text("LCMResult"), SetVal(2, 43000 / 40.0));
    EXPECT_NEAR(wb->MyMess.LCM, 43000 / (2.54 * 40), 1e-9);
    EXPECT_NEAR(wb->MyMess.DiamAvg, dm * 25400 / 43000, 1e-9);
}

TEST_F(Mask_Display, edgeFactorAgainstTheCircleOfEqualArea) {
    const double area = 400;
    const double circ = 2 * std::numbers::pi * std::sqrt(area / std::numbers::pi);
    struct Case {
        double edgelen;
        const char* text;
        double stored;
    };
    for (const Case k :
         {Case{circ, "100.00", 100}, Case{0, "-.--", 0}, Case{circ * 10, "-.--", 0}}) {
        wb->MyMess.clear();
        PSortedDotList c = makeClass(area, 40, false);
        c->edgelen = k.edgelen;
        show(c);
        EXPECT_EQ(wb->labels.text("LAMSEdgeFaktorRes"), k.text);
        EXPECT_NEAR(wb->MyMess.EdgeFaktor, k.stored, 1e-9);
    }
}

TEST_F(Mask_Display, spreadOverTheDotsInsideTheMargin) {
    PSortedDotList c = makeClass(150, 40, false);
    addDot(c, 100, 500, 500);
    addDot(c, 200, 600, 500);
    addDot(c, 5000, 20, 500); // centroid inside the 40-pixel margin: left out
    show(c);
    const double sizeStd = std::sqrt(2.0) * 50; // sample deviation of 100 and 200
    EXPECT_NEAR(wb->MyMess.StdDevSize, wb->units.areaStored(sizeStd), 1e-9);
    const double d1 = 2 * std::sqrt(100 / std::numbers::pi),
                 d2 = 2 * std::sqrt(200 / std::numbers::pi);
    EXPECT_NEAR(wb->MyMess.StdDevDiam, wb->units.lengthStored(std::fabs(d2 - d1) / std::sqrt(2.0)),
                1e-9);
    EXPECT_EQ(wb->labels.text("StdDevRes"),
              SetVal(3, wb->units.lengthDisplayed(std::fabs(d2 - d1) / std::sqrt(2.0))) + " µm");
    // One dot has no spread.
    PSortedDotList one = makeClass(150, 40, false);
    addDot(one, 100, 500, 500);
    show(one);
    EXPECT_EQ(wb->MyMess.StdDevSize, 0);
}

TEST_F(Mask_Display, fixedRulingAndEmptyClass) {
    // A fixed period replaces the class's period for the area and the ruling.
    params.GLScreen = fixedScreenPeriod(60, wb->units);
    EXPECT_NEAR(params.GLScreen, 43000 / (60 * 2.54), 1e-9);
    EXPECT_EQ(fixedScreenPeriod(0, wb->units), 0);
    EXPECT_EQ(fixedScreenPeriod(-5, wb->units), 0);
    show(makeClass(100, 20, false));
    EXPECT_NEAR(wb->MyMess.LCM, 60, 1e-9);
    EXPECT_NEAR(wb->MyMess.DotArea, 100 / (params.GLScreen * params.GLScreen) * 100, 1e-9);

    // A class without a period shows no area and no ruling; no class shows counts of 0.
    params.GLScreen = 0;
    wb->MyMess.clear();
    show(makeClass(0, 0, false));
    EXPECT_EQ(wb->labels.text("MaskDotAreaRes"), "---%");
    EXPECT_EQ(wb->labels.text("LCMResult"), "---");
    EXPECT_EQ(wb->MyMess.LCM, 0);
    show(nullptr);
    EXPECT_EQ(wb->labels.text("CountValue"), "0");
    EXPECT_EQ(wb->labels.text("CountValueK"), "0");
}

TEST_F(Mask_Display, resultLineOfADotMeasurement) {
    PSortedDotList c = makeClass(100, 20, false, 45);
    c->edgelen = 2 * std::numbers::pi * std::sqrt(100 / std::numbers::pi) * 1.1;
    show(c);
    wb->MESSTYPE = MT_LAMSDOT;
    EXPECT_EQ(GetMessString(*wb), "D\t25.00%\t846.46L/cm\t45.00°\t110.00\t");
}

TEST_F(Mask_Display, histogramPicture) {
    params.TolEdit = "10";
    PSortedDotList c = makeClass(1000, 40, false);
    addDot(c, 1000);
    addDot(c, 1000);
    addDot(c, 1500); // large: left of the centre, lime
    addDot(c, 700);  // small: right of the centre, blue
    show(c);
    const Plane& h = view.MaskHistImg;
    ASSERT_EQ(h.width(), 400);
    ASSERT_EQ(h.height(), 150);
    const Units& u = wb->units;
    auto rgb = [&](int x, int y) {
        return std::array<int, 3>{h.at(x, y, 2), h.at(x, y, 1), h.at(x, y, 0)};
    };
    const int large = int(roundEven(200 - u.areaDisplayed(500)));
    const int small = int(roundEven(200 + u.areaDisplayed(300)));
    // Bars start at y 103 and are drawn one column right of their bin; the fullest bin (the
    // two average dots) reaches 100 pixels up.
    EXPECT_EQ(rgb(large + 1, 102), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(rgb(small + 1, 102), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(rgb(201, 102), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(rgb(201, 4), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(rgb(large + 1, 4), (std::array<int, 3>{0, 0, 0})); // half height only
    EXPECT_EQ(rgb(100, 50), (std::array<int, 3>{0, 0, 0}));      // black plot area
    EXPECT_EQ(rgb(100, 140), (std::array<int, 3>{255, 255, 255}));
}

TEST(Mask_Classes, sizeClassLimits) {
    EXPECT_EQ(sizeClassOf(1100, 1000, 100), SizeClass::Large);
    EXPECT_EQ(sizeClassOf(900, 1000, 100), SizeClass::Small);
    EXPECT_EQ(sizeClassOf(1099.9, 1000, 100), SizeClass::Within);
    EXPECT_EQ(sizeClassOf(1000, 1000, 0), SizeClass::Large);
    EXPECT_EQ(sizeClassOf(999, 1000, 0), SizeClass::Small);
}

} // namespace
} // namespace taviron
