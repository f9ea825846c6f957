#pragma once
// The quick road for the PNG files this program writes itself: 8-bit RGB, not interlaced, every
// chunk intact. The whole image data is inflated in one call and the rows are unfiltered straight
// into the plane. Anything unusual is left to libpng, which then reads the file or says what is
// wrong with it, so both roads give the same plane for every file the quick one takes.

#include <cstddef>
#include <cstdint>

#include "imaging/plane.h"

namespace taviron {

// Decodes data into out (B, G, R per pixel, as a plane stores it) and returns true; returns
// false with out untouched when the file is not one the quick road takes.
bool decodeRgbPngQuick(const uint8_t* data, size_t size, Plane& out);

// The image size the header (the first chunk, IHDR) of a PNG file declares; false when the data
// does not begin with one. Nothing is checked beyond that.
bool pngDeclaredSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

} // namespace taviron
