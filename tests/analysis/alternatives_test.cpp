/*
 * Exercises the search for dot classes (alternatives) and its helpers on dot chains that are
 * either drawn and segmented with DotScene or added directly with DotMaker. The tests follow the
 * search path. GetAlternativen picks dots in a size window and of one colour, grey-level and
 * edge-factor filters thin the classes, and InsertAlternative ranks them while duplicates are
 * dropped. After that, clicks add or remove dots, NextAlternative steps through the ranking, and
 * FreeSortedDotList returns every record. Each test owns its AnalysisContext, whose GAlternative,
 * ActAlternative and GAlternativencount fields several of these calls read and write.
 */
#include "analysis/alternatives.h"

#include <gtest/gtest.h>

#include "analysis/grid.h"
#include "analysis/neighbours.h"
#include "lattice_fixtures.h"

namespace taviron {
namespace {

using testing::classOfDots;
using testing::DotMaker;
using testing::DotScene;
using testing::drawDisc;

// Flattens a class list along its next links so a whole ranking can be compared in one assertion;
// a null head gives an empty vector.
std::vector<PSortedDotList> listOf(PSortedDotList head) {
    std::vector<PSortedDotList> v;
    for (PSortedDotList l = head; l; l = l->next) v.push_back(l);
    return v;
}

// Collects a dot list's dots in link order; order matters because several tests expect lists
// reversed against the chain.
std::vector<const TDot*> dotsOf(PDotList l) {
    std::vector<const TDot*> v;
    for (; l; l = l->next) v.push_back(l->dots);
    return v;
}

// Small dark dots at period 24 on the left, large ones at period 44 on the right: two bands,
// two accepted classes, ranked by (√area × Count^2.5)^radius / (1 + grays). The fuller disc
// shape of the large dots (radius 0.6 against 0.3) outweighs their smaller number.
TEST(Alternatives_Search, twoPopulationsRanked) {
    DotScene s(ImWidth, ImHeight);
    // Counts of drawn discs, compared below with each class's Count, so every disc must segment
    // into exactly one dot.
    int small = 0, large = 0;
    for (int y = 40; y < 990; y += 24)
        for (int x = 40; x < 600; x += 24) drawDisc(s.src, x, y, 6, testing::Dark), ++small;
    for (int y = 40; y < 990; y += 44)
        for (int x = 700; x < 1240; x += 44) drawDisc(s.src, x, y, 11, testing::Dark), ++large;
    // Segmentation and then measurement fill ctx.GDotList with measured dots, which the search
    // reads.
    s.segment();
    testing::measureChain(*s.ctx, s.src);
    AnalysisContext& ctx = *s.ctx;
    // Area tolerance 10 and edge-length tolerance 20 come back as areatol and edgelentol; 0 means
    // no expected screen, and the trailing 0, 0 give no frequency hint.
    ctx.GAlternative = GetAlternativen(ctx, ctx.GDotList, 10, 20, 0, false, 0, 0);
    const auto alts = listOf(ctx.GAlternative);
    ASSERT_EQ(alts.size(), 2u);
    EXPECT_EQ(ctx.GAlternativencount, 2);
    // Indices number the classes from 1 in rank order, and prev links each class to the better one
    // before it.
    EXPECT_EQ(alts[0]->index, 1);
    EXPECT_EQ(alts[1]->index, 2);
    EXPECT_EQ(alts[0]->prev, nullptr);
    EXPECT_EQ(alts[1]->prev, alts[0]);
    // The large dots rank first despite being fewer, as the key formula above predicts.
    EXPECT_GT(AlternativeKey(*alts[0]), AlternativeKey(*alts[1]));
    for (auto* a : alts) EXPECT_TRUE(a->isBlack);
    // The measured periods match the drawn spacings of 44 and 24 within 0.2 pixel.
    EXPECT_NEAR(alts[0]->distance, 44, 0.2);
    EXPECT_EQ(alts[0]->Count, large);
    EXPECT_NEAR(alts[1]->distance, 24, 0.2);
    EXPECT_EQ(alts[1]->Count, small);
    EXPECT_EQ(alts[0]->areatol, 10);
    EXPECT_EQ(alts[0]->edgelentol, 20);
    EXPECT_GT(alts[0]->radius, alts[1]->radius);
}

// A synthetic upright lattice of 20 x 20 dark dots, all of one size.
PDot uprightLattice(DotMaker& mk, int period, bool black = true, int ox = 400, int oy = 300) {
    // Every dot has area 200 and sits on an axis-aligned grid from (ox, oy), so a class built from
    // it measures angle 90.
    PDot first = nullptr;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            PDot d = mk.add(ox + i * period, oy + j * period, 200, black);
            if (!first) first = d;
        }
    return first;
}

// Screening is the expected period (0 for none, negative rejects all), mf and mfcm the frequency
// hint, and count and distance the expected number of classes and period.
struct ScreenCase {
    int Screening;
    double mf, mfcm;
    int count;
    double distance;
};

class ScreenOptions : public ::testing::TestWithParam<ScreenCase> {};

// One size band; the expected screen decides acceptance, the frequency hint snaps the period.
TEST_P(ScreenOptions, acceptanceAndSnap) {
    const ScreenCase& c = GetParam();
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    uprightLattice(mk, 25);
    // A period-25 lattice gives one band of 400 equal dots.
    PSortedDotList l = GetAlternativen(*ctx, ctx->GDotList, 10, 20, c.Screening, false, c.mf, c.mfcm);
    ASSERT_EQ(ctx->GAlternativencount, c.count);
    if (c.count == 0) {
        EXPECT_EQ(l, nullptr);
        return;
    }
    EXPECT_EQ(l->next, nullptr); // neighbouring bins of the same band are skipped
    EXPECT_EQ(l->Count, 400);
    // Snapping must be exact: hint 1024 / 25.2 with mfcm 200 gives 25.2, with mfcm 150 the period
    // stays 25, and hint 1024 / 40 leaves 25.
    EXPECT_DOUBLE_EQ(l->distance, c.distance);
    EXPECT_DOUBLE_EQ(l->alpha, 90);
}

// Screen 21 passes because 25 ≤ 1.2 × 21 = 25.2; screen 35 fails because 25 < 0.8 × 35 = 28.
INSTANTIATE_TEST_SUITE_P(Alternatives_Search, ScreenOptions,
                         ::testing::Values(ScreenCase{0, 0, 0, 1, 25},
                                           ScreenCase{25, 0, 0, 1, 25},
                                           ScreenCase{21, 0, 0, 1, 25},   // within 1.2 × 21
                                           ScreenCase{35, 0, 0, 0, 0},    // outside 0.8 ... 1.2
                                           ScreenCase{-25, 0, 0, 0, 0},   // nothing passes
                                           ScreenCase{0, 1024.0 / 25.2, 200, 1, 25.2},
                                           ScreenCase{0, 1024.0 / 25.2, 150, 1, 25},
                                           ScreenCase{0, 1024.0 / 40, 200, 1, 25}));

TEST(Alternatives_Search, equalColoursTakeTheLightDots) {
    // Two interleaved lattices of equal size and count, offset by half a period: on a tie the
    // light class is taken, and one extra dark dot tips the choice to dark.
    for (bool extraDark : {false, true}) {
        auto ctx = std::make_unique<AnalysisContext>();
        DotMaker mk{*ctx};
        uprightLattice(mk, 30, true, 300, 200);
        uprightLattice(mk, 30, false, 315, 215);
        if (extraDark) mk.add(900, 900, 200, true);
        PSortedDotList l = GetAlternativen(*ctx, ctx->GDotList, 10, 20, 0, false, 0, 0);
        // Only one class survives, so the two colours never both appear.
        ASSERT_EQ(ctx->GAlternativencount, 1) << extraDark;
        EXPECT_EQ(l->isBlack, extraDark);
    }
}

// A stale count of 5 must be reset to 0 even without a chain.
TEST(Alternatives_Search, emptyChainGivesNothing) {
    auto ctx = std::make_unique<AnalysisContext>();
    ctx->GAlternativencount = 5;
    EXPECT_EQ(GetAlternativen(*ctx, nullptr, 10, 20, 0, false, 0, 0), nullptr);
    EXPECT_EQ(ctx->GAlternativencount, 0);
}

TEST(Alternatives_SizeWindow, boundsOrderAndMeans) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    // refarea 100, reftol 44: negtol Round(100 − 10000 / 144) = 31, window 69 < fsize < 144.
    PDot a = mk.add(10, 10, 70), b = mk.add(20, 10, 143);
    // Fsize 69 and 144 lie on the open window's bounds and are left out.
    mk.add(30, 10, 69);
    mk.add(40, 10, 144);
    // Dots of the other colour and border dots are excluded from the window.
    mk.add(50, 10, 100, false);       // other colour
    mk.add(60, 10, 100)->border = true;
    a->StdGray = 4, b->StdGray = 9;
    a->Slur = 3, b->Slur = 6;
    SortedDotMeans m;
    PDotList l = GetSortedDotList(*ctx, ctx->GDotList, 100, 44, true, m);
    EXPECT_EQ(dotsOf(l), (std::vector<const TDot*>{b, a})); // against chain order
    EXPECT_EQ(m.count, 2);
    EXPECT_EQ(m.area, 106); // 106.5 rounds to even
    EXPECT_EQ(m.slur, 4);   // 4.5 rounds to even
    // grays is the plain mean of StdGray 4 and 9, with no rounding.
    EXPECT_DOUBLE_EQ(m.grays, 6.5);
    EXPECT_DOUBLE_EQ(m.radius, 0.6);
    // One dot: sums stay, grays 255.
    l = GetSortedDotList(*ctx, ctx->GDotList, 100, 44, false, m);
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.area, 100);
    EXPECT_EQ(m.grays, 255);
}

TEST(Alternatives_Mask, darkAndLightSplit) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PDot d1 = mk.add(1, 1, 100), d2 = mk.add(2, 2, 100), d3 = mk.add(3, 3, 100);
    d3->border = true; // border dots count too
    PDot w1 = mk.add(4, 4, 400, false), w2 = mk.add(5, 5, 400, false);
    PDotList wl, bl;
    long double wa, we, ba, be;
    int32_t wc, bc;
    // Three dark dots of area 100 and two light ones of area 400; both lists come out newest
    // first, and the result is false here.
    EXPECT_FALSE(GetSortedDotListMask(*ctx, ctx->GDotList, wl, bl, wa, we, ba, be, wc, bc));
    EXPECT_EQ(dotsOf(bl), (std::vector<const TDot*>{d3, d2, d1}));
    EXPECT_EQ(dotsOf(wl), (std::vector<const TDot*>{w2, w1}));
    EXPECT_EQ(bc, 3);
    EXPECT_EQ(wc, 2);
    EXPECT_EQ(ba, 100);
    EXPECT_EQ(wa, 400); // √400 × 2 = 40 > √100 × 3 = 30
    mk.add(6, 6, 100);
    mk.add(7, 7, 100);
    // With two more dark dots the dark side scores √100 × 5 = 50 against 40, and the result turns
    // true.
    EXPECT_TRUE(GetSortedDotListMask(*ctx, ctx->GDotList, wl, bl, wa, we, ba, be, wc, bc));
}

TEST(Alternatives_Filters, greySplitAndEdgeFactor) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    std::vector<PDot> dark;
    for (int g : {10, 12, 31, 40}) {
        dark.push_back(mk.add(g, 0, 100 + g));
        dark.back()->MeanGray = uint8_t(g);
    }
    PSortedDotList l = classOfDots(*ctx, dark);
    CalculateAlternativeResult(*ctx, l);
    // For dark dots the split takes those more than 20 above the lowest grey 10, namely 31 and 40;
    // the rest stay in l with area (110 + 112) div 2 = 111.
    PSortedDotList split = SortByGrayLevel(*ctx, l, 0);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(dotsOf(split->dots), (std::vector<const TDot*>{dark[3], dark[2]}));
    EXPECT_EQ(split->Count, 2);
    EXPECT_EQ(split->area, 135); // (131 + 140) div 2
    EXPECT_TRUE(split->isBlack);
    EXPECT_EQ(l->Count, 2);
    EXPECT_EQ(l->area, 111);

    std::vector<PDot> light;
    for (int g : {200, 230, 250}) {
        light.push_back(mk.add(g, 0, 100, false));
        light.back()->MeanGray = uint8_t(g);
    }
    PSortedDotList w = classOfDots(*ctx, light, false);
    CalculateAlternativeResult(*ctx, w);
    split = SortByGrayLevel(*ctx, w, 0);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(dotsOf(split->dots), (std::vector<const TDot*>{light[0]})); // below 250 − 20
    // A class without dots yields no split.
    EXPECT_EQ(SortByGrayLevel(*ctx, NewSortedDotList(*ctx, true), 0), nullptr);

    // Edge factors 20, 22, 26, 30 and a dot without size; the allowance is at least 5.
    std::vector<PDot> e;
    for (int ef : {26, 20, 30, 22, 0}) {
        PDot d = mk.add(ef, 50, ef ? 100 : 0);
        d->fedge = ef;
        e.push_back(d);
    }
    PSortedDotList k = classOfDots(*ctx, e);
    k->area = 100, k->edgelen = 24;
    // The allowance is the larger of 10 % of the smallest factor 20 and 5, so 20 and 22 stay while
    // 26, 30 and the sizeless dot go; edgelen becomes their mean, 21.
    RemoveByEdgeFactor(*ctx, k, 10);
    EXPECT_EQ(dotsOf(k->dots), (std::vector<const TDot*>{e[1], e[3]}));
    EXPECT_EQ(k->Count, 2);
    EXPECT_EQ(k->edgelen, 21);
    // A larger tolerance widens the allowance: 100 % of 20.
    PSortedDotList k2 = classOfDots(*ctx, e);
    k2->area = 100, k2->edgelen = 24;
    RemoveByEdgeFactor(*ctx, k2, 100);
    // An allowance of 20 keeps every sized dot up to 40; only the sizeless one is dropped.
    EXPECT_EQ(k2->Count, 4);
}

TEST(Alternatives_Ranking, insertionOrderAndDuplicates) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PDot a = mk.add(1, 1), b = mk.add(2, 2), c = mk.add(3, 3);
    auto make = [&](std::vector<PDot> dots, double area, double radius) {
        PSortedDotList l = classOfDots(*ctx, dots);
        l->area = area, l->radius = radius;
        return l;
    };
    // The three lists share area and radius, and z has one dot more, so only its key is larger.
    PSortedDotList x = make({a, b}, 100, 1), y = make({a, b}, 100, 1), z = make({a, b, c}, 100, 1);
    PSortedDotList head = InsertAlternative(nullptr, x);
    head = InsertAlternative(head, y); // equal key: stays behind x
    head = InsertAlternative(head, z); // larger key: goes first
    EXPECT_EQ(listOf(head), (std::vector<PSortedDotList>{z, x, y}));
    EXPECT_EQ(y->prev, x);
    EXPECT_EQ(z->prev, nullptr);

    PSortedDotList same = make({b, a}, 105, 1);
    EXPECT_FALSE(NotYetAvailable(x, same));          // same dots, area × Count within 20
    same->area = 110;
    EXPECT_TRUE(NotYetAvailable(x, same));           // 220 − 200 is not below 20
    PSortedDotList fewer = make({a}, 200, 1);
    EXPECT_TRUE(NotYetAvailable(x, fewer));          // b of x is missing
    EXPECT_TRUE(NotYetAvailable(nullptr, fewer));
    EXPECT_TRUE(equalDotList(fewer->dots, x->dots)); // every dot of the first is in the second
}

TEST(Alternatives_Cell, ignoreChainDotsKeepsDotsThatFitACell) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PDot fits = mk.add(10, 10, 60), tooWide = mk.add(30, 10, 500), edge = mk.add(50, 10, 70);
    fits->Outrect = {5, 5, 14, 14};     // 81 = (0.9 × 10)²
    tooWide->Outrect = {25, 5, 35, 14}; // 90
    edge->Outrect = {45, 5, 54, 14};
    edge->border = true;
    PSortedDotList l = classOfDots(*ctx, {fits, tooWide, edge});
    l->distance = 10, l->alpha = 90;
    l->area = 999;
    // At period 10 only dots off the border whose box is at most 81 keep flag 1; area and Count
    // are recomputed from them, so 999 becomes 60.
    IgnoreChainDots(l);
    EXPECT_EQ(l->dots->flag, 1);
    EXPECT_EQ(l->dots->next->flag, 0);
    EXPECT_EQ(l->dots->next->next->flag, 0);
    EXPECT_EQ(l->area, 60);
    EXPECT_EQ(l->Count, 1);
    l->distance = 1; // nothing fits: unchanged
    l->dots->flag = 0;
    IgnoreChainDots(l);
    EXPECT_EQ(l->area, 60);
    EXPECT_EQ(l->dots->flag, 0);
}

TEST(Alternatives_Result, meansAndTheLargestDotsEdge) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PDot a = mk.add(1, 1, 10), b = mk.add(2, 2, 21);
    a->fedge = 3, b->fedge = 4, b->edgelen = 9;
    ctx->MaxDot = b;
    PSortedDotList l = classOfDots(*ctx, {a, b});
    CalculateAlternativeResult(*ctx, l);
    // FMArea sums the areas 10 + 21 = 31, and area is their mean, 31 div 2 = 15.
    EXPECT_EQ(l->FMArea, 31);
    EXPECT_EQ(l->area, 15);
    EXPECT_EQ(l->edgelen, 6); // 3 + the segmentation edge 9 of MaxDot
    RemoveDotbyID(*ctx, l, a->ID);
    RemoveDotbyID(*ctx, l, b->ID);
    EXPECT_EQ(l->Count, 0);
    // An emptied class recomputes to zeros instead of dividing by a Count of 0.
    CalculateAlternativeResult(*ctx, l);
    EXPECT_EQ(l->area, 0);
    EXPECT_EQ(l->FMArea, 0);
}

TEST(Alternatives_Hand, addingBuildsTheGridStepByStep) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PDot a = mk.add(100, 100, 50, false), b = mk.add(120, 100, 50, false);
    PDot c = mk.add(100, 120, 50, false), d = mk.add(120, 120, 50, false);
    // A null class starts a new one coloured like the dot (light here) and marks the dot with flag
    // 1.
    PSortedDotList l = AddDotToAlternative(*ctx, nullptr, a);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->isBlack);
    EXPECT_EQ(l->dots->flag, 1);
    l = AddDotToAlternative(*ctx, l, b);
    // Two dots side by side give period 20 at angle 0; completing the square turns the angle to
    // 90.
    EXPECT_DOUBLE_EQ(l->distance, 20);
    EXPECT_DOUBLE_EQ(l->alpha, 0);
    AddDotToAlternative(*ctx, l, c);
    AddDotToAlternative(*ctx, l, d);
    EXPECT_DOUBLE_EQ(l->distance, 20);
    EXPECT_DOUBLE_EQ(l->alpha, 90);
    EXPECT_EQ(l->Count, 4);
    AddDotToAlternative(*ctx, l, d); // already there
    EXPECT_EQ(l->Count, 4);
    // A null dot returns the class unchanged.
    EXPECT_EQ(AddDotToAlternative(*ctx, l, nullptr), l);
}

TEST(Alternatives_Hand, clicksAddAndRemoveDotsOfTheClass) {
    DotScene s(400, 300);
    drawDisc(s.src, 100, 100, 8, testing::Dark);
    drawDisc(s.src, 150, 100, 8, testing::Dark);
    drawDisc(s.src, 200, 100, 8, testing::Dark);
    drawDisc(s.src, 2, 200, 8, testing::Dark); // touches the border
    for (int y = 150; y < 250; ++y)
        for (int x = 150; x < 250; ++x) s.src.setGrey(x, y, testing::Dark);
    drawDisc(s.src, 200, 200, 10, testing::Light); // a light hole inside the dark square
    s.segment();
    testing::measureChain(*s.ctx, s.src);
    AnalysisContext& ctx = *s.ctx;
    PSortedDotList l = AddDotToAlternative(ctx, nullptr, s.dotAt(100, 100));
    // Clicks act on ActAlternative; GAlternative is set to the same class.
    ctx.GAlternative = ctx.ActAlternative = l;

    // The three flags after the position work as add, remove and manual toggle; with none set
    // nothing changes.
    EXPECT_EQ(EditAlternativeDot(ctx, 150, 100, false, false, false), DotEdit::None);
    EXPECT_EQ(EditAlternativeDot(ctx, 150, 100, true, false, false), DotEdit::Added);
    EXPECT_EQ(ctx.GDot, s.dotAt(150, 100));
    EXPECT_EQ(l->Count, 2);
    EXPECT_EQ(EditAlternativeDot(ctx, 200, 200, true, false, false), DotEdit::None); // colour
    EXPECT_EQ(EditAlternativeDot(ctx, 2, 200, true, false, false), DotEdit::None);   // border
    EXPECT_EQ(EditAlternativeDot(ctx, 200, 92, true, false, false), DotEdit::None);  // edge pixel
    EXPECT_EQ(EditAlternativeDot(ctx, 200, 100, false, true, false), DotEdit::None); // not in it
    EXPECT_EQ(l->Count, 2);
    // Manual mode toggles.
    EXPECT_EQ(EditAlternativeDot(ctx, 200, 100, false, false, true), DotEdit::Added);
    EXPECT_EQ(EditAlternativeDot(ctx, 200, 100, false, false, true), DotEdit::Removed);
    EXPECT_EQ(EditAlternativeDot(ctx, 150, 100, false, true, false), DotEdit::Removed);
    EXPECT_EQ(l->Count, 1);
    // An empty class takes any colour.
    EXPECT_EQ(EditAlternativeDot(ctx, 100, 100, false, true, false), DotEdit::Removed);
    // The light hole inside the dark square is accepted now that the class is empty, and the class
    // turns light.
    EXPECT_EQ(EditAlternativeDot(ctx, 200, 200, true, false, false), DotEdit::Added);
    EXPECT_FALSE(l->isBlack);
    // Without a shown alternative nothing happens.
    ctx.ActAlternative = nullptr;
    EXPECT_EQ(EditAlternativeDot(ctx, 150, 100, true, false, true), DotEdit::None);
}

TEST(Alternatives_Step, cyclesThroughTheList) {
    auto ctx = std::make_unique<AnalysisContext>();
    EXPECT_EQ(NextAlternative(*ctx), nullptr);
    PSortedDotList a = NewSortedDotList(*ctx, true), b = NewSortedDotList(*ctx, true);
    // Equal keys keep insertion order, so head is a and its next is b.
    PSortedDotList head = InsertAlternative(InsertAlternative(nullptr, a), b);
    ctx->GAlternative = head;
    ctx->ActAlternative = head;
    EXPECT_EQ(NextAlternative(*ctx), head->next);
    // Stepping past the last class wraps to the head.
    EXPECT_EQ(NextAlternative(*ctx), head);
    // Freeing the list gives back every record and node.
    DotMaker mk{*ctx};
    AddDotToAlternative(*ctx, a, mk.add(5, 5));
    // Freeing the head also clears GAlternative and ActAlternative, which point into the list.
    FreeSortedDotList(*ctx, head);
    EXPECT_EQ(ctx->SortedLists.live(), 0u);
    EXPECT_EQ(ctx->Store.dotLists.live(), 0u);
    EXPECT_EQ(ctx->GAlternative, nullptr);
    EXPECT_EQ(ctx->ActAlternative, nullptr);
}

} // namespace
} // namespace taviron
