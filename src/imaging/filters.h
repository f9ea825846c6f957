#pragma once
// Fixed 3 x 3 kernel filters on 24-bit planes and the edge-centroid search used to align the
// frames of an exposure series.

#include <array>
#include <span>

#include "imaging/plane.h"
#include "imaging/rect.h"

namespace taviron {

// 3 x 3 kernel: K[i + 1][j + 1] weights the neighbour i rows below and j columns right of the
// centre (i, j = -1..1).
using TFilter = std::array<std::array<double, 3>, 3>;

// Smoothing kernel S (weights sum to 1).
inline constexpr TFilter SmoothFilter{{{0.05, 0.1, 0.05}, {0.1, 0.4, 0.1}, {0.05, 0.1, 0.05}}};
// Alignment kernels: horizontal and vertical Sobel, then both negated.
inline constexpr std::array<TFilter, 4> AlignFilters{{
    {{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}},
    {{{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}}},
    {{{1, 0, -1}, {2, 0, -2}, {1, 0, -1}}},
    {{{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}},
}};

// Writes round(kernel sum limited to 0..255) of every byte into the interior of NewBit. NewBit
// keeps its one-pixel border; when it does not have FromBit's size it first becomes a copy of
// FromBit. Planes below 3 x 3 are left unchanged.
void ApplyFilter(const Plane& FromBit, Plane& NewBit, const TFilter& aFilter);

// As ApplyFilter with neighbours two pixels apart, over y = 3..height-6 and x = 3..width-6
// (planes below 9 x 9 are left unchanged).
void ApplyFilterSkip(const Plane& FromBit, Plane& NewBit, const TFilter& aFilter);

// ApplyFilter with the smoothing kernel S.
void Smooth(const Plane& FromBit, Plane& NewBit);
// Smooth(copy of p, p) without the copy of the whole plane.
void SmoothInPlace(Plane& p);

// Sums the first dim kernels over byte z inside aRect (one-pixel margin), writes the clipped,
// rounded response as grey into NewBit and returns the response-weighted centroid, or the
// rectangle's centre when there is no response.
TPoint ApplyFilter_xDim(const Plane& FromBit, Plane& NewBit, std::span<const TFilter> aFilter,
                        int dim, int z, const TRect& aRect);

// ApplyFilter_xDim with the alignment kernels, dim 2 and byte 0.
TPoint Sobelx2(const Plane& FromBit, Plane& NewBit, const TRect& aRect);

// Display enhancement of byte ch: a Laplacian response scaled by -|f| / 255 marks the pixels
// brighter than their surroundings; each pixel is then raised (f > 0) or lowered by its response
// times (1 + the number of strong responses around it) / 10 minus f / 3. All three bytes of
// NewBit receive the result; its one-pixel border is a copy of FromBit. Returns the threshold T
// of the strong responses.
double EdgeEnhancement(const Plane& FromBit, Plane& NewBit, int f, int ch);

// Texture map: round(sum of (i - j)^2 * v over the (2 dim + 1)^2 window / window size), at most
// 255, of byte 0, written into the bytes of ToBit selected by the bits of ch. dim is limited to
// 1..10; ToBit is a copy of FromBit elsewhere.
void TexturKontrast(const Plane& FromBit, Plane& ToBit, int dim, int ch);

// Dark-area share of bmp1 minus that of bmp2 (threshold selection on the byte-c histogram of
// bmp1's whole rectangle, bins below 255), in hundredths of a percent.
int ImgDiffTH(const Plane& bmp1, const Plane& bmp2, int c);

} // namespace taviron
