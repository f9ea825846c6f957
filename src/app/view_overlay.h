#pragma once
// Lines the image view draws over rbmp (the fitted edges of a line width measurement) and the
// distances measured with the ruler, kept in image coordinates so that the window, at any zoom,
// and the report draw the same picture.

#include <cstdint>
#include <string>

namespace taviron {

struct OverlayLine {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // image pixels
    uint32_t rgb = 0x00FFFF;               // 0xRRGGBB
    int width = 3;                         // pixels at zoom 1
};

// A distance measured with the ruler: an aqua line between the two points and its length text
// in red, size 12, centred on the midpoint.
struct DistanceRuler {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // image pixels
    std::string text;                      // the length as the status bar shows it (UTF-8)
};

} // namespace taviron
