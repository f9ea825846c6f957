#pragma once
// "taviron-cli serve": loads an image file, runs a measurement on it as "measure" does, and
// serves that workbench to network clients with the program's measurement server until SIGINT
// or SIGTERM.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace taviron::cli {

struct ServeOptions {
    std::optional<std::string> listen;   // --listen ADDR (else the configuration)
    std::optional<int> port;             // --port N, 0 = a free port
    std::optional<std::string> saveRoot; // --save-root DIR
    std::optional<int> idleMillis;       // --idle-limit MS
    std::optional<int> page;             // --page P
    std::string run;                     // --run NAME (empty: the file is only loaded)
    bool log = false;                    // --log: the traffic log on stderr
    std::optional<std::filesystem::path> file;
};

// Parses the arguments after "serve"; false with a message for a usage error.
bool parseServeArgs(const std::vector<std::string>& args, ServeOptions& opt, std::string& error);

std::string serveHelp();

// The whole command: 0 after SIGINT or SIGTERM, 1 when the file or the listen fails, 2 for a
// usage error.
int runServe(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
             std::ostream& out, std::ostream& err);

} // namespace taviron::cli
