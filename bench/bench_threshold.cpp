// Speed of threshold selection and binarisation on full 1280 x 1024 grey planes. With OpenCV
// installed, its Otsu threshold runs beside the histogram threshold for comparison.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "imaging/grey_planes.h"
#include "imaging/threshold.h"

#ifdef TAVIRON_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using namespace taviron;

namespace {

// Grey halftone: dark dots on a brighter substrate, the dot size and brightness drifting across
// the plane so that the tiles of the local threshold differ a little.
Plane drawGrey() {
    // A camera-size plane filled pixel by pixel; the fixed seed makes the noise the same on every
    // run.
    Plane p(ImWidth, ImHeight);
    uint32_t seed = 99;
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            // Linear congruential step; its top four bits minus 8 give noise from -8 to 7.
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const int dx = x % 14 - 7, dy = y % 14 - 7;
            // Dots repeat every 14 pixels and grow to the right: radius squared under 12 at x = 0,
            // under 27 at x = 1279.
            const bool dot = dx * dx + dy * dy < 12 + x / 80;
            // Dots sit at 50, and the substrate rises from 190 at the top to 215 at y = 1023.
            const int v = (dot ? 50 : 190 + y / 40) + noise;
            p.setGrey(x, y, uint8_t(v < 0 ? 0 : v > 255 ? 255 : v));
        }
    return p;
}

// Times the whole chain per iteration: histogram, global threshold, and binarisation with the th
// it returns.
void BM_GetThresholdAndBinImg(benchmark::State& state) {
    const Plane grey = drawGrey();
    Plane bin(ImWidth, ImHeight);
    auto hist = std::make_unique<THist>();
    for (auto _ : state) {
        GetHist(*hist, grey);
        int32_t pc = 0, th = 0, l = 0, r = 0;
        GetThreshold(*hist, 0, 257, pc, th, l, r);
        benchmark::DoNotOptimize(BinImg(grey, bin, th));
    }
}
BENCHMARK(BM_GetThresholdAndBinImg)->Unit(benchmark::kMillisecond);

// The histogram is built once before the loop, so only the threshold search is timed.
void BM_GetThresholdOnly(benchmark::State& state) {
    const Plane grey = drawGrey();
    auto hist = std::make_unique<THist>();
    GetHist(*hist, grey);
    for (auto _ : state) {
        int32_t pc = 0, th = 0, l = 0, r = 0;
        benchmark::DoNotOptimize(GetThreshold(*hist, 0, 257, pc, th, l, r));
    }
}
BENCHMARK(BM_GetThresholdOnly)->Unit(benchmark::kMicrosecond);

// Local thresholds over the plane with the last argument taken from Arg, 4 and 6; the context is
// reused across iterations.
void BM_GetLocalTH(benchmark::State& state) {
    const Plane grey = drawGrey();
    auto ctx = std::make_unique<ThresholdContext>();
    const int dim = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(GetLocalTH(*ctx, grey, 200, 0, 255, false, 256, dim));
}
BENCHMARK(BM_GetLocalTH)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_BinLocalTh(benchmark::State& state) {
    const Plane grey = drawGrey();
    Plane work;
    auto ctx = std::make_unique<ThresholdContext>();
    GetLocalTH(*ctx, grey, 200, 0, 255, false, 256, 4);
    // work is refilled from grey with the timer paused, so every BinLocalTh run starts from the
    // same grey plane and the copy is not counted.
    for (auto _ : state) {
        state.PauseTiming();
        work.assign(grey);
        state.ResumeTiming();
        BinLocalTh(*ctx, work);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_BinLocalTh)->Unit(benchmark::kMillisecond);

void BM_DilatationLTH(benchmark::State& state) {
    const Plane grey = drawGrey();
    Plane out(ImWidth, ImHeight);
    auto ctx = std::make_unique<ThresholdContext>();
    // The threshold image comes from one GetLocalTH run before the loop. DilatationLTH reads it as
    // ctx->ThImage, and its last argument follows the size from Arg: 2 for 9, 47 for 3.
    GetLocalTH(*ctx, grey, 255, 0, 170, false, 256, 4);
    const int dim = int(state.range(0));
    for (auto _ : state) {
        DilatationLTH(grey, out, ctx->ThImage, 2, dim, dim == 9 ? 2 : 47);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DilatationLTH)->Arg(3)->Arg(9)->Unit(benchmark::kMillisecond);

#ifdef TAVIRON_HAVE_OPENCV
void BM_OpenCVOtsu(benchmark::State& state) {
    const Plane grey = drawGrey();
    // One 8-bit channel, as OpenCV's Otsu needs; the extraction is not timed.
    cv::Mat src(ImHeight, ImWidth, CV_8UC1), dst;
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) src.at<uint8_t>(y, x) = grey.grey(x, y);
    for (auto _ : state) {
        // With THRESH_OTSU, OpenCV ignores the given threshold 0 and returns the one it computed.
        const double th = cv::threshold(src, dst, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        benchmark::DoNotOptimize(th);
    }
}
BENCHMARK(BM_OpenCVOtsu)->Unit(benchmark::kMillisecond);
#endif

} // namespace
