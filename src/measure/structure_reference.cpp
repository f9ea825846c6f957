/*
 * Keeps the Structure page's reference bitmap under a fixed name in the program folder. Saving
 * writes dbmp there and changes the shown picture only after the write succeeds; opening reads the
 * file back into shown and treats an absent file as nothing to load.
 */
#include "measure/structure_reference.h"

#include <system_error>

namespace taviron {

std::filesystem::path structureReferenceFile(const std::filesystem::path& homeDir) {
    return homeDir / "TAVIRONStructureReference.bmp";
}

IoResult SaveStructureReference(const Plane& dbmp, const std::filesystem::path& homeDir,
                                Plane& shown) {
    IoResult r = SaveBmpFile(dbmp, structureReferenceFile(homeDir));
    if (r.ok) shown = dbmp;
    return r;
}

ReferenceLoad OpenStructureReference(const std::filesystem::path& homeDir, Plane& shown) {
    ReferenceLoad res;
    const std::filesystem::path fn = structureReferenceFile(homeDir);
    std::error_code ec;
    // With the error_code overload, a failing status query does not throw; it returns loaded
    // false, just as a missing file does.
    if (!std::filesystem::is_regular_file(fn, ec)) return res;
    Plane p;
    res.io = LoadBmpFile(p, fn);
    if (!res.io.ok) return res;
    // shown is replaced only after a successful load, so a failed read keeps the picture already
    // on screen.
    shown = std::move(p);
    res.loaded = true;
    return res;
}

} // namespace taviron
