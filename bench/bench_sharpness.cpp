// The focus measure of the live view on one camera frame: the 1180 x 924 region at (50, 50) of a
// 1280 x 1024 frame, as every live frame is measured.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/sharpness.h"

using namespace taviron;

namespace {

// A slightly blurred halftone screen with sensor noise and a saturated corner.
Plane liveFrame() {
    Plane p(1280, 1024);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 4);
    const double c = std::cos(0.2618), s = std::sin(0.2618);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const double u = x * c + y * s, v = -x * s + y * c;
            double g = 140 + 70 * std::cos(2 * 3.14159265 * u / 14) * std::cos(2 * 3.14159265 * v / 14);
            if (x > 1100 && y < 200) g += 120;
            g += noise(rng);
            const uint8_t b = uint8_t(std::clamp(std::lround(g), 0L, 255L));
            uint8_t* q = p.row(y) + 3 * x;
            q[0] = b;
            q[1] = uint8_t(std::min(255, b + 10));
            q[2] = uint8_t(b / 2);
        }
    return p;
}

void BM_GetCombinedSharpness_LiveFrame(benchmark::State& state) {
    const Plane frame = liveFrame();
    uint32_t ct255 = 0, ct = 0;
    double brf = 0, ri = 0, rs = 0, v = 0;
    for (auto _ : state) {
        v = GetCombinedSharpness(frame, TRect{50, 50, 50 + 1180, 50 + 924}, 0, ct255, ct, brf, ri, rs);
        benchmark::DoNotOptimize(v);
    }
    state.counters["value"] = v;
    state.counters["ct"] = ct;
}
BENCHMARK(BM_GetCombinedSharpness_LiveFrame)->Unit(benchmark::kMillisecond);

} // namespace
