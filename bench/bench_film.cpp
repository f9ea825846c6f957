// The FILM page's dot analyses and the Plate page's burl measurement end to end on generated
// 1280 x 1024 images: grey plane and threshold, filters, segmentation, dot measures, classes,
// display of the first class.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <tuple>

#include "analysis/analysis_context.h"
#include "app/workbench.h"
#include "measure/film_burl.h"
#include "measure/film_measure.h"
#include "synth/synth_files.h"

using namespace taviron;

namespace {

// A screen with slight blur and noise: film (dark emulsion on clear film) or a plate of light
// burls on the darker floor; textured elements when texture > 0 (µm).
const Plane& image(double dotArea, double ruling, int page, double texture = 0) {
    static std::map<std::tuple<double, double, int, double>, Plane> cache;
    const auto key = std::make_tuple(dotArea, ruling, page, texture);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    synth::Scene sc;
    sc.kind = synth::PatternKind::Screen;
    sc.material = page == PG_FILM ? synth::filmMaterial() : synth::Material{0.86, 0.36, 0.0};
    sc.screen.rulingLcm = ruling;
    sc.screen.angleDeg = 15;
    sc.screen.dotArea = dotArea;
    sc.screen.elements = page == PG_FILM ? synth::Elements::Auto : synth::Elements::Dots;
    sc.screen.texturePeriodUm = texture;
    sc.blurSigma = 1.0;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 1.0;
    const synth::SynthImage img = synth::makeImage(sc, synth::Camera{}, ex, page);
    return cache.emplace(key, synth::containerPlane(img)).first->second;
}

struct Bench {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    FilmModes modes;
    NullProgress progress;
    Bench(const Plane& ibmp, int page) {
        wb->page = page;
        wb->ibmp = ibmp;
        modes.ImgCaptured = true;
    }
};

void BM_AnalyzeFilmbtnClick(benchmark::State& state) {
    Bench b(image(double(state.range(0)), double(state.range(1)), PG_FILM), PG_FILM);
    for (auto _ : state)
        AnalyzeFilmbtnClick(*b.wb, *b.ctx, b.modes, FilmInputs{}, {}, b.progress);
    state.counters["dotArea"] = b.wb->MyMess.DotArea;
}

void BM_AnalyseKFilmbtnClick(benchmark::State& state) {
    Bench b(image(1.0, 200, PG_FILM), PG_FILM);
    for (auto _ : state)
        AnalyseKFilmbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    state.counters["dotArea"] = b.wb->MyMess.DotArea;
}

void BM_KFilmClusterbtnClick(benchmark::State& state) {
    Bench b(image(70, 60, PG_FILM, 6), PG_FILM);
    for (auto _ : state)
        KFilmClusterbtnClick(*b.wb, *b.ctx, b.modes, {}, b.progress);
    state.counters["dotArea"] = b.wb->MyMess.DotArea;
}

void BM_KodakDotbtnClick(benchmark::State& state) {
    Bench b(image(1.13, 150, PG_PLATE), PG_PLATE);
    PlateModes modes;
    modes.ImgCaptured = true;
    for (auto _ : state)
        KodakDotbtnClick(*b.wb, *b.ctx, modes, BurlInputs{}, {}, b.progress);
    state.counters["dotArea"] = b.wb->MyMess.DotArea;
}

BENCHMARK(BM_AnalyzeFilmbtnClick)->Args({30, 60})->Args({10, 120})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseKFilmbtnClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KFilmClusterbtnClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodakDotbtnClick)->Unit(benchmark::kMillisecond);

} // namespace
