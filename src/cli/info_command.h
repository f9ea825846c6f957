#pragma once
// "taviron-cli info FILE...": what the Load command would make of each image file, one JSON
// object per line.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace taviron::cli {

// One JSON line for a file: its size, content marker, brightness range, container header (for
// ".TVN") and the threshold of the histogram the Load command computes on the page the file
// selects (LAMS for files without one). ok is false when the file cannot be loaded; the line then
// holds "file" and "error".
struct InfoLine {
    std::string json;
    bool ok = false;
};
InfoLine imageInfo(const std::filesystem::path& file, const std::filesystem::path& homeDir);

// Runs the command on the file arguments; returns the exit status (0, 1 when a file could not be
// read, 2 for a usage error).
int runInfo(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
            std::ostream& out, std::ostream& err);

// JSON string literal of a text (quotes included); invalid UTF-8 becomes U+FFFD.
std::string jsonString(const std::string& s);

} // namespace taviron::cli
