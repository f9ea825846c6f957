#include "analysis/grid.h"

#include <gtest/gtest.h>

#include "analysis/neighbours.h"
#include "lattice_fixtures.h"

namespace taviron {
namespace {

using testing::classOfDots;
using testing::DotMaker;
using testing::DotScene;
using testing::drawDisc;
using testing::latticeCentres;

bool classHas(const TSortedDotList& l, const TDot* d) {
    for (PDotList n = l.dots; n; n = n->next)
        if (n->dots == d) return true;
    return false;
}

int listLength(const TSortedDotList& l) {
    int n = 0;
    for (PDotList d = l.dots; d; d = d->next) ++n;
    return n;
}

// Grid estimate and filters as the alternative search runs them.
void measureGrid(AnalysisContext& ctx, TSortedDotList& l) {
    GetNachbarn(&l, l.dots);
    l.distance = GetNachbarAbstand(l.dots, l.alpha, 1.25, 5);
    RemoveIsolatedDots(ctx, &l);
    RemoveDotsNotOnGrid(ctx, &l);
}

struct StrayCase {
    double angle, period;
};
class StrayDot : public ::testing::TestWithParam<StrayCase> {};

// A dot in the middle of a cell is removed; every lattice dot stays, also for the upright
// screen whose folded direction is exactly 90. (The periods are chosen so that the integer
// centroids do not bias the direction: far from the reference dot a small direction error
// moves the expected positions beyond the tolerance.)
TEST_P(StrayDot, removedFromTheGrid) {
    const auto [angle, P] = GetParam();
    DotScene s(ImWidth, ImHeight);
    for (auto p : latticeCentres(P, angle, 40)) drawDisc(s.src, p.x, p.y, P / 4, testing::Dark);
    const double a = angle * std::numbers::pi / 180;
    const double sx = 640 + P / 2 * (std::cos(a) - std::sin(a));
    const double sy = 512 + P / 2 * (std::sin(a) + std::cos(a));
    drawDisc(s.src, sx, sy, 5, testing::Dark);
    s.segment();
    testing::measureChain(*s.ctx, s.src);
    const PDot stray = s.dotAt(int(sx), int(sy));
    ASSERT_NE(stray, nullptr);
    PSortedDotList l = testing::classOf(*s.ctx, true);
    const int before = l->Count;
    measureGrid(*s.ctx, *l);
    EXPECT_NEAR(l->distance, P, 0.2);
    EXPECT_FALSE(classHas(*l, stray));
    EXPECT_EQ(l->Count, before - 1);
    EXPECT_EQ(listLength(*l), l->Count);
}

INSTANTIATE_TEST_SUITE_P(Grid_OffGrid, StrayDot,
                         ::testing::Values(StrayCase{0, 24}, StrayCase{30, 30},
                                           StrayCase{45, 24}));

// The allowed deviation is Round(period / 8) pixels: 1 for a period of 7, 5 for 40.
TEST(Grid_OffGrid, toleranceIsAnEighthOfThePeriod) {
    for (auto [D, t] : {std::pair{7, 1}, std::pair{40, 5}}) {
        auto ctx = std::make_unique<AnalysisContext>();
        DotMaker mk{*ctx};
        std::vector<PDot> dots;
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) dots.push_back(mk.add(640 + i * D, 512 + j * D));
        PDot within = mk.add(640 + D + t, 512 - D);
        PDot beyond = mk.add(640 - D, 512 + D - t - 1);
        dots.push_back(within);
        dots.push_back(beyond);
        PSortedDotList l = classOfDots(*ctx, dots);
        l->distance = D;
        l->alpha = 90;
        RemoveDotsNotOnGrid(*ctx, l);
        EXPECT_TRUE(classHas(*l, within)) << D;
        EXPECT_FALSE(classHas(*l, beyond)) << D;
        EXPECT_EQ(l->Count, 26) << D;
        // Without a period or with a direction outside -90 ... 90 nothing is removed.
        for (auto [dist, alpha] : {std::pair{0.0, 45.0}, std::pair{double(D), 91.0}}) {
            PSortedDotList k = classOfDots(*ctx, {beyond, within});
            k->distance = dist, k->alpha = alpha;
            RemoveDotsNotOnGrid(*ctx, k);
            EXPECT_EQ(k->Count, 2);
        }
    }
}

TEST(Grid_Isolated, dotsWithoutAnyNeighbourGo) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    PDot a = mk.add(10, 10), b = mk.add(20, 10), c = mk.add(30, 10);
    PSortedDotList l = classOfDots(*ctx, {a, b, c});
    auto nodes = testing::nodesOf(*l);
    nodes[0]->NB4 = b; // one link is enough to stay
    RemoveIsolatedDots(*ctx, l);
    EXPECT_TRUE(classHas(*l, a));
    EXPECT_FALSE(classHas(*l, b));
    EXPECT_FALSE(classHas(*l, c));
    EXPECT_EQ(l->Count, 1);
}

struct MissingCase {
    double angle;
    double scale; // radius of the missing dot relative to the others
    bool fuzzy;
    bool added;
};

class MissingDot : public ::testing::TestWithParam<MissingCase> {};

// The class misses one lattice dot; the completion finds it at its grid point when its size fits
// (within 20 %, or below three times the class size when fuzzy).
TEST_P(MissingDot, completion) {
    const MissingCase& c = GetParam();
    DotScene s(ImWidth, ImHeight);
    const auto centres = latticeCentres(30, c.angle, 40); // 30 at 30° is (26, 15): unbiased
    const testing::Centre* gap = &*std::min_element(
        centres.begin(), centres.end(), [](const auto& a, const auto& b) {
            return std::hypot(a.x - 700, a.y - 560) < std::hypot(b.x - 700, b.y - 560);
        });
    for (const auto& p : centres) drawDisc(s.src, p.x, p.y, &p == gap ? 8 * c.scale : 8, testing::Dark);
    s.segment();
    testing::measureChain(*s.ctx, s.src, 0);
    const PDot missing = s.dotAt(int(gap->x), int(gap->y));
    ASSERT_NE(missing, nullptr);
    PSortedDotList l = testing::classOf(*s.ctx, true);
    RemoveDotbyID(*s.ctx, l, missing->ID);
    CalculateAlternativeResult(*s.ctx, l);
    const int before = l->Count;
    measureGrid(*s.ctx, *l);
    ASSERT_EQ(l->Count, before);
    AddDotsOnGrid(*s.ctx, s.ctx->GDotList, l, s.ctx->GResult, c.fuzzy);
    EXPECT_EQ(classHas(*l, missing), c.added);
    EXPECT_EQ(l->Count, before + (c.added ? 1 : 0));
    int flagged = 0;
    for (PDotList n = l->dots; n; n = n->next) flagged += n->flag;
    EXPECT_EQ(flagged, c.added ? 1 : 0); // nothing else was added twice or from off the grid
}

INSTANTIATE_TEST_SUITE_P(Grid_Complete, MissingDot,
                         ::testing::Values(MissingCase{0, 1.0, false, true},
                                           MissingCase{30, 1.0, false, true},
                                           MissingCase{0, 1.5, false, false},
                                           MissingCase{0, 1.5, true, true}));

bool isRed(const Plane& p, int x, int y) {
    return p.at(x, y, 2) == 255 && p.at(x, y, 1) == 0 && p.at(x, y, 0) == 0;
}

TEST(Grid_Cell, squaresAroundAndAtTheCorner) {
    Plane p(200, 200);
    PlaneCanvas cv(p);
    DrawCell(cv, {100, 100}, std::sqrt(2.0) / 2 * 20, 0);
    for (auto [x, y] : {std::pair{100, 110}, {90, 100}, {100, 90}, {110, 100}, {90, 90}})
        EXPECT_TRUE(isRed(p, x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{100, 100}, {111, 100}, {100, 89}})
        EXPECT_FALSE(isRed(p, x, y)) << x << "," << y;
    Plane q(200, 200);
    PlaneCanvas cq(q);
    DrawICell(cq, {100, 100}, std::sqrt(2.0) / 2 * 20, 0); // the dot sits at a corner
    EXPECT_TRUE(isRed(q, 100, 110));
    EXPECT_TRUE(isRed(q, 120, 110));
    EXPECT_FALSE(isRed(q, 90, 100));
}

TEST(Grid_Table, lightDotsByCell) {
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    std::vector<PDot> dots;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) dots.push_back(mk.add(120 + 20 * i, 100 + 20 * j, 50, false));
    PDot dark = mk.add(120, 160, 50, true);
    PDot border = mk.add(140, 160, 50, false);
    border->border = true;
    PDot later = mk.add(121, 101, 50, false); // same cell as dots[0], comes later
    PDot left = mk.add(100, 100, 50, false);  // left of the origin column: i = -1
    dots.insert(dots.end(), {dark, border, later, left});
    PSortedDotList l = classOfDots(*ctx, dots, false);
    l->alpha = 45;
    l->distance = (20 - 0.5) * 2 / std::sqrt(2.0); // cell step of exactly 20
    ctx->GGrid.at(60, 40).p = dots[5];              // stale entry is cleared
    FillGrid(*ctx, l, 640, 100);                    // origin moves to x 120
    EXPECT_EQ(ctx->GGrid.at(0, 0).p, later);
    EXPECT_EQ(ctx->GGrid.at(0, 0).x, 121);
    EXPECT_EQ(ctx->GGrid.at(3, 1).p, dots[7]);
    EXPECT_EQ(ctx->GGrid.at(2, 2).p, dots[10]);
    EXPECT_EQ(ctx->GGrid.at(0, 3).p, nullptr); // the dark dot
    EXPECT_EQ(ctx->GGrid.at(1, 3).p, nullptr); // the border dot
    EXPECT_EQ(ctx->GGrid.at(60, 40).p, nullptr);
    int entries = 0;
    for (int i = 0; i < GridCols; ++i)
        for (int j = 0; j < GridRows; ++j) entries += ctx->GGrid.at(i, j).p != nullptr;
    EXPECT_EQ(entries, 12);
}

TEST(Grid_CellPolygon, resegmentsTheLightPartOfTheCell) {
    DotScene s(ImWidth, ImHeight, testing::Dark);
    for (int y = 495; y <= 505; ++y)
        for (int x = 395; x <= 405; ++x) s.src.setGrey(x, y, testing::Light);
    s.ctx->ThImage.fill(128);
    TDot d;
    d.ID = 5;
    d.Outrect = {272, 500, 272, 500}; // box centre 272 + xdx 128 = 400
    s.ctx->GDotID = 700;
    ASSERT_TRUE(GetDotInCellPolygon(*s.ctx, s.src, d, 10, 0, 128, 0, s.ctx->GResult,
                                    s.ctx->ThImage));
    EXPECT_EQ(d.ID, 701);
    EXPECT_EQ(s.ctx->GDotID, 701);
    EXPECT_EQ(d.swp, (TPoint{400, 500}));
    EXPECT_EQ(d.area + d.edgelen, 121); // the 11 x 11 light square inside the cell
    EXPECT_EQ(d.edgelen, 40);           // its outline
    EXPECT_EQ(d.fsize, 121); // every light pixel of the cell, outline included
    EXPECT_EQ(s.word(400, 500), 701);
    EXPECT_EQ(s.word(395, 495), 701 | LightEdgeBit);
    EXPECT_EQ(s.word(394, 495), DarkEdgeBit);
    EXPECT_EQ(d.Outrect.Left, 272);
    EXPECT_EQ(d.Outrect.Right, 405);

    TDot nearBorder = d;
    nearBorder.Outrect = {0, 10, 0, 10};
    EXPECT_FALSE(GetDotInCellPolygon(*s.ctx, s.src, nearBorder, 10, 0, 0, 0, s.ctx->GResult,
                                     s.ctx->ThImage));
    EXPECT_EQ(nearBorder.ID, d.ID);
    // The ID must fit the 14 ID bits of the label word.
    s.ctx->GDotID = IDMask;
    TDot full = d;
    EXPECT_FALSE(GetDotInCellPolygon(*s.ctx, s.src, full, 10, 0, 128, 0, s.ctx->GResult,
                                     s.ctx->ThImage));
    EXPECT_EQ(full.ID, d.ID);
    EXPECT_EQ(s.ctx->GDotID, IDMask);
}

TEST(Grid_Lines, familiesRunThroughTheFlaggedDots) {
    Plane p(400, 300);
    PlaneCanvas cv(p);
    auto ctx = std::make_unique<AnalysisContext>();
    DotMaker mk{*ctx};
    std::vector<PDot> dots;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) dots.push_back(mk.add(105 + 20 * i, 67 + 20 * j));
    dots.push_back(mk.add(111, 73)); // not flagged: does not count
    PSortedDotList l = classOfDots(*ctx, dots);
    for (PDotList n = l->dots; n->next; n = n->next) n->flag = 1;
    GridOffset off;
    GetGrid(cv, PenWhite, l->dots, 0, 20, off);
    EXPECT_EQ(off.X, 7);  // y ≡ 7 (mod 20)
    EXPECT_EQ(off.Y, 15); // −x ≡ 15 (mod 20)
    EXPECT_EQ(cv.penWidth, 1);
    auto white = [&](int x, int y) { return p.at(x, y, 0) == 255 && p.at(x, y, 2) == 255; };
    EXPECT_TRUE(white(300, 247));
    EXPECT_TRUE(white(245, 10));
    EXPECT_FALSE(white(300, 257));

    Plane q(50, 50);
    PlaneCanvas cq(q);
    DrawLines(cq, {25, 25}, 0, 0);
    EXPECT_EQ(q, Plane(50, 50));
}

TEST(Grid_Screen, conversions) {
    EXPECT_NEAR(ScreenRulingLcm(43000, 20), 43000 / 50.8, 1e-9);
    EXPECT_NEAR(ScreenRulingShown(43000, 1, 20), 2150, 1e-9);
    EXPECT_NEAR(ScreenRulingShown(43000, 2.54, 20), ScreenRulingLcm(43000, 20), 1e-9);
    EXPECT_DOUBLE_EQ(PlateScreenAngle(90), 0);
    EXPECT_DOUBLE_EQ(PlateScreenAngle(45), 45);
    EXPECT_DOUBLE_EQ(DotAreaPercent(100, 20), 25);
}

} // namespace
} // namespace taviron
