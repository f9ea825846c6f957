// Pixel pattern and line pattern of the mask, and the manual dot selection.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/alternatives.h"
#include "mask_test_util.h"
#include "measure/line_pattern.h"
#include "measure/mask_measure.h"

namespace taviron {
namespace {

synth::Scene cellPattern(double periodUm, double openingUm, double angle) {
    synth::Scene s;
    s.kind = synth::PatternKind::MicroCells;
    s.material = synth::lamsMaterial();
    s.cells = {periodUm, angle, openingUm, synth::DotShape::Square, true};
    s.blurSigma = 1.0;
    return s;
}

TEST(Mask_PixelPattern, nominalRulingIsFoundWithItsGrid) {
    // 564 L/cm at 43000 pixels per inch: a period of 30 pixels, cells at 45°.
    testing::RenderedImage img = testing::renderAndLoad(cellPattern(10000.0 / 564, 10, 45));
    Workbench& wb = *img.wb;
    auto ctx = std::make_unique<AnalysisContext>();
    MaskParams params;
    params.WSILcm = ""; // empty: 1432.56 / LUnits, written back rounded
    MaskView view;
    NullProgress sink;
    AnalyzeMaskStructClick(wb, *ctx, wb.fft, params, view, sink);
    EXPECT_EQ(view.WSILcm, "564");
    EXPECT_EQ(wb.MESSTYPE, MT_LAMSWSI);
    EXPECT_FALSE(view.dotDetails);
    EXPECT_NEAR(wb.MyMess.LCM, 564, 0.01 * 564);
    EXPECT_NEAR(wb.MyMess.Alpha, 45, 1.0);
    ASSERT_NE(ctx->ActAlternative, nullptr);
    EXPECT_GT(ctx->ActAlternative->Count, 500);
    // The cells' size counts every light pixel of the opening, its edge ring included, so the
    // area share is the opening share of 31.8 %.
    const double opening = 100.0 * 10 * 10 / (17.730 * 17.730);
    EXPECT_NEAR(wb.MyMess.DotArea, opening, 2.0);
    // The grid table holds the cells; the annotation is written for a 45° pattern.
    int filled = 0;
    for (int i = 0; i < GridCols; ++i)
        for (int j = 0; j < GridRows; ++j)
            filled += ctx->GGrid.at(i, j).p != nullptr;
    EXPECT_GT(filled, 300);
    EXPECT_GT(view.gridTexts.size(), 20u);
}

TEST(Mask_PixelPattern, rulingTextOfTheEdit) {
    Units u;
    EXPECT_EQ(pixelPatternRuling("564", u), 564);
    EXPECT_NEAR(pixelPatternRuling("", u), 1432.56 / 2.54, 1e-9);
    EXPECT_NEAR(pixelPatternRuling("abc", u), 1432.56 / 2.54, 1e-9);
    EXPECT_NEAR(pixelPatternRuling("-3", u), 1432.56 / 2.54, 1e-9);
    u.applyMode(UM_INCH_MICRON);
    EXPECT_NEAR(pixelPatternRuling("", u), 1432.56, 1e-9);
}

TEST(Mask_LinePattern, periodWidthAndDarkShare) {
    // Light (ablated) lines of 12 µm every 40 µm at 30°: dark share 70 %, dark width 28 µm.
    synth::Scene s;
    s.kind = synth::PatternKind::Lines;
    s.material = synth::lamsMaterial();
    s.lines = {40.0, 12.0, 30.0, 0.0};
    s.blurSigma = 1.0;
    testing::RenderedImage img = testing::renderAndLoad(s);
    Workbench& wb = *img.wb;
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    AutoLine(wb, *ctx, nullptr, sink);
    EXPECT_EQ(wb.MESSTYPE, MT_LAMSMG);
    EXPECT_NEAR(wb.MyMess.DotArea, 70, 1.0);
    // The peak refinement of the spectrum averages the radius over a square around the peak;
    // the coefficients beside the ring lie farther out, so the period comes out about 2 % short.
    EXPECT_NEAR(wb.MyMess.Periode1, 40, 0.03 * 40);
    EXPECT_NEAR(wb.MyMess.Freq1, 250, 0.03 * 250);
    EXPECT_NEAR(wb.MyMess.LineWidth, 28, 1.0);
    EXPECT_NE(wb.labels.text("PeriodeLabel").find(" µm"), std::string::npos);
    EXPECT_NE(wb.labels.text("FreqLabel").find(" L/cm"), std::string::npos);
    EXPECT_NE(wb.labels.text("LineWidthRes").find(" ± "), std::string::npos);

    // On another page only the dark share is measured.
    wb.page = PG_PLATE;
    wb.MyMess.clear();
    AutoLine(wb, *ctx, nullptr, sink);
    EXPECT_NEAR(wb.MyMess.DotArea, 70, 1.0);
    EXPECT_EQ(wb.MyMess.Periode1, 0);
    EXPECT_EQ(wb.labels.text("PeriodeLabel"), "µm");
}

TEST(Mask_Manual, emptyClassFirstThenClickedDots) {
    testing::RenderedImage img = testing::renderAndLoad(testing::lamsScreen(60, 0, 20));
    Workbench& wb = *img.wb;
    auto ctx = std::make_unique<AnalysisContext>();
    MaskParams params;
    MaskView view;
    NullProgress sink;
    ManMaskStart(wb, *ctx, params, view, sink);
    EXPECT_EQ(wb.MESSTYPE, MT_LAMSDOT);
    EXPECT_EQ(wb.labels.text("CountValue"), "0");
    EXPECT_EQ(wb.MyMess.CountAvg + wb.MyMess.CountG + wb.MyMess.CountK, 0);
    // A click on the dot at the image centre adds it; the page follows.
    ASSERT_EQ(EditAlternativeDot(*ctx, 640, 512, false, false, true), DotEdit::Added);
    ShowActiveMaskAlternative(wb, *ctx, params, view, sink);
    EXPECT_EQ(wb.MyMess.CountAvg, 1);
    EXPECT_EQ(wb.MESSTYPE, MT_LAMSDOT);
    EXPECT_GT(wb.MyMess.SizeAvg, 0);
    // A second click removes it again.
    ASSERT_EQ(EditAlternativeDot(*ctx, 640, 512, false, false, true), DotEdit::Removed);
    ShowActiveMaskAlternative(wb, *ctx, params, view, sink);
    EXPECT_EQ(wb.MyMess.CountAvg, 0);
}

} // namespace
} // namespace taviron
