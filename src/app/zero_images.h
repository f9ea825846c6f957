#pragma once
// The zero (background) images of the pages: NUBRA files in the program folder, one per
// measuring page.

#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

#include "files/image_files.h"
#include "fsio/atomic_file.h"
#include "imaging/plane.h"

namespace taviron {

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

// The file steps of writing the zero images; tests replace them to make one step fail.
struct ZeroFileOps {
    // Writes bytes into a new file's temporary file.
    std::function<IoResult(AtomicFile& file, const std::vector<uint8_t>& bytes)> write;
    // Gives a written file its name, over the old one.
    std::function<IoResult(AtomicFile& file)> replace;
    static ZeroFileOps system();
};

// Writes the plane as the zero image of every page (all five names) as one set: each file goes
// to a temporary file beside it and is read back and compared; only when all five are good are
// they renamed over the old ones. All of it happens inside one descriptor of the folder. A failure
// at any step leaves every old file as it was (one already replaced is put back) and no new or
// temporary file behind.
IoResult SaveZeroImages(const std::filesystem::path& homeDir, const Plane& zero,
                        const ZeroFileOps& ops = ZeroFileOps::system());

} // namespace taviron
