/*
 * Adapts the three Structure page buttons to the run signature of the measure command. Each run
 * takes the values its button call needs from RunInputs or the workbench, then returns an empty
 * string on success or a message when something failed.
 */
#include "cli/measure_runs_structure.h"

#include "measure/stripes.h"
#include "measure/structure_cells.h"
#include "measure/structure_lines.h"

namespace taviron::cli {

std::string runStructurePattern(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                                ProgressSink& sink) {
    StructureParams p;
    p.TolEditPlate = in.tolerance;
    // Without a given value, the pattern default of the workbench's units is used.
    p.WSILcmPlate = in.wsiLcm ? *in.wsiLcm : wb.units.pixelPatternDefault();
    // The annotation input goes to DSF, and 2 is used when it was not given.
    p.DSF = in.annotation.value_or(2);
    p.lang = in.lang;
    p.UpdateImage = in.updateImage;
    StructureView view;
    AnalyzeStructurebtnClick(wb, ctx, wb.fft, p, view, sink);
    return {};
}

std::string runStructureLines(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                              ProgressSink& sink) {
    StructAutoLineClick(wb, ctx, in.lang, sink);
    return {};
}

std::string runStructureStripes(Workbench& wb, AnalysisContext& ctx, const RunInputs& in,
                                ProgressSink& sink) {
    // The multibeam input is passed as the first value, else the workbench's Gravurewidth.
    const StripeResult r = LocalDensbtnClick(wb, ctx, in.multibeam.value_or(wb.values.Gravurewidth),
                                             in.homeDir, in.lang, sink);
    // Only a file error counts as a failure; the rest of the stripe result is not examined here.
    if (!r.fileError.empty()) return "the stripe pictures were not written: " + r.fileError;
    return {};
}

} // namespace taviron::cli
