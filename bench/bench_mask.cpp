// The LAMS page's dot measurement (AnalyzeMask) and pixel pattern measurement (AnalyzeWSI) end
// to end on generated 1280 x 1024 masks: threshold, segmentation, pruning, inner dots, dot
// measures, class and grid, display with overlay and size histogram. The variants "Pipeline"
// include the display pipeline the window runs while showing the result (UpdateImage).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "analysis/analysis_context.h"
#include "app/view_pipeline.h"
#include "app/workbench.h"
#include "app/workbench_io.h"
#include "measure/mask_measure.h"
#include "synth/synth_files.h"

using namespace taviron;

namespace {

// A rendered image loaded as the Load command loads it (kept for all iterations).
std::unique_ptr<Workbench> load(const synth::Scene& sc) {
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 1.0;
    const synth::SynthImage img = synth::makeImage(sc, synth::Camera{}, ex, PG_LAMS);
    const auto fn = std::filesystem::temp_directory_path() / "taviron-bench-mask.tvn";
    synth::writeTvn(img, fn);
    auto wb = std::make_unique<Workbench>();
    ImageFileOptions opt;
    opt.homeDir = std::filesystem::temp_directory_path();
    opt.serialNo = std::to_string(0); // a literal here trips a false GCC 12 -Wrestrict warning
    loadImageFile(*wb, fn, opt);
    std::error_code ec;
    std::filesystem::remove(fn, ec);
    std::filesystem::path json = fn;
    json += ".json";
    std::filesystem::remove(json, ec);
    return wb;
}

const Workbench& screen(double ruling, double area) {
    static std::map<std::pair<double, double>, std::unique_ptr<Workbench>> cache;
    auto& w = cache[{ruling, area}];
    if (!w) {
        synth::Scene sc;
        sc.kind = synth::PatternKind::Screen;
        sc.material = synth::lamsMaterial();
        sc.screen.rulingLcm = ruling;
        sc.screen.angleDeg = 15;
        sc.screen.dotArea = area;
        sc.blurSigma = 1.0;
        w = load(sc);
    }
    return *w;
}

const Workbench& cells() {
    static std::unique_ptr<Workbench> w;
    if (!w) {
        synth::Scene sc;
        sc.kind = synth::PatternKind::MicroCells;
        sc.material = synth::lamsMaterial();
        sc.cells = {10000.0 / 564, 45, 10, synth::DotShape::Square, true};
        sc.blurSigma = 1.0;
        w = load(sc);
    }
    return *w;
}

// A fresh copy of the loaded workbench's planes and histogram.
void prepare(Workbench& wb, const Workbench& src) {
    wb.ibmp = src.ibmp;
    wb.dbmp = src.dbmp;
    wb.rbmp = src.rbmp;
    wb.aHist = src.aHist;
    wb.units = src.units;
    wb.page = PG_LAMS;
}

MaskParams params(bool pipeline) {
    MaskParams p;
    if (pipeline) p.UpdateImage = [](Workbench& w) { RunDisplayPipeline(w, DisplaySettings{}); };
    return p;
}

void BM_AnalyzeMask(benchmark::State& state) {
    auto wb = std::make_unique<Workbench>();
    auto ctx = std::make_unique<AnalysisContext>();
    prepare(*wb, screen(double(state.range(0)), double(state.range(1))));
    wb->values.edgeModel = state.range(3) ? EdgeModel::Subpixel : EdgeModel::Weight;
    const MaskParams p = params(state.range(2) != 0);
    NullProgress sink;
    for (auto _ : state) {
        MaskView view;
        AnalyzeMaskbtnClick(*wb, *ctx, p, view, sink);
        benchmark::DoNotOptimize(wb->MyMess.DotArea);
    }
    state.counters["dotArea"] = wb->MyMess.DotArea;
    state.counters["dots"] = wb->MyMess.CountAvg + wb->MyMess.CountG + wb->MyMess.CountK;
}

void BM_AnalyzeWSI(benchmark::State& state) {
    auto wb = std::make_unique<Workbench>();
    auto ctx = std::make_unique<AnalysisContext>();
    prepare(*wb, cells());
    const MaskParams p = params(state.range(0) != 0);
    NullProgress sink;
    for (auto _ : state) {
        MaskView view;
        AnalyzeMaskStructClick(*wb, *ctx, wb->fft, p, view, sink);
        benchmark::DoNotOptimize(wb->MyMess.DotArea);
    }
    state.counters["LCM"] = wb->MyMess.LCM;
    state.counters["cells"] = wb->MyMess.CountAvg + wb->MyMess.CountG + wb->MyMess.CountK;
}

// ruling (L/cm), dot area (%), with the display pipeline, edge model (0 WEIGHT, 1 SUBPIXEL)
BENCHMARK(BM_AnalyzeMask)
    ->Args({60, 30, 0, 0})
    ->Args({60, 30, 0, 1})
    ->Args({150, 10, 0, 0})
    ->Args({150, 10, 0, 1})
    ->Args({150, 70, 0, 0})
    ->Args({150, 70, 0, 1})
    ->Args({150, 10, 1, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeWSI)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
