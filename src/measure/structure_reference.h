#pragma once
// The structure reference image of the Structure page: the grey plane kept as a bitmap in the
// program folder, shown beside the parameters and loaded again at the first activation.

#include <filesystem>

#include "files/image_files.h"
#include "imaging/plane.h"

namespace taviron {

// homeDir / "TAVIRONStructureReference.bmp".
std::filesystem::path structureReferenceFile(const std::filesystem::path& homeDir);

// SaveRefImgClick: writes dbmp as the reference (replaced as a whole: a failed write leaves the
// previous file intact). The picture to show becomes dbmp only when the write succeeded.
IoResult SaveStructureReference(const Plane& dbmp, const std::filesystem::path& homeDir,
                                Plane& shown);

// OpenStructureREfbtnClick: loads the reference into shown. A missing file is no failure and
// leaves shown as it is (loaded false); an unreadable one gives a message and keeps shown.
struct ReferenceLoad {
    bool loaded = false;
    IoResult io;
};
ReferenceLoad OpenStructureReference(const std::filesystem::path& homeDir, Plane& shown);

} // namespace taviron
