// Dot segmentation, inner dots and dot measures on a 1280 x 1024 halftone of about 3000 dots,
// and OpenCV's connected components on the same binarised picture when OpenCV is installed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "analysis/analysis_context.h"
#include "analysis/dot_measures.h"
#include "analysis/inner_dots.h"
#include "analysis/segmentation.h"
#include "imaging/plane.h"

#ifdef TAVIRON_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

using namespace taviron;

namespace {

// Round dark dots on a grid of period 21 pixels turned by 15 degrees (about 3000 dots), soft
// edges, a few light voids in the larger dots, and noise.
Plane halftone() {
    Plane p(ImWidth, ImHeight);
    const double period = 21.0, angle = 15.0 * M_PI / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            const double u = (x * c + y * s) / period, v = (-x * s + y * c) / period;
            const double fu = u - std::floor(u) - 0.5, fv = v - std::floor(v) - 0.5;
            const double cellRow = std::floor(v);
            const double radius = 0.22 + 0.08 * std::sin(cellRow * 0.7); // dots of varying size
            const double d = std::sqrt(fu * fu + fv * fv);
            double g = 40 + 180 / (1 + std::exp(-(d - radius) * period * 1.5));
            if (radius > 0.27 && d < 0.06) g = 220; // a void in the larger dots
            g += noise(rng);
            p.setGrey(x, y, uint8_t(std::clamp(g, 0.0, 255.0)));
        }
    return p;
}

struct Fixture {
    Plane src = halftone();
    Plane overlay{ImWidth, ImHeight};
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    Fixture() { ctx->ThImage.fill(128); }
    int dots() const {
        int n = 0;
        for (PDot d = ctx->GDotList; d; d = d->next)
            ++n;
        return n;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_GetDots(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        ClearResult(*f.ctx);
        f.ctx->GDotList = GetDots(*f.ctx, f.src, f.overlay, f.ctx->GResult, f.ctx->ThImage, 0,
                                  TRect{0, 0, ImWidth, ImHeight});
        benchmark::DoNotOptimize(f.ctx->GDotList);
    }
    state.counters["dots"] = f.dots();
}
BENCHMARK(BM_GetDots)->Unit(benchmark::kMillisecond);

// The literal form: every run walks the chain, every row end walks the whole chain.
void BM_GetDotsByChainWalk(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        ClearResult(*f.ctx);
        f.ctx->GDotList = GetDotsByChainWalk(*f.ctx, f.src, f.overlay, f.ctx->GResult,
                                             f.ctx->ThImage, 0, TRect{0, 0, ImWidth, ImHeight});
        benchmark::DoNotOptimize(f.ctx->GDotList);
    }
    state.counters["dots"] = f.dots();
}
BENCHMARK(BM_GetDotsByChainWalk)->Unit(benchmark::kMillisecond);

// Segmentation, direct inner dots and the measures of every dot (as the mask procedures do),
// and the source-image measures of every non-border dot (as the plate procedures do).
void BM_DotsInnerDotsMeasures(benchmark::State& state) {
    Fixture& f = fixture();
    const bool recursive = state.range(0) != 0;
    for (auto _ : state) {
        AnalysisContext& c = *f.ctx;
        ClearResult(c);
        c.GDotList =
            GetDots(c, f.src, f.overlay, c.GResult, c.ThImage, 0, TRect{0, 0, ImWidth, ImHeight});
        if (recursive) {
            GetAllInnerDotsRec(c, c.GDotList, c.GResult);
            for (PDot d = c.GDotList; d; d = d->next)
                if (!d->border) GetDotSize(d, f.src, c.GResult, 255, 0, d->fsize, d->fedge);
        } else {
            GetAllInnerDots(c, c.GDotList, c.GResult);
            for (PDot d = c.GDotList; d; d = d->next)
                GetDotSizeMask(d, c.GResult, 0, d->fsize, d->fedge);
        }
        benchmark::DoNotOptimize(c.GDotList);
    }
    state.counters["dots"] = f.dots();
}
BENCHMARK(BM_DotsInnerDotsMeasures)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"recursive"})
    ->Unit(benchmark::kMillisecond);

#ifdef TAVIRON_HAVE_OPENCV
// The peer: labels and statistics of the dark and of the light components, 4-connected, on the
// picture binarised at the same threshold. One thread, like the segmentation.
void BM_OpenCVConnectedComponents(benchmark::State& state) {
    Fixture& f = fixture();
    cv::Mat dark(ImHeight, ImWidth, CV_8U), light(ImHeight, ImWidth, CV_8U);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            const bool isDark = f.src.grey(x, y) < 128;
            dark.at<uint8_t>(y, x) = isDark ? 255 : 0;
            light.at<uint8_t>(y, x) = isDark ? 0 : 255;
        }
    cv::Mat labels, stats, centroids;
    cv::setNumThreads(1);
    int n = 0;
    for (auto _ : state) {
        n = cv::connectedComponentsWithStats(dark, labels, stats, centroids, 4, CV_32S);
        n += cv::connectedComponentsWithStats(light, labels, stats, centroids, 4, CV_32S);
        benchmark::DoNotOptimize(labels.data);
    }
    state.counters["components"] = n - 2; // without the two backgrounds
}
BENCHMARK(BM_OpenCVConnectedComponents)->Unit(benchmark::kMillisecond);
#endif

} // namespace
