#pragma once
// Filters that write every byte of an interior rectangle and keep a copy of their input around it
// need only copy that margin into a destination of the right size.

#include <algorithm>
#include <cstring>

#include "imaging/plane.h"

namespace taviron {

// Makes `to` equal to `from` outside the interior [left, width - right) x [top, height - bottom)
// (row padding included). The interior keeps what `to` held when it already had from's size,
// for the caller to overwrite completely; otherwise `to` becomes a whole copy of `from`.
inline void copyOutside(const Plane& from, Plane& to, int top, int bottom, int left, int right) {
    if (!to.sameSize(from)) {
        to.assign(from);
        return;
    }
    const int w = from.width(), h = from.height();
    const size_t stride = from.stride();
    const int y0 = std::clamp(top, 0, h), y1 = std::clamp(h - bottom, y0, h);
    const size_t lb = size_t(3) * std::clamp(left, 0, w);
    const size_t rb = std::max(lb, size_t(3) * std::clamp(w - right, 0, w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = from.row(y);
        uint8_t* d = to.row(y);
        if (y < y0 || y >= y1) {
            std::memcpy(d, s, stride);
        } else {
            std::memcpy(d, s, lb);
            std::memcpy(d + rb, s + rb, stride - rb);
        }
    }
}

} // namespace taviron
