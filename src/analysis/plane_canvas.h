#pragma once
// A pen that draws lines into a 24-bit plane (three bytes a pixel, blue first), for the overlays
// of the measuring procedures (cell outlines, grid lines). Lines follow the usual raster rule of
// the window system: from the start point up to, but not including, the end point; pixels
// outside the plane are dropped.

#include <cstdint>
#include <span>

#include "imaging/plane.h"
#include "imaging/rect.h"

namespace taviron {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb PenRed{255, 0, 0};
constexpr Rgb PenBlack{0, 0, 0};
constexpr Rgb PenWhite{255, 255, 255};

class PlaneCanvas {
public:
    explicit PlaneCanvas(Plane& p) : plane_(p) {}

    Rgb penColor{PenBlack};
    int penWidth = 1; // square pen of this many pixels

    void moveTo(TPoint p) { pos_ = p; }
    // Line from the current position to p (p itself not drawn); p becomes the current position.
    void lineTo(TPoint p);
    // Open polyline through the points.
    void polyline(std::span<const TPoint> pts);
    // Sets one pixel with the pen (width applied); outside the plane nothing happens.
    void plot(int x, int y);

    Plane& plane() { return plane_; }

private:
    Plane& plane_;
    TPoint pos_{};
};

} // namespace taviron
