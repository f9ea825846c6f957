// The remembered display pipeline: a second run on the same working plane, page and bars gives
// the bytes of a new run even after a procedure drew over the view, and any change of what the
// pipeline reads makes it compute again.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "app/view_pipeline.h"
#include "app/view_pipeline_memo.h"
#include "app/workbench.h"
#include "app/workbench_io.h"
#include "imaging/sharpness.h"
#include "loaded_scene.h"
#include "synth/synth_files.h"

using namespace taviron;

namespace {

std::unique_ptr<Workbench> loadedScreen(int page, double ruling) {
    synth::Scene sc;
    sc.kind = synth::PatternKind::Screen;
    sc.screen = {ruling, 15, 35};
    sc.blurSigma = 1.2;
    sc.supersampling = 2;
    sc.material = page == PG_FILM ? synth::filmMaterial() : synth::plateMaterial();
    return testing_app::loadedScene(sc, page, "memo");
}

// What a procedure does to the view between two refreshes: draws into rbmp, changes dbmp.
void drawOver(Workbench& wb) {
    wb.rbmp.fill(200);
    wb.dbmp.setGrey(5, 5, 17);
}

// The planes a plain pipeline run makes on a copy of wb.
void expectFreshRun(const Workbench& wb, const DisplaySettings& s, const Workbench& got,
                    const char* what) {
    auto ref = std::make_unique<Workbench>();
    ref->ibmp = wb.ibmp;
    ref->page = wb.page;
    ref->isDens = wb.isDens;
    ref->rbmp = wb.rbmp;
    RunDisplayPipeline(*ref, s);
    EXPECT_TRUE(got.dbmp == ref->dbmp) << what;
    EXPECT_TRUE(got.rbmp == ref->rbmp) << what;
}

} // namespace

TEST(App_ViewPipelineMemo, repeatedRunCopiesTheBytesOfANewRunAndEveryChangeRecomputes) {
    for (const int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE, PG_FILM}) {
        SCOPED_TRACE(page);
        auto wb = loadedScreen(page, 70);
        const DisplaySettings s{3, 2, 5, 1.0};
        DisplayPipelineMemo memo;
        memo.run(*wb, s);
        EXPECT_FALSE(memo.lastWasCopy());
        expectFreshRun(*wb, s, *wb, "first run");

        drawOver(*wb);
        memo.run(*wb, s);
        EXPECT_TRUE(memo.lastWasCopy());
        expectFreshRun(*wb, s, *wb, "same plane and bars");

        // Another bar position.
        const DisplaySettings brighter{4, 2, 5, 1.0};
        drawOver(*wb);
        memo.run(*wb, brighter);
        EXPECT_FALSE(memo.lastWasCopy());
        expectFreshRun(*wb, brighter, *wb, "other bars");

        // One working value changed.
        wb->ibmp.setValue(100, 100, wb->ibmp.value(100, 100) + 1);
        drawOver(*wb);
        memo.run(*wb, brighter);
        EXPECT_FALSE(memo.lastWasCopy());
        expectFreshRun(*wb, brighter, *wb, "changed working plane");

        // Another picture of the same size.
        wb->ibmp = loadedScreen(page, 110)->ibmp;
        memo.run(*wb, brighter);
        EXPECT_FALSE(memo.lastWasCopy());
        expectFreshRun(*wb, brighter, *wb, "other picture");
    }
}

TEST(App_ViewPipelineMemo, anotherPageOrTheDensityStepsNeverCopy) {
    auto wb = loadedScreen(PG_LAMS, 70);
    const DisplaySettings s{0, 0, 4, 1.0};
    DisplayPipelineMemo memo;
    memo.run(*wb, s);
    wb->page = PG_FILM;
    drawOver(*wb);
    memo.run(*wb, s);
    EXPECT_FALSE(memo.lastWasCopy());
    expectFreshRun(*wb, s, *wb, "other page");

    // The density steps start from rbmp: the same rbmp twice still runs both times.
    wb->isDens = true;
    const Plane start = wb->rbmp;
    memo.run(*wb, s);
    EXPECT_FALSE(memo.lastWasCopy());
    const Plane once = wb->rbmp;
    wb->rbmp = start;
    memo.run(*wb, s);
    EXPECT_FALSE(memo.lastWasCopy());
    EXPECT_TRUE(wb->rbmp == once);
}

TEST(App_ViewPipelineMemo, anUnsmoothedLoadSmoothedLaterGivesTheShownPlanesOfALoad) {
    synth::Scene sc;
    sc.kind = synth::PatternKind::Screen;
    sc.screen = {60, 20, 45};
    sc.blurSigma = 1.0;
    sc.material = synth::lamsMaterial();
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 2.0;
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("taviron-memo-unsmoothed-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const auto fn = dir / "scene.TVN";
    ASSERT_TRUE(synth::writeTvn(synth::makeImage(sc, {}, ex, PG_LAMS), fn).ok);
    ImageFileOptions io;
    io.homeDir = dir;
    auto plain = std::make_unique<Workbench>();
    ASSERT_TRUE(loadImageFile(*plain, fn, io).ok);
    io.leaveUnsmoothed = true;
    auto later = std::make_unique<Workbench>();
    ASSERT_TRUE(loadImageFile(*later, fn, io).ok);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);

    EXPECT_FALSE(later->dbmp == plain->dbmp); // the smoothing is really left out
    EXPECT_TRUE(later->ibmp == plain->ibmp);
    EXPECT_TRUE(later->aHist.Hist == plain->aHist.Hist);
    DrawSharp(later->dbmp);
    later->rbmp.assign(later->dbmp);
    EXPECT_TRUE(later->dbmp == plain->dbmp);
    EXPECT_TRUE(later->rbmp == plain->rbmp);
}
