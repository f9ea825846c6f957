#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "analysis/segmentation.h"
#include "dot_fixtures.h"

using namespace taviron;
using taviron::testing::Dark;
using taviron::testing::DotScene;
using taviron::testing::Light;

namespace {

bool pixelIs(const Plane& p, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
    return p.at(x, y, 0) == b && p.at(x, y, 1) == g && p.at(x, y, 2) == r;
}

} // namespace

TEST(Analysis_Segmentation, singleDarkPixelIsAnEdgeDotInsideLightEdges) {
    DotScene s(20, 20);
    s.draw({"#"}, 10, 10);
    s.segment();
    const auto dots = s.chain();
    ASSERT_EQ(dots.size(), 2u);
    const TDot& bg = *dots[0];
    const TDot& speck = *dots[1];
    EXPECT_EQ(bg.ID, 2);
    EXPECT_FALSE(bg.isblack);
    EXPECT_EQ(speck.ID, 3);
    EXPECT_TRUE(speck.isblack);
    EXPECT_EQ(speck.area, 0);
    EXPECT_EQ(speck.edgelen, 1);
    EXPECT_EQ(s.word(10, 10), DarkEdgeBit | 3);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) {
                EXPECT_EQ(s.word(10 + dx, 10 + dy), LightEdgeBit | 2) << dx << dy;
            }
    EXPECT_EQ(s.word(12, 10), 2);
    // Rows 1..17 and columns 1..18 (the last run ends one before the last column).
    EXPECT_EQ(bg.area + bg.edgelen, 17 * 18 - 1);
    EXPECT_EQ(bg.edgelen, 8);
    // A dot of one row has radius 0; inside the margin it is no border dot.
    EXPECT_TRUE(speck.closed);
    EXPECT_EQ(speck.radius, 0.0);
    EXPECT_FALSE(speck.border);
    EXPECT_EQ(speck.Outrect, (TRect{10, 10, 11, 10}));
    // Overlay: red dark edge, yellow light edge, source elsewhere.
    EXPECT_TRUE(pixelIs(s.overlay, 10, 10, 0, 0, 255));
    EXPECT_TRUE(pixelIs(s.overlay, 9, 9, 0, 255, 255));
    EXPECT_TRUE(pixelIs(s.overlay, 5, 5, Light, Light, Light));
}

TEST(Analysis_Segmentation, uShapeEarlierArmTakesTheLaterOne) {
    DotScene s(20, 14);
    s.draw({"#...#", //
            "#...#", //
            "#####"},
           2, 2);
    s.segment();
    const auto dots = s.chain();
    ASSERT_EQ(dots.size(), 2u); // background and the merged U
    const TDot& u = *dots[1];
    EXPECT_EQ(u.ID, 3);
    EXPECT_EQ(GetDot(s.ctx->GDotList, 4), nullptr); // the later arm left the chain
    for (int y = 2; y <= 3; ++y) {
        EXPECT_EQ(s.id(2, y), 3);
        EXPECT_EQ(s.id(6, y), 3) << "later arm relabelled in row " << y;
        EXPECT_NE(s.word(6, y) & DarkEdgeBit, 0) << "edge bits kept";
    }
    for (int x = 2; x <= 6; ++x)
        EXPECT_EQ(s.id(x, 4), 3);
    EXPECT_EQ(u.area + u.edgelen, 9);
    EXPECT_EQ(u.Outrect, (TRect{2, 2, 7, 4}));
    // The pocket inside the U is part of the background.
    EXPECT_EQ(s.id(4, 3), 2);
}

TEST(Analysis_Segmentation, runLeftOfTheJoiningRunKeepsTheLaterID) {
    DotScene s(16, 12);
    s.draw({"......#", //  y = 2: first arm A
            ".####.#", //  y = 3: later arm B
            ".#..#.#", //  y = 4
            ".#..###", //  y = 5: run of B at x = 2, joining run 5..7
            ".#....."},
           1, 2);
    s.segment();
    EXPECT_EQ(s.id(7, 2), 3); // A
    EXPECT_EQ(s.id(2, 5), 4); // run of B left of the joining run, B itself is gone
    EXPECT_EQ(GetDot(s.ctx->GDotList, 4), nullptr);
    for (int x = 2; x <= 5; ++x)
        EXPECT_EQ(s.id(x, 3), 3);
    EXPECT_EQ(s.id(2, 4), 3);
    EXPECT_EQ(s.id(5, 4), 3);
    EXPECT_EQ(s.id(6, 5), 3);
    // A holds every pixel up to row 5, including the run still labelled with B's ID.
    const PDot a = GetDot(s.ctx->GDotList, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->area + a->edgelen, 13);
    // The run below B's ID starts a new dot (dot 5 was the light pocket under B's bar, which
    // the background absorbed one row later).
    EXPECT_EQ(s.id(3, 4), 2);
    const PDot c = s.dotAt(2, 6);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ID, 6);
    EXPECT_EQ(c->area + c->edgelen, 1);
}

TEST(Analysis_Segmentation, fullImageClassifiesRows1To1021AndEndsRunsAt1278) {
    DotScene s(ImWidth, ImHeight);
    s.segment(TRect{0, 0, ImWidth, ImHeight});
    const auto dots = s.chain();
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0]->area, 1278 * 1021);
    EXPECT_EQ(dots[0]->edgelen, 0);
    EXPECT_EQ(dots[0]->Outrect, (TRect{1, 1, 1279, 1021}));
    EXPECT_TRUE(dots[0]->border);
    for (auto [x, y] : {std::pair{1, 1}, {1278, 1}, {1, 1021}, {1278, 1021}})
        EXPECT_EQ(s.word(x, y), 2) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 5}, {1279, 5}, {5, 0}, {5, 1022}, {5, 1023}})
        EXPECT_EQ(s.word(x, y), 0) << x << "," << y;
}

TEST(Analysis_Segmentation, smallerAreaStillEndsRowsAtTheBitmapEdge) {
    DotScene s(ImWidth, ImHeight);
    s.draw({"####", "####", "####", "####"}, 600, 500);
    s.segment(TRect{10, 10, 1269, 1013});
    EXPECT_EQ(s.word(10, 500), 0); // Left column itself is not classified
    EXPECT_EQ(s.id(11, 500), 2);
    EXPECT_EQ(s.id(1268, 500), 2); // beyond the area, taken by the last run
    EXPECT_EQ(s.id(1278, 500), 2);
    EXPECT_EQ(s.word(1279, 500), 0);
    EXPECT_EQ(s.word(500, 1012), 0); // rows end at Bottom - 2
    const PDot bg = GetDot(s.ctx->GDotList, 2);
    ASSERT_NE(bg, nullptr);
    EXPECT_TRUE(bg->border);
    EXPECT_GE(bg->Outrect.Right, 1278);
    const PDot sq = s.dotAt(601, 501);
    ASSERT_NE(sq, nullptr);
    EXPECT_TRUE(sq->isblack);
    EXPECT_FALSE(sq->border);
    EXPECT_EQ(sq->area + sq->edgelen, 16);
    // Box 4 wide (Right one past the first run), 3 high: fill ratio 4 / (1.5^2 * 3.14), squared.
    EXPECT_EQ(sq->Outrect, (TRect{600, 500, 604, 503}));
    EXPECT_EQ(sq->area, 4);
    EXPECT_DOUBLE_EQ(sq->radius, (4 / 7.065) * (4 / 7.065));
}

TEST(Analysis_Segmentation, areasWithoutAFullWindowGiveNoDots) {
    for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {3, 3}, {40, 3}, {3, 40}}) {
        DotScene s(w, h, Dark);
        EXPECT_EQ(s.segment(), nullptr) << w << "x" << h;
    }
    DotScene s(40, 40, Dark);
    EXPECT_EQ(s.segment(TRect{20, 20, 10, 30}), nullptr);
    EXPECT_NE(s.segment(TRect{-5, -5, 4, 4}), nullptr); // clipped to 0..4: one pixel
}

TEST(Analysis_Segmentation, borderDotsReachIntoTheFivePixelMargin) {
    struct Case {
        int x, y;
        bool border;
    };
    // 3 x 3 squares; Right is the last column + 1, Bottom the last row.
    const Case cases[] = {
        {5, 500, false},    {4, 600, true},    {600, 5, false},    {700, 4, true},
        {1271, 300, false}, {1272, 400, true}, {300, 1016, false}, {400, 1017, true},
    };
    DotScene s(ImWidth, ImHeight);
    for (const Case& c : cases)
        s.draw({"###", "###", "###"}, c.x, c.y);
    s.segment(TRect{0, 0, ImWidth, ImHeight});
    for (const Case& c : cases) {
        const PDot d = s.dotAt(c.x + 1, c.y + 1);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->closed);
        EXPECT_EQ(d->border, c.border) << c.x << "," << c.y;
    }
}

TEST(Analysis_Segmentation, idRangeRunsOutAfter9998DotsWithoutWrapping) {
    DotScene s(ImWidth, ImHeight);
    std::vector<std::pair<int, int>> specks;
    for (int y = 4; y < 1016; y += 4)
        for (int x = 4; x < 1272; x += 4) {
            s.draw({"#"}, x, y);
            specks.emplace_back(x, y);
        }
    ASSERT_GT(specks.size(), 10000u);
    s.segment(TRect{0, 0, ImWidth, ImHeight});
    EXPECT_EQ(s.chain().size(), 9998u);
    EXPECT_EQ(s.ctx->GDotID, 10000);
    // Background 2, then the specks in raster order from 3 to 9999; later specks stay unlabelled.
    for (size_t k = 0; k < specks.size(); ++k) {
        const auto [x, y] = specks[k];
        if (k < 9997)
            ASSERT_EQ(s.word(x, y), DarkEdgeBit | (k + 3)) << k;
        else
            ASSERT_EQ(s.word(x, y), DarkEdgeBit) << k;
    }
    // Runs joining the background are still added after the range is used up.
    EXPECT_EQ(s.id(1275, 1020), 2);
}

// GetDots finds its candidates in the row above; the chain walk must give the same planes and
// the same chain, field by field.
namespace {

struct Scene {
    int w, h;
    double darkShare;
    bool noisyThreshold;
    bool staleLabels;
    TRect area;
};

void randomPicture(Plane& p, double darkShare, std::mt19937& rng) {
    // Blobs of a few pixels plus single-pixel noise, so runs split, join and nest.
    std::uniform_real_distribution<double> u(0, 1);
    std::uniform_int_distribution<int> grey(0, 255);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const double v = std::sin(x * 0.37) * std::cos(y * 0.29) + std::sin((x + y) * 0.11);
            const bool dark = v + 0.6 * (u(rng) - 0.5) < (darkShare - 0.5) * 2.2;
            p.setGrey(x, y, uint8_t(dark ? grey(rng) % 100 : 140 + grey(rng) % 116));
        }
}

void expectSameDot(const TDot& a, const TDot& b) {
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.area, b.area);
    EXPECT_EQ(a.edgelen, b.edgelen);
    EXPECT_EQ(a.Slur, b.Slur);
    EXPECT_EQ(a.MinGray, b.MinGray);
    EXPECT_EQ(a.MaxGray, b.MaxGray);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.Outrect, b.Outrect);
    EXPECT_EQ(a.ActLine.x0, b.ActLine.x0);
    EXPECT_EQ(a.ActLine.x1, b.ActLine.x1);
    EXPECT_EQ(a.LastLine.x0, b.LastLine.x0);
    EXPECT_EQ(a.LastLine.x1, b.LastLine.x1);
    EXPECT_EQ(a.isblack, b.isblack);
    EXPECT_EQ(a.changed, b.changed);
    EXPECT_EQ(a.closed, b.closed);
    EXPECT_EQ(a.border, b.border);
}

// The segmentation pixel by pixel as the steps read: classify, add the grey step, close and
// insert a run the moment the class changes, paint; the open run at the row end; UpdateDots.
// GetDots and GetDotsByChainWalk classify a whole row before cutting it into runs; this one
// checks that the split changes nothing.
PDot perPixelGetDots(AnalysisContext& ctx, const Plane& F, Plane& N, TIntImage& R,
                     const TIntImage& th, int f, TRect a) {
    a.Left = std::max(a.Left, 0);
    a.Top = std::max(a.Top, 0);
    a.Right = std::min(a.Right, F.width() - 1);
    a.Bottom = std::min(a.Bottom, F.height() - 1);
    ctx.GDotID = 1;
    PDot root = nullptr;
    const int W = N.width();
    for (int y = a.Top + 1; y <= a.Bottom - 2; ++y) {
        bool inDark = false, inLight = false;
        int xb = 0, xw = 0, sum = 0, smax = 0;
        for (int x = a.Left + 1; x <= a.Right - 2; ++x) {
            const int g = F.at(x, y, f), t = th.at(x, y);
            R.at(x, y) = 0;
            bool anyAbove = false, anyBelow = false;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j)
                    (F.at(x + j, y + i, f) >= t ? anyAbove : anyBelow) = true;
            const bool darkEdge = g < t && anyAbove, lightEdge = g >= t && anyBelow;
            if (darkEdge)
                R.at(x, y) |= DarkEdgeBit;
            else if (lightEdge)
                R.at(x, y) |= LightEdgeBit;
            if (R.at(x, y) == 0 && R.at(x - 1, y) == 0) {
                const int d = std::abs(g - F.at(x - 1, y, f));
                sum += 10 * d;
                smax = std::max(smax, d);
            }
            if (g < t && !inDark) {
                inDark = true;
                xb = x;
                if (inLight) {
                    root = InsertLine(ctx, root, xw, x - 1, y, R, false, sum / (x - xw), smax);
                    inLight = false;
                    sum = smax = 0;
                }
            } else if (g >= t && !inLight) {
                inLight = true;
                xw = x;
                if (inDark) {
                    root = InsertLine(ctx, root, xb, x - 1, y, R, true, sum / (x - xb), smax);
                    inDark = false;
                    sum = smax = 0;
                }
            }
            uint8_t* o = N.row(y) + 3 * x;
            if (darkEdge || lightEdge) {
                o[0] = 0;
                o[1] = lightEdge ? 255 : 0;
                o[2] = 255;
            } else {
                std::copy_n(F.row(y) + 3 * x, 3, o);
            }
        }
        if (inDark)
            root = InsertLine(ctx, root, xb, W - 2, y, R, true, sum / (W - xb), smax);
        else if (inLight)
            root = InsertLine(ctx, root, xw, W - 2, y, R, false, sum / (W - xw), smax);
        UpdateDots(root, a);
    }
    return root;
}

} // namespace

class Analysis_SegmentationEquivalence : public ::testing::TestWithParam<Scene> {};

TEST_P(Analysis_SegmentationEquivalence, fastPathMatchesChainWalk) {
    const Scene sc = GetParam();
    std::mt19937 rng(1234 + sc.w);
    Plane src(sc.w, sc.h);
    randomPicture(src, sc.darkShare, rng);
    auto fast = std::make_unique<AnalysisContext>();
    auto walk = std::make_unique<AnalysisContext>();
    for (AnalysisContext* c : {fast.get(), walk.get()})
        ClearResult(*c);
    std::uniform_int_distribution<int> th(100, 160);
    for (int y = 0; y < sc.h; ++y)
        for (int x = 0; x < sc.w; ++x) {
            const uint16_t t = sc.noisyThreshold ? uint16_t(th(rng)) : 128;
            fast->ThImage.at(x, y) = walk->ThImage.at(x, y) = t;
        }
    if (sc.staleLabels) {
        // Left over from an earlier image: IDs outside the area that the walk may meet.
        std::uniform_int_distribution<int> id(0, 300);
        for (int y = 0; y < TIntImage::Rows; ++y)
            for (int x = 0; x < TIntImage::Cols; ++x)
                fast->GResult.at(x, y) = walk->GResult.at(x, y) = uint16_t(id(rng));
    }
    auto pixel = std::make_unique<AnalysisContext>();
    pixel->ThImage = walk->ThImage;
    pixel->GResult = walk->GResult;
    Plane ovFast(sc.w, sc.h), ovWalk(sc.w, sc.h), ovPixel(sc.w, sc.h);
    PDot a = GetDots(*fast, src, ovFast, fast->GResult, fast->ThImage, 0, sc.area);
    PDot b = GetDotsByChainWalk(*walk, src, ovWalk, walk->GResult, walk->ThImage, 0, sc.area);
    PDot c = perPixelGetDots(*pixel, src, ovPixel, pixel->GResult, pixel->ThImage, 0, sc.area);
    const size_t words = size_t(TIntImage::Cols) * TIntImage::Rows;
    for (AnalysisContext* other : {fast.get(), pixel.get()})
        EXPECT_TRUE(std::equal(other->GResult.data(), other->GResult.data() + words,
                               walk->GResult.data()));
    EXPECT_TRUE(ovFast == ovWalk);
    EXPECT_TRUE(ovPixel == ovWalk);
    size_t n = 0;
    for (; a && b && c; a = a->next, b = b->next, c = c->next, ++n) {
        SCOPED_TRACE(n);
        expectSameDot(*a, *b);
        expectSameDot(*c, *b);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_GT(n, 20u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, Analysis_SegmentationEquivalence,
    ::testing::Values(Scene{120, 90, 0.3, false, false, TRect{0, 0, 120, 90}},
                      Scene{161, 123, 0.5, true, false, TRect{0, 0, 161, 123}},
                      Scene{200, 150, 0.7, true, false, TRect{7, 9, 180, 140}},
                      Scene{210, 160, 0.5, true, true, TRect{10, 10, 200, 150}},
                      Scene{640, 300, 0.45, true, false, TRect{0, 0, 640, 300}}),
    [](const ::testing::TestParamInfo<Scene>& i) {
        return std::to_string(i.param.w) + "x" + std::to_string(i.param.h) +
               (i.param.noisyThreshold ? "_localTh" : "") +
               (i.param.staleLabels ? "_staleLabels" : "");
    });

// --- removal operations --------------------------------------------------------------------

namespace {

struct KeepCase {
    int area, edgelen;
    bool isblack, border, kept;
};

// Chain of hand-made dots with no pixels: only the keep rule decides.
std::vector<PDot> handChain(AnalysisContext& ctx, const std::vector<KeepCase>& cases) {
    std::vector<PDot> v;
    PDot prev = nullptr;
    for (const KeepCase& c : cases) {
        PDot d = ctx.Store.newDot();
        d->ID = uint16_t(100 + v.size());
        d->area = c.area;
        d->edgelen = c.edgelen;
        d->isblack = c.isblack;
        d->border = c.border;
        d->Outrect = TRect{600, 500, 601, 500};
        (prev ? prev->next : ctx.GDotList) = d;
        prev = d;
        v.push_back(d);
    }
    return v;
}

template <typename Op>
void expectKeeps(const std::vector<KeepCase>& cases, Op op, const char* name) {
    auto ctx = std::make_unique<AnalysisContext>();
    const std::vector<PDot> v = handChain(*ctx, cases);
    PDot head = op(*ctx, ctx->GDotList);
    std::vector<PDot> expect;
    for (size_t i = 0; i < cases.size(); ++i)
        if (cases[i].kept) expect.push_back(v[i]);
    std::vector<PDot> got;
    for (PDot d = head; d; d = d->next)
        got.push_back(d);
    EXPECT_EQ(got, expect) << name;
}

} // namespace

TEST(Analysis_Removal, keepRules) {
    expectKeeps(
        {{3, 0, true, false, true},    // edge + area = Size, area 3
         {2, 5, true, false, false},   // area below 3
         {3, 15, false, false, true},  // edge / area = 5
         {3, 16, false, false, false}, // edge / area above 5
         {10, 0, true, true, false}},  // border
        [](AnalysisContext& c, PDot h) { return RemoveSmallObjects(c, h, h, c.GResult, 3); },
        "RemoveSmallObjects 3");
    expectKeeps(
        {{10, 9, true, false, false}, {10, 10, true, false, true}},
        [](AnalysisContext& c, PDot h) { return RemoveSmallObjects(c, h, h, c.GResult, 20); },
        "RemoveSmallObjects 20");
    expectKeeps(
        {{10, 90, false, false, true},  // area = small, total = large
         {9, 0, false, false, false},   // below small
         {50, 51, false, false, false}, // total above large
         {50, 0, true, false, false},   // class named by isBlack
         {50, 0, false, true, false}},  // border
        [](AnalysisContext& c, PDot h) {
            return RemoveLargeObjects(c, h, h, c.GResult, true, 10, 100);
        },
        "RemoveLargeObjects");
    expectKeeps(
        {{5, 0, true, false, true},
         {4, 0, true, false, false},
         {50, 0, true, false, true},
         {51, 0, true, false, false},
         {9, 0, false, false, false},
         {10, 0, false, false, true},
         {100, 0, false, false, true},
         {101, 0, false, false, false},
         {5, 26, true, false, false}, // edge / area 5.2
         {20, 0, true, true, false}},
        [](AnalysisContext& c, PDot h) {
            return RemoveSmallBigObjects(c, h, h, c.GResult, 5, 50, 10, 100);
        },
        "RemoveSmallBigObjects");
    expectKeeps(
        {{2, 0, true, false, false}, {3, 0, true, false, true}},
        [](AnalysisContext& c, PDot h) {
            return RemoveSmallBigObjects(c, h, h, c.GResult, 0, 50, 0, 50);
        },
        "RemoveSmallBigObjects area 3");
    auto ctx = std::make_unique<AnalysisContext>();
    EXPECT_EQ(RemoveSmallObjects(*ctx, nullptr, nullptr, ctx->GResult, 3), nullptr);
}

TEST(Analysis_Removal, removedSpeckIsHandedToTheSurroundingDot) {
    DotScene s(20, 20);
    s.draw({"#"}, 10, 10);
    s.segment();
    PDot bg = GetDot(s.ctx->GDotList, 2);
    PDot speck = GetDot(s.ctx->GDotList, 3);
    const int area = bg->area, edge = bg->edgelen;
    RemoveSmallObject(s.ctx->GDotList, speck, s.ctx->GResult);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            EXPECT_EQ(s.word(10 + dx, 10 + dy), 2);
    EXPECT_EQ(bg->area, area + 8);
    EXPECT_EQ(bg->edgelen, edge - 8 + 1);
}

TEST(Analysis_Removal, edgeNextToAThirdDotBecomesAnInnerEdge) {
    DotScene s(20, 20);
    s.draw({"#.", ".#"}, 10, 10); // two diagonal specks: two dots
    s.segment();
    PDot first = s.dotAt(10, 10);
    ASSERT_NE(first, s.dotAt(11, 11));
    RemoveSmallObject(s.ctx->GDotList, first, s.ctx->GResult);
    EXPECT_EQ(s.word(10, 10), 2 | InnerEdgeBits);
    EXPECT_EQ(s.id(11, 11), s.dotAt(11, 11)->ID);
}

TEST(Analysis_Removal, decisionsFollowTheHandOversOfEarlierDots) {
    DotScene s(60, 40);
    s.draw({"#"}, 10, 10);                            // speck: too small on its own
    s.draw({"####", "####", "####", "####"}, 30, 15); // square
    s.draw({"#"}, 50, 30);                            // second speck
    s.segment();
    PDot bg = GetDot(s.ctx->GDotList, 2);
    PDot speck = s.dotAt(10, 10), sq = s.dotAt(31, 16), speck2 = s.dotAt(50, 30);
    const int bgPixels = bg->area + bg->edgelen;
    PDot head = RemoveSmallObjects(*s.ctx, s.ctx->GDotList, s.ctx->GDotList, s.ctx->GResult, 3);
    // The background touches the border and goes first; its pixels go to the first dot found
    // next to its edge, the first speck, which is then large enough to stay.
    std::vector<PDot> kept;
    for (PDot d = head; d; d = d->next)
        kept.push_back(d);
    EXPECT_EQ(kept, (std::vector<PDot>{speck, sq}));
    EXPECT_GE(speck->area + speck->edgelen, bgPixels);
    EXPECT_EQ(s.id(30, 5), speck->ID);
    // The second speck went to the dot around it, which by then carried the first speck's ID.
    EXPECT_EQ(s.id(50, 30), speck->ID);
    EXPECT_EQ(speck2->next, nullptr);
}

TEST(Analysis_ClearResult, resetsChainLabelsAndFlags) {
    DotScene s(40, 30);
    s.draw({"##", "##"}, 10, 10);
    s.segment();
    s.ctx->GResult.at(1280, 3) = 7; // the spare column is not part of the image
    s.ctx->GDot = s.ctx->MaxDot = s.ctx->GDotList;
    s.ctx->ResAvail = true;
    const uint64_t generation = s.ctx->ResultGeneration;
    ClearResult(*s.ctx);
    // A new result: the statistics tell it from the one before.
    EXPECT_EQ(s.ctx->ResultGeneration, generation + 1);
    EXPECT_EQ(s.ctx->GDotList, nullptr);
    EXPECT_EQ(s.ctx->GDot, nullptr);
    EXPECT_EQ(s.ctx->MaxDot, nullptr);
    EXPECT_FALSE(s.ctx->ResAvail);
    EXPECT_TRUE(s.ctx->Store.dots.empty());
    EXPECT_EQ(s.word(10, 10), 0);
    EXPECT_EQ(s.word(1279, 1023), 0);
    EXPECT_EQ(s.word(1280, 3), 7);
}
