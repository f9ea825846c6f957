/*
 * Tests for finding dots enclosed by other dots, for the size, grey and shape measures of a dot,
 * and for painting a dot into a plane. Each test builds a DotScene, segments it at the flat
 * threshold of 128, and then reads dots back by pixel position or by ID. The scenes with a ring
 * run an inner-dot search before measuring or painting. Expected values are counted from the drawn
 * picture itself, so the tests check the code against geometry rather than against stored numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/dot_measures.h"
#include "analysis/dot_paint.h"
#include "analysis/inner_dots.h"
#include "dot_fixtures.h"

using namespace taviron;
using taviron::testing::Dark;
using taviron::testing::DotScene;
using taviron::testing::Light;

namespace {

// Collects the dot of every list node in list order, including nodes whose dot is null, so a
// comparison also catches empty entries.
std::vector<PDot> entries(PSDotList l) {
    std::vector<PDot> v;
    for (; l; l = l->next)
        v.push_back(l->aDot);
    return v;
}

// Dark ring around a light hole, centred at (30, 30) of a light 60 x 60 field.
struct RingScene : DotScene {
    // The ring spans radii 5 to 10. (30, 21) lies 9 from the centre, on the dark ring, and (30,
    // 30) lies in the light hole. The dot with ID 2 is taken as the background, as the tests below
    // assume.
    RingScene() : DotScene(60, 60) {
        disc(30, 30, 10, Dark);
        disc(30, 30, 5, Light);
        segment();
        bg = GetDot(ctx->GDotList, 2);
        ring = dotAt(30, 21);
        hole = dotAt(30, 30);
    }
    // Counts from the picture alone: is (x, y) dark, and what lies in its 3 x 3 window.
    bool dark(int x, int y) const { return src.grey(x, y) < 128; }
    // A radius of 5 squared gives 25, matching the light disc drawn in the constructor, so the
    // hole can be told from the background without the segmentation.
    bool inHole(int x, int y) const { return (x - 30) * (x - 30) + (y - 30) * (y - 30) <= 25; }
    PDot bg = nullptr, ring = nullptr, hole = nullptr;
};

} // namespace

TEST(Analysis_InnerDots, directSearchFindsTheHoleOfARing) {
    RingScene s;
    ASSERT_TRUE(s.ring && s.hole && s.ring != s.hole);
    GetAllInnerDots(*s.ctx, s.ctx->GDotList, s.ctx->GResult);
    EXPECT_EQ(entries(s.ring->InnerDots), std::vector<PDot>{s.hole});
    EXPECT_EQ(s.hole->InnerDots, nullptr);
    // The ring touches the hole as well as the background: not directly inside the background.
    EXPECT_EQ(s.bg->InnerDots, nullptr);
    // Appending again adds nothing.
    GetAllInnerDots(*s.ctx, s.ctx->GDotList, s.ctx->GResult);
    EXPECT_EQ(entries(s.ring->InnerDots), std::vector<PDot>{s.hole});
    // Only the recursive search is expected to set IDSearch; the direct search leaves it false.
    EXPECT_FALSE(s.ring->IDSearch);
}

// Discs of radius 14, 8 and 3 give background, ring, hole and core. (40, 27) is 13 from the
// centre, so it lies on the ring, and (40, 34) is 6 from the centre, so it lies in the hole.
TEST(Analysis_InnerDots, recursiveSearchNestsTwoLevels) {
    DotScene s(80, 80);
    s.disc(40, 40, 14, Dark);
    s.disc(40, 40, 8, Light);
    s.disc(40, 40, 3, Dark);
    s.segment();
    PDot bg = GetDot(s.ctx->GDotList, 2);
    PDot ring = s.dotAt(40, 27), hole = s.dotAt(40, 34), core = s.dotAt(40, 40);
    ASSERT_TRUE(ring && hole && core);
    GetAllInnerDotsRec(*s.ctx, s.ctx->GDotList, s.ctx->GResult);
    EXPECT_EQ(entries(bg->InnerDots), std::vector<PDot>{ring});
    EXPECT_EQ(entries(ring->InnerDots), std::vector<PDot>{hole});
    EXPECT_EQ(entries(hole->InnerDots), std::vector<PDot>{core});
    for (PDot d : {bg, ring, hole, core})
        EXPECT_TRUE(d->IDSearch);
    EXPECT_TRUE(DotInInnerDotsRec(ring->InnerDots, core->ID));
    EXPECT_TRUE(DotInInnerDotsRec(bg->InnerDots, core->ID));
    EXPECT_FALSE(DotInInnerDotsRec(hole->InnerDots, ring->ID));
    EXPECT_FALSE(DotInInnerDotsRec(nullptr, core->ID));
    // The direct search sees only the innermost pairs.
    DotScene d(80, 80);
    d.disc(40, 40, 14, Dark);
    d.disc(40, 40, 8, Light);
    d.disc(40, 40, 3, Dark);
    d.segment();
    GetAllInnerDots(*d.ctx, d.ctx->GDotList, d.ctx->GResult);
    EXPECT_EQ(GetDot(d.ctx->GDotList, 2)->InnerDots, nullptr);
    EXPECT_EQ(entries(d.dotAt(40, 34)->InnerDots), std::vector<PDot>{d.dotAt(40, 40)});
}

// The last column of the picture is light, so the inside of the C is open to the background on the
// right. The '#' at column 4, row 2 is a separate speck within that light area.
TEST(Analysis_InnerDots, dotInABayTouchingTheBackgroundIsNotInner) {
    DotScene s(40, 30);
    s.draw({"########", //
            "#.......", //
            "#...#...", //
            "#.......", //
            "########"},
           10, 10);
    s.segment();
    PDot c = s.dotAt(10, 10), speck = s.dotAt(14, 12);
    ASSERT_NE(c, speck);
    GetAllInnerDots(*s.ctx, s.ctx->GDotList, s.ctx->GResult);
    EXPECT_EQ(c->InnerDots, nullptr);
    GetAllInnerDotsRec(*s.ctx, s.ctx->GDotList, s.ctx->GResult);
    EXPECT_EQ(c->InnerDots, nullptr);
    // After the recursive search the speck is listed under the background, not under the C.
    EXPECT_NE(GetSDot(GetDot(s.ctx->GDotList, 2)->InnerDots, speck->ID), nullptr);
}

// Nodes are pushed on the front, so the list reads a, empty, b. The first and third nodes are
// marked isInner.
TEST(Analysis_InnerDots, listHelpersKeepOrderAndSkipEmptyEntries) {
    auto ctx = std::make_unique<AnalysisContext>();
    PDot a = ctx->Store.newDot(), b = ctx->Store.newDot();
    a->ID = 5;
    b->ID = 6;
    PSDotList l = NewSDotList(ctx->Store, b, nullptr);
    l = NewSDotList(ctx->Store, nullptr, l);
    l = NewSDotList(ctx->Store, a, l);
    l->isInner = true;
    l->next->next->isInner = true;
    EXPECT_EQ(GetSDot(l, 6)->aDot, b);
    EXPECT_EQ(GetSDot(l, 7), nullptr);
    // The middle node has no dot and no isInner mark. It is dropped and freed, which leaves two
    // live nodes until FreeSDotList releases them.
    l = RemoveNonID(ctx->Store, l);
    EXPECT_EQ(entries(l), (std::vector<PDot>{a, b}));
    EXPECT_EQ(ctx->Store.sDotLists.live(), 2u);
    FreeSDotList(ctx->Store, l);
    EXPECT_EQ(ctx->Store.sDotLists.live(), 0u);
}

TEST(Analysis_DotMeasures, ringCountsItsHoleAndInnerEdges) {
    RingScene s;
    GetAllInnerDotsRec(*s.ctx, s.ctx->GDotList, s.ctx->GResult);
    // Truth from the picture: ring pixels next to the background are its outer edge, ring
    // pixels next to the hole only are inner edges.
    int ringPx = 0, holePx = 0, outer = 0, innerEdge = 0;
    // The window 15 to 45 covers the whole ring, with radius 10 around 30, plus a margin of light
    // pixels.
    for (int y = 15; y <= 45; ++y)
        for (int x = 15; x <= 45; ++x) {
            if (!s.dark(x, y)) {
                holePx += s.inHole(x, y);
                continue;
            }
            ++ringPx;
            bool nearBg = false, nearHole = false;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j)
                    if (!s.dark(x + j, y + i)) (s.inHole(x + j, y + i) ? nearHole : nearBg) = true;
            outer += nearBg;
            innerEdge += nearHole && !nearBg;
        }
    int32_t area = 0, edge = 0;
    GetDotSize(s.ring, s.src, s.ctx->GResult, 255, 0, area, edge);
    EXPECT_EQ(edge, outer);
    // The inner area includes the hole pixels and leaves out only the outer edge, so area equals
    // ring plus hole minus outer edge.
    EXPECT_EQ(area, ringPx + holePx - outer);
    EXPECT_EQ(s.ring->iarea, holePx);
    EXPECT_EQ(s.ring->iedge, innerEdge);
    EXPECT_EQ(s.ring->swp, (TPoint{30, 30}));
    EXPECT_EQ(s.ring->Slur, 10);
    // The label word keeps the ID in the low bits and the edge kind in the flag bits above them.
    EXPECT_EQ(s.word(30, 24), s.ring->ID | InnerEdgeBits); // next to the hole
    EXPECT_EQ(s.word(30, 20), s.ring->ID | DarkEdgeBit);   // next to the background
}

// A flat grey of 40 gives a mean of 40 and a spread of 0 below.
TEST(Analysis_DotMeasures, discOfKnownRadius) {
    const double r = 12;
    DotScene s(100, 80);
    s.disc(50, 40, r, 40);
    s.segment();
    PDot d = s.dotAt(50, 40);
    int n = 0, rim = 0;
    auto inDisc = [&](int x, int y) { return (x - 50) * (x - 50) + (y - 40) * (y - 40) <= r * r; };
    for (int y = 20; y <= 60; ++y)
        for (int x = 30; x <= 70; ++x) {
            if (!inDisc(x, y)) continue;
            ++n;
            bool edge = false;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j)
                    edge = edge || !inDisc(x + j, y + i);
            rim += edge;
        }
    int32_t area = 0, edge = 0;
    GetDotSize(d, s.src, s.ctx->GResult, 255, 0, area, edge);
    // GetDotSize splits the disc pixels into interior and rim, so the two parts together equal the
    // count n.
    EXPECT_EQ(area + edge, n);
    EXPECT_EQ(edge, rim);
    // For r = 12, pi times r squared is about 452.4, so up to about 22.6 pixels of discretisation
    // error are allowed.
    EXPECT_NEAR(area + edge, M_PI * r * r, 0.05 * M_PI * r * r);
    EXPECT_EQ(d->swp, (TPoint{50, 40}));
    EXPECT_EQ(d->Slur, 12);
    EXPECT_GT(d->roundness, 0.0);
    EXPECT_LT(d->roundness, 0.6);
    EXPECT_EQ(d->MeanGray, 40);
    EXPECT_EQ(d->StdGray, 0);
    EXPECT_EQ(d->iarea, 0);
    EXPECT_EQ(d->iedge, 0);
    // The light pixels above THDotVoid count as voids of the dot.
    int32_t a2 = 0, e2 = 0;
    // With THDotVoid at 30, every pixel of grey 40 lies above it, so the whole interior is counted
    // as void and iarea equals area.
    GetDotSize(d, s.src, s.ctx->GResult, 30, 0, a2, e2);
    EXPECT_EQ(d->iarea, area);
    // The mask variant adds the weighted segmentation edge itself.
    GetDotSizeMask(d, s.ctx->GResult, 0, a2, e2);
    EXPECT_EQ(a2, area);
    EXPECT_EQ(e2, edge);
    GetDotSizeMask(d, s.ctx->GResult, 1.9, a2, e2);
    // The expected value is area plus 1.9 times edgelen, rounded to the nearest integer with ties
    // going to even.
    EXPECT_EQ(a2, std::lround(std::nearbyint(area + 1.9 * d->edgelen)));
}

TEST(Analysis_DotMeasures, maskSizeRoundsTiesToEven) {
    struct Case {
        int pixels, segEdge;
        double ad;
        int expect;
    };
    // 3 + 1.9 × 5 = 12.5 rounds down to 12, and 4 + 9.5 = 13.5 rounds up to 14, both to the even
    // neighbour. With 0 pixels the result is 0 even though edgelen is 5.
    const Case cases[] = {{3, 5, 1.9, 12}, {4, 5, 1.9, 14}, {3, 5, 0.0, 3}, {0, 5, 1.9, 0}};
    for (const Case& c : cases) {
        auto ctx = std::make_unique<AnalysisContext>();
        PDot d = ctx->Store.newDot();
        d->ID = 7;
        d->edgelen = c.segEdge;
        // The box is the single row y = 10. The labelled pixels start at x = 12 and stay within
        // it.
        d->Outrect = TRect{10, 10, 20, 10};
        for (int i = 0; i < c.pixels; ++i)
            ctx->GResult.at(12 + i, 10) = 7;
        int32_t area = -1, edge = -1;
        GetDotSizeMask(d, ctx->GResult, c.ad, area, edge);
        EXPECT_EQ(area, c.expect) << c.pixels << " " << c.ad;
        EXPECT_EQ(edge, 0);
    }
    int32_t area = 5, edge = 5;
    // A null dot resets both outputs to 0 instead of leaving the 5s in place.
    GetDotSizeMask(nullptr, DotScene(4, 4).ctx->GResult, 1.9, area, edge);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(edge, 0);
}

// Grey spread is the sample variance of the unflagged pixels divided by the pixel count, not a
// standard deviation; the grey value is the integer mean of the three bytes.
TEST(Analysis_DotMeasures, greySpreadAndEdgeSpreadOfASquare) {
    DotScene s(30, 30);
    s.draw({"#####", "#####", "#####", "#####", "#####"}, 10, 10);
    // The nine greys fill the 3 × 3 interior row by row from (11, 11). The last entry, at (13,
    // 13), is overwritten by the three separate bytes below.
    const uint8_t greys[9] = {10, 20, 30, 40, 50, 60, 70, 80, 0};
    for (int i = 0; i < 9; ++i)
        s.src.setGrey(11 + i % 3, 11 + i / 3, greys[i]);
    s.src.at(13, 13, 0) = 10; // blue, green, red: (10 + 11 + 12) div 3 = 11
    s.src.at(13, 13, 1) = 11;
    s.src.at(13, 13, 2) = 12;
    s.segment();
    PDot d = s.dotAt(12, 12);
    ASSERT_NE(d, nullptr);
    int32_t area = 0, edge = 0;
    GetDotSize(d, s.src, s.ctx->GResult, 255, 0, area, edge);
    EXPECT_EQ(area, 9);
    // The 25 pixels of the square minus its 9 interior pixels give 16 edge pixels.
    EXPECT_EQ(edge, 16);
    EXPECT_EQ(d->swp, (TPoint{12, 12}));
    // 10 + 20 + … + 80 = 360, plus 11 for the mixed pixel, gives 371.
    EXPECT_EQ(d->MeanGray, 41);  // 371 div 9
    EXPECT_EQ(d->StdGray, 75);   // (20521 / 9 - 41^2) * 9 / 8 / 9 = 74.9
    // Outer edge at 2 (4 pixels), sqrt 5 (8) and sqrt 8 (4) from the centroid.
    EXPECT_NEAR(d->roundness, 0.316178, 1e-6);
    EXPECT_EQ(d->Slur, 3);
}

// Two blocks joined by a bar: the centroid falls on an outer edge pixel of the bar.
TEST(Analysis_DotMeasures, edgePixelOnTheCentroidGivesSlurZero) {
    DotScene s(30, 24);
    // Dark pixels form two 3 × 3 blocks joined by a three-pixel bar on the middle row. Only the
    // two block centres have all eight neighbours dark.
    s.draw({"###...###", "#########", "###...###"}, 10, 10);
    s.segment();
    PDot d = s.dotAt(11, 11);
    ASSERT_EQ(d, s.dotAt(17, 11));
    int32_t area = 0, edge = 0;
    GetDotSize(d, s.src, s.ctx->GResult, 255, 0, area, edge);
    EXPECT_EQ(area, 2);
    // The shape is symmetric about column 14, so the centroid falls on the middle pixel of the
    // bar.
    EXPECT_EQ(d->swp, (TPoint{14, 11}));
    EXPECT_TRUE(IsFlagged(s.word(14, 11)));
    EXPECT_EQ(d->Slur, 0);
    EXPECT_GT(d->roundness, 0.0);
}

TEST(Analysis_DotPaint, drawDotAndPlateDot) {
    RingScene s;
    GetAllInnerDotsRec(*s.ctx, s.ctx->GDotList, s.ctx->GResult);
    Plane out(60, 60);
    // A grey of 50 marks untouched pixels. Byte 0 is blue and byte 2 is red, as the pixel test at
    // (13, 13) above shows.
    out.fill(50);
    DrawDot(out, s.ring, s.ctx->GResult, 0, 0, 200);
    auto px = [&](int x, int y) {
        return std::array<int, 3>{out.at(x, y, 0), out.at(x, y, 1), out.at(x, y, 2)};
    };
    EXPECT_EQ(px(30, 20), (std::array<int, 3>{0, 0, 255}));  // edge: red
    EXPECT_EQ(px(30, 22), (std::array<int, 3>{200, 0, 0}));  // inside: blue
    EXPECT_EQ(px(30, 30), (std::array<int, 3>{50, 50, 50})); // hole untouched
    EXPECT_EQ(px(5, 5), (std::array<int, 3>{50, 50, 50}));
    // The plane is refilled so the plate drawing is checked without the red and blue pixels left
    // by DrawDot.
    out.fill(50);
    DrawPlateDot(out, s.ring, s.ctx->GResult, 0, 100, 0, true);
    EXPECT_EQ(px(30, 20), (std::array<int, 3>{0, 0, 255}));
    // With the final flag true, the zero blue and red components leave the existing 50s in place
    // and only green is written.
    EXPECT_EQ(px(30, 22), (std::array<int, 3>{50, 100, 50})); // 0 components kept
    EXPECT_EQ(px(30, 30), (std::array<int, 3>{0, 50, 0}));    // inner dot: halves
    DrawPlateDot(out, s.ring, s.ctx->GResult, 0, 100, 0, false);
    // With the flag false, the zero components are written as well.
    EXPECT_EQ(px(30, 22), (std::array<int, 3>{0, 100, 0}));
}
