/*
 * Tests the plate alternative routines on a synthetic dot lattice. PlateScene draws the discs,
 * runs AnalyzeTRANSImage once with a Recorder that captures its progress, and makes GAlternative
 * the active class. The tests then check the analysis result, the values, labels and rbmp overlay
 * that ShowAlternative writes for dark, light and absent classes, and how AlternativeStep cycles
 * through the classes. Each test builds its own scene, so no state carries over between tests.
 */
#include "measure/plate_alternative.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <vector>

#include "../analysis/lattice_fixtures.h"
#include "analysis/alternatives.h"
#include "app/progress.h"
#include "app/value_text.h"
#include "app/workbench.h"

namespace taviron {
namespace {

// Keeps every progress value in order, so the exact sequence of steps can be compared.
struct Recorder : NullProgress {
    std::vector<int> steps;
    void progress(int p) override { steps.push_back(p); }
};

// A plate image: dots of radius r at period 30 (upright) on the other colour.
struct PlateScene {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    Recorder rec;

    // darkDots draws dark discs on light ground, otherwise light discs on dark ground; r is the
    // disc radius in pixels.
    PlateScene(bool darkDots, double r = 8) {
        const uint8_t ground = darkDots ? testing::Light : testing::Dark;
        const uint8_t dot = darkDots ? testing::Dark : testing::Light;
        for (int y = 0; y < ImHeight; ++y)
            for (int x = 0; x < ImWidth; ++x)
                wb->dbmp.setGrey(x, y, ground);
        for (auto c : testing::latticeCentres(30, 0, 20))
            testing::drawDisc(wb->dbmp, c.x, c.y, r, dot);
        wb->rbmp.assign(wb->dbmp);
        // Filling ThImage with 128 gives every pixel the same threshold.
        ctx->ThImage.fill(128);
        AnalyzeTRANSImage(*ctx, wb->dbmp, wb->rbmp, 0, rec, 10, false, 0, 0);
        ctx->ActAlternative = ctx->GAlternative;
        // rbmp is reset to the plain image after the analysis, so the overlay checks below see
        // only what ShowAlternative paints.
        wb->rbmp.assign(wb->dbmp);
    }
};

TEST(PlateAlternative_Analyze, findsTheScreenAndReportsProgress) {
    PlateScene s(true);
    // The analysis must report exactly these five steps, in this order.
    EXPECT_EQ(s.rec.steps, (std::vector<int>{0, 20, 50, 80, 100}));
    EXPECT_TRUE(s.ctx->ResAvail);
    ASSERT_NE(s.ctx->GAlternative, nullptr);
    EXPECT_GE(s.ctx->GAlternativencount, 1);
    const TSortedDotList& a = *s.ctx->GAlternative;
    EXPECT_TRUE(a.isBlack);
    EXPECT_NEAR(a.distance, 30, 0.1);
    ASSERT_NE(s.ctx->MaxDot, nullptr);
    // MaxDot must be at least as large as every dot that is not on the border.
    for (PDot d = s.ctx->GDotList; d; d = d->next)
        if (!d->border) {
            EXPECT_LE(d->fsize, s.ctx->MaxDot->fsize);
        }
}

TEST(PlateAlternative_Show, darkClassValuesLabelsAndOverlay) {
    PlateScene s(true);
    Workbench& wb = *s.wb;
    const TSortedDotList& a = *s.ctx->ActAlternative;
    ShowAlternative(wb, *s.ctx, &a, false, 0, nullptr, nullptr);
    // A dark class shows the light share of the cell.
    const double A = 100 - a.area / (a.distance * a.distance) * 100;
    EXPECT_DOUBLE_EQ(wb.MyMess.DotArea, A);
    EXPECT_NEAR(A, 100 - std::numbers::pi * 8.5 * 8.5 / 9, 3); // the disc with its edge weight
    EXPECT_EQ(wb.labels.text("PlateDotAreaRes"), SetVal(2, A) + "%");
    // 43000 / (2.54 · 30) ≈ 564.3 L/cm.
    EXPECT_NEAR(wb.MyMess.LCM, 43000 / (2.54 * 30), 2);
    EXPECT_EQ(wb.labels.text("PlateLCMResult"), SetVal(2, 43000 / (2.54 * a.distance)));
    EXPECT_DOUBLE_EQ(wb.MyMess.Alpha, 90 - a.alpha);
    EXPECT_NEAR(wb.MyMess.Alpha, 0, 0.01);
    EXPECT_EQ(wb.labels.text("PlateAlphaRes"), SetVal(2, 90 - a.alpha) + "°");
    EXPECT_NEAR(wb.MyMess.DiamAvg, 2 * std::sqrt(a.area / std::numbers::pi) * 25400 / 43000, 1e-9);
    EXPECT_EQ(wb.labels.text("EFRes"), "--.-"); // no edge factor for dark dots
    EXPECT_EQ(wb.MyMess.EdgeFaktor, 0);
    EXPECT_GE(wb.MyMess.StdDevDiam, 0);
    EXPECT_LT(wb.MyMess.StdDevDiam, 0.5); // equal discs
    // Dark dots cyan, with the cell that has the dot at its corner (red).
    const TDot& d = *a.dots->dots;
    // Three pixels up and left of the centroid lies about 4.2 pixels from it, well inside the disc
    // of radius 8, so it must be painted cyan.
    const int x = d.swp.X - 3, y = d.swp.Y - 3;
    EXPECT_EQ(wb.rbmp.at(x, y, 0), 255);
    EXPECT_EQ(wb.rbmp.at(x, y, 1), 255);
    EXPECT_EQ(wb.rbmp.at(x, y, 2), 0);
    // Ten pixels below the centroid lies outside the disc, on the red cell outline.
    for (int k : {0, 1, 2})
        EXPECT_EQ(wb.rbmp.at(d.swp.X, d.swp.Y + 10, k), k == 2 ? 255 : 0);
    // A fixed screen replaces the period.
    ShowAlternative(wb, *s.ctx, &a, false, 25, nullptr, nullptr);
    // A fixed screen of 25 replaces the period, so the cell is 25² = 625 pixels².
    EXPECT_DOUBLE_EQ(wb.MyMess.DotArea, 100 - a.area / 625 * 100);
}

TEST(PlateAlternative_Show, lightClassEdgeFactor) {
    PlateScene s(false, 10);
    const TSortedDotList* a = s.ctx->ActAlternative;
    ASSERT_NE(a, nullptr);
    ASSERT_FALSE(a->isBlack);
    Workbench& wb = *s.wb;
    ShowAlternative(wb, *s.ctx, a, true, 0, nullptr, nullptr);
    EXPECT_NEAR(wb.MyMess.DotArea, a->area / (a->distance * a->distance) * 100, 1e-9);
    const double D = 2 * std::sqrt(a->area / std::numbers::pi) * 25400 / 43000;
    // The edge factor is the edge length over the circumference of the circle of equal area, in
    // percent, and never falls below 100.
    const double EF = std::max(100.0, a->edgelen * 25.4 / 43000 * 100000 / (D * std::numbers::pi));
    EXPECT_NEAR(wb.MyMess.EdgeFaktor, EF, 1e-9);
    EXPECT_EQ(wb.labels.text("EFRes"), SetVal(2, EF));
    const TDot& d = *a->dots->dots; // yellow; with the mask the 0 of blue keeps the image
    // The blue channel still holds the image value, because the mask keeps the image where the
    // colour has 0.
    EXPECT_EQ(wb.rbmp.at(d.swp.X, d.swp.Y, 0), testing::Light);
    EXPECT_EQ(wb.rbmp.at(d.swp.X, d.swp.Y, 1), 255);
    EXPECT_EQ(wb.rbmp.at(d.swp.X, d.swp.Y, 2), 255);
}

TEST(PlateAlternative_Show, noClassLeavesTheLabelsBlank) {
    PlateScene s(true);
    Workbench& wb = *s.wb;
    wb.labels.set("PlateDotAreaRes", "12.00%");
    // This copy lets the test prove that a null class paints nothing.
    const Plane before = wb.rbmp;
    ShowAlternative(wb, *s.ctx, nullptr, false, 0, nullptr, nullptr);
    EXPECT_EQ(wb.labels.text("PlateDotAreaRes"), "---%");
    EXPECT_EQ(wb.labels.text("PlateAlphaRes"), "---°");
    EXPECT_TRUE(wb.rbmp == before);
}

TEST(PlateAlternative_Step, needsAnImageAndCycles) {
    PlateScene s(true);
    Workbench& wb = *s.wb;
    wb.MyMess.aType = MT_PLATEDOT;
    // Without an image the step fails and the active class stays at the first one.
    EXPECT_FALSE(AlternativeStep(wb, *s.ctx, false, 0, nullptr, nullptr));
    EXPECT_EQ(s.ctx->ActAlternative, s.ctx->GAlternative);
    const int n = s.ctx->GAlternativencount;
    // After as many steps as there are classes, the active class wraps back to the first.
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(AlternativeStep(wb, *s.ctx, true, 0, nullptr, nullptr));
    EXPECT_EQ(s.ctx->ActAlternative, s.ctx->GAlternative); // past the last back to the first
    EXPECT_EQ(wb.MESSTYPE, MT_PLATEDOT);
}

} // namespace
} // namespace taviron
