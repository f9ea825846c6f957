#pragma once
// NUBRA images and the zero (background) images of the pages.
//
// A NUBRA image (".NBR") is a PNG of raw working values; top-row pixel 0 holds maxbr and pixel 1
// minbr. Zero images are files of the same kind in the program folder, one per measuring page.

#include <QString>

#include <cstdint>
#include <filesystem>

#include "app/image_files.h"
#include "imaging/plane.h"

namespace taviron {

// Decodes a NUBRA image of camera size from memory (see LoadNbr).
IoResult decodeNbr(const uint8_t* data, size_t size, Plane& ibmp, uint32_t& maxbr, uint32_t& minbr);
// Reads a NUBRA image of camera size into ibmp with maxbr/minbr from its top row, and marks the
// plane as raw. Nothing is changed when the file cannot be read.
IoResult LoadNbr(const std::filesystem::path& fn, Plane& ibmp, uint32_t& maxbr, uint32_t& minbr);

// File name of a page's zero image: "BGLAMS.nbr", "BGPLATE.nbr", "BGSTRUCTURE.nbr",
// "BGFILM.nbr", or "background.nbr" for every other page and the live view.
const char* zeroImageName(int page);
std::filesystem::path zeroImageFile(const std::filesystem::path& homeDir, int page);

// Caption of the ZERO button for a zero image file: its date in the system's short date format,
// or "ZERO!" when the file is missing.
QString zeroCaption(const std::filesystem::path& zeroFile);

// Outcome of looking for a page's zero image.
struct ZeroImageLoad {
    bool found = false; // the file exists (bgimg was replaced when result.ok)
    IoResult result;    // failure when the file exists but cannot be used
    QString caption;    // ZERO button caption
};
// Loads the page's zero image into bgimg when the file exists; a missing file keeps bgimg.
ZeroImageLoad LoadZeroImage(const std::filesystem::path& homeDir, int page, Plane& bgimg);

// Writes the plane as the zero image of every page (all five names).
IoResult SaveZeroImages(const std::filesystem::path& homeDir, const Plane& zero);

} // namespace taviron
