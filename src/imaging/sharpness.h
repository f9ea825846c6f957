#pragma once
// Focus and sharpness measures of 24-bit planes, and the sharpening and smoothing steps of the
// display pipeline.

#include "imaging/plane.h"

namespace taviron {

// Replaces tbmp by its 3 x 3 smoothed version (in place).
void DrawSharp(Plane& tbmp);

} // namespace taviron
