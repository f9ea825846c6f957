// Records no print form can give are never results.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/result_range.h"

namespace taviron {
namespace {

TEST(App_ResultRange, physicallyImpossibleRecordsAreNamed) {
    // 43000 ppi: a 1280 x 1024 picture is about 965 µm across.
    constexpr double Ppi = 43000;
    // A record inside every limit; each spoiled case starts from a copy of it, so only one field
    // is out of range.
    TMessung good;
    good.aType = MT_LAMSDOT;
    good.DotArea = 31.8;
    good.LCM = 60;
    good.Alpha = -15;
    good.DiamAvg = 120;
    good.SizeAvg = 11000;
    good.CountAvg = 40;
    EXPECT_EQ(resultRangeProblem(good, Ppi, 1280, 1024), "");
    TMessung full = good;
    full.DotArea = 100;
    // DotArea of exactly 100 passes while 100.5 fails below, so the upper bound is inclusive.
    EXPECT_EQ(resultRangeProblem(full, Ppi, 1280, 1024), "");

    const struct {
        const char* what;
        void (*spoil)(TMessung&);
    } cases[] = {
        {"dot area", [](TMessung& m) { m.DotArea = -1125144.88; }},
        {"dot area", [](TMessung& m) { m.DotArea = 100.5; }},
        {"dot area", [](TMessung& m) { m.DotArea = std::nan(""); }},
        {"mean diameter", [](TMessung& m) { m.DiamAvg = 4488487; }},
        {"mean diameter", [](TMessung& m) { m.DiamAvg = -3; }},
        {"line width", [](TMessung& m) { m.LineWidth = 5000; }},
        {"mean dot size", [](TMessung& m) { m.SizeAvg = 1e9; }},
        {"size deviation", [](TMessung& m) { m.StdDevSize = -1; }},
        {"ruling", [](TMessung& m) { m.LCM = -60; }},
        {"count", [](TMessung& m) { m.CountG = -2; }},
        {"period 1", [](TMessung& m) { m.Periode1 = std::numeric_limits<double>::infinity(); }},
        {"line structure share",
         [](TMessung& m) {
             // Changing the type to a plate structure record makes LineTol of 140 the field
             // checked, reported as the line structure share.
             m.aType = MT_PLATEMG;
             m.LineTol = 140;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMessung m = good;
        c.spoil(m);
        // An empty string means no problem; otherwise the text must name the spoiled field.
        const std::string why = resultRangeProblem(m, Ppi, 1280, 1024);
        EXPECT_NE(why.find(c.what), std::string::npos) << why;
    }
    // The picture's size sets the limit: the same diameter fits a coarser scale.
    TMessung wide = good;
    // 2000 µm is beyond the limit the picture gives at 43000 ppi. At 10000 ppi the 1280-pixel
    // width alone spans 1280 / 10000 × 25400 ≈ 3251 µm, so the same diameter is accepted.
    wide.DiamAvg = 2000;
    EXPECT_NE(resultRangeProblem(wide, Ppi, 1280, 1024), "");
    EXPECT_EQ(resultRangeProblem(wide, 10000, 1280, 1024), "");
}

} // namespace
} // namespace taviron
