// The calibration page's target measurement (CalTargetbtnClick) end to end on a generated
// 1280 x 1024 calibration target: local thresholds, segmentation, pruning, inner dots, dot
// measures, class and grid, display with overlay; and the scale calibration after it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "analysis/analysis_context.h"
#include "app/workbench.h"
#include "app/workbench_io.h"
#include "measure/calibration.h"
#include "synth/synth_files.h"

using namespace taviron;

namespace {

// The target rendered at 41 500 pixels per inch and loaded as the Load command loads it.
const Workbench& target() {
    static std::unique_ptr<Workbench> w;
    if (w) return *w;
    synth::Scene sc = synth::calibrationTarget(50, 9.5);
    sc.PixelperInch = 41500;
    sc.dust = 2;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 1.0;
    const synth::SynthImage img = synth::makeImage(sc, synth::Camera{}, ex, PG_FILM);
    const auto fn = std::filesystem::temp_directory_path() / "taviron-bench-calibration.tvn";
    synth::writeTvn(img, fn);
    w = std::make_unique<Workbench>();
    ImageFileOptions opt;
    opt.homeDir = std::filesystem::temp_directory_path();
    opt.serialNo = std::to_string(0);
    loadImageFile(*w, fn, opt);
    w->units.PixelperInch = 43000;
    std::error_code ec;
    std::filesystem::remove(fn, ec);
    std::filesystem::path json = fn;
    json += ".json";
    std::filesystem::remove(json, ec);
    return *w;
}

void BM_CalTargetbtnClick(benchmark::State& state) {
    auto wb = std::make_unique<Workbench>(target());
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    CalibrationState st;
    st.unlocked = true;
    st.ScreenEdit = "50";
    for (auto _ : state) {
        CalTargetbtnClick(*wb, *ctx, st, true, nullptr, sink);
        benchmark::DoNotOptimize(wb->MyMess.LCM);
    }
    state.counters["LCM"] = wb->MyMess.LCM;
    CalibbtnClick(*wb, *ctx, st);
    state.counters["PixelperInch"] = wb->units.PixelperInch;
}
BENCHMARK(BM_CalTargetbtnClick)->Unit(benchmark::kMillisecond);

} // namespace
