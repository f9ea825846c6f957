#pragma once
// Alignment and exposure combination of a capture series: each frame's shift is found from the
// edge centroid of a central window, then the frames are brought to the exposure of the first
// one and averaged into one working plane with robust brightness extremes.

#include <array>
#include <cstdint>
#include <span>

#include "imaging/plane.h"
#include "imaging/rect.h"

namespace taviron {

// Relative brightness of each shutter index: the reciprocal exposure time in seconds.
inline constexpr std::array<double, 19> IMBR{2,   4,   7.5, 15,  20,   30,   50,   60,   100, 120,
                                             200, 250, 500, 750, 1000, 2000, 3000, 4000, 5000};

// Fills DeltaPos[0..count-1] with each frame's shift: the offset of the edge centroid of the
// (2 Mask + 1)-pixel square below the centre of the first frame from the square's centre. Shifts
// larger than 4 pixels in either direction are taken as (0, 0). ch has no effect (the edge picture
// uses byte 0). count is limited to the frames and shift entries given.
void OverlayImgs(std::span<const Plane> bmps, std::span<TPoint> DeltaPos, int Mask, int ch,
                 int count);

// Exposure-normalised mean of count frames (byte ch, each frame read at its shift, frame k
// weighted by IMBR[fromBR + k] / IMBR[fromBR]) stored as working values in fbmp; max and min
// receive the pixel-weighted means of the 111 largest and 111 smallest distinct values, avg the
// mean. Row 0 keeps max in pixel 0 and min in pixel 1. With one frame fbmp is a plain copy of
// bmps[frombmp] and the result is 0. Returns max.
uint32_t KombinierenBR(Plane& fbmp, std::span<const Plane> bmps, uint32_t& avg, uint32_t& min,
                       uint32_t& max, std::span<const TPoint> DeltaPos, int ch, int count,
                       int fromBR, int frombmp);

} // namespace taviron
