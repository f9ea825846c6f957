#pragma once
// The runs of the Structure page for "taviron-cli measure": the pattern analysis, the line
// structure and the multibeam stripes, each as its button in the window.

#include <string>

#include "cli/measure_runs.h"

namespace taviron::cli {

std::string runStructurePattern(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                                ProgressSink& sink);
std::string runStructureLines(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                              ProgressSink& sink);
std::string runStructureStripes(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                                ProgressSink& sink);

} // namespace taviron::cli
