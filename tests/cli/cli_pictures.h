#pragma once
// Camera-sized pictures the measure command tests save as PNG files.

#include <cmath>
#include <cstdint>

#include "imaging/plane.h"

namespace taviron::testing {

// Round dots of radius r (grey dot) on a ground of grey ground, square lattice of period p
// centred on the image: dot area π r² / p².
inline Plane dotLattice(double p, double r, uint8_t dot, uint8_t ground) {
    Plane img(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            const double dx = std::remainder(x + 0.5 - 640, p);
            const double dy = std::remainder(y + 0.5 - 512, p);
            img.setGrey(x, y, dx * dx + dy * dy < r * r ? dot : ground);
        }
    return img;
}

// A dark vertical band (25) of the given width from column x0 on a light ground (210).
inline Plane bandPicture(int x0, int width) {
    Plane img(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            img.setGrey(x, y, x >= x0 && x < x0 + width ? 25 : 210);
    return img;
}

} // namespace taviron::testing
