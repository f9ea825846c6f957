#pragma once
// The display pipeline's guided sharpening written as row passes the compiler vectorises.

#include "imaging/plane.h"

namespace taviron {

// Exactly the bytes of ApplyGuidedSharpFilter(FromBit, NewBit, eps, dim, ch) for every input:
// byte ch (> 2 or < 0 reads 0) sharpened and blended with the (2 dim + 1)^2 window mean by the
// window's standard deviation times eps, written as grey; dim is limited to 0..5 and the border
// is a copy of FromBit.
void GuidedSharpRows(const Plane& FromBit, Plane& NewBit, double eps, int dim, int ch);

} // namespace taviron
