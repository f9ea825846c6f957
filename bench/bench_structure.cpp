// The Structure page's procedures end to end on generated 1280 x 1024 plates: the pattern
// analysis (two 1024² transforms, cells re-segmented in the texture picture, display without
// the display pipeline), the line structure and the multibeam stripes with their pictures.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "analysis/analysis_context.h"
#include "app/workbench.h"
#include "app/workbench_io.h"
#include "measure/stripes.h"
#include "measure/structure_cells.h"
#include "measure/structure_lines.h"
#include "synth/synth_files.h"

using namespace taviron;

namespace {

// Renders the scene into a synthetic image and writes it as a TVN file in the temporary folder. It
// loads that file into a new Workbench with the temporary folder as home and serial "0". It then
// deletes the file and a ".json" file of the same name; the error_code keeps a missing file from
// throwing.
std::unique_ptr<Workbench> load(const synth::Scene& sc) {
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 1.0;
    const synth::SynthImage img = synth::makeImage(sc, synth::Camera{}, ex, PG_STRUCTURE);
    const auto fn = std::filesystem::temp_directory_path() / "taviron-bench-structure.tvn";
    synth::writeTvn(img, fn);
    auto wb = std::make_unique<Workbench>();
    ImageFileOptions opt;
    opt.homeDir = std::filesystem::temp_directory_path();
    opt.serialNo = std::to_string(0);
    loadImageFile(*wb, fn, opt);
    std::error_code ec;
    std::filesystem::remove(fn, ec);
    std::filesystem::path json = fn;
    json += ".json";
    std::filesystem::remove(json, ec);
    return wb;
}

synth::Scene plate(synth::PatternKind kind) {
    synth::Scene s;
    s.kind = kind;
    s.material = synth::plateMaterial();
    s.cells = {10000.0 / 564, 45, 10, synth::DotShape::Square, false};
    s.lines = {40, 12, 30, 0};
    s.multibeam.stripeWidthUm = 480;
    s.multibeam.stripePeriodUm = 5000;
    s.blurSigma = 1.0;
    return s;
}

// Each iteration starts from a fresh StructureView on the same workbench and context. The counters
// read the last run's dot area and LCM from MyMess.
void BM_AnalyzeStructurebtnClick(benchmark::State& state) {
    auto wb = load(plate(synth::PatternKind::MicroCells));
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    const StructureParams p;
    for (auto _ : state) {
        StructureView view;
        AnalyzeStructurebtnClick(*wb, *ctx, wb->fft, p, view, sink);
        benchmark::DoNotOptimize(wb->MyMess.DotArea);
    }
    state.counters["dotArea"] = wb->MyMess.DotArea;
    state.counters["LCM"] = wb->MyMess.LCM;
}

void BM_StructAutoLineClick(benchmark::State& state) {
    auto wb = load(plate(synth::PatternKind::Lines));
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    // A copy of the loaded picture, taken once outside the timed loop, so that restoring rbmp
    // before each run gives every iteration the same input.
    const Plane dbmp = wb->dbmp;
    for (auto _ : state) {
        wb->rbmp = dbmp; // GetMaxFreq leaves its 1024² picture in rbmp
        StructAutoLineClick(*wb, *ctx, nullptr, sink);
        benchmark::DoNotOptimize(wb->MyMess.Periode1);
    }
    state.counters["period"] = wb->MyMess.Periode1;
}

void BM_LocalDensbtnClick(benchmark::State& state) {
    auto wb = load(plate(synth::PatternKind::Multibeam));
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    const auto home = std::filesystem::temp_directory_path();
    for (auto _ : state) {
        // Runs with 240 and the temporary folder as home. r.R only keeps the call from being
        // optimised away; the counter named R reports MyMess.DotArea.
        const StripeResult r = LocalDensbtnClick(*wb, *ctx, 240, home, nullptr, sink);
        benchmark::DoNotOptimize(r.R);
    }
    state.counters["R"] = wb->MyMess.DotArea;
}

// Each of the three loads its own plate once, outside the timed loop, and reports in milliseconds.
BENCHMARK(BM_AnalyzeStructurebtnClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructAutoLineClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalDensbtnClick)->Unit(benchmark::kMillisecond);

} // namespace
