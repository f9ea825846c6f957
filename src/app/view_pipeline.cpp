#include "app/view_pipeline.h"

#include <QElapsedTimer>

#include <algorithm>

#include "app/view_model.h"
#include "app/workbench.h"
#include "imaging/filters.h"
#include "imaging/grey_planes.h"
#include "imaging/grey_steps.h"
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

// The grey plane rebuildDisplay makes, once per pixel; dbmp gets the size and row padding that
// rebuildDisplay leaves it.
void greyDisplay(Workbench& wb, const DisplayParams& p, GreyPlane& g) {
    const Plane& src = wb.ibmp;
    const int w = src.width(), h = src.height();
    if (contentMarker(src) == CM_PICTURE) {
        g.resize(w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src.row(y);
            uint8_t* d = g.row(y);
            for (int x = 0; x < w; ++x) d[x] = s[3 * x + 2];
        }
        // A picture's display plane is made new, its row padding cleared.
        if (!wb.dbmp.sameSize(src)) wb.dbmp.resize(w, h);
        const size_t used = size_t(3) * w;
        if (wb.dbmp.stride() > used)
            for (int y = 0; y < h; ++y)
                std::fill(wb.dbmp.row(y) + used, wb.dbmp.row(y) + wb.dbmp.stride(), uint8_t(0));
        return;
    }
    GrayBmp16Grey(src, g, p.m, p.c, p.gamma);
    if (!wb.dbmp.sameSize(src)) wb.dbmp.resize(w, h);
}

// The pipeline of a measuring page on the grey byte planes: the same steps in the same order as
// on the three-byte planes below, each writing a whole plane, so no copy goes back and forth.
PipelineResult greyPipeline(Workbench& wb, const DisplayParams& p, double level,
                            DisplayGreyPlanes& planes) {
    PipelineResult res;
    GreyPlane& a = planes.a;
    GreyPlane& b = planes.b;
    greyDisplay(wb, p, a);
    res.rebuilt = true;
    QElapsedTimer timer;
    timer.start();
    const GreyPlane* shown = &a;  // becomes dbmp
    const GreyPlane* result = &a; // smoothed, becomes rbmp
    switch (wb.page) {
    case PG_LAMS:
        GuidedSharpGrey(a, b, 2, 2);
        SharpSkipGrey(b, a, level / 4);
        EdgeEnhancementGrey(a, b, 20);
        result = &b;
        res.elapsedMs = int(timer.elapsed());
        break;
    case PG_PLATE:
        GuidedSharpGrey(a, b, 1, 2);
        SharpSkipGrey(b, a, level / 5);
        EdgeEnhancementGrey(a, b, 5);
        shown = result = &b;
        res.elapsedMs = int(timer.elapsed());
        break;
    case PG_STRUCTURE:
        GuidedSharpGrey(a, b, 2, 2);
        SharpSkipGrey(b, a, level / 5);
        EdgeEnhancementGrey(a, b, 20);
        result = &b;
        break;
    case PG_FILM:
        SharpSkipGrey(a, b, level / 10);
        GuidedSharpGrey(b, a, 1, 2);
        shown = &b;
        break;
    default: break;
    }
    SmoothGrey(*result, planes.smoothed);
    ExpandGrey(*shown, wb.dbmp, nullptr);
    ExpandGrey(planes.smoothed, wb.rbmp, &wb.dbmp);
    planes.shownPlane = shown == &a ? DisplayGreyPlanes::Shown::a : DisplayGreyPlanes::Shown::b;
    return res;
}
} // namespace

PipelineResult RunDisplayPipeline(Workbench& wb, const DisplaySettings& s) {
    DisplayGreyPlanes planes;
    return RunDisplayPipeline(wb, s, planes);
}

PipelineResult RunDisplayPipeline(Workbench& wb, const DisplaySettings& s,
                                  DisplayGreyPlanes& planes) {
    planes.shownPlane = DisplayGreyPlanes::Shown::none;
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
        // The rebuilt planes are grey: planes of a useful size go through the grey steps.
        if (wb.ibmp.width() >= GreyStepsMinSize && wb.ibmp.height() >= GreyStepsMinSize)
            return greyPipeline(wb, *p, level, planes);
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
    if (wb.ibmp.width() >= GreyStepsMinSize && wb.ibmp.height() >= GreyStepsMinSize) {
        GreyPlane g;
        greyDisplay(wb, *p, g);
        ExpandSmoothedGrey(g, wb.dbmp, nullptr);
        return;
    }
    rebuildDisplay(wb, *p);
    DrawSharp(wb.dbmp);
}

} // namespace taviron
