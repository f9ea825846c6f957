/*
 * Paints one dot's pixels from the label plane into a three-byte overlay bitmap. Each function
 * walks only the dot's outer box, clipped to both the label plane and the bitmap. It colours the
 * pixels whose label ID is the dot's, and edge-flagged ones always turn pure red. DrawPlateDot
 * also darkens the pixels of the dot's inner dots, which it looks up by ID in a set built from the
 * dot's InnerDots list.
 */
#include "analysis/dot_paint.h"

#include <algorithm>

#include "analysis/dot_box.h"
#include "analysis/inner_set.h"

namespace taviron {

namespace {

// The dot's box clipped to the label plane and the bitmap.
DotBox paintBox(const TRect& o, const Plane& ToBit) {
    // Subtracting 1 from the smaller size gives the last inclusive index that is valid in both
    // planes.
    return ClipDotBox(o, std::min(TIntImage::Cols, ToBit.width()) - 1,
                      std::min(TIntImage::Rows, ToBit.height()) - 1);
}

// Pixels are stored blue, green, red.
void put(uint8_t* p, uint8_t r, uint8_t g, uint8_t b) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

} // namespace

void DrawDot(Plane& ToBit, const TDot* aDot, const TIntImage& ResImage, uint8_t r, uint8_t g,
             uint8_t b) {
    if (!aDot) return;
    const DotBox bx = paintBox(aDot->Outrect, ToBit);
    for (int y = bx.y0; y <= bx.y1; ++y) {
        const uint16_t* row = ResImage.rowPtr(y);
        uint8_t* out = ToBit.row(y);
        for (int x = bx.x0; x <= bx.x1; ++x) {
            const uint16_t w = row[x];
            // Masking off the edge bits lets the dot's own edge pixels match too, so the red
            // branch below can reach them.
            if ((w & IDMask) != aDot->ID) continue;
            if (IsFlagged(w))
                put(out + 3 * x, 255, 0, 0);
            else
                put(out + 3 * x, r, g, b);
        }
    }
}

void DrawPlateDot(Plane& ToBit, const TDot* aDot, const TIntImage& ResImage, uint8_t r, uint8_t g,
                  uint8_t b, bool mask) {
    if (!aDot) return;
    const InnerIDSet inner(aDot->InnerDots, true);
    const DotBox bx = paintBox(aDot->Outrect, ToBit);
    for (int y = bx.y0; y <= bx.y1; ++y) {
        const uint16_t* row = ResImage.rowPtr(y);
        uint8_t* out = ToBit.row(y);
        for (int x = bx.x0; x <= bx.x1; ++x) {
            const uint16_t w = row[x];
            const uint16_t k = w & IDMask;
            uint8_t* p = out + 3 * x;
            if (k == aDot->ID) {
                if (IsFlagged(w)) {
                    put(p, 255, 0, 0);
                } else if (mask) {
                    // In mask mode only the nonzero components are written: (0, 255, 0) changes
                    // green and keeps the bitmap's blue and red.
                    if (b) p[0] = b;
                    if (g) p[1] = g;
                    if (r) p[2] = r;
                } else {
                    put(p, r, g, b);
                }
            } else if (inner.has(k)) {
                // Integer halving: 255 becomes 127. Pixels of other dots are left unchanged.
                put(p, r / 2, g / 2, b / 2);
            }
        }
    }
}

} // namespace taviron
