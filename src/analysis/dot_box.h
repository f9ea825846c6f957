#pragma once
// The pixels a dot's bounding box covers, clipped to what may be read: the scans of the inner-dot
// search, the measures and the painting all run over Left..Right and Top..Bottom inclusive.

#include <algorithm>

#include "imaging/rect.h"

namespace taviron {

struct DotBox {
    int x0, x1, y0, y1;
};

// Box of a dot clipped to columns 0..maxX and rows 0..maxY.
inline DotBox ClipDotBox(const TRect& o, int maxX, int maxY) {
    return DotBox{std::max(o.Left, 0), std::min(o.Right, maxX), std::max(o.Top, 0),
                  std::min(o.Bottom, maxY)};
}

} // namespace taviron
