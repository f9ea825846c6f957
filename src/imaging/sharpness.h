#pragma once
// Focus and sharpness measures of 24-bit planes, and the sharpening and smoothing steps of the
// display pipeline. The measures read one byte (channel) of each pixel.

#include <array>
#include <cstdint>

#include "imaging/filters.h"
#include "imaging/plane.h"
#include "imaging/rect.h"

namespace taviron {

// Horizontal and vertical Sobel kernels of the gradient energy.
inline constexpr TFilter Sxfilter{{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}};
inline constexpr TFilter Syfilter{{{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}};

// Focus measure of the live view: sqrt(brf) * (rs + ri), 0 when brf is 0. ri is the mean squared
// Sobel gradient of the mid-range pixels (10 < byte < 250), rs the negated slope (x 100) of the
// log histogram of edge responses, brf the mean byte 0 of the bright mid-range pixels. ct255
// counts the saturated pixels, ct the 8 x 8 cells with a sharp edge (plus 1). aRect is clipped to
// the plane; its Right and Bottom lie outside the scanned area.
double GetCombinedSharpness(const Plane& FromBit, const TRect& aRect, int z, uint32_t& ct255,
                            uint32_t& ct, double& brf, double& ri, double& rs);

// The measure behind GetCombinedSharpness with its mid-range limits imin and imax.
double SharpnessIndexSobel(const Plane& FromBit, const TRect& aRect, int f, int imin, int imax,
                           double& v, double& vs, double& brf, uint32_t& ct, uint32_t& ct255);

// Mean local spread of byte 0 over every skip-th pixel in (low, heigh): the standard deviation of
// the distance-weighted differences to the (2 dim + 1)^2 - (4 dim + 1) off-axis neighbours
// (dim at most 10). ToBit becomes a copy of FromBit with the spread map (x 10) drawn into its top
// left corner. count receives the pixels measured, br their mean in tenths, contrast their
// standard deviation x 100.
double GetVarianz(const Plane& FromBit, Plane& ToBit, int dim, int& count, int& contrast, int& br,
                  int heigh, int low, int skip);

// Mean squared Sobel gradient of byte f over the pixels with imin < byte < 255.
double SharpnessIndex(const Plane& FromBit, const TRect& aRect, int f, int imin);

// Edge picture (grey edge response) of byte z into NewBit with the map of sharp 8 x 8 cells in its
// top left 160 x 128 pixels; hist receives the edge histogram, MaxHist its fullest bin above 0,
// ct the number of sharp cells plus 1, brf the mean byte 0. Returns the negated slope (x 100) of
// the log histogram, or 0.
double SharpnessSobelImg(const Plane& FromBit, Plane& NewBit, const TRect& aRect, int z,
                         std::array<int, 256>& hist, int& MaxHist, int& ct, double& brf);

// Edge-preserving sharpening of byte ch (> 2 reads 0), written as grey: flat regions take the
// (2 dim + 1)^2 window mean, textured ones the 3 x 3 sharpened value, blended by the window's
// standard deviation times eps. dim is at most 5; the border of width dim is a copy.
void ApplyGuidedSharpFilter(const Plane& FromBit, Plane& NewBit, double eps, int dim, int ch);

// Sharpening with neighbours two pixels apart: outer weights -f, centre 8 f + 1.
void SharpbmpSkip(const Plane& FromBit, Plane& NewBit, double f);

// Replaces tbmp by its 3 x 3 smoothed version (in place).
void DrawSharp(Plane& tbmp);

} // namespace taviron
