#pragma once
// "taviron-cli report": measures each image file exactly as "measure" does and writes the
// measurement report the window's Report button writes (without job dialog and without storing
// the record). Default place: the "Reports" folder of the program folder with the window's
// names; --out FILE.pdf writes there instead ("-n" before the extension for several files).

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/record_store.h"
#include "cli/measure.h"

namespace taviron::cli {

struct ReportOptions {
    MeasureOptions measure;    // --run, --page, --line, --units, --digits, --tolerance, ...
    TJobDesc job;              // --job, --plate, --operator, --comment
    std::filesystem::path out; // --out FILE.pdf (empty: the "Reports" folder)
};

// Parses the arguments after "report"; false with a message for a usage error.
bool parseReportArgs(const std::vector<std::string>& args, ReportOptions& opt, std::string& error);

// The whole command: prints the path of each report written. Exit status 0; 1 when a file
// failed, had no measurement or its report could not be written; 2 for a usage error.
int runReport(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
              std::ostream& out, std::ostream& err);

std::string reportHelp();

} // namespace taviron::cli
