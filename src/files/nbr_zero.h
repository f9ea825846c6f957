#pragma once
// NUBRA images.
//
// A NUBRA image (".NBR") is a PNG of raw working values; top-row pixel 0 holds maxbr and pixel 1
// minbr.

#include <cstdint>
#include <filesystem>

#include "files/image_files.h"
#include "imaging/plane.h"

namespace taviron {

// Decodes a NUBRA image of camera size from memory (see LoadNbr).
IoResult decodeNbr(const uint8_t* data, size_t size, Plane& ibmp, uint32_t& maxbr, uint32_t& minbr);
// Reads a NUBRA image of camera size into ibmp with maxbr/minbr from its top row, and marks the
// plane as raw. Nothing is changed when the file cannot be read.
IoResult LoadNbr(const std::filesystem::path& fn, Plane& ibmp, uint32_t& maxbr, uint32_t& minbr);

} // namespace taviron
