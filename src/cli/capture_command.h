#pragma once
// taviron-cli capture: the live view's capture without a window. The camera previews, the
// exposure series of the page is taken and combined, converted against the page's zero image and
// written as a container; with --run the image is measured at once. --zero takes the page's zero
// image instead.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace taviron::cli {

// Exit status 0, 1 when the capture failed (no camera, a stall, a black series), 2 for a usage
// error.
int runCapture(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
               std::ostream& out, std::ostream& err);

} // namespace taviron::cli
