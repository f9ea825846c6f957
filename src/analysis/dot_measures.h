#pragma once
// Measures of one dot: size including inner dots, outer edge length, centroid, grey mean and
// spread, spread and largest value of the outer-edge distances. Inner-edge pixels found here are
// marked in the label plane with both edge bits.

#include <cstdint>

#include "analysis/dots.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"

namespace taviron {

// Measures on the source image (inner dots at any depth). area: own pixels, inner-dot pixels and
// inner edges; edgelen: outer edge pixels. Sets iarea, iedge, swp, MeanGray, StdGray, roundness,
// Slur. A pixel of the dot brighter than THDotVoid in channel Color also counts to iarea.
// A missing dot gives 0 for both results.
void GetDotSize(PDot aDot, const Plane& FromBit, TIntImage& ResImage, int THDotVoid, int Color,
                int32_t& area, int32_t& edgelen);

// Measures on the label plane alone (direct inner dots only). area becomes
// Round(pixels + iedge + segmentation edgelen * ad); edgelen the outer edge pixels.
void GetDotSizeMask(PDot aDot, TIntImage& ResImage, double ad, int32_t& area, int32_t& edgelen);

} // namespace taviron
