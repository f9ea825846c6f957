// The local-threshold plate analyses (solid dots with dilatation, pixel screens without) on
// generated plates, also under uneven light where one global threshold loses the dots.

#include <gtest/gtest.h>

#include <vector>

#include "imaging/geometry.h"
#include "measure/plate_measure.h"
#include "plate_fixture.h"

namespace taviron::test {
namespace {

class RecordingProgress : public NullProgress {
public:
    void progress(int p) override { seen.push_back(p); }
    std::vector<int> seen;
};

using Handler = PlateOutcome (*)(Workbench&, AnalysisContext&, PlateModes&, const PlateInputs&,
                                 const PlateView&, ProgressSink&);

struct LocalCase {
    double dotArea, rulingLcm;
    // Offset of the measured dot area from the truth the procedure shows on sharp, even plates:
    // the dilatation widens light areas by six pixels, the pixel analysis takes 2.9 edge pixels
    // off every dot.
    double solidLo, solidHi, pixelLo, pixelHi;
};

class Plate_LocalScreen : public ::testing::TestWithParam<LocalCase> {};

TEST_P(Plate_LocalScreen, rulingAngleAndAreaBand) {
    const LocalCase c = GetParam();
    PlateScene s;
    s.dotArea = c.dotArea;
    s.rulingLcm = c.rulingLcm;
    const auto& img = cachedPlate(s);
    struct Run {
        Handler h;
        MType type;
        double lo, hi;
    };
    for (const Run r : {Run{DotAnalyze2THClick, MT_PLATESDOT, c.solidLo, c.solidHi},
                        Run{DotNXPixelClick, MT_NXPixel, c.pixelLo, c.pixelHi}}) {
        SCOPED_TRACE(r.type);
        PlateBench b(img);
        b.modes.LineOn = true;
        const PlateOutcome out = r.h(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
        ASSERT_TRUE(out.ran);
        EXPECT_TRUE(out.addStatistic);
        EXPECT_FALSE(b.modes.LineOn);
        EXPECT_EQ(out.drawHist, r.type == MT_PLATESDOT);
        ASSERT_TRUE(out.histMarkX.has_value());
        EXPECT_EQ(*out.histMarkX, b.wb->aHist.TH + 1);
        EXPECT_EQ(b.wb->MyMess.aType, r.type);
        EXPECT_EQ(b.wb->MESSTYPE, r.type);
        ASSERT_NE(b.ctx->ActAlternative, nullptr);
        const TMessung& m = b.wb->MyMess;
        EXPECT_NEAR(m.LCM, img.truth.rulingLcm, 0.005 * img.truth.rulingLcm);
        EXPECT_NEAR(m.Alpha, img.truth.angleDeg, 0.3);
        EXPECT_GE(m.DotArea - img.truth.dotArea, r.lo);
        EXPECT_LE(m.DotArea - img.truth.dotArea, r.hi);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Plate_LocalScreen,
                         ::testing::Values(LocalCase{3, 60, 0, 1.5, -2, 0},
                                           LocalCase{10, 120, 0, 3, -5, -2},
                                           LocalCase{50, 120, 1, 5, -10, -6},
                                           LocalCase{90, 60, 3, 6, 0.5, 3.5}));

// Uneven light (a 85 % loss towards the corners) does not move the local analyses; the plate
// dot analysis with its one threshold finds no screen on the same 10 % plate.
TEST(Plate_Local, unevenLight) {
    PlateScene even;
    even.dotArea = 10;
    even.rulingLcm = 100;
    PlateScene dim = even;
    dim.vignetting = 0.85;
    for (Handler h : {Handler(DotAnalyze2THClick), Handler(DotNXPixelClick)}) {
        PlateBench a(cachedPlate(even)), b(cachedPlate(dim));
        h(*a.wb, *a.ctx, a.modes, a.in, {}, a.progress);
        h(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
        ASSERT_NE(b.ctx->ActAlternative, nullptr);
        EXPECT_NEAR(b.wb->MyMess.DotArea, a.wb->MyMess.DotArea, 0.5);
        EXPECT_NEAR(b.wb->MyMess.LCM, a.wb->MyMess.LCM, 0.5);
        EXPECT_NEAR(b.wb->MyMess.Alpha, a.wb->MyMess.Alpha, 0.2);
    }
    PlateBench g(cachedPlate(dim));
    AnalyzePlateBtnClick(*g.wb, *g.ctx, g.modes, g.in, {}, g.progress);
    EXPECT_EQ(g.ctx->GAlternative, nullptr);
}

// The structure flag drops the edge term: the same dots, each exactly 2.9 edge pixels larger.
TEST(Plate_Local, structureFlagDropsEdgeTerm) {
    PlateScene s;
    s.dotArea = 30;
    s.rulingLcm = 120;
    PlateBench a(cachedPlate(s)), b(cachedPlate(s));
    b.in.ZOLKStructureFlag = true;
    RecordingProgress rec;
    DotNXPixelClick(*a.wb, *a.ctx, a.modes, a.in, {}, rec);
    DotNXPixelClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    EXPECT_EQ(rec.seen, (std::vector<int>{0, 0, 20, 50, 80, 100, 100}));
    int compared = 0;
    PDot p = a.ctx->GDotList, q = b.ctx->GDotList;
    for (; p && q; p = p->next, q = q->next) {
        ASSERT_EQ(p->ID, q->ID);
        if (p->border) continue;
        EXPECT_EQ(p->fedge, q->fedge);
        EXPECT_EQ(p->fsize, int32_t(roundEven(q->fsize - 2.9 * q->fedge)));
        ++compared;
    }
    EXPECT_EQ(p, q);
    EXPECT_GT(compared, 20);
    EXPECT_GT(b.wb->MyMess.DotArea, a.wb->MyMess.DotArea);
}

} // namespace
} // namespace taviron::test
