#pragma once
// The display pipeline (UpdateImage without the window): rebuilds the display image dbmp from
// the working plane with the page's gain, offset and gamma, sharpens it into the result image
// rbmp and smooths that for showing. The window shows rbmp and writes the returned settings.

#include <optional>

#include "imaging/grey_steps.h"

namespace taviron {

struct Workbench;

struct DisplaySettings {
    int brPos = 0;            // display brightness bar
    int gammaPos = 0;         // display gamma bar
    int sharp = 1;            // sharpening level 0..10
    double structGamma = 1.0; // gamma edit of the Structure page
};

struct PipelineResult {
    bool rebuilt = false;          // dbmp was rebuilt: the page's display keys are to be written
    std::optional<int> elapsedMs;  // time of the sharpening steps (LAMS and Plate)
};

// Runs the pipeline on the workbench for its page (wb.page), or the density steps when
// wb.isDens. A plain picture (content marker "picture") is rebuilt from its kept red byte
// instead of as working values, so a loaded photo keeps its brightness.
PipelineResult RunDisplayPipeline(Workbench& wb, const DisplaySettings& s);

// Grey byte planes of the pipeline of a measuring page. A caller that runs the pipeline often
// keeps them, so they are allocated once; after a run on grey planes, shown() and smoothed hold
// the grey bytes of dbmp and rbmp (their padding aside), else shown() is null.
struct DisplayGreyPlanes {
    GreyPlane a, b, smoothed;
    enum class Shown { none, a, b } shownPlane = Shown::none;
    const GreyPlane* shown() const {
        return shownPlane == Shown::a ? &a : shownPlane == Shown::b ? &b : nullptr;
    }
};

// RunDisplayPipeline with the grey planes of the caller.
PipelineResult RunDisplayPipeline(Workbench& wb, const DisplaySettings& s,
                                  DisplayGreyPlanes& planes);

// Structure contrast (the Contrast button): dbmp rebuilt with the Structure pair and the given
// gamma, smoothed in place.
void StructureContrast(Workbench& wb, int brPos, double gamma);

} // namespace taviron
