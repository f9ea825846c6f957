// Line structure of the Structure page on rendered plate line patterns.

#include <gtest/gtest.h>

#include <memory>

#include "app/value_text.h"
#include "mask_test_util.h"
#include "measure/structure_lines.h"

namespace taviron {
namespace {

synth::Scene plateLines(double periodUm, double widthUm, double angle) {
    synth::Scene s;
    s.kind = synth::PatternKind::Lines;
    s.material = synth::plateMaterial();
    s.lines = {periodUm, widthUm, angle, 0.0};
    s.blurSigma = 1.0;
    return s;
}

// Each case renders a plate line pattern and checks that the dark share, the first period and the
// line width agree with the rendered truth. The expected width is derived as period × dark share /
// 100: a 40 period with a dark share of 30 expects 40 × 30 / 100 = 12, within 1.5.
TEST(Structure_Lines, darkSharePeriodAndLineWidth) {
    struct Case {
        double period, width, angle;
        int units;
    };
    for (const Case c : {Case{40, 12, 30, UM_METRIC}, Case{60, 25, 0, UM_INCH_MIL},
                         Case{30, 10, 75, UM_INCH_MICRON}}) {
        testing::RenderedImage img =
            testing::renderAndLoad(plateLines(c.period, c.width, c.angle), PG_STRUCTURE);
        Workbench& wb = *img.wb;
        // The unit mode is set before the analysis, so the period and frequency labels are written
        // in that mode. The lookups below expect " mil" only for UM_INCH_MIL and " L/cm" only for
        // UM_METRIC.
        wb.units.applyMode(c.units);
        auto ctx = std::make_unique<AnalysisContext>();
        NullProgress sink;
        // The call returns the dark share and also fills MyMess and the labels. The checks compare
        // both, and r.darkShare is a fraction, so it is scaled by 100 before comparing.
        const LinePatternResult r = StructAutoLineClick(wb, *ctx, nullptr, sink);
        const double dark = img.truth.darkShare;
        EXPECT_EQ(wb.MESSTYPE, MT_PLATEMG);
        EXPECT_EQ(wb.MyMess.aType, MT_PLATEMG);
        EXPECT_NEAR(wb.MyMess.DotArea, dark, 1.0) << c.period;
        EXPECT_NEAR(r.darkShare * 100, dark, 1.0);
        // About 2 % short, as the mask's line pattern.
        EXPECT_NEAR(wb.MyMess.Periode1, c.period, 0.03 * c.period) << c.period;
        EXPECT_NEAR(wb.MyMess.LineWidth, c.period * dark / 100, 1.5) << c.period;
        // LineTol is only bounded to 0..100 here, and its label must show the stored value with
        // the unit's digits.
        EXPECT_GE(wb.MyMess.LineTol, 0);
        EXPECT_LE(wb.MyMess.LineTol, 100);
        EXPECT_EQ(wb.labels.text("PLineStructRes"),
                  SetVal(wb.units.Digits, wb.MyMess.LineTol) + "%");
        const char* unit = c.units == UM_INCH_MIL ? " mil" : " µm";
        const char* freq = c.units == UM_METRIC ? " L/cm" : " LPI";
        EXPECT_NE(wb.labels.text("PeriodePlate").find(unit), std::string::npos);
        EXPECT_NE(wb.labels.text("FreqPlate").find(freq), std::string::npos);
        EXPECT_EQ(wb.labels.text("SStructAreaREs"),
                  SetVal(wb.units.Digits, wb.MyMess.DotArea) + "%");
        // A second period is set exactly when a second frequency peak (maxf2 > 0) was found.
        EXPECT_EQ(wb.MyMess.Periode2 == 0, wb.maxf2 <= 0);
    }
}

// The fields and labels are filled as a previous line analysis would leave them, so the checks
// below show that a blank picture clears them.
TEST(Structure_Lines, blankImageLeavesNoOlderValues) {
    synth::Scene s;
    s.kind = synth::PatternKind::Blank;
    s.material = synth::plateMaterial();
    testing::RenderedImage img = testing::renderAndLoad(s, PG_STRUCTURE);
    Workbench& wb = *img.wb;
    // What an earlier line structure left.
    wb.MyMess.Periode1 = 40;
    wb.MyMess.LineWidth = 12;
    wb.MyMess.Freq1 = 250;
    wb.labels.set("PLineStructRes", "12.00%");
    wb.labels.set("PeriodePlate", "40.00 - 0.00 µm");
    wb.labels.set("FreqPlate", "250.00 - 0.00 L/cm");
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    StructAutoLineClick(wb, *ctx, nullptr, sink);
    // No frequency: no period, no width, the labels reset, the dark share of 0.
    ASSERT_EQ(wb.maxf, 0);
    EXPECT_EQ(wb.MyMess.Periode1, 0);
    EXPECT_EQ(wb.MyMess.Periode2, 0);
    EXPECT_EQ(wb.MyMess.LineWidth, 0);
    EXPECT_EQ(wb.MyMess.Freq1, 0);
    EXPECT_EQ(wb.labels.text("PLineStructRes"), "---");
    // After a reset, the labels hold only their bare unit text.
    EXPECT_EQ(wb.labels.text("PeriodePlate"), "µm");
    EXPECT_EQ(wb.labels.text("FreqPlate"), "/mm");
    EXPECT_EQ(wb.MESSTYPE, MT_PLATEMG);
}

// The five cases fit T = 10000 + k clamped to 0..10000: −2500 gives 7500, k ≤ −10000 gives 0 and k
// ≥ 0 gives 10000.
TEST(Structure_Lines, toleranceOfTheComparison) {
    struct Case {
        int k, T;
    };
    for (const Case c :
         {Case{-20000, 0}, Case{-10000, 0}, Case{-2500, 7500}, Case{0, 10000}, Case{300, 10000}})
        EXPECT_EQ(lineStructureTolerance(c.k), c.T) << c.k;
}

} // namespace
} // namespace taviron
