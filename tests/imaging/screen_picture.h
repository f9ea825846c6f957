#pragma once
// A soft halftone screen with a little noise, the camera's kind of picture with strong edges, as
// a grey plane: the test picture of the display filter comparisons.

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/plane.h"

namespace taviron::test_pictures {

inline Plane screenPlane(int w, int h, double period, unsigned seed) {
    Plane p(w, h);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double cx = std::fmod(x + 0.37 * y, period) - period / 2;
            const double cy = std::fmod(y - 0.37 * x + 1000 * period, period) - period / 2;
            const double t = std::clamp(std::hypot(cx, cy) - period / 4, 0.0, 2.0) / 2.0;
            p.setGrey(x, y, uint8_t(std::clamp(std::lround(30 + 200 * t + noise(rng)), 0L, 255L)));
        }
    return p;
}

} // namespace taviron::test_pictures
