#pragma once
// "taviron-cli measure": one measurement on each image file, headless, through the same model
// operations as the window. The file is loaded as the Load command loads it, the display
// pipeline runs as after a load, the run named by its button runs, and the result line (or a
// JSON object with the record and the label texts) is printed per file in argument order.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/view_pipeline_memo.h"
#include "app/workbench.h"
#include "cli/measure_store.h"
#include "config/config.h"
#include "config/language.h"

namespace taviron {
struct AnalysisContext;
}

namespace taviron::cli {

struct MeasureOptions {
    std::string run;                          // control name of the analysis button
    std::optional<int> page;                  // --page (PageIndex); else the file's page
    std::optional<std::array<int, 4>> line;   // --line X0,Y0,X1,Y1 (press, release)
    std::optional<int> units;                 // --units 0|1|2
    std::optional<int> digits;                // --digits N
    std::string tolerance = "10";             // --tolerance PCT
    std::optional<int> alternative;           // --alternative N (dot classes of the Plate page)
    std::optional<std::string> patternRuling; // --pattern-ruling R (WSILcm, WSILcmPlate)
    std::optional<int> annotation;            // --annotation diameter|size|area (0, 1, 2)
    std::optional<int> multibeam;             // --multibeam UM (Gravurewidth)
    std::optional<EdgeModel> edgeModel;       // --edge-model WEIGHT|SUBPIXEL (this run only)
    std::optional<double> screen;             // --screen R: fixed ruling as typed into Fix
    std::string sizeLimit = "20";             // --size-limit UM (burls)
    int contrast = 0;                         // --contrast P, -10 .. 30 (burls)
    std::optional<std::string> screenText;    // --screen as typed (the calibration target ruling)
    bool json = false;                        // --json
    std::filesystem::path overlay;            // --overlay OUT.png (empty: none)
    std::filesystem::path statistics;         // --statistics OUT.txt (empty: none)
    std::vector<std::filesystem::path> files;
    StoreOptions store; // --store and the job data
};

// Everything read once from the program folder and shared read-only by the files of a command.
struct MeasureShared {
    Config cfg;
    Units units;
    ProgramValues values;
    Language lang;
    bool haveLang = false;
    std::shared_ptr<const Plane> zero; // the zero image of the program folder, when it reads
};

// Reads the configuration and the language of the program folder; langError is set when no
// language file can be read or the configuration file is no regular file (a FIFO, a device).
void loadMeasureShared(const std::filesystem::path& home, MeasureShared& s, std::string& langError);

// Loads one file into the workbench as the Load command does, runs the page's display pipeline
// and the run of the options. Returns an error text, empty on success. The report command
// measures through this same function.
// A worker passes its own display memo, which keeps its planes' storage across files.
std::string loadAndMeasure(const MeasureShared& sh, const std::filesystem::path& file,
                           const MeasureOptions& opt, const std::filesystem::path& homeDir,
                           Workbench& wb, AnalysisContext& ctx,
                           std::shared_ptr<DisplayPipelineMemo> memo = {});

// What a worker of a batch keeps across files: one workbench, one analysis context and one
// display memo.
struct MeasureWorker {
    std::unique_ptr<Workbench> wb;
    std::unique_ptr<AnalysisContext> ctx;
    std::shared_ptr<DisplayPipelineMemo> memo = std::make_shared<DisplayPipelineMemo>();
    // The workbench for the next file, to be passed with *ctx to loadAndMeasure: new for the
    // first file, else the last one returned to the state of a new one with its buffers kept.
    Workbench& next(const MeasureShared& sh);
};

// Parses the arguments after "measure"; false with a message for a usage error.
bool parseMeasureArgs(const std::vector<std::string>& args, MeasureOptions& opt,
                      std::string& error);

// Result of one file.
struct MeasureOutput {
    bool ok = false;
    std::string text;      // result line or JSON object (no line break)
    std::string error;     // why the file failed
    TMessung record;       // the measurement record (for --statistics)
    MeasuredRecord stored; // with --store: what goes into the database
};

// Measures one file with its own workbench and analysis context.
MeasureOutput measureFile(const std::filesystem::path& file, const MeasureOptions& opt,
                          const std::filesystem::path& homeDir, int index, int count);

// The JSON object of a measured workbench.
std::string measurementJson(const std::string& file, const Workbench& wb);

// Overlay file of the file with the given index (0-based) among count files: the path itself
// for one file, else "-<index + 1>" before the extension.
std::filesystem::path overlayPath(const std::filesystem::path& out, int index, int count);

// The whole command; exit status 0, 1 when a file failed, 2 for a usage error.
int runMeasure(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
               std::ostream& out, std::ostream& err);

// The --help text of the command.
std::string measureHelp();

// The name of a page as --page takes it ("LAMS", "Plate", ...; "none" for no page).
const char* pageName(int page);

// The workbench a server offers: the file loaded and opt.run run on it as the command does
// (opt.run empty: loaded only); without a file the workbench after start-up with the empty
// record. False with the reason in error.
bool prepareWorkbench(const std::optional<std::filesystem::path>& file, const MeasureOptions& opt,
                      const std::filesystem::path& homeDir, std::unique_ptr<Workbench>& wb,
                      std::string& error);

} // namespace taviron::cli
