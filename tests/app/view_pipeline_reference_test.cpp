// The display pipeline of every page against its step-by-step form: each filter into a fresh
// copy, the guided sharpening as a plain loop, dbmp copied back after each step. Every
// byte of dbmp and rbmp must be the same, on rendered containers of every page, at every
// sharpening level, on a new workbench and on one that showed another picture before.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/view_model.h"
#include "app/view_pipeline.h"
#include "app/workbench.h"
#include "app/workbench_io.h"
#include "imaging/filters.h"
#include "imaging/grey_planes.h"
#include "imaging/sharpness.h"
#include "../imaging/guided_reference.h"
#include "loaded_scene.h"
#include "synth/synth_files.h"

using namespace taviron;

namespace {

// The pipeline as a plain sequence of whole-plane steps.
void stepByStep(Workbench& wb, const DisplaySettings& s) {
    const auto p = displayParams(wb.page, s.brPos, s.gammaPos, s.structGamma);
    ASSERT_TRUE(p.has_value());
    if (contentMarker(wb.ibmp) == CM_PICTURE) {
        wb.dbmp.resize(wb.ibmp.width(), wb.ibmp.height());
        for (int y = 0; y < wb.ibmp.height(); ++y)
            for (int x = 0; x < wb.ibmp.width(); ++x) wb.dbmp.setGrey(x, y, wb.ibmp.at(x, y, 2));
    } else {
        THist scratch;
        uint32_t mx = 0, mn = 0;
        GetGrayBmp16Hist(0, 10000, 255, scratch, wb.ibmp, wb.dbmp, p->m, p->c, p->gamma, mx,
                         mn);
    }
    const double level = s.sharp;
    wb.rbmp = wb.dbmp;
    auto back = [&] { wb.dbmp = wb.rbmp; };
    switch (wb.page) {
    case PG_LAMS:
    case PG_STRUCTURE:
        reference::ApplyGuidedSharpFilter(wb.dbmp, wb.rbmp, 2, 2, 0);
        back();
        SharpbmpSkip(wb.dbmp, wb.rbmp, level / (wb.page == PG_LAMS ? 4 : 5));
        back();
        EdgeEnhancement(wb.dbmp, wb.rbmp, 20, 0);
        break;
    case PG_PLATE:
        reference::ApplyGuidedSharpFilter(wb.dbmp, wb.rbmp, 1, 2, 0);
        back();
        SharpbmpSkip(wb.dbmp, wb.rbmp, level / 5);
        back();
        EdgeEnhancement(wb.dbmp, wb.rbmp, 5, 0);
        back();
        break;
    case PG_FILM:
        SharpbmpSkip(wb.dbmp, wb.rbmp, level / 10);
        back();
        reference::ApplyGuidedSharpFilter(wb.dbmp, wb.rbmp, 1, 2, 0);
        break;
    default:
        break;
    }
    const Plane t = wb.rbmp;
    Smooth(t, wb.rbmp);
}

std::unique_ptr<Workbench> loaded(const synth::Scene& scene, int page) {
    return testing_app::loadedScene(scene, page, "pipeline");
}

} // namespace

TEST(App_ViewPipeline, everyPageAndLevelGivesTheBytesOfTheStepByStepForm) {
    synth::Scene screen;
    screen.kind = synth::PatternKind::Screen;
    screen.screen = {70, 15, 35};
    screen.blurSigma = 1.2;
    screen.supersampling = 3;
    const std::pair<int, synth::Material> pages[] = {{PG_LAMS, synth::lamsMaterial()},
                                                     {PG_PLATE, synth::plateMaterial()},
                                                     {PG_STRUCTURE, synth::plateMaterial()},
                                                     {PG_FILM, synth::filmMaterial()}};
    for (const auto& [page, material] : pages) {
        synth::Scene sc = screen;
        sc.material = material;
        const auto src = loaded(sc, page);
        // A workbench that showed another picture on another page keeps nothing of it.
        synth::Scene other = screen;
        other.screen = {120, 45, 60};
        const auto used = loaded(other, page == PG_FILM ? PG_LAMS : PG_FILM);
        RunDisplayPipeline(*used, DisplaySettings{10, 5, 7, 1.0});
        for (const DisplaySettings s : {DisplaySettings{0, 0, 0, 1.0}, DisplaySettings{3, 2, 1, 1.0},
                                        DisplaySettings{-4, 6, 4, 1.0},
                                        DisplaySettings{8, -3, 7, 1.0},
                                        DisplaySettings{0, 0, 10, 1.0}}) {
            Workbench& want = *src;
            Workbench& got = *used;
            got.ibmp = want.ibmp;
            got.page = page;
            stepByStep(want, s);
            RunDisplayPipeline(got, s);
            ASSERT_TRUE(got.dbmp == want.dbmp) << "page " << page << " level " << s.sharp;
            ASSERT_TRUE(got.rbmp == want.rbmp) << "page " << page << " level " << s.sharp;
        }
    }
}

// The top left w x h pixels of a plane (row 0 keeps the working plane's bookkeeping pixels).
Plane cropped(const Plane& p, int w, int h) {
    Plane c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 3; ++b) c.at(x, y, b) = p.at(x, y, b);
    return c;
}

// Odd sizes (rows with padding bytes), planes below and at the smallest size of the grey steps,
// a picture's plane, and shown planes of the same size whose bytes (padding included) hold
// other content beforehand: every byte as the step-by-step form leaves it.
TEST(App_ViewPipeline, oddSizesPicturesAndUsedPlanesGiveTheBytesOfTheStepByStepForm) {
    synth::Scene scene;
    scene.kind = synth::PatternKind::Screen;
    scene.screen = {60, 20, 45};
    scene.blurSigma = 1.0;
    scene.material = synth::lamsMaterial();
    const auto src = loaded(scene, PG_LAMS);
    const std::pair<int, int> sizes[] = {{333, 211}, {101, 64}, {13, 17}, {12, 12}, {11, 40},
                                         {5, 4}};
    for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE, PG_FILM})
        for (const auto& [w, h] : sizes)
            for (bool picture : {false, true})
                for (bool usedPlanes : {false, true}) {
                    const auto wantWb = std::make_unique<Workbench>();
                    const auto gotWb = std::make_unique<Workbench>();
                    Workbench& want = *wantWb;
                    Workbench& got = *gotWb;
                    want.ibmp = cropped(src->ibmp, w, h);
                    if (picture) setContentMarker(want.ibmp, CM_PICTURE);
                    got.ibmp = want.ibmp;
                    want.page = got.page = page;
                    if (usedPlanes)
                        for (Workbench* wb : {&want, &got}) {
                            wb->dbmp.resize(w, h);
                            wb->dbmp.fill(0x5A);
                            wb->rbmp.resize(w, h);
                            wb->rbmp.fill(0xA5);
                        }
                    const DisplaySettings s{2, 3, 6, 1.7};
                    stepByStep(want, s);
                    RunDisplayPipeline(got, s);
                    ASSERT_TRUE(got.dbmp == want.dbmp)
                        << "page " << page << " " << w << " x " << h << " picture " << picture
                        << " used " << usedPlanes;
                    ASSERT_TRUE(got.rbmp == want.rbmp)
                        << "page " << page << " " << w << " x " << h << " picture " << picture
                        << " used " << usedPlanes;
                }
}

// The Contrast button of the Structure page: dbmp rebuilt with the Structure pair and smoothed,
// as the whole-plane steps make it; rbmp untouched.
TEST(App_ViewPipeline, structureContrastGivesTheBytesOfTheWholePlaneSteps) {
    synth::Scene scene;
    scene.kind = synth::PatternKind::Screen;
    scene.screen = {60, 20, 45};
    scene.material = synth::plateMaterial();
    const auto src = loaded(scene, PG_STRUCTURE);
    for (const auto& [w, h] : {std::pair{1280, 1024}, std::pair{333, 211}, std::pair{7, 9}})
        for (bool picture : {false, true})
            for (double gamma : {1.0, 0.6, 2.5}) {
                const auto wantWb = std::make_unique<Workbench>();
                const auto gotWb = std::make_unique<Workbench>();
                Workbench& want = *wantWb;
                Workbench& got = *gotWb;
                want.ibmp = cropped(src->ibmp, std::min(w, src->ibmp.width()),
                                    std::min(h, src->ibmp.height()));
                if (picture) setContentMarker(want.ibmp, CM_PICTURE);
                got.ibmp = want.ibmp;
                for (Workbench* wb : {&want, &got}) {
                    wb->dbmp.resize(want.ibmp.width(), want.ibmp.height());
                    wb->dbmp.fill(0x3C);
                    wb->rbmp.resize(5, 5);
                    wb->rbmp.fill(0x11);
                }
                const auto p = displayParams(PG_STRUCTURE, 3, 0, gamma);
                if (picture) {
                    want.dbmp.resize(want.ibmp.width(), want.ibmp.height());
                    for (int y = 0; y < want.ibmp.height(); ++y)
                        for (int x = 0; x < want.ibmp.width(); ++x)
                            want.dbmp.setGrey(x, y, want.ibmp.at(x, y, 2));
                } else {
                    THist scratch;
                    uint32_t mx = 0, mn = 0;
                    GetGrayBmp16Hist(0, 10000, 255, scratch, want.ibmp, want.dbmp, p->m, p->c,
                                     p->gamma, mx, mn);
                }
                const Plane t = want.dbmp;
                Smooth(t, want.dbmp);
                StructureContrast(got, 3, gamma);
                ASSERT_TRUE(got.dbmp == want.dbmp) << w << " x " << h << " picture " << picture;
                ASSERT_TRUE(got.rbmp == want.rbmp);
            }
}
