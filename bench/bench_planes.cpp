// Speed of the plane conversions on full 1280 x 1024 planes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "imaging/grey_planes.h"

using namespace taviron;

namespace {

// Halftone-like raw frame: round dots on a bright substrate with a little vignetting and noise.
void drawRaw(Plane& raw, Plane& bg) {
    // Both planes are sized to the full frame before any pixel is written, and each is filled from
    // the same loop so that they match pixel for pixel.
    raw.resize(ImWidth, ImHeight);
    bg.resize(ImWidth, ImHeight);
    uint32_t seed = 12345;
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            // A linear congruential step with the fixed seed 12345, so every run draws an
            // identical frame; the top byte minus 128 gives noise from -128 to 127.
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 24) - 128;
            // These are offsets from the centre of a 16-pixel cell, so dots repeat every 16
            // pixels. At x % 16 == 8, dx is 0, and a pixel is inside the dot while dx² + dy² < 30,
            // which is a radius just under 5.5 pixels.
            const int dx = x % 16 - 8, dy = y % 16 - 8;
            // The squared distance from (640, 512) is divided by 200. At corner (0, 0) that is
            // (409600 + 262144) / 200 = 3358, so the base falls from 40000 to 36642.
            const int vignette = ((x - 640) * (x - 640) + (y - 512) * (y - 512)) / 200;
            const int base = 40000 - vignette;
            bg.setValue(x, y, uint32_t(base + noise));
            const bool dot = dx * dx + dy * dy < 30;
            // Dot pixels take a fifth of the base, and raw carries four times the background's
            // noise, so the dots stand out against the substrate.
            raw.setValue(x, y, uint32_t((dot ? base / 5 : base) + noise * 4));
        }
}

void BM_GetGraybmpAndHistZero(benchmark::State& state) {
    Plane raw, bg, ibmp, dbmp;
    drawRaw(raw, bg);
    auto hist = std::make_unique<THist>();
    for (auto _ : state) {
        state.PauseTiming();
        ibmp.assign(raw); // the routine corrects ibmp in place
        state.ResumeTiming();
        GetGraybmpAndHistZero(*hist, ibmp, dbmp, bg, BRConv[0].m, BRConv[0].c, 0, 0, 1.0);
        benchmark::DoNotOptimize(hist->MaxPos);
    }
}
BENCHMARK(BM_GetGraybmpAndHistZero)->Unit(benchmark::kMillisecond);

void BM_GetGraybmpAndHistZeroGamma(benchmark::State& state) {
    Plane raw, bg, ibmp, dbmp;
    drawRaw(raw, bg);
    auto hist = std::make_unique<THist>();
    for (auto _ : state) {
        state.PauseTiming();
        ibmp.assign(raw);
        state.ResumeTiming();
        // This is the same call as the plain variant, but with the third BRConv pair and a gamma
        // of 0.8 instead of 1.0.
        GetGraybmpAndHistZero(*hist, ibmp, dbmp, bg, BRConv[2].m, BRConv[2].c, 0, 0, 0.8);
        benchmark::DoNotOptimize(hist->MaxPos);
    }
}
BENCHMARK(BM_GetGraybmpAndHistZeroGamma)->Unit(benchmark::kMillisecond);

void BM_GetGrayBmp16Hist(benchmark::State& state) {
    Plane raw, bg, ibmp, dbmp;
    drawRaw(raw, bg);
    auto hist = std::make_unique<THist>();
    ibmp.assign(raw);
    // An untimed pass fills dbmp and the histogram once, so the loop below times only
    // GetGrayBmp16Hist on ready planes.
    GetGraybmpAndHistZero(*hist, ibmp, dbmp, bg, 255, 0, 0, 0, 1.0);
    uint32_t mx = 0, mn = 0;
    for (auto _ : state) {
        GetGrayBmp16Hist(0, 10000, 255, *hist, ibmp, dbmp, BRConv[1].m, BRConv[1].c, 1.0, mx, mn);
        benchmark::DoNotOptimize(mx);
    }
}
BENCHMARK(BM_GetGrayBmp16Hist)->Unit(benchmark::kMillisecond);

void BM_GetHistogram(benchmark::State& state) {
    Plane raw, bg, ibmp, dbmp;
    drawRaw(raw, bg);
    auto hist = std::make_unique<THist>();
    ibmp.assign(raw);
    // dbmp is prepared once outside the loop; each iteration recomputes the histogram over the
    // same unchanged plane.
    GetGraybmpAndHistZero(*hist, ibmp, dbmp, bg, 280, 0, 0, 0, 1.0);
    const int hmax = int(state.range(0));
    for (auto _ : state) {
        // The rectangle runs from the first to the last pixel index in both directions, covering
        // the whole plane.
        GetHistogram(dbmp, *hist, TRect{0, 0, ImWidth - 1, ImHeight - 1}, hmax, 0);
        benchmark::DoNotOptimize(hist->Contrast);
    }
}
// The benchmark runs twice, once with hmax 256 and once with 255.
BENCHMARK(BM_GetHistogram)->Arg(256)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_GetDens16bmpAndHist(benchmark::State& state) {
    Plane raw, bg, ibmp, dbmp;
    drawRaw(raw, bg);
    auto hist = std::make_unique<THist>();
    ibmp.assign(raw);
    GetGraybmpAndHistZero(*hist, ibmp, dbmp, bg, 280, 0, 0, 0, 1.0);
    for (auto _ : state) {
        GetDens16bmpAndHist(*hist, ibmp, dbmp, 150, 50);
        benchmark::DoNotOptimize(hist->MaxPos);
    }
}
BENCHMARK(BM_GetDens16bmpAndHist)->Unit(benchmark::kMillisecond);

} // namespace
