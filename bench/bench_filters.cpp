// Filters, exposure combination and the focus measure on full camera frames.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "imaging/combine.h"
#include "imaging/filters.h"
#include "imaging/plane.h"
#include "imaging/sharpness.h"

using namespace taviron;

namespace {

// A halftone screen seen through the microscope: round dots with soft edges, shifted by (sx, sy)
// and darkened by the exposure ratio, plus sensor noise.
Plane screenFrame(int sx, int sy, double ratio, unsigned seed) {
    Plane p(ImWidth, ImHeight);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 2);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            // Cells of 20 pixels. Adding 1000.5 keeps the fmod argument positive for shifts of
            // −2..2, e.g. x = 0, sx = 0 gives cx = −9.5.
            const double cx = std::fmod(x - sx + 1000.5, 20) - 10, cy = std::fmod(y - sy + 1000.5, 20) - 10;
            // t is 0 within radius 5 and ramps to 1 over the next 1.5 pixels, e.g. a distance of
            // 5.75 gives t = 0.5.
            const double t = std::clamp(std::sqrt(cx * cx + cy * cy) - 5.0, 0.0, 1.5) / 1.5;
            // 240 at the centre down to 50 outside, divided by the exposure ratio, e.g. t = 1 at
            // ratio 2 gives 25 before noise.
            const double v = (240 - 190 * t) / ratio + noise(rng);
            // Rounded, then clamped to 0..255 before the byte cast.
            p.setGrey(x, y, uint8_t(std::clamp(std::lround(v), 0L, 255L)));
        }
    return p;
}

const std::vector<Plane>& series() {
    // Built by the lambda on the first call only.
    static const std::vector<Plane> frames = [] {
        std::vector<Plane> f;
        for (int k = 0; k < 18; ++k)
            f.push_back(screenFrame(k % 5 - 2, (k * 3) % 5 - 2, IMBR[k] / IMBR[0] / 8 + 1, 100 + k));
        return f;
    }();
    return frames;
}

void BM_OverlayAndCombine18(benchmark::State& state) {
    const std::vector<Plane>& f = series();
    // One offset per frame, filled by OverlayImgs and handed to KombinierenBR.
    std::vector<TPoint> d(f.size());
    Plane out;
    uint32_t avg, mn, mx;
    for (auto _ : state) {
        // Alignment runs inside the loop, so the combination's time includes it.
        OverlayImgs(f, d, 128, 2, int(f.size()));
        benchmark::DoNotOptimize(KombinierenBR(out, f, avg, mn, mx, d, 2, int(f.size()), 0, 0));
    }
}
BENCHMARK(BM_OverlayAndCombine18)->Unit(benchmark::kMillisecond);

void BM_OverlayImgs18(benchmark::State& state) {
    const std::vector<Plane>& f = series();
    std::vector<TPoint> d(f.size());
    for (auto _ : state) OverlayImgs(f, d, 128, 2, int(f.size()));
}
BENCHMARK(BM_OverlayImgs18)->Unit(benchmark::kMillisecond);

void BM_GetCombinedSharpness(benchmark::State& state) {
    const Plane& f = series()[0];
    double brf, ri, rs;
    uint32_t ct, ct255;
    // On 1280 × 1024 frames this leaves a 50-pixel margin on every side (right 1230, bottom 974).
    const TRect live{50, 50, 50 + 1180, 50 + 924};
    for (auto _ : state)
        benchmark::DoNotOptimize(GetCombinedSharpness(f, live, 0, ct255, ct, brf, ri, rs));
}
BENCHMARK(BM_GetCombinedSharpness)->Unit(benchmark::kMillisecond);

void BM_Smooth(benchmark::State& state) {
    // A copy, so whatever DrawSharp does to p never reaches the shared series.
    Plane p = series()[0];
    for (auto _ : state) DrawSharp(p);
}
BENCHMARK(BM_Smooth)->Unit(benchmark::kMillisecond);

void BM_ApplyGuidedSharpFilter(benchmark::State& state) {
    const Plane& f = series()[0];
    Plane out;
    // The output plane is reused across iterations.
    for (auto _ : state) ApplyGuidedSharpFilter(f, out, 2, 2, 0);
}
BENCHMARK(BM_ApplyGuidedSharpFilter)->Unit(benchmark::kMillisecond);

void BM_EdgeEnhancement(benchmark::State& state) {
    const Plane& f = series()[0];
    Plane out;
    for (auto _ : state) benchmark::DoNotOptimize(EdgeEnhancement(f, out, 20, 0));
}
BENCHMARK(BM_EdgeEnhancement)->Unit(benchmark::kMillisecond);

void BM_GetVarianzCalibration(benchmark::State& state) {
    const Plane& f = series()[0];
    Plane out;
    int count, contrast, br;
    for (auto _ : state) benchmark::DoNotOptimize(GetVarianz(f, out, 3, count, contrast, br, 220, 50, 8));
}
BENCHMARK(BM_GetVarianzCalibration)->Unit(benchmark::kMillisecond);

} // namespace
