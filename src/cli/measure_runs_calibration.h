#pragma once
// The runs of the CALIBRATION page for "taviron-cli measure": measuring the target, the scale
// calibration and the edge weight. They compute and print, and write no file (the command-line
// tool offers no way to write device files), so they need no service password.

#include <string>

#include "cli/measure_runs.h"

namespace taviron::cli {

std::string runCalTarget(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                         ProgressSink& sink);
std::string runCalibrate(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                         ProgressSink& sink);
std::string runCalEdge(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                       ProgressSink& sink);

// The output line of a calibration run: measured ruling, dot area, the scale and the edge
// weight, tab-separated "name=value" fields.
std::string calibrationLine(const Workbench& wb);

} // namespace taviron::cli
