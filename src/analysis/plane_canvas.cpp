/*
 * Draws into the plane through a square pen: plot sets one pen square, lineTo steps a Bresenham
 * line through plot and moves the current position, and polyline chains lineTo calls from the
 * first point.
 */
#include "analysis/plane_canvas.h"

#include <cstdlib>

namespace taviron {

void PlaneCanvas::plot(int x, int y) {
    const int w = penWidth < 1 ? 1 : penWidth;
    // Widths below 1 count as 1. The square starts (w − 1) / 2 left and above: w 3 covers
    // x−1..x+1, w 2 covers x..x+1.
    const int x0 = x - (w - 1) / 2, y0 = y - (w - 1) / 2;
    for (int yy = y0; yy < y0 + w; ++yy) {
        if (yy < 0 || yy >= plane_.height()) continue;
        for (int xx = x0; xx < x0 + w; ++xx) {
            if (xx < 0 || xx >= plane_.width()) continue;
            plane_.at(xx, yy, 0) = penColor.b;
            plane_.at(xx, yy, 1) = penColor.g;
            plane_.at(xx, yy, 2) = penColor.r;
        }
    }
}

void PlaneCanvas::lineTo(TPoint p) {
    // Bresenham; long lines far outside the plane are walked too, which is fine for the
    // few thousand-pixel lines of the overlays.
    int x = pos_.X, y = pos_.Y;
    const int dx = std::abs(p.X - x), sx = x < p.X ? 1 : -1;
    const int dy = -std::abs(p.Y - y), sy = y < p.Y ? 1 : -1;
    int err = dx + dy;
    // The loop ends before plotting p, so the end point is left out and a zero-length line draws
    // nothing.
    while (x != p.X || y != p.Y) {
        plot(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        // Both tests can pass in one step, which gives a diagonal move.
        if (e2 <= dx) err += dx, y += sy;
    }
    pos_ = p;
}

void PlaneCanvas::polyline(std::span<const TPoint> pts) {
    if (pts.empty()) return;
    moveTo(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) lineTo(pts[i]);
}

} // namespace taviron
