#include "analysis/neighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "analysis/grid.h"
#include "lattice_fixtures.h"

namespace taviron {
namespace {

using testing::classOfDots;
using testing::DotMaker;
using testing::nodesOf;

// The node-by-node search the fast one must reproduce.
void referenceNachbarn(TSortedDotList& l, PDotList from) {
    for (PDotList a = from; a; a = a->next) {
        a->NB1 = a->NB2 = nullptr;
        a->NA1 = a->NA2 = NoNeighbourDistance;
        a->NW1 = a->NW2 = 0;
        SearchNachbarn(l.dots, a);
    }
}

void expectSameSlots(const TDotList& a, const TDotList& b, size_t i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.NB1, b.NB1);
    EXPECT_EQ(a.NB2, b.NB2);
    EXPECT_EQ(a.NB3, b.NB3);
    EXPECT_EQ(a.NB4, b.NB4);
    EXPECT_EQ(a.NA1, b.NA1);
    EXPECT_EQ(a.NA2, b.NA2);
    EXPECT_EQ(a.NA3, b.NA3);
    EXPECT_EQ(a.NA4, b.NA4);
    EXPECT_EQ(a.NW1, b.NW1);
    EXPECT_EQ(a.NW2, b.NW2);
    EXPECT_EQ(a.NW3, b.NW3);
    EXPECT_EQ(a.NW4, b.NW4);
}

enum class Order { Random, Raster, ReverseRaster, FarFirst };

struct SearchCase {
    const char* name;
    int n;          // dots (random positions) or 0 for a lattice
    Order order;
    bool stale;     // slots 3 and 4 hold values of an earlier search
    int startAt;    // GetNachbarn from this node on
};

class NeighbourSearch : public ::testing::TestWithParam<SearchCase> {};

// The fast search finds the same neighbours, in the same slots and order, as the plain
// search over all nodes, for any list order and any leftover state of slots 3 and 4.
TEST_P(NeighbourSearch, matchesPlainSearch) {
    const SearchCase& c = GetParam();
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    std::mt19937 rng(1234);
    std::vector<PDot> dots;
    if (c.n > 0) {
        std::uniform_int_distribution<int> ux(5, 1270), uy(5, 1015);
        for (int i = 0; i < c.n; ++i) dots.push_back(mk.add(ux(rng), uy(rng)));
    } else {
        for (int y = 20; y < 1010; y += 20) // lattice: many equal distances
            for (int x = 20; x < 1270; x += 20) dots.push_back(mk.add(x, y));
    }
    // One dot is an inner dot of another and must not see it as its neighbour.
    if (dots.size() > 3) {
        dots[1]->InnerDots = NewSDotList(ctx->Store, dots[2], nullptr);
        dots[2]->swp = {dots[1]->swp.X + 1, dots[1]->swp.Y};
    }
    switch (c.order) {
    case Order::Random: std::shuffle(dots.begin(), dots.end(), rng); break;
    case Order::Raster: break;
    case Order::ReverseRaster: std::reverse(dots.begin(), dots.end()); break;
    case Order::FarFirst: {
        // Ever nearer to the centre: new nearest neighbours keep dropping slot 2.
        auto d2 = [](PDot d) {
            const int dx = d->swp.X - 640, dy = d->swp.Y - 512;
            return dx * dx + dy * dy;
        };
        std::stable_sort(dots.begin(), dots.end(), [&](PDot a, PDot b) { return d2(a) > d2(b); });
        break;
    }
    }
    PSortedDotList fast = classOfDots(*ctx, dots);
    PSortedDotList plain = classOfDots(*ctx, dots);
    auto fn = nodesOf(*fast), pn = nodesOf(*plain);
    if (c.stale) {
        std::uniform_int_distribution<size_t> pick(0, dots.size() - 1);
        std::uniform_real_distribution<double> dist(1, 900);
        for (size_t i = 0; i < fn.size(); i += 3)
            for (auto* n : {fn[i], pn[i]}) {
                std::mt19937 r2{static_cast<unsigned>(i)};
                n->NB3 = dots[pick(r2)], n->NA3 = dist(r2), n->NW3 = 7;
                if (i % 2 == 0) n->NB4 = dots[pick(r2)], n->NA4 = dist(r2), n->NW4 = 8;
            }
    }
    const size_t start = std::min<size_t>(size_t(c.startAt), fn.size() - 1);
    GetNachbarn(fast, fn[start]);
    referenceNachbarn(*plain, pn[start]);
    for (size_t i = 0; i < fn.size(); ++i) expectSameSlots(*fn[i], *pn[i], i);
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours_Search, NeighbourSearch,
    ::testing::Values(SearchCase{"random", 700, Order::Random, false, 0},
                      SearchCase{"randomStale", 700, Order::Random, true, 0},
                      SearchCase{"latticeRaster", 0, Order::Raster, false, 0},
                      SearchCase{"latticeReverseStale", 0, Order::ReverseRaster, true, 0},
                      SearchCase{"farFirst", 400, Order::FarFirst, false, 0},
                      SearchCase{"latticeFarFirstStale", 0, Order::FarFirst, true, 0},
                      SearchCase{"fromMiddle", 300, Order::Random, true, 150},
                      SearchCase{"one", 1, Order::Raster, false, 0},
                      SearchCase{"three", 3, Order::Random, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Mixed scenes against the plain search, searched twice in a row (the second search starts from
// the first one's slots 3 and 4): jittered lattices in raster, column or shuffled order, clusters
// far apart, dots on the same spot, outer dots far from their inner dots, nodes without a dot.
TEST(Neighbours_Search, mixedScenesMatchPlainSearchTwiceInARow) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto ctx = std::make_unique<AnalysisContext>();
        DotMaker mk{*ctx};
        std::vector<PDot> dots;
        const int kind = int(seed % 4);
        if (kind == 0 || kind == 1) { // lattice with jitter, some holes
            const int p = 18 + int(rng() % 20);
            std::uniform_int_distribution<int> jit(-p / 4, p / 4);
            for (int y = 10; y < 1000; y += p)
                for (int x = 10; x < 1260; x += p)
                    if (rng() % 10) dots.push_back(mk.add(x + jit(rng), y + jit(rng)));
            if (kind == 1) // column order
                std::stable_sort(dots.begin(), dots.end(), [](PDot a, PDot b) { return a->swp.X < b->swp.X; });
        } else if (kind == 2) { // a few tight clusters far apart
            for (int c = 0; c < 5; ++c) {
                const int cx = int(rng() % 1200), cy = int(rng() % 1000);
                std::normal_distribution<double> g(0, 6);
                for (int i = 0; i < 60; ++i) dots.push_back(mk.add(cx + int(g(rng)), cy + int(g(rng))));
            }
        } else { // random, with repeated spots
            std::uniform_int_distribution<int> ux(0, 300), uy(0, 200);
            for (int i = 0; i < 500; ++i) dots.push_back(mk.add(ux(rng), uy(rng)));
        }
        if (seed % 3 == 0) std::shuffle(dots.begin(), dots.end(), rng);
        // Inner dots: some close to their outer dot, some far from it.
        for (int i = 0; i < 6 && dots.size() > 10; ++i) {
            PDot outer = dots[rng() % dots.size()], inner = dots[rng() % dots.size()];
            if (outer != inner) outer->InnerDots = NewSDotList(ctx->Store, inner, outer->InnerDots);
        }
        PSortedDotList fast = classOfDots(*ctx, dots);
        PSortedDotList plain = classOfDots(*ctx, dots);
        auto fn = nodesOf(*fast), pn = nodesOf(*plain);
        if (seed % 5 == 0) fn[fn.size() / 2]->dots = pn[pn.size() / 2]->dots = nullptr;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            GetNachbarn(fast, fast->dots);
            referenceNachbarn(*plain, plain->dots);
            for (size_t i = 0; i < fn.size(); ++i) expectSameSlots(*fn[i], *pn[i], i);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(Neighbours_Search, slotsHoldTheTwoNearestAndEqualDistancesKeepListOrder) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PDot a = mk.add(100, 100);
    PDot far = mk.add(100, 160);
    PDot left = mk.add(80, 100); // distance 20, listed before `right`
    PDot right = mk.add(120, 100);
    PDot near = mk.add(100, 110);
    PSortedDotList l = classOfDots(*ctx, {a, far, left, right, near});
    GetNachbarn(l, l->dots);
    const TDotList& n = *l->dots;
    EXPECT_EQ(n.NB1, near);
    EXPECT_EQ(n.NA1, 10);
    EXPECT_EQ(n.NB2, left); // first of the two at 20
    EXPECT_EQ(n.NA2, 20);
    EXPECT_DOUBLE_EQ(n.NW1, 270); // from the neighbour below up to the dot
    // `right` pushed far down to slot 3; then `near` moved left down to slot 2 and dropped
    // `right` instead of shifting it, so slot 4 never filled.
    EXPECT_EQ(n.NB3, far);
    EXPECT_EQ(n.NB4, nullptr);
}

TEST(Neighbours_Fold, table) {
    const std::pair<double, double> cases[] = {{0, 90},  {90, 90},  {45, 45},  {135, 45},
                                               {180, 90}, {-45, 45}, {270, 90}, {200, 20},
                                               {30, 30},  {359.5, 89.5}};
    for (auto [w, f] : cases) EXPECT_DOUBLE_EQ(FoldDirection(w), f) << w;
}

TEST(Neighbours_Period, twoDotsGiveTheirDistance) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PDot a = mk.add(100, 100), b = mk.add(126, 115);
    PSortedDotList l = classOfDots(*ctx, {a, b});
    GetNachbarn(l, l->dots);
    EXPECT_EQ(l->dots->NB1, b);
    EXPECT_EQ(l->dots->next->NB1, a);
    EXPECT_EQ(l->dots->NB2, nullptr);
    double alpha = 0;
    const double d = GetNachbarAbstand(l->dots, alpha, 1.25, 5);
    EXPECT_DOUBLE_EQ(d, std::sqrt(26.0 * 26 + 15 * 15));
    EXPECT_NEAR(alpha, std::atan2(15.0, 26.0) * 180 / std::numbers::pi, 1e-9);
    EXPECT_EQ(l->dots->NB2, nullptr); // the missing second link was invalid and is cleared
    EXPECT_EQ(l->dots->NA2, 0);
}

TEST(Neighbours_Period, lonelyDotHasNoPeriod) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PSortedDotList l = classOfDots(*ctx, {mk.add(50, 50)});
    GetNachbarn(l, l->dots);
    EXPECT_EQ(l->dots->NA1, NoNeighbourDistance);
    EXPECT_EQ(l->dots->NA2, NoNeighbourDistance);
    double alpha = -1;
    EXPECT_EQ(GetNachbarAbstand(l->dots, alpha, 2, 10), 0);
    EXPECT_EQ(alpha, 90); // both empty directions count as folded 90
}

struct LatticeCase {
    double period, angle, alpha;
};

class LatticePeriod : public ::testing::TestWithParam<LatticeCase> {};

// Discs drawn on a square lattice, segmented and measured: the grid estimate returns the period
// and the folded direction, and the plate shows 90 − alpha as the screen angle.
TEST_P(LatticePeriod, periodAndDirection) {
    const LatticeCase& c = GetParam();
    testing::DotScene s(ImWidth, ImHeight);
    for (auto p : testing::latticeCentres(c.period, c.angle))
        testing::drawDisc(s.src, p.x, p.y, c.period * 0.3, testing::Dark);
    s.segment();
    testing::measureChain(*s.ctx, s.src);
    PSortedDotList l = testing::classOf(*s.ctx, true);
    ASSERT_GT(l->Count, 100);
    GetNachbarn(l, l->dots);
    l->distance = GetNachbarAbstand(l->dots, l->alpha, 1.25, 5);
    EXPECT_NEAR(l->distance, c.period, 0.15);
    // Integer centroids quantise the link directions (a 30-pixel link at 15° is (29, 7) or
    // (29, 8)), and the shorter of them is found first more often.
    EXPECT_NEAR(l->alpha, c.alpha, 0.5);
    EXPECT_NEAR(PlateScreenAngle(l->alpha), 90 - c.alpha, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Neighbours_Lattice, LatticePeriod,
                         ::testing::Values(LatticeCase{20, 0, 90}, LatticeCase{24, 45, 45},
                                           LatticeCase{30, 15, 15}, LatticeCase{16, 30, 30}));

} // namespace
} // namespace taviron
