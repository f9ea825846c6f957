#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "imaging/grey_planes.h"
#include "imaging/threshold.h"

using namespace taviron;

namespace {

std::unique_ptr<THist> histOf(std::initializer_list<std::pair<int, int>> bins) {
    auto h = std::make_unique<THist>();
    for (auto [bin, count] : bins) h->Hist[bin] = count;
    h->findMax(10000);
    return h;
}

bool isGrey(const Plane& p, int x, int y, uint8_t g) {
    return p.at(x, y, 0) == g && p.at(x, y, 1) == g && p.at(x, y, 2) == g;
}

// Full-size grey plane whose pixels come from f(x, y).
template <typename F> Plane drawn(F f) {
    Plane p(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) p.setGrey(x, y, uint8_t(f(x, y)));
    return p;
}

std::set<int> thValues(const ThresholdContext& ctx) {
    std::set<int> v;
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) v.insert(ctx.ThImage.at(x, y));
    return v;
}

} // namespace

TEST(Imaging_Threshold, TwoEqualPopulations) {
    auto h = histOf({{50, 1000}, {200, 1000}});
    int32_t pc = -1, th = -1, l = -1, r = -1;
    EXPECT_EQ(GetThreshold(*h, 0, 257, pc, th, l, r), 125);
    EXPECT_EQ(th, 125);
    EXPECT_EQ(l, 50);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(pc, 5000);
    EXPECT_EQ(h->TH, 125);
    EXPECT_EQ(h->l, 50);
    EXPECT_EQ(h->r, 200);
    EXPECT_EQ(h->pc, 5000);
}

TEST(Imaging_Threshold, UnequalPopulationsShareAboveThreshold) {
    // Three quarters dark: the share above the threshold is 25 %.
    auto h = histOf({{40, 3000}, {180, 1000}});
    int32_t pc = 0, th = 0, l = 0, r = 0;
    GetThreshold(*h, 0, 257, pc, th, l, r);
    EXPECT_GT(th, 40);
    EXPECT_LT(th, 180);
    EXPECT_EQ(l, 40);
    EXPECT_EQ(r, 180);
    EXPECT_EQ(pc, 2500);
}

TEST(Imaging_Threshold, EmptyHistogram) {
    auto h = histOf({});
    int32_t pc = -1, th = -1, l = -1, r = -1;
    GetThreshold(*h, 0, 257, pc, th, l, r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(pc, 0);
    EXPECT_GE(th, 0);
    EXPECT_LE(th, 257);
}

TEST(Imaging_Threshold, PeakAtZeroTakesEightyPercent) {
    // Peak in bin 0: the refined valley (75) is lowered to round(0.8 · 75) = 60.
    auto h = histOf({{0, 1000}, {150, 1000}});
    int32_t pc = 0, th = 0, l = 0, r = 0;
    EXPECT_EQ(GetThreshold(*h, 0, 257, pc, th, l, r), 60);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 150);
    EXPECT_EQ(pc, 5000);
    // The same picture one bin brighter has no 0.8 rule.
    auto g = histOf({{1, 1000}, {151, 1000}});
    EXPECT_EQ(GetThreshold(*g, 0, 257, pc, th, l, r), 76);
}

TEST(Imaging_Threshold, ICPTwoEqualPopulations) {
    auto h = histOf({{50, 1000}, {200, 1000}});
    int32_t pc = -1, l = -1, r = -1, kont = -1;
    EXPECT_EQ(GetICPThreshold(*h, 255, pc, l, r, kont), 125);
    EXPECT_EQ(l, 50);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(kont, 150);
    EXPECT_EQ(pc, 500); // tenths of a percent below the threshold
    EXPECT_EQ(h->TH, 0); // the tile record keeps its fields
}

TEST(Imaging_Threshold, ICPEmptyTile) {
    auto h = histOf({{0, 500}, {255, 500}}); // only the clipped ends
    int32_t pc = -1, l = -1, r = -1, kont = -1;
    GetICPThreshold(*h, 170, pc, l, r, kont);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(pc, 0);
    EXPECT_EQ(kont, 255);
}

TEST(Imaging_Threshold, FMittelCornersAndCentre) {
    EXPECT_EQ(GetFMittel(0, 0, 7, 1, 2, 3, 5, 5), 7);
    EXPECT_EQ(GetFMittel(10, 0, 100, 200, 0, 0, 0, 3), 100);
    EXPECT_EQ(GetFMittel(10, 0, 100, 200, 0, 0, 10, 3), 200);
    EXPECT_EQ(GetFMittel(10, 0, 100, 200, 0, 0, 3, 0), 130);
    EXPECT_EQ(GetFMittel(0, 8, 100, 200, 0, 0, 3, 2), 125);
    const int A = 10, B = 50, C = 90, D = 130;
    EXPECT_DOUBLE_EQ(GetFMittel(20, 10, A, B, C, D, 0, 0), A);
    EXPECT_DOUBLE_EQ(GetFMittel(20, 10, A, B, C, D, 20, 0), B);
    EXPECT_DOUBLE_EQ(GetFMittel(20, 10, A, B, C, D, 0, 10), C);
    EXPECT_DOUBLE_EQ(GetFMittel(20, 10, A, B, C, D, 20, 10), D);
    EXPECT_DOUBLE_EQ(GetFMittel(20, 10, A, B, C, D, 10, 5), 70);
}

TEST(Imaging_Threshold, LocalThresholdUniformPicture) {
    // Alternate columns of 50 and 200: every tile sees both populations equally.
    const Plane p = drawn([](int x, int) { return x % 2 ? 200 : 50; });
    auto ctx = std::make_unique<ThresholdContext>();
    ctx->ThImage.fill(999);
    EXPECT_EQ(GetLocalTH(*ctx, p, 200, 0, 255, false, 256, 4), 125);
    EXPECT_EQ(ctx->GlobalTH, 125);
    EXPECT_EQ(thValues(*ctx), std::set<int>{125}); // no pixel left at 0, nothing from before
    EXPECT_EQ(ctx->Ths[2][3].TH, 125);
    EXPECT_EQ(ctx->Ths[0][0].x, 255); // tile 0: columns 0..511 (the left edge is clipped)
    EXPECT_EQ(ctx->Ths[1][0].x, 383); // tile 1: columns 128..639
    EXPECT_EQ(ctx->Ths[4][4].y, 868); // last tile row: rows 714..1023 (clipped)
    EXPECT_EQ(ctx->Ths[5][1].x, ctx->Ths[4][1].x); // copy of the last tile column
    EXPECT_EQ(ctx->Hists[1][1].Histsum, 511 * 407);
}

TEST(Imaging_Threshold, LocalThresholdInterpolatesAndFallsBack) {
    // Dark dots on the left (th about 60 between 20 and 100), bright ones on the right.
    const Plane p = drawn([](int x, int y) {
        const bool dot = (x / 4 + y / 4) % 2 == 0;
        return x < ImWidth / 2 ? (dot ? 20 : 100) : (dot ? 150 : 250);
    });
    auto ctx = std::make_unique<ThresholdContext>();
    // Forced local: thresholds change from left to right.
    const int32_t mean = GetLocalTH(*ctx, p, 50, 0, 255, true, 256, 4);
    const int left = ctx->ThImage.at(5, 500), right = ctx->ThImage.at(1275, 500);
    EXPECT_EQ(left, ctx->Ths[0][2].TH);
    EXPECT_EQ(right, ctx->Ths[4][2].TH);
    EXPECT_GT(right - left, 50);
    EXPECT_GT(mean, left);
    EXPECT_LT(mean, right);
    EXPECT_GT(thValues(*ctx).size(), 10u);
    EXPECT_EQ(ctx->ThImage.at(700, 1023), ctx->ThImage.at(700, 1020)); // last rows filled

    // Tile thresholds jump by more than Limit: one global threshold everywhere.
    const int32_t th = GetLocalTH(*ctx, p, 50, 0, 255, false, 256, 4);
    EXPECT_EQ(ctx->GlobalTH, th);
    EXPECT_EQ(thValues(*ctx), std::set<int>{th});
    EXPECT_EQ(ctx->ThImage.at(ImWidth, 0), 0); // outside the image: cleared
    // Within Limit the same picture stays local.
    GetLocalTH(*ctx, p, 255, 0, 255, false, 256, 4);
    EXPECT_GT(thValues(*ctx).size(), 10u);
}

TEST(Imaging_Threshold, LocalThresholdDimCappedAtNine) {
    const Plane p = drawn([](int x, int y) { return ((x / 3 + y / 3) % 2 ? 40 : 160) + x / 40; });
    auto a = std::make_unique<ThresholdContext>();
    auto b = std::make_unique<ThresholdContext>();
    const int32_t ta = GetLocalTH(*a, p, 255, 0, 255, false, 256, 12);
    const int32_t tb = GetLocalTH(*b, p, 255, 0, 255, false, 256, 9);
    EXPECT_EQ(ta, tb);
    EXPECT_TRUE(std::equal(a->ThImage.data(), a->ThImage.data() + TIntImage::Cols * TIntImage::Rows,
                           b->ThImage.data()));
}

TEST(Imaging_Threshold, FillAndBinLocal) {
    auto ctx = std::make_unique<ThresholdContext>();
    FillLocalTh(*ctx, 0);
    Plane p(ImWidth, ImHeight); // all 0
    BinLocalTh(*ctx, p);
    EXPECT_TRUE(isGrey(p, 0, 0, 255));
    EXPECT_TRUE(isGrey(p, ImWidth - 1, ImHeight - 1, 255));

    FillLocalTh(*ctx, 100);
    EXPECT_EQ(ctx->ThImage.at(ImWidth - 1, ImHeight - 1), 100);
    EXPECT_EQ(ctx->ThImage.at(ImWidth, ImHeight), 0);
    Plane q(3, 1);
    q.setGrey(0, 0, 99);
    q.setGrey(1, 0, 100);
    q.setGrey(2, 0, 101);
    BinLocalTh(*ctx, q);
    EXPECT_TRUE(isGrey(q, 0, 0, 0));
    EXPECT_TRUE(isGrey(q, 1, 0, 255)); // equal counts as white
    EXPECT_TRUE(isGrey(q, 2, 0, 255));
}

TEST(Imaging_Threshold, BinImgShares) {
    Plane s(4, 2);
    const uint8_t g[8] = {0, 100, 101, 255, 255, 50, 180, 101};
    for (int i = 0; i < 8; ++i) s.setGrey(i % 4, i / 4, g[i]);
    Plane d(4, 2);
    EXPECT_EQ(BinImg(s, d, 100), 6250); // 5 of 8 above 100
    EXPECT_TRUE(isGrey(d, 1, 0, 0));
    EXPECT_TRUE(isGrey(d, 2, 0, 255));
    EXPECT_EQ(BinImg(s, d, 255), 0);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(isGrey(d, i % 4, i / 4, 0));
}

TEST(Imaging_Threshold, HRBinBand) {
    Plane s(5, 1);
    const uint32_t v[5] = {1000, 1001, 1500, 2000, 2001};
    for (int x = 0; x < 5; ++x) s.setValue(x, 0, v[x]);
    Plane d(5, 1);
    EXPECT_EQ(HRBinImg(s, d, 2000, 1000), 4000); // band 1001..2000 black
    EXPECT_TRUE(isGrey(d, 0, 0, 255));
    EXPECT_TRUE(isGrey(d, 1, 0, 0));
    EXPECT_TRUE(isGrey(d, 3, 0, 0));
    EXPECT_TRUE(isGrey(d, 4, 0, 255));
    EXPECT_EQ(HRBinImg(s, d, 2000, 0), 10000);
}

TEST(Imaging_Threshold, HRThresholdCentroidOfEmptyBins) {
    // Two populations in bins 11 (960) and 91 (1600) of the band starting at th − 128: the
    // weights are 5000 on every bin 1..254 but those two, centroid 32283 / 252.
    Plane s(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) s.setValue(x, y, x < 50 ? 960 : 1600);
    EXPECT_EQ(GetHRTH(s, 1000), 1897); // round(8 · 128.107 + 872)
    // A plane with every bin equally full has no weight: th comes back.
    Plane flat(256, 1);
    for (int x = 0; x < 256; ++x) flat.setValue(x, 0, uint32_t(x * 8));
    EXPECT_EQ(GetHRTH(flat, 128), 128);
}

TEST(Imaging_Threshold, FFTQuantile) {
    Plane p(10, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 10; ++x) p.setGrey(x, y, uint8_t(x * 10));
    // Histsum 90 (9 x 9 region of 10 x 10 pixels, columns 0..9 => bins 0..90 step 10).
    EXPECT_EQ(GetFFTTH(p, TRect{0, 0, 9, 9}, 0.5), 41); // 50 > 45 at bin 40
    EXPECT_EQ(GetFFTTH(p, TRect{0, 0, 9, 9}, 0.0), 1);
    EXPECT_EQ(GetFFTTH(p, TRect{0, 0, 9, 9}, 5.0), 9999); // never reached
}

TEST(Imaging_Threshold, DilatationCountsWindowAndKeepsBorder) {
    Plane s(9, 9);
    s.at(4, 4, 2) = 200; // one bright pixel in channel 2
    s.at(5, 4, 2) = 200;
    Plane d(9, 9);
    d.fill(77);
    Dilatation(s, d, 2, 1, 100, 0); // white where at least one window pixel is bright
    EXPECT_EQ(d.at(0, 0, 0), 77);   // border of dim pixels untouched
    EXPECT_EQ(d.at(8, 4, 0), 77);
    EXPECT_TRUE(isGrey(d, 3, 3, 255));
    EXPECT_TRUE(isGrey(d, 6, 5, 255));
    EXPECT_TRUE(isGrey(d, 2, 4, 0));
    EXPECT_TRUE(isGrey(d, 7, 4, 0)); // window 6..8 does not reach column 5
    Dilatation(s, d, 2, 1, 100, 1); // more than one needed
    EXPECT_TRUE(isGrey(d, 4, 3, 255));
    EXPECT_TRUE(isGrey(d, 3, 3, 0));
    Dilatation(s, d, 0, 1, 100, 0); // channel 0 is dark everywhere
    EXPECT_TRUE(isGrey(d, 4, 4, 0));

    auto ctx = std::make_unique<ThresholdContext>();
    FillLocalTh(*ctx, 100);
    ctx->ThImage.at(6, 5) = 250; // the centre's threshold decides
    DilatationLTH(s, d, ctx->ThImage, 2, 1, 0);
    EXPECT_TRUE(isGrey(d, 3, 3, 255));
    EXPECT_TRUE(isGrey(d, 6, 5, 0));
}
