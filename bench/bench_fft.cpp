// Fourier transform of a 1024 x 1024 window beside FFTW (one thread), and the frequency
// measurement of the main window end to end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "app/max_freq.h"
#include "imaging/fft.h"
#include "imaging/threshold.h"

#ifdef TAVIRON_HAVE_FFTW
#include <fftw3.h>
#endif

using namespace taviron;

namespace {

constexpr int N = 1024;

void fillSource(TCimage& c) {
    std::mt19937 rng(1);
    c.ensure(N);
    for (int u = 0; u < N; ++u)
        for (int v = 0; v < N; ++v) c.at(u, v) = tcomplex{double(rng() % 256), 0.0};
}

void BM_FFT2D_Forward1024(benchmark::State& state) {
    FftWorkspace ws;
    TCimage src;
    fillSource(src);
    ws.iComp.copyFrom(src);
    FFT2D(ws.iComp, N, N, 1, ws.plans); // builds the plan once
    for (auto _ : state) {
        state.PauseTiming();
        ws.iComp.copyFrom(src);
        state.ResumeTiming();
        FFT2D(ws.iComp, N, N, 1, ws.plans);
        benchmark::DoNotOptimize(ws.iComp.at(1, 1));
    }
}
BENCHMARK(BM_FFT2D_Forward1024)->Unit(benchmark::kMillisecond);

// A corner with imaginary parts (an inverse transform of a filtered spectrum takes this road):
// the full complex transform, the same work as FFTW's.
void BM_FFT2D_ForwardComplex1024(benchmark::State& state) {
    FftWorkspace ws;
    TCimage src;
    fillSource(src);
    std::mt19937 rng(2);
    for (int u = 0; u < N; ++u)
        for (int v = 0; v < N; ++v) src.at(u, v).i = double(rng() % 256);
    ws.iComp.copyFrom(src);
    FFT2D(ws.iComp, N, N, 1, ws.plans);
    for (auto _ : state) {
        state.PauseTiming();
        ws.iComp.copyFrom(src);
        state.ResumeTiming();
        FFT2D(ws.iComp, N, N, 1, ws.plans);
        benchmark::DoNotOptimize(ws.iComp.at(1, 1));
    }
}
BENCHMARK(BM_FFT2D_ForwardComplex1024)->Unit(benchmark::kMillisecond);

void BM_FFT2D_ForwardInverse512(benchmark::State& state) {
    FftWorkspace ws;
    TCimage src;
    fillSource(src);
    ws.iComp.copyFrom(src);
    for (auto _ : state) {
        FFT2D(ws.iComp, 512, 512, 1, ws.plans);
        FFT2D(ws.iComp, 512, 512, -1, ws.plans);
    }
}
BENCHMARK(BM_FFT2D_ForwardInverse512)->Unit(benchmark::kMillisecond);

#ifdef TAVIRON_HAVE_FFTW
// In-place forward transform of complex doubles, the layout of our planes.
void fftwForward(benchmark::State& state, unsigned flags) {
    fftw_complex* buf = fftw_alloc_complex(size_t(N) * N);
    fftw_complex* src = fftw_alloc_complex(size_t(N) * N);
    fftw_plan plan = fftw_plan_dft_2d(N, N, buf, buf, FFTW_FORWARD, flags);
    std::mt19937 rng(1);
    for (size_t k = 0; k < size_t(N) * N; ++k) src[k][0] = double(rng() % 256), src[k][1] = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(buf, src, sizeof(fftw_complex) * N * N);
        state.ResumeTiming();
        fftw_execute(plan);
        benchmark::DoNotOptimize(buf[1][0]);
    }
    fftw_destroy_plan(plan);
    fftw_free(src);
    fftw_free(buf);
}
void BM_FFTW_Estimate1024(benchmark::State& state) { fftwForward(state, FFTW_ESTIMATE); }
void BM_FFTW_Measure1024(benchmark::State& state) { fftwForward(state, FFTW_MEASURE); }
BENCHMARK(BM_FFTW_Estimate1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFTW_Measure1024)->Unit(benchmark::kMillisecond);
#endif

void BM_MaxAmp1024(benchmark::State& state) {
    FftWorkspace ws;
    fillSource(ws.iComp);
    FFT2D(ws.iComp, N, N, 1, ws.plans);
    double f1, f2, f3, dx, dy, maxb;
    for (auto _ : state) benchmark::DoNotOptimize(MaxAmp(ws, N, ws.iComp, f1, f2, f3, dx, dy, maxb));
}
BENCHMARK(BM_MaxAmp1024)->Unit(benchmark::kMillisecond);

// The picture of an inverse transform: real parts scaled to 0..255 into one channel.
void BM_SetComplexToImage1024(benchmark::State& state) {
    FftWorkspace ws;
    fillSource(ws.iComp);
    FFT2D(ws.iComp, N, N, 1, ws.plans);
    FFT2D(ws.iComp, N, N, -1, ws.plans);
    Plane p(N, N);
    for (auto _ : state) {
        SetComplexToImage(p, ws.iComp, N, 1, N);
        benchmark::DoNotOptimize(p.data());
    }
}
BENCHMARK(BM_SetComplexToImage1024)->Unit(benchmark::kMillisecond);

// The frequency measurement of the main window on a screen of 20-pixel period at 15 degrees,
// binarised against a flat threshold: transform and search, then with the ring picture.
void maxFreq(benchmark::State& state, bool show) {
    auto wb = std::make_unique<Workbench>();
    auto th = std::make_unique<ThresholdContext>();
    const double c = std::cos(0.2618), s = std::sin(0.2618);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            const double u = x * c + y * s, v = -x * s + y * c;
            const double g = 128 + 60 * std::cos(2 * 3.14159265 * u / 20) + 60 * std::cos(2 * 3.14159265 * v / 20);
            wb->dbmp.setGrey(x, y, uint8_t(std::clamp(g, 0.0, 255.0)));
        }
    FillLocalTh(*th, 128);
    double dx, dy;
    Plane comp;
    for (auto _ : state) benchmark::DoNotOptimize(GetMaxFreq(*wb, *th, dx, dy, show, &comp));
    state.counters["maxf"] = wb->maxf;
}
void BM_GetMaxFreq(benchmark::State& state) { maxFreq(state, false); }
void BM_GetMaxFreqShow(benchmark::State& state) { maxFreq(state, true); }
BENCHMARK(BM_GetMaxFreq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMaxFreqShow)->Unit(benchmark::kMillisecond);

} // namespace
