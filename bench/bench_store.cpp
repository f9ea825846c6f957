// "taviron-cli measure --store" over a batch of files, in one process: the peak memory the run
// adds must stay flat over the number of files (each record and picture is stored as soon as
// it is measured, and only a few pictures wait). peak_mb is the growth of the resident set's
// high-water mark during the run (reset before it through /proc/self/clear_refs), ms_per_file
// the time per file. Uses a sample image of the program folder the build lays out; a missing
// image skips the benchmark.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/measure.h"

using namespace taviron;
namespace fs = std::filesystem;

namespace {

fs::path programFolder() {
    std::error_code ec;
    const auto exe = fs::canonical("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "bin";
}

// A field of /proc/self/status in kB.
long statusKb(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string want = std::string(field) + ":";
    while (std::getline(f, line))
        if (line.rfind(want, 0) == 0) return std::stol(line.substr(want.size()));
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_MeasureStoreBatch(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_store";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    const fs::path sample = programFolder() / "Images" / "LAMS_60Lcm_20pct.TVN";
    if (!fs::exists(sample)) {
        state.SkipWithError("sample image missing");
        return;
    }
    const int files = int(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("bench_store_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> args = {"--run", "AnalyzeMaskbtn", "--store", "--database",
                                     (dir / "bench.abs").string()};
    for (int i = 0; i < files; ++i) {
        const fs::path f = dir / ("f" + std::to_string(i) + ".TVN");
        fs::copy_file(sample, f, fs::copy_options::overwrite_existing);
        args.push_back(f.string());
    }
    double peakMb = 0, msPerFile = 0;
    for (auto _ : state) {
        fs::remove(dir / "bench.abs");
        resetPeak();
        const long before = statusKb("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        std::ostringstream out, err;
        const int rc = cli::runMeasure(args, programFolder(), out, err);
        msPerFile = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count() /
                    files;
        peakMb = double(statusKb("VmHWM") - before) / 1024.0;
        if (rc != 0) state.SkipWithError(err.str().c_str());
    }
    state.counters["peak_mb"] = peakMb;
    state.counters["ms_per_file"] = msPerFile;
    fs::remove_all(dir);
}
BENCHMARK(BM_MeasureStoreBatch)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
