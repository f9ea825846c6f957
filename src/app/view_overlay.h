#pragma once
// Lines the image view draws over rbmp (the fitted edges of a line width measurement), kept in
// image coordinates so that the window, at any zoom, and the report draw the same picture.

#include <cstdint>

namespace taviron {

struct OverlayLine {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // image pixels
    uint32_t rgb = 0x00FFFF;               // 0xRRGGBB
    int width = 3;                         // pixels at zoom 1
};

} // namespace taviron
