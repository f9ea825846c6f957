// Loading and saving a 1280 × 1024 TVN container, beside a plain libpng decode of the same file.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

#include "app/workbench.h"
#include "app/workbench_io.h"
#include "files/image_files.h"
#include "files/tvn.h"
#include "imaging/grey_planes.h"

using namespace taviron;

namespace {

// A zero-corrected LAMS capture with sensor noise, as the camera delivers it, saved once.
struct Fixture {
    std::filesystem::path dir;
    std::filesystem::path tvn;
    std::unique_ptr<Workbench> wb;

    Fixture() : wb(std::make_unique<Workbench>()) {
        // A fixed folder under the system temp directory, created if missing and removed by the
        // destructor.
        dir = std::filesystem::temp_directory_path() / "taviron-bench-files";
        std::filesystem::create_directories(dir);
        tvn = dir / "capture.TVN";
        // Fixed seed and a noise spread of 150 give the same capture each run.
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0, 150);
        for (int y = 0; y < ImHeight; ++y)
            for (int x = 0; x < ImWidth; ++x) {
                // A slow cosine field around 30000, e.g. at (0, 0) z = 32000.
                const double z = 30000 + 2000 * std::cos(x / 700.0) * std::cos(y / 600.0);
                // Cells of 14 pixels. Pixels with dx² + dy² < 16 (within 4 of the cell centre)
                // keep 12 % of z, the rest 88 %.
                const int dx = x % 14 - 7, dy = y % 14 - 7;
                const double share = dx * dx + dy * dy < 16 ? 0.12 : 0.88;
                wb->bgimg.setValue(x, y, uint32_t(z));
                // The background holds z itself. The capture is the scaled value plus noise,
                // clipped at 0 before the unsigned cast.
                wb->ibmp.setValue(x, y, uint32_t(std::max(0.0, z * share + noise(rng))));
            }
        wb->maxbr = 31000;
        wb->minbr = 3000;
        GetGraybmpAndHistZero(wb->aHist, wb->ibmp, wb->dbmp, wb->bgimg, 280, 0, 0, 0, 1);
        SetTaviron(wb->ibmp, 1234, PG_LAMS, 280, 0, 4300000, wb->maxbr, wb->minbr);
        // Written once; every load benchmark reads this same file.
        SaveBmpAsPNG(wb->ibmp, tvn);
    }
    ~Fixture() {
        // The error_code overload keeps a failed removal from throwing in the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_TvnLoadWorkbench(benchmark::State& st) {
    auto& f = fixture();
    // One workbench is reused, so each load overwrites the previous one.
    auto wb = std::make_unique<Workbench>();
    const ImageFileOptions opt{f.dir, "1234", 1.0};
    for (auto _ : st) {
        LoadResult r = loadImageFile(*wb, f.tvn, opt);
        // After SkipWithError the benchmark loop stops at its next check.
        if (!r.ok) st.SkipWithError(r.message.c_str());
    }
    // Size in megabytes of 10^6 bytes.
    st.counters["file_MB"] = double(std::filesystem::file_size(f.tvn)) / 1e6;
}
BENCHMARK(BM_TvnLoadWorkbench)->Unit(benchmark::kMillisecond);

void BM_TvnDecode(benchmark::State& st) {
    auto& f = fixture();
    Plane p;
    for (auto _ : st) {
        // Decodes into a bare plane, without the workbench steps.
        IoResult r = LoadBmpAsPng(p, f.tvn);
        if (!r.ok) st.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(p.data());
    }
}
BENCHMARK(BM_TvnDecode)->Unit(benchmark::kMillisecond);

// libpng's own simplified reader on the same file, into a plain RGB buffer.
void BM_LibpngPlainDecode(benchmark::State& st) {
    auto& f = fixture();
    std::vector<uint8_t> px(size_t(ImWidth) * ImHeight * 3);
    for (auto _ : st) {
        // The simplified API needs a zeroed png_image with its version set before every read.
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&img, f.tvn.c_str())) st.SkipWithError("libpng");
        img.format = PNG_FORMAT_RGB;
        // A null background, a row stride of 0 (rows packed by width) and no colormap. The buffer
        // holds width × height × 3 bytes for RGB.
        png_image_finish_read(&img, nullptr, px.data(), 0, nullptr);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_LibpngPlainDecode)->Unit(benchmark::kMillisecond);

void BM_TvnSaveWorkbench(benchmark::State& st) {
    auto& f = fixture();
    auto wb = std::make_unique<Workbench>();
    *wb = *f.wb;
    const ImageFileOptions opt{f.dir, "1234", 1.0};
    // The same output file is overwritten on each iteration.
    const auto out = f.dir / "saved.TVN";
    for (auto _ : st) {
        SaveResult r = saveImageFile(*wb, out, opt);
        if (!r.ok) st.SkipWithError(r.message.c_str());
    }
}
BENCHMARK(BM_TvnSaveWorkbench)->Unit(benchmark::kMillisecond);

void BM_TvnEncode(benchmark::State& st) {
    auto& f = fixture();
    std::vector<uint8_t> bytes;
    for (auto _ : st) {
        // Encodes into memory only; the byte vector is reused.
        encodePng(f.wb->ibmp, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    // The size of the last encoding.
    st.counters["file_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_TvnEncode)->Unit(benchmark::kMillisecond);

} // namespace
