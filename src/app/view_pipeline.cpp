#include "app/view_pipeline.h"

#include <QElapsedTimer>

#include "app/view_model.h"
#include "app/workbench.h"
#include "imaging/filters.h"
#include "imaging/grey_planes.h"
#include "imaging/sharpness.h"

namespace taviron {

namespace {
// dbmp from the working plane with the page's display values; the histogram and range of this
// rebuild are not kept.
void rebuildDisplay(Workbench& wb, const DisplayParams& p) {
    if (contentMarker(wb.ibmp) == CM_PICTURE) {
        wb.dbmp.resize(wb.ibmp.width(), wb.ibmp.height());
        for (int y = 0; y < wb.ibmp.height(); ++y)
            for (int x = 0; x < wb.ibmp.width(); ++x) wb.dbmp.setGrey(x, y, wb.ibmp.at(x, y, 2));
        return;
    }
    THist scratch;
    uint32_t mx = 0, mn = 0;
    GetGrayBmp16Hist(0, 10000, 255, scratch, wb.ibmp, wb.dbmp, p.m, p.c, p.gamma, mx, mn);
}

void copyBack(Workbench& wb) { wb.dbmp.assign(wb.rbmp); }
} // namespace

PipelineResult RunDisplayPipeline(Workbench& wb, const DisplaySettings& s) {
    PipelineResult res;
    const double level = s.sharp;
    if (wb.isDens) {
        wb.dbmp.assign(wb.rbmp);
        ApplyGuidedSharpFilter(wb.dbmp, wb.rbmp, 2, 2, 0);
        copyBack(wb);
        SharpbmpSkip(wb.dbmp, wb.rbmp, 1);
        copyBack(wb);
        EdgeEnhancement(wb.dbmp, wb.rbmp, 20, 0);
    } else if (const auto p = displayParams(wb.page, s.brPos, s.gammaPos, s.structGamma)) {
        rebuildDisplay(wb, *p);
        res.rebuilt = true;
        QElapsedTimer timer;
        timer.start();
        // The guided sharpening that starts the LAMS, Plate and Structure steps writes all of
        // rbmp; the Film steps keep the margin of rbmp, which must be dbmp's, and other pages
        // show dbmp as it is.
        if (wb.page != PG_LAMS && wb.page != PG_PLATE && wb.page != PG_STRUCTURE)
            wb.rbmp.assign(wb.dbmp);
        switch (wb.page) {
        case PG_LAMS:
            ApplyGuidedSharpFilter(wb.dbmp, wb.rbmp, 2, 2, 0);
            copyBack(wb);
            SharpbmpSkip(wb.dbmp, wb.rbmp, level / 4);
            copyBack(wb);
            EdgeEnhancement(wb.dbmp, wb.rbmp, 20, 0);
            res.elapsedMs = int(timer.elapsed());
            break;
        case PG_PLATE:
            ApplyGuidedSharpFilter(wb.dbmp, wb.rbmp, 1, 2, 0);
            copyBack(wb);
            SharpbmpSkip(wb.dbmp, wb.rbmp, level / 5);
            copyBack(wb);
            EdgeEnhancement(wb.dbmp, wb.rbmp, 5, 0);
            copyBack(wb);
            res.elapsedMs = int(timer.elapsed());
            break;
        case PG_STRUCTURE:
            ApplyGuidedSharpFilter(wb.dbmp, wb.rbmp, 2, 2, 0);
            copyBack(wb);
            SharpbmpSkip(wb.dbmp, wb.rbmp, level / 5);
            copyBack(wb);
            EdgeEnhancement(wb.dbmp, wb.rbmp, 20, 0);
            break;
        case PG_FILM:
            SharpbmpSkip(wb.dbmp, wb.rbmp, level / 10);
            copyBack(wb);
            ApplyGuidedSharpFilter(wb.dbmp, wb.rbmp, 1, 2, 0);
            break;
        default: break;
        }
    }
    DrawSharp(wb.rbmp);
    return res;
}

void StructureContrast(Workbench& wb, int brPos, double gamma) {
    const auto p = displayParams(PG_STRUCTURE, brPos, 0, gamma);
    rebuildDisplay(wb, *p);
    DrawSharp(wb.dbmp);
}

} // namespace taviron
