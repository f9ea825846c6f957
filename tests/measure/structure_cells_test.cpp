// Pattern cells of the Structure page and of the LAMS pixel pattern on rendered micro cells, and
// the Structure display of hand-made classes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "analysis/alternatives.h"
#include "app/result_labels.h"
#include "app/value_text.h"
#include "imaging/geometry.h"
#include "mask_test_util.h"
#include "measure/mask_measure.h"
#include "measure/structure_cells.h"

namespace taviron {
namespace {

synth::Scene microCells(double periodUm, double openingUm, double angle, bool light,
                        synth::Material m) {
    synth::Scene s;
    s.kind = synth::PatternKind::MicroCells;
    s.material = m;
    s.cells = {periodUm, angle, openingUm, synth::DotShape::Square, light};
    s.blurSigma = 1.0;
    return s;
}

struct CellCase {
    double periodUm, openingUm, angle;
    bool light;
    double angleShown; // the folded angle the page shows
    double shareTol;   // points
};

class Structure_Cells : public ::testing::TestWithParam<CellCase> {};

// The micro dot of each cell is the flat part around the cell centre in the inverted texture
// picture: its share of the cell is the dark share of the surface, whichever side is light.
TEST_P(Structure_Cells, darkShareRulingAndAngleOnPlateCells) {
    const CellCase c = GetParam();
    testing::RenderedImage img = testing::renderAndLoad(
        microCells(c.periodUm, c.openingUm, c.angle, c.light, synth::plateMaterial()),
        PG_STRUCTURE);
    Workbench& wb = *img.wb;
    wb.MyMess.EdgeFaktor = 77; // an older record is not carried over
    auto ctx = std::make_unique<AnalysisContext>();
    StructureParams params;
    params.WSILcmPlate = SetVal(0, 10000.0 / c.periodUm);
    StructureView view;
    NullProgress sink;
    AnalyzeStructurebtnClick(wb, *ctx, wb.fft, params, view, sink);

    const double ruling = 10000.0 / c.periodUm;
    EXPECT_EQ(wb.MESSTYPE, MT_PLATEWSIAREA);
    EXPECT_EQ(wb.MyMess.aType, MT_PLATEWSIAREA);
    EXPECT_NEAR(wb.MyMess.DotArea, img.truth.darkShare, c.shareTol);
    EXPECT_GT(wb.MyMess.LCM, ruling * 0.995);
    EXPECT_LT(wb.MyMess.LCM, ruling * 1.025);
    EXPECT_NEAR(wb.MyMess.Alpha, c.angleShown, 0.5);
    EXPECT_EQ(wb.MyMess.EdgeFaktor, 0);
    EXPECT_EQ(wb.labels.text("SStructAreaREs"), SetVal(wb.units.Digits, wb.MyMess.DotArea) + "%");
    EXPECT_EQ(wb.labels.text("SLCMResult"),
              SetVal(wb.units.Digits, wb.units.rulingDisplayed(ctx->ActAlternative->distance)));
    EXPECT_EQ(wb.labels.text("SAlphaRes"), SetVal(wb.units.Digits, wb.MyMess.Alpha) + "°");
    EXPECT_EQ(wb.labels.text("SCountValue"), std::to_string(wb.MyMess.CountAvg));
    EXPECT_GT(wb.MyMess.CountAvg + wb.MyMess.CountG + wb.MyMess.CountK, 300);
    // The mask labels stay empty: the result belongs to the Structure page.
    EXPECT_EQ(wb.labels.text("MaskDotAreaRes"), "---%");
    EXPECT_EQ(wb.labels.text("LAMSEdgeFaktorRes"), "-.--");
    EXPECT_EQ(view.WSILcmPlate, std::to_string(roundEven(10000.0 / c.periodUm)));
    // The strip histogram picture is an empty frame.
    EXPECT_EQ(view.PlateStructHist.width(), PlateStructHistWidth);
    EXPECT_EQ(view.PlateStructHist.at(50, 50, 0), 255);
    EXPECT_EQ(view.PlateStructHist.at(0, 50, 0), 0);
}

// 564, 833 and 385 L/cm; the 30° lattices show as 60°. At 30° the share reads high: dark
// openings +2.2 points, light openings +2.5 (833 L/cm) and +4.5 (385 L/cm, smaller opening).
INSTANTIATE_TEST_SUITE_P(Rulings, Structure_Cells,
                         ::testing::Values(CellCase{17.73, 10, 45, true, 45, 1.5},
                                           CellCase{17.73, 10, 45, false, 45, 1.5},
                                           CellCase{12, 6.7, 45, false, 45, 1.5},
                                           CellCase{26, 14.5, 45, false, 45, 1.5},
                                           CellCase{26, 14.5, 30, false, 60, 2.5},
                                           CellCase{12, 6.7, 30, true, 60, 3.0},
                                           CellCase{26, 14, 30, true, 60, 5.0}));

// The LAMS pixel pattern keeps its opening share from 333 to 833 L/cm with the ring's period
// as the cells' provisional period.
TEST(Structure_PixelPattern, openingShareOverTheRulings) {
    for (double ruling : {333.0, 564.0, 833.0}) {
        const double period = 10000.0 / ruling;
        const double opening = period * std::sqrt(0.314);
        testing::RenderedImage img = testing::renderAndLoad(
            microCells(period, opening, 45, true, synth::lamsMaterial()), PG_LAMS);
        Workbench& wb = *img.wb;
        auto ctx = std::make_unique<AnalysisContext>();
        MaskParams params;
        params.WSILcm = SetVal(0, ruling);
        MaskView view;
        NullProgress sink;
        AnalyzeMaskStructClick(wb, *ctx, wb.fft, params, view, sink);
        EXPECT_NEAR(wb.MyMess.DotArea, img.truth.dotArea, 1.5) << ruling;
        EXPECT_NEAR(wb.MyMess.LCM, ruling, 0.025 * ruling) << ruling;
    }
}

TEST(Structure_Angle, foldedIntoZeroToNinety) {
    const double rad = std::numbers::pi / 180;
    struct Case {
        double wDeg, shown;
    };
    // A spectrum direction w shows −w, folded: −30° as 60°, 135° as 45°.
    for (const Case c : {Case{30, 60}, Case{-135, 45}, Case{-45, 45}, Case{0, 0}, Case{-90, 90},
                         Case{-200, 20}, Case{95, 85}})
        EXPECT_NEAR(patternAngle(c.wDeg * rad), c.shown, 1e-9) << c.wDeg;
}

struct StructDisplay : ::testing::Test {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    StructureParams params;
    StructureView view;
    NullProgress sink;
    uint16_t nextID = 2;

    StructDisplay() { wb->units.Digits = 2; }

    PSortedDotList makeClass(double area, double distance, double alpha = 45) {
        PSortedDotList c = NewSortedDotList(*ctx, false);
        c->area = area;
        c->distance = distance;
        c->alpha = alpha;
        return c;
    }
    void addDot(PSortedDotList c, int fsize, int x = 640, int y = 512) {
        PDot d = ctx->Store.newDot();
        d->ID = nextID++;
        d->fsize = fsize;
        d->isblack = false;
        d->swp = {x, y};
        d->Outrect = {x, y, x + 1, y};
        c->dots = NewDotList(ctx->Store, d, c->dots);
        ++c->Count;
    }
    void show(PSortedDotList c, bool grid = true) {
        ShowPlateStructAlternative(*wb, *ctx, c, 2, grid, params, view, sink);
    }
};

using Structure_Display = StructDisplay;

TEST_F(Structure_Display, dotAreaIsTheMicroDotShareInBothViews) {
    for (bool dens : {false, true}) {
        wb->isDens = dens;
        PSortedDotList c = makeClass(100, 20);
        addDot(c, 100);
        show(c);
        EXPECT_NEAR(wb->MyMess.DotArea, 25, 1e-12) << dens;
        EXPECT_EQ(wb->labels.text("SStructAreaREs"), "25.00%");
    }
}

TEST_F(Structure_Display, toleranceLimitsAndLowerLimitOnlyBelowTheClassSize) {
    params.TolEditPlate = "10"; // Δ = 100 of a class size 1000
    PSortedDotList c = makeClass(1000, 40);
    for (int s : {900, 901, 1000, 1099, 1100})
        addDot(c, s);
    show(c);
    EXPECT_EQ(wb->MyMess.CountAvg, 3); // 901, 1000, 1099
    EXPECT_EQ(wb->MyMess.CountG, 1);   // 1100 = area + Δ
    EXPECT_EQ(wb->MyMess.CountK, 1);   // 900 = area − Δ
    EXPECT_EQ(wb->labels.text("SCountValueG"), "1");
    EXPECT_GT(wb->MyMess.SizeK, 0);
    EXPECT_NE(wb->labels.text("SDotSizeValueK"), "...");

    // Δ ≥ the class size: no lower limit; one dot: no spread.
    params.TolEditPlate = "100";
    PSortedDotList one = makeClass(1000, 40);
    addDot(one, 1000);
    wb->MyMess.clear();
    show(one);
    EXPECT_EQ(wb->MyMess.SizeK, 0);
    EXPECT_EQ(wb->MyMess.DiamK, 0);
    EXPECT_EQ(wb->labels.text("SDotSizeValueK"), "...");
    EXPECT_EQ(wb->MyMess.StdDevSize, 0);
    EXPECT_EQ(wb->MyMess.DSTol, 100);
}

TEST_F(Structure_Display, gridAnnotationOnlyStrictlyBetweenThirtyAndSixtyDegrees) {
    for (const auto& [alpha, annotated] : {std::pair{30.0, false}, std::pair{30.5, true},
                                           std::pair{60.0, false}, std::pair{45.0, true}}) {
        PSortedDotList c = makeClass(100, 20, alpha);
        addDot(c, 100);
        show(c);
        EXPECT_EQ(!view.mask.gridTexts.empty(), annotated) << alpha;
        show(c, false);
        EXPECT_TRUE(view.mask.gridTexts.empty());
    }
}

} // namespace
} // namespace taviron
