#include "app/view_pipeline_memo.h"

#include "app/view_model.h"
#include "app/workbench.h"
#include "imaging/sharpness.h"

namespace taviron {

namespace {
bool sameSettings(const DisplaySettings& a, const DisplaySettings& b) {
    return a.brPos == b.brPos && a.gammaPos == b.gammaPos && a.sharp == b.sharp &&
           a.structGamma == b.structGamma;
}
} // namespace

bool DisplayPipelineMemo::rebuildsFromWorkingPlane(const Workbench& wb, const DisplaySettings& s) {
    return !wb.isDens && displayParams(wb.page, s.brPos, s.gammaPos, s.structGamma).has_value();
}

void smoothLoadUnlessRebuilt(Workbench& wb, const DisplaySettings& s) {
    if (DisplayPipelineMemo::rebuildsFromWorkingPlane(wb, s)) return;
    DrawSharp(wb.dbmp);
    wb.rbmp.assign(wb.dbmp);
}

PipelineResult DisplayPipelineMemo::run(Workbench& wb, const DisplaySettings& s) {
    lastWasCopy_ = false;
    // Only a rebuild from the working plane depends on nothing but ibmp, the page and the bars:
    // the density steps start from rbmp, and a page without display values smooths rbmp as it
    // stands.
    if (!rebuildsFromWorkingPlane(wb, s)) {
        valid_ = false;
        return RunDisplayPipeline(wb, s);
    }
    if (valid_ && wb.page == page_ && sameSettings(s, settings_) && wb.ibmp == ibmp_) {
        if (keptGrey_) {
            ExpandGrey(*grey_.shown(), wb.dbmp, nullptr);
            ExpandGrey(grey_.smoothed, wb.rbmp, nullptr);
        } else {
            wb.dbmp.assign(dbmp_);
            wb.rbmp.assign(rbmp_);
        }
        lastWasCopy_ = true;
        return result_;
    }
    result_ = RunDisplayPipeline(wb, s, grey_);
    page_ = wb.page;
    settings_ = s;
    ibmp_.assign(wb.ibmp);
    // Rows without padding are all pixel bytes: the grey planes give them back exactly.
    keptGrey_ = grey_.shown() != nullptr && wb.dbmp.stride() == size_t(3) * wb.dbmp.width();
    if (keptGrey_) {
        dbmp_ = Plane();
        rbmp_ = Plane();
    } else {
        dbmp_.assign(wb.dbmp);
        rbmp_.assign(wb.rbmp);
    }
    valid_ = true;
    return result_;
}

} // namespace taviron
