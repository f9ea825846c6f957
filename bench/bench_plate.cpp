// The Plate page's dot analyses end to end on a generated 1280 x 1024 plate: grey plane and
// threshold, segmentation, inner dots, dot measures, alternatives, display of the first class.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

#include "analysis/analysis_context.h"
#include "app/workbench.h"
#include "measure/plate_measure.h"
#include "synth/synth_files.h"

using namespace taviron;

namespace {

// A 30 % plate at 120 L/cm (about 60 dots of 77 pixels across) and one at 150 L/cm with 5 %
// dots, light dot tops on the darker floor, slight blur and noise.
const Plane& plate(double dotArea, double ruling) {
    static std::map<std::pair<double, double>, Plane> cache;
    auto it = cache.find({dotArea, ruling});
    if (it != cache.end()) return it->second;
    synth::Scene sc;
    sc.kind = synth::PatternKind::Screen;
    sc.material = {0.86, 0.36, 0.05};
    sc.screen.rulingLcm = ruling;
    sc.screen.angleDeg = 15;
    sc.screen.dotArea = dotArea;
    sc.blurSigma = 1.0;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 1.0;
    const synth::SynthImage img = synth::makeImage(sc, synth::Camera{}, ex, PG_PLATE);
    return cache.emplace(std::make_pair(dotArea, ruling), synth::containerPlane(img)).first->second;
}

using Handler = PlateOutcome (*)(Workbench&, AnalysisContext&, PlateModes&, const PlateInputs&,
                                 const PlateView&, ProgressSink&);

void run(benchmark::State& state, Handler h) {
    auto wb = std::make_unique<Workbench>();
    auto ctx = std::make_unique<AnalysisContext>();
    wb->page = PG_PLATE;
    wb->ibmp = plate(double(state.range(0)), double(state.range(1)));
    wb->values.edgeModel = state.range(2) ? EdgeModel::Subpixel : EdgeModel::Weight;
    PlateModes modes;
    modes.ImgCaptured = true;
    PlateInputs in;
    NullProgress progress;
    for (auto _ : state) {
        h(*wb, *ctx, modes, in, {}, progress);
        benchmark::DoNotOptimize(wb->MyMess.DotArea);
    }
    state.counters["dotArea"] = wb->MyMess.DotArea;
}

void BM_AnalyzePlateBtnClick(benchmark::State& s) {
    run(s, AnalyzePlateBtnClick);
}
void BM_DotAnalyze2THClick(benchmark::State& s) {
    run(s, DotAnalyze2THClick);
}
void BM_DotNXPixelClick(benchmark::State& s) {
    run(s, DotNXPixelClick);
}

// dot area (%), ruling (L/cm), edge model (0 WEIGHT, 1 SUBPIXEL)
BENCHMARK(BM_AnalyzePlateBtnClick)
    ->Args({30, 120, 0})
    ->Args({30, 120, 1})
    ->Args({5, 150, 0})
    ->Args({5, 150, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotAnalyze2THClick)->Args({30, 120, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotNXPixelClick)->Args({30, 120, 0})->Unit(benchmark::kMillisecond);

} // namespace
