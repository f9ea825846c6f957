// The burl (micro dot) measurement of the Plate page on generated plates of light micro dots:
// ruling, angle, diameter and dot area, the size limit, the size correction of the contrast bar
// and the thresholds of the bar's low end.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/result_labels.h"
#include "film_fixture.h"

namespace taviron::test {
namespace {

TEST(Burl_Rules, sizeLimitSizeCorrectionAndThresholds) {
    EXPECT_EQ(burlSizeLimit(20, 43000), 900); // radius 16.93 pixels
    EXPECT_EQ(burlSizeLimit(0, 43000), 0);
    EXPECT_EQ(burlSizeLimit(-1, 43000), 0);
    EXPECT_EQ(burlSizeLimit(std::nan(""), 43000), 0);

    struct Size {
        int fsize, fedge, P, size;
    };
    // -10: + 1.25 edge; 0: + edge; 30: − 0.5 edge; halves to the even neighbour.
    for (const Size c : {Size{100, 40, -10, 150}, Size{100, 40, 0, 140}, Size{100, 40, 30, 80},
                         Size{100, 2, -10, 102}, Size{100, 6, -10, 108}, Size{100, 5, 30, 98},
                         Size{100, 3, 30, 98}, Size{100, 40, 10, 120}, Size{100, 40, -4, 144}})
        EXPECT_EQ(burlDotSize(c.fsize, c.fedge, c.P), c.size)
            << c.fsize << " " << c.fedge << " " << c.P;

    struct Th {
        int T, th, P, out;
    };
    for (const Th c : {Th{33, 33, 0, 5}, Th{33, 24, 0, 8}, Th{24, 33, 0, 2}, Th{33, 33, 30, 35},
                       Th{33, 33, -10, 0}, Th{0, 200, -5, 0}, Th{200, 0, 30, 49}})
        EXPECT_EQ(burlThreshold(c.T, c.th, c.P), c.out) << c.T << " " << c.th << " " << c.P;
}

struct BurlCase {
    double rulingLcm, dotArea; // 8 to 15 µm dots
};

class Burl_Measure : public ::testing::TestWithParam<BurlCase> {};

// Ruling, angle and diameter close to the truth; the dot area counts the edges whole and reads
// high by the diameter's excess.
TEST_P(Burl_Measure, closeToTruth) {
    const BurlCase c = GetParam();
    const auto& img = cachedFilm(burlPlate(c.rulingLcm, c.dotArea));
    ASSERT_GE(img.truth.elementDiameterUm, 7.9);
    ASSERT_LE(img.truth.elementDiameterUm, 15.1);
    FilmBench b(img);
    applyUnitLabels(b.wb->units, b.wb->labels);
    b.plate.ManOn = true;
    const PlateOutcome out = KodakDotbtnClick(*b.wb, *b.ctx, b.plate, b.burl, {}, b.progress);
    ASSERT_TRUE(out.ran);
    EXPECT_FALSE(out.addStatistic);
    EXPECT_TRUE(out.drawHist && out.showDotAreaPanel);
    EXPECT_FALSE(b.plate.ManOn);
    const TSortedDotList* a = b.ctx->ActAlternative;
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isBlack);
    EXPECT_EQ(a->next, nullptr);
    const TMessung& m = b.wb->MyMess;
    EXPECT_EQ(m.aType, MT_NXBURL);
    EXPECT_EQ(b.wb->MESSTYPE, MT_NXBURL);
    EXPECT_NEAR(m.LCM, c.rulingLcm, 0.005 * c.rulingLcm);
    EXPECT_NEAR(m.Alpha, 15, 0.3);
    EXPECT_NEAR(m.DiamAvg, img.truth.elementDiameterUm + 1.2, 0.6);
    const double rel = m.DotArea / c.dotArea;
    EXPECT_GT(rel, 1.15);
    EXPECT_LT(rel, 1.36);
    EXPECT_EQ(GetMessString(*b.wb)[0], 'A' + MT_NXBURL);
}

INSTANTIATE_TEST_SUITE_P(Plates, Burl_Measure,
                         ::testing::Values(BurlCase{150, 1.13}, BurlCase{120, 1.5},
                                           BurlCase{100, 1.77}));

// A size limit below the dots, a limit that is no number and the bar's low end (every threshold
// 0, so every pixel is light) leave an empty class.
TEST(Burl_Measure, emptyClasses) {
    const auto& img = cachedFilm(burlPlate(150, 1.13));
    struct Case {
        const char* limit;
        int bar;
    };
    for (const Case c : {Case{"5", 0}, Case{"abc", 0}, Case{"20", -10}}) {
        SCOPED_TRACE(std::string(c.limit) + " " + std::to_string(c.bar));
        FilmBench b(img);
        applyUnitLabels(b.wb->units, b.wb->labels);
        b.burl.SizeLimit = c.limit;
        b.burl.PlateTHBar = c.bar;
        ASSERT_TRUE(KodakDotbtnClick(*b.wb, *b.ctx, b.plate, b.burl, {}, b.progress).ran);
        ASSERT_NE(b.ctx->ActAlternative, nullptr);
        EXPECT_EQ(b.ctx->ActAlternative->Count, 0);
        EXPECT_EQ(b.wb->labels.text("PlateDotAreaRes"), "---%");
        EXPECT_EQ(b.wb->MyMess.DotArea, 0);
    }
}

// The bar moves the thresholds and the dot sizes: a lower position takes only the clearest
// pixels into the burls, which the larger share of the edge does not make up for.
TEST(Burl_Measure, barChangesTheSizes) {
    const auto& img = cachedFilm(burlPlate(150, 1.13));
    double area[2] = {};
    int i = 0;
    for (int bar : {-4, 0}) {
        FilmBench b(img);
        b.burl.PlateTHBar = bar;
        KodakDotbtnClick(*b.wb, *b.ctx, b.plate, b.burl, {}, b.progress);
        ASSERT_NE(b.ctx->ActAlternative, nullptr);
        ASSERT_GT(b.ctx->ActAlternative->Count, 50);
        area[i++] = b.ctx->ActAlternative->area;
    }
    EXPECT_LT(area[0], area[1]);
}

} // namespace
} // namespace taviron::test
