#pragma once
// Painting single dots into an overlay bitmap (three bytes a pixel, blue first).

#include <cstdint>

#include "analysis/dots.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"

namespace taviron {

// Pixels of the dot: flagged ones pure red, the others (r, g, b).
void DrawDot(Plane& ToBit, const TDot* aDot, const TIntImage& ResImage, uint8_t r, uint8_t g,
             uint8_t b);
// Like DrawDot; with mask true a 0 component keeps the bitmap's value; pixels of inner dots at
// any depth become (r / 2, g / 2, b / 2).
void DrawPlateDot(Plane& ToBit, const TDot* aDot, const TIntImage& ResImage, uint8_t r, uint8_t g,
                  uint8_t b, bool mask);

} // namespace taviron
