#pragma once
// The FILM page's dot runs for "taviron-cli measure" (standard, mini dots, clusters) and the
// burl run of the Plate page, each as its button in the window. --alternative n shows the n-th
// dot class of the standard and cluster runs; --screen fixes the ruling as the Fix button does.

#include <string>

#include "app/units.h"
#include "cli/measure_runs.h"

namespace taviron::cli {

std::string runFilmDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                        ProgressSink& sink);
std::string runFilmMiniDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                            ProgressSink& sink);
std::string runFilmClusters(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                            ProgressSink& sink);
std::string runBurls(Workbench& wb, AnalysisContext& ctx, const RunInputs& in, ProgressSink& sink);

// The film runs whose dot classes --alternative steps through.
bool formsFilmClasses(const MeasureRun& r);

// The message for --alternative n when the last run found no n-th dot class, else empty.
std::string alternativeProblem(const AnalysisContext& ctx, int n);

} // namespace taviron::cli
