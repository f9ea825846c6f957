// The whole measuring road as "taviron-cli measure" runs it, in one process: the container is
// loaded as the Load command loads it, the page's display pipeline runs, then the analysis, and
// the result line is formed. Uses the sample images of the program folder the build lays out
// (build/bin/Images); a missing image skips its benchmark.
//
// "Reused" keeps one workbench, one analysis context and one display memo across iterations,
// as a batch worker does; "Fresh" makes new ones per file, as a single run does.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analysis/analysis_context.h"
#include "app/result_labels.h"
#include "app/view_pipeline.h"
#include "app/workbench.h"
#include "app/workbench_io.h"
#include "cli/measure.h"

using namespace taviron;

namespace {

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "bin";
}

const cli::MeasureShared& shared() {
    static const auto s = [] {
        auto sh = std::make_unique<cli::MeasureShared>();
        std::string langError;
        cli::loadMeasureShared(programFolder(), *sh, langError);
        return sh;
    }();
    return *s;
}

struct Case {
    const char* file;
    const char* run;
    std::optional<int> page;
    std::optional<std::array<int, 4>> line;
};

const Case cases[] = {
    {"LAMS_60Lcm_20pct.TVN", "AnalyzeMaskbtn", {}, {}},
    {"Plate_54Lcm_40pct.TVN", "AnalyzePlateBtn", PG_PLATE, {}},
    {"LAMS_Lines_100um_30um.TVN", "LineBtn", {}, std::array<int, 4>{636, 500, 644, 503}},
    {"LAMS_Lines_100um_30um.TVN", "AutoLine", {}, {}},
    {"Film_70Lcm_50pct.TVN", "AnalyzeFilmbtn", PG_FILM, {}},
    {"Structure_Cells_18um_45deg.TVN", "AnalyzeStructurebtn", PG_STRUCTURE, {}},
};

bool prepare(benchmark::State& state, const Case& c, cli::MeasureOptions& opt,
             std::filesystem::path& file) {
    file = programFolder() / "Images" / c.file;
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("sample image missing: build the target sample_images");
        return false;
    }
    opt.run = c.run;
    opt.page = c.page;
    opt.line = c.line;
    state.SetLabel(std::string(c.run) + " " + c.file);
    return true;
}

// Load, display pipeline, analysis and result line with one workbench and context.
void BM_ContainerReused(benchmark::State& state) {
    const Case& c = cases[state.range(0)];
    cli::MeasureOptions opt;
    std::filesystem::path file;
    if (!prepare(state, c, opt, file)) return;
    auto wb = std::make_unique<Workbench>();
    auto ctx = std::make_unique<AnalysisContext>();
    auto memo = std::make_shared<DisplayPipelineMemo>();
    for (auto _ : state) {
        memo->forget(); // each iteration stands for another file of a batch
        const std::string e =
            cli::loadAndMeasure(shared(), file, opt, programFolder(), *wb, *ctx, memo);
        if (!e.empty()) {
            state.SkipWithError(e.c_str());
            return;
        }
        benchmark::DoNotOptimize(GetMessString(*wb));
    }
}

// The same with a new workbench and analysis context for every file.
void BM_ContainerFresh(benchmark::State& state) {
    const Case& c = cases[state.range(0)];
    cli::MeasureOptions opt;
    std::filesystem::path file;
    if (!prepare(state, c, opt, file)) return;
    for (auto _ : state) {
        auto wb = std::make_unique<Workbench>();
        auto ctx = std::make_unique<AnalysisContext>();
        const std::string e = cli::loadAndMeasure(shared(), file, opt, programFolder(), *wb, *ctx);
        if (!e.empty()) {
            state.SkipWithError(e.c_str());
            return;
        }
        benchmark::DoNotOptimize(GetMessString(*wb));
    }
}

// The Load command alone (container decode, display plane, histogram).
void BM_LoadContainer(benchmark::State& state) {
    const std::filesystem::path file = programFolder() / "Images" / "LAMS_60Lcm_20pct.TVN";
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("sample image missing: build the target sample_images");
        return;
    }
    auto wb = std::make_unique<Workbench>();
    ImageFileOptions io;
    io.homeDir = programFolder();
    for (auto _ : state) benchmark::DoNotOptimize(loadImageFile(*wb, file, io).ok);
}

// The display pipeline of a page on a loaded container (as after Load and before showing).
void BM_DisplayPipeline(benchmark::State& state) {
    const int page = int(state.range(0));
    const char* files[] = {"LAMS_60Lcm_20pct.TVN", "Plate_54Lcm_40pct.TVN",
                           "Structure_Cells_18um_45deg.TVN", "Film_70Lcm_50pct.TVN"};
    const std::filesystem::path file = programFolder() / "Images" / files[page];
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("sample image missing: build the target sample_images");
        return;
    }
    auto wb = std::make_unique<Workbench>();
    ImageFileOptions io;
    io.homeDir = programFolder();
    loadImageFile(*wb, file, io);
    wb->page = page;
    state.SetLabel(files[page]);
    // The page's bars as the configuration of the program folder sets them.
    const Config& c = shared().cfg;
    const DisplaySettings pages[] = {{c.BRDLAMS, c.GAMMALAMS, c.SHARPLAMS, 1.0},
                                     {c.BRDPLATE, c.GAMMAPLATE, c.SHARPPLATE, 1.0},
                                     {c.BRDSTRUCT, c.GAMMASTRUCT, c.SHARPSTRUCT, 1.0},
                                     {c.BRDFILM, c.GAMMAFILM, c.SHARPFILM, 1.0}};
    const DisplaySettings ds = pages[page];
    for (auto _ : state) RunDisplayPipeline(*wb, ds);
}

BENCHMARK(BM_ContainerReused)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerFresh)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayPipeline)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
