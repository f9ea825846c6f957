#pragma once
// A measurement runs the page's display pipeline once after loading and again when its procedure
// refreshes the view before drawing, usually on the very same working plane with the same bars.
// The memo keeps the planes of its last run and copies them back when the working plane, the page
// and the bars are the same again; the pipeline is a function of exactly these, so the planes are
// the ones a new run would make, byte for byte.

#include "app/view_pipeline.h"
#include "imaging/plane.h"

namespace taviron {

class DisplayPipelineMemo {
public:
    // RunDisplayPipeline(wb, s), or its remembered planes when nothing it reads has changed.
    PipelineResult run(Workbench& wb, const DisplaySettings& s);

    // Whether the pipeline makes dbmp and rbmp from the working plane alone, whatever they held.
    static bool rebuildsFromWorkingPlane(const Workbench& wb, const DisplaySettings& s);

    // Whether the last run copied remembered planes instead of computing them.
    bool lastWasCopy() const { return lastWasCopy_; }

    // The next run computes its planes; their storage is kept.
    void forget() { valid_ = false; }

private:
    bool valid_ = false;
    bool lastWasCopy_ = false;
    int page_ = 0;
    DisplaySettings settings_;
    PipelineResult result_;
    Plane ibmp_;
    // The remembered planes: as grey bytes when the run made them so and their rows have no
    // padding (keptGrey_), else as copies.
    bool keptGrey_ = false;
    DisplayGreyPlanes grey_;
    Plane dbmp_;
    Plane rbmp_;
};

// After a load that left its shown planes unsmoothed (ImageFileOptions::leaveUnsmoothed): smooths
// them as the load would have, unless the display pipeline with s rebuilds them from the working
// plane anyway.
void smoothLoadUnlessRebuilt(Workbench& wb, const DisplaySettings& s);

} // namespace taviron
