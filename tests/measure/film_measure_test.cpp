// The FILM page's measurements on generated films of known ruling, angle and dot area: the
// standard analysis, the mini dots, the clusters of textured elements, the manual selection,
// the stepping, the fixed ruling and the mouse edits, and the states without image or dots.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "app/result_labels.h"
#include "app/value_text.h"
#include "film_fixture.h"

namespace taviron::test {
namespace {

double number(const std::string& s) {
    return std::stod(s);
}

// Shown grid direction of a screen at angle a (the film page shows the folded grid direction).
double gridDirection(double angle) {
    return 90 - angle;
}

// --- the dot area rule --------------------------------------------------------------------

TEST(Film_DotAreaRule, complementOnlyInItsTwoCases) {
    struct Case {
        bool isBlack, inv, isDens;
        double shown;
    };
    // Class of 900 pixels in a 100-pixel cell: 9 %.
    for (const Case c :
         {Case{false, false, true, 91}, Case{true, true, false, 91}, Case{true, false, true, 9},
          Case{false, true, true, 9}, Case{false, false, false, 9}, Case{true, false, false, 9},
          Case{false, true, false, 9}, Case{true, true, true, 9}}) {
        SCOPED_TRACE(::testing::Message() << c.isBlack << c.inv << c.isDens);
        EXPECT_NEAR(filmDotArea(900, 100, c.isBlack, c.inv, c.isDens), c.shown, 1e-12);
    }
    EXPECT_EQ(filmDotArea(900, 0, true, true, false), 0);
}

// --- standard analysis --------------------------------------------------------------------

struct ScreenCase {
    double dotArea, rulingLcm, angleDeg;
};

class Film_Standard : public ::testing::TestWithParam<ScreenCase> {};

// Dark dots up to 50 %, clear holes above: the class's own colour share of a cell, the ruling,
// the folded grid direction and the diameter come out close to the truth.
TEST_P(Film_Standard, measuresTheFirstClassCloseToTruth) {
    const ScreenCase c = GetParam();
    FilmScene f;
    f.dotArea = c.dotArea;
    f.rulingLcm = c.rulingLcm;
    f.angleDeg = c.angleDeg;
    const auto& img = cachedFilm(f);
    FilmBench b(img);
    applyUnitLabels(b.wb->units, b.wb->labels);
    b.modes.ManOn = true;
    const FilmOutcome out = AnalyzeFilmbtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);

    ASSERT_TRUE(out.ran);
    EXPECT_TRUE(out.addStatistic);
    EXPECT_EQ(b.wb->panels.shown,
              (std::set<std::string, std::less<>>{"FilmDotAreaPanel", "FilmDotDetailsPanel"}));
    EXPECT_TRUE(out.releaseManualButtons);
    EXPECT_FALSE(b.modes.ManOn);
    EXPECT_FALSE(b.wb->isDens); // restored
    ASSERT_NE(b.ctx->ActAlternative, nullptr);
    const bool dark = c.dotArea <= 50;
    EXPECT_EQ(b.ctx->ActAlternative->isBlack, dark);
    const TMessung& m = b.wb->MyMess;
    EXPECT_EQ(m.aType, MT_FILMDOT);
    EXPECT_EQ(b.wb->MESSTYPE, MT_FILMDOT);
    // The share of the printing (dark) dots, whichever class was found; the whole-pixel sizes
    // with the default edge weight make the class a little too large.
    EXPECT_NEAR(m.DotArea, dark ? c.dotArea + 1.2 : c.dotArea - 1.2, 1.3);
    EXPECT_NEAR(m.LCM, c.rulingLcm, 0.005 * c.rulingLcm);
    EXPECT_NEAR(m.Alpha, gridDirection(c.angleDeg), 0.3);
    const double diam = number(b.wb->labels.text("FilmDotDiameterRes"));
    EXPECT_NEAR(diam, img.truth.elementDiameterUm + 1, 1);
    // The labels and the result line carry the record's numbers.
    EXPECT_EQ(b.wb->labels.text("FilmDotAreaRes"), SetVal(2, m.DotArea) + "%");
    EXPECT_EQ(b.wb->labels.text("FilmAlphaREs"), SetVal(2, m.Alpha) + "°");
    EXPECT_EQ(b.wb->labels.text("FilmLCMResult"), SetVal(2, m.LCM));
    EXPECT_EQ(b.wb->labels.text("FilmEdgeFaktorRes"), SetVal(2, m.EdgeFaktor));
    const std::string line = GetMessString(*b.wb);
    EXPECT_EQ(line[0], 'A' + MT_FILMDOT);
    EXPECT_NE(line.find(b.wb->labels.text("FilmDotAreaRes")), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Screens, Film_Standard,
                         ::testing::Values(ScreenCase{3, 60, 15}, ScreenCase{10, 120, 30},
                                           ScreenCase{30, 60, 45}, ScreenCase{50, 120, 15},
                                           ScreenCase{70, 60, 30}, ScreenCase{90, 120, 45}));

// A film of 80 % dark dots is found as its class of clear holes; the page reported the share
// of the holes (about 20 %) instead of the printing dots. It must show the printing share,
// also after later displays of the same class, with either edge model.
TEST(Film_Standard, eightyPercentFilmShowsThePrintingShareNotTheClearShare) {
    for (const EdgeModel model : {EdgeModel::Weight, EdgeModel::Subpixel}) {
        FilmScene f;
        f.dotArea = 80;
        f.rulingLcm = 60;
        FilmBench b(cachedFilm(f));
        b.wb->values.edgeModel = model;
        applyUnitLabels(b.wb->units, b.wb->labels);
        AnalyzeFilmbtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
        ASSERT_NE(b.ctx->ActAlternative, nullptr);
        EXPECT_FALSE(b.ctx->ActAlternative->isBlack);
        EXPECT_NEAR(b.wb->MyMess.DotArea, 80, 2.0) << edgeModelName(model);
        // The first class shown again (the Alternative button's road).
        ASSERT_TRUE(ShowFilmAlternativeNo(*b.wb, *b.ctx, b.modes, 1, {}));
        EXPECT_NEAR(b.wb->MyMess.DotArea, 80, 2.0) << edgeModelName(model);
    }
}

// Fixing the shown ruling, a full round of the Alternative button and a Shift-click and
// Ctrl-click back on one dot leave the dot area where the analysis showed it.
TEST(Film_Standard, laterDisplaysKeepTheDotArea) {
    FilmScene f;
    f.dotArea = 30;
    f.rulingLcm = 60;
    FilmBench b(cachedFilm(f));
    applyUnitLabels(b.wb->units, b.wb->labels);
    AnalyzeFilmbtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    const double A = b.wb->MyMess.DotArea;
    const std::string shownRuling = b.wb->labels.text("FilmLCMResult");
    ASSERT_GT(A, 25);

    bool down = false;
    std::string asked;
    const RulingQuery query = [&](const std::string& cap, const std::string& prompt,
                                  const std::string& def) -> std::optional<std::string> {
        asked = cap + "|" + prompt + "|" + def;
        return def;
    };
    FixFScreenbtnClick(*b.wb, *b.ctx, b.modes, down, query, {});
    EXPECT_EQ(asked, "TAVIRON|L/cm|" + shownRuling);
    EXPECT_TRUE(down);
    EXPECT_NEAR(b.modes.GFScreen, 43000 / (number(shownRuling) * 2.54), 1e-9);
    EXPECT_NEAR(b.wb->MyMess.DotArea, A, 0.05);
    EXPECT_EQ(b.wb->MESSTYPE, MT_FILMDOT);
    FixFScreenbtnClick(*b.wb, *b.ctx, b.modes, down, query, {}); // released
    EXPECT_FALSE(down);
    EXPECT_EQ(b.modes.GFScreen, 0);

    int count = 0;
    for (auto a = b.ctx->GAlternative; a; a = a->next)
        ++count;
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(FilmAlternativeClick(*b.wb, *b.ctx, b.modes, {}).ran);
    EXPECT_EQ(b.ctx->ActAlternative, b.ctx->GAlternative);
    EXPECT_NEAR(b.wb->MyMess.DotArea, A, 1e-9);

    const TPoint p = b.ctx->ActAlternative->dots->dots->swp;
    const int before = b.ctx->ActAlternative->Count;
    EXPECT_TRUE(FilmDotClick(*b.wb, *b.ctx, b.modes, p.X, p.Y, false, true, {}));
    EXPECT_EQ(b.ctx->ActAlternative->Count, before - 1);
    EXPECT_EQ(b.wb->MESSTYPE, MT_FILMDOT);
    EXPECT_NEAR(b.wb->MyMess.DotArea, A, 0.5);
    EXPECT_TRUE(FilmDotClick(*b.wb, *b.ctx, b.modes, p.X, p.Y, true, false, {}));
    EXPECT_EQ(b.ctx->ActAlternative->Count, before);
    EXPECT_NEAR(b.wb->MyMess.DotArea, A, 0.5);
    EXPECT_EQ(b.wb->MESSTYPE, MT_FILMDOT);
}

// --- mini dots ----------------------------------------------------------------------------

struct MiniCase {
    double dotArea, rulingLcm;
};

class Film_MiniDots : public ::testing::TestWithParam<MiniCase> {};

// Ruling and angle are exact; the dot area is the class's mean size over the cell, which counts
// no edge pixels and so reads about a third below the screen's.
TEST_P(Film_MiniDots, rulingAngleAndTheClassArea) {
    const MiniCase c = GetParam();
    FilmScene f;
    f.dotArea = c.dotArea;
    f.rulingLcm = c.rulingLcm;
    FilmBench b(cachedFilm(f));
    const FilmOutcome out = AnalyseKFilmbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    ASSERT_TRUE(out.ran && out.addStatistic);
    const TSortedDotList* a = b.ctx->ActAlternative;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b.ctx->GAlternative, a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_TRUE(a->isBlack);
    const TMessung& m = b.wb->MyMess;
    EXPECT_EQ(m.aType, MT_FILMSDOT);
    EXPECT_EQ(b.wb->MESSTYPE, MT_FILMSDOT);
    EXPECT_NEAR(m.LCM, c.rulingLcm, 0.005 * c.rulingLcm);
    EXPECT_NEAR(m.Alpha, gridDirection(15), 0.3);
    EXPECT_NEAR(m.DotArea, a->area / (a->distance * a->distance) * 100, 1e-9);
    EXPECT_GT(m.DotArea, 0.55 * c.dotArea);
    EXPECT_LT(m.DotArea, 0.8 * c.dotArea);
}

INSTANTIATE_TEST_SUITE_P(Screens, Film_MiniDots,
                         ::testing::Values(MiniCase{1.0, 200}, MiniCase{1.5, 200},
                                           MiniCase{0.6, 150}));

// Dots above 120 pixels are no mini dots: the class is empty and the page shows no values.
TEST(Film_MiniDots, largerDotsGiveAnEmptyClass) {
    FilmScene f;
    f.dotArea = 3;
    f.rulingLcm = 200;
    FilmBench b(cachedFilm(f));
    AnalyseKFilmbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    ASSERT_NE(b.ctx->ActAlternative, nullptr);
    EXPECT_EQ(b.ctx->ActAlternative->Count, 0);
    EXPECT_EQ(b.wb->labels.text("FilmDotAreaRes"), "---%");
    EXPECT_EQ(b.wb->labels.text("FilmLCMResult"), "---");
    EXPECT_EQ(b.wb->MyMess.LCM, 0);
}

// --- clusters -----------------------------------------------------------------------------

struct ClusterCase {
    double dotArea;
    synth::Elements elements;
    double texturePeriodUm;
    bool dark;
};

class Film_Cluster : public ::testing::TestWithParam<ClusterCase> {};

// Each clear hole, plain or made of micro dots, and each plain dark dot becomes one cluster; the
// envelope's dot area and the ruling come out close to the truth. (The filter joins bright
// pixels: the bright gaps of a dark dot made of micro dots are joined instead.)
TEST_P(Film_Cluster, oneClusterPerElement) {
    const ClusterCase c = GetParam();
    FilmScene f;
    f.dotArea = c.dotArea;
    f.elements = c.elements;
    f.texturePeriodUm = c.texturePeriodUm;
    const auto& img = cachedFilm(f);
    FilmBench b(img);
    const FilmOutcome out = KFilmClusterbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    ASSERT_TRUE(out.ran && out.addStatistic);
    const TSortedDotList* a = b.ctx->ActAlternative;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->isBlack, c.dark);
    EXPECT_EQ(b.wb->MESSTYPE, MT_FILMCLUSTER);
    const double envelope = c.dark ? c.dotArea : 100 - c.dotArea;
    EXPECT_NEAR(b.wb->MyMess.DotArea, envelope, 2.5);
    EXPECT_NEAR(b.wb->MyMess.LCM, 60, 0.3);
    // One cluster per element: every cluster of the class has about the element's size.
    int n = 0;
    for (PDotList l = a->dots; l; l = l->next, ++n)
        EXPECT_NEAR(l->dots->fsize, a->area, 0.1 * a->area);
    EXPECT_GE(n, 8);
    EXPECT_NEAR(a->area, img.truth.elementAreaPx, 0.12 * img.truth.elementAreaPx);
}

INSTANTIATE_TEST_SUITE_P(Elements, Film_Cluster,
                         ::testing::Values(ClusterCase{70, synth::Elements::Holes, 6, false},
                                           ClusterCase{70, synth::Elements::Holes, 0, false},
                                           ClusterCase{30, synth::Elements::Dots, 0, true}));

// The standard analysis sees the micro dots of a textured dot, not the dot.
TEST(Film_Cluster, standardAnalysisFragmentsTexturedDots) {
    FilmScene f;
    f.dotArea = 30;
    f.elements = synth::Elements::Dots;
    f.texturePeriodUm = 6;
    const auto& img = cachedFilm(f);
    FilmBench b(img);
    AnalyzeFilmbtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    for (auto a = b.ctx->GAlternative; a; a = a->next)
        EXPECT_LT(a->area, 0.2 * img.truth.elementAreaPx);
}

// --- manual selection, fixed ruling, no image ---------------------------------------------

TEST(Film_Manual, toggleAndClickToggles) {
    FilmScene f;
    f.dotArea = 70; // clear holes, one centred on the image centre
    FilmBench b(cachedFilm(f));
    AnalyzeFilmbtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress);
    b.modes.LineOn = true;
    FilmOutcome out = ManFilmbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    EXPECT_TRUE(out.ran && out.manFilmDown);
    EXPECT_TRUE(b.wb->panels.isShown("FilmDotAreaPanel"));
    EXPECT_TRUE(b.modes.ManOn);
    const TSortedDotList* a = b.ctx->ActAlternative;
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isBlack);
    EXPECT_EQ(a->Count, 0);
    EXPECT_EQ(b.wb->MESSTYPE, MT_FILMDOT);
    EXPECT_EQ(b.wb->labels.text("FilmDotAreaRes"), "---%");

    // A click adds the hole (sized with twice its edge), a second click removes it.
    EXPECT_TRUE(FilmDotClick(*b.wb, *b.ctx, b.modes, 640, 512, false, false, {}));
    ASSERT_EQ(a->Count, 1);
    const TDot& hole = *a->dots->dots;
    EXPECT_FALSE(hole.isblack);
    EXPECT_EQ(a->area, hole.fsize);
    EXPECT_EQ(b.wb->MESSTYPE, MT_FILMDOT);
    EXPECT_TRUE(FilmDotClick(*b.wb, *b.ctx, b.modes, 640, 512, false, false, {}));
    EXPECT_EQ(a->Count, 0);

    out = ManFilmbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    EXPECT_TRUE(out.releaseManualButtons && out.hideFilmParameterPages);
    EXPECT_FALSE(out.manFilmDown);
    EXPECT_FALSE(b.modes.ManOn);
    EXPECT_FALSE(b.modes.LineOn);
}

TEST(Film_FixScreen, cancelAndWithoutImage) {
    Workbench wb;
    auto ctx = std::make_unique<AnalysisContext>();
    applyUnitLabels(wb.units, wb.labels);
    FilmModes modes; // no image
    bool down = false;
    const RulingQuery cancel = [](const std::string&, const std::string&,
                                  const std::string&) -> std::optional<std::string> {
        return std::nullopt;
    };
    EXPECT_TRUE(FixFScreenbtnClick(wb, *ctx, modes, down, cancel, {}).ran);
    EXPECT_TRUE(down); // the button stays down, nothing fixed
    EXPECT_EQ(modes.GFScreen, 0);
    EXPECT_EQ(wb.labels.text("FilmDotAreaRes"), "---%");

    for (const char* typed : {"0", "-5", "abc"}) {
        down = false;
        FixFScreenbtnClick(
            wb, *ctx, modes, down,
            [typed](auto&, auto&, auto&) { return std::optional<std::string>(typed); }, {});
        EXPECT_FALSE(down) << typed;
        EXPECT_EQ(modes.GFScreen, 0) << typed;
    }
    FixFScreenbtnClick(wb, *ctx, modes, down,
                       [](auto&, auto&, auto&) { return std::optional<std::string>("60,5"); }, {});
    EXPECT_TRUE(down);
    EXPECT_NEAR(modes.GFScreen, 43000 / (60.5 * 2.54), 1e-9);
}

TEST(Film_NoImage, handlersDoNothing) {
    FilmScene f;
    FilmBench b(cachedFilm(f));
    b.modes.ImgCaptured = false;
    b.plate.ImgCaptured = false;
    b.wb->MyMess.DotArea = 42;
    const Plane before = b.wb->dbmp;
    EXPECT_FALSE(AnalyzeFilmbtnClick(*b.wb, *b.ctx, b.modes, b.in, {}, b.progress).ran);
    EXPECT_FALSE(AnalyseKFilmbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress).ran);
    EXPECT_FALSE(KFilmClusterbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress).ran);
    EXPECT_FALSE(ManFilmbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress).ran);
    EXPECT_FALSE(FilmAlternativeClick(*b.wb, *b.ctx, b.modes, {}).ran);
    EXPECT_FALSE(KodakDotbtnClick(*b.wb, *b.ctx, b.plate, b.burl, {}, b.progress).ran);
    EXPECT_EQ(b.wb->MyMess.DotArea, 42);
    EXPECT_EQ(b.wb->dbmp, before);
}

// --- bad input ----------------------------------------------------------------------------

// A film without dots shows the empty page; the loaded image is not changed by any analysis.
TEST(Film_BadInput, blankFilmAndUntouchedImage) {
    FilmScene f;
    f.dotArea = 0;
    f.elements = synth::Elements::Dots;
    f.noise = 0;
    FilmBench b(cachedFilm(f));
    const Plane ibmp = b.wb->ibmp;
    int k = 0;
    for (auto run :
         {+[](FilmBench& x) { AnalyzeFilmbtnClick(*x.wb, *x.ctx, x.modes, x.in, {}, x.progress); },
          +[](FilmBench& x) { AnalyseKFilmbtnClick(*x.wb, *x.ctx, x.modes, {}, x.progress); },
          +[](FilmBench& x) { KFilmClusterbtnClick(*x.wb, *x.ctx, x.modes, {}, x.progress); }}) {
        SCOPED_TRACE(++k);
        run(b);
        EXPECT_EQ(b.wb->labels.text("FilmDotAreaRes"), "---%");
        EXPECT_EQ(b.wb->labels.text("FilmLCMResult"), "---");
        EXPECT_EQ(b.wb->MyMess.DotArea, 0);
        EXPECT_EQ(b.wb->ibmp, ibmp);
    }
}

// A plain picture is measured on its grey; a tolerance that is no number reads 0.
TEST(Film_BadInput, plainPictureAndToleranceText) {
    Plane pic(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            const double dx = std::remainder(x + 0.5 - 640, 80.0);
            const double dy = std::remainder(y + 0.5 - 512, 80.0);
            pic.setGrey(x, y, dx * dx + dy * dy < 20 * 20 ? 30 : 220);
        }
    setContentMarker(pic, CM_PICTURE);
    Workbench wb;
    wb.ibmp = pic;
    auto ctx = std::make_unique<AnalysisContext>();
    FilmModes modes;
    modes.ImgCaptured = true;
    NullProgress progress;
    FilmInputs in;
    in.PlateDotTol = "ten";
    AnalyzeFilmbtnClick(wb, *ctx, modes, in, {}, progress);
    EXPECT_NEAR(wb.MyMess.LCM, 43000 / (80 * 2.54), 0.5);
    EXPECT_NEAR(wb.MyMess.DotArea, 100 * std::numbers::pi * 400 / 6400, 2.5);
    EXPECT_EQ(wb.ibmp, pic);
}

} // namespace
} // namespace taviron::test
