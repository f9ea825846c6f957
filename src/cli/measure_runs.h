#pragma once
// The measurements "taviron-cli measure --run NAME" can run: one entry per analysis button of a
// page, named by the button's control name, calling the same model operation as the window's
// handler. New procedures add one line to the table in measure_runs.cpp.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "imaging/rect.h"

namespace taviron {
class Language;
}

namespace taviron::cli {

// What a run gets besides the workbench and the analysis context.
struct RunInputs {
    const Language* lang = nullptr;
    std::string tolerance = "10";              // TolEdit (percent)
    std::optional<std::string> wsiLcm;         // WSILcm; the unit mode's default when absent
    std::string lineLength = "500";            // the page's line length edit
    std::optional<std::array<TPoint, 2>> line; // drag: press point, release point (image)
    std::optional<int> alternative; // --alternative N: the N-th dot class shown (Plate page)
    std::optional<int> annotation;  // grid annotation of pattern runs: 0 diameter, 1 size, 2 area
    std::optional<int> multibeam;  // Gravurewidth of the stripe run (µm); else the configuration's
    std::filesystem::path homeDir; // program folder (pictures of the stripe run)
    std::optional<double> screen;  // --screen R: fixed ruling as typed into the Fix dialog
    std::string sizeLimit = "20";  // SizeLimit (µm) of the burl measurement
    int contrast = 0;              // PlateTHBar of the burl measurement (-10 .. 30)
    std::string calScreen = "50.0"; // ScreenEdit of the calibration page (--screen, "REFLCM")
    std::string calDotArea = "9.5"; // CalDotAreaEdit of the calibration page ("REFDOT")
    // The display pipeline the window runs as UpdateImage (nothing: rbmp := dbmp).
    std::function<void(Workbench&)> updateImage;
};

struct MeasureRun {
    const char* name; // control name of the button
    int page;         // page the button is on (PageIndex)
    bool needsLine;   // needs --line
    const char* help; // one line for --help
    // Runs the measurement; returns an error text, empty on success.
    std::string (*run)(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                       ProgressSink& sink);
};

const std::vector<MeasureRun>& measureRuns();
// The run of that control name (exact spelling), or nullptr.
const MeasureRun* findMeasureRun(std::string_view name);

} // namespace taviron::cli
