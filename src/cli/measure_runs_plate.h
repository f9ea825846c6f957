#pragma once
// The dot runs of the Plate page for "taviron-cli measure": the plate dot analysis and the
// two local-threshold analyses, each as its button in the window. They show the n-th dot class
// afterwards when --alternative n is given.

#include <string>

#include "cli/measure_runs.h"

namespace taviron::cli {

std::string runPlateDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                         ProgressSink& sink);
std::string runPlateSolidDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                              ProgressSink& sink);
std::string runPlatePixelDots(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                              ProgressSink& sink);

// The runs whose dot classes --alternative steps through.
bool formsPlateClasses(const MeasureRun& r);

} // namespace taviron::cli
