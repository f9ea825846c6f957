/*
 * Shared steps for the dot measurements: they rebuild the grey and overlay planes, build a
 * one-colour dot class with its grid, re-measure classes under the sub-pixel model, and move
 * through the linked list of alternatives. The helpers read and write a shared Workbench (planes,
 * histogram, labels) and AnalysisContext (dot lists, result and threshold planes, alternatives).
 * The fixed ruling is set through a caller-supplied query.
 */
#include "measure/dot_class_steps.h"

#include <cmath>
#include <cstdint>

#include "analysis/alternatives.h"
#include "analysis/neighbours.h"
#include "analysis/subpixel_edge.h"
#include "app/value_text.h"
#include "imaging/grey_planes.h"

namespace taviron {

void fullSizeOverlay(Workbench& wb) {
    if (!wb.rbmp.sameSize(wb.dbmp)) wb.rbmp.assign(wb.dbmp);
}

void rebuildPageGrey(Workbench& wb, int page) {
    // In the picture branch only the histogram is rebuilt; wb.maxbr and wb.minbr keep their
    // earlier values.
    if (contentMarker(wb.ibmp) == CM_PICTURE) {
        wb.dbmp.resize(wb.ibmp.width(), wb.ibmp.height());
        for (int y = 0; y < wb.ibmp.height(); ++y)
            for (int x = 0; x < wb.ibmp.width(); ++x)
                wb.dbmp.setGrey(x, y, wb.ibmp.at(x, y, 2));
        GetHist(wb.aHist, wb.dbmp);
        return;
    }
    // page indexes BRConv directly, so it must be a valid index.
    const TBRConv& pair = BRConv[page];
    GetGrayBmp16Hist(0, 10000, 255, wb.aHist, wb.ibmp, wb.dbmp, pair.m, pair.c, 1.0, wb.maxbr,
                     wb.minbr);
}

PSortedDotList dominantColourClass(AnalysisContext& ctx) {
    PDotList wList = nullptr, bList = nullptr;
    long double warea = 0, wedge = 0, barea = 0, bedge = 0;
    int32_t wcount = 0, bcount = 0;
    const bool dark = GetSortedDotListMask(ctx, ctx.GDotList, wList, bList, warea, wedge, barea,
                                           bedge, wcount, bcount);
    const PSortedDotList cls = NewSortedDotList(ctx, true);
    cls->isBlack = dark;
    cls->area = double(dark ? barea : warea);
    cls->edgelen = double(dark ? bedge : wedge);
    cls->Count = dark ? bcount : wcount;
    cls->dots = dark ? bList : wList;
    // The chosen list now belongs to the class through cls->dots; only the other colour's list is
    // freed.
    FreeDotListSimple(ctx.Store, dark ? wList : bList);
    GetNachbarn(cls, cls->dots);
    cls->distance = GetNachbarAbstand(cls->dots, cls->alpha, 1.25, 5);
    return cls;
}

bool applyEdgeModel(EdgeModel model, AnalysisContext& ctx, const Plane& grey,
                    PSortedDotList classes) {
    if (model != EdgeModel::Subpixel || !classes) return false;
    LevelMap levels;
    levels.build(grey, 0, ctx.ThImage);
    // Without a valid level map, every class keeps its sizes.
    if (!levels.valid()) return false;
    bool any = false;
    // Every class is visited even after one succeeds; the result is true if any class changed.
    for (PSortedDotList c = classes; c; c = c->next)
        any |= ApplySubpixelSizes(*c, grey, 0, ctx.GResult, levels, ctx.GDotList);
    return any;
}

void makeOnlyAlternative(AnalysisContext& ctx, PSortedDotList c) {
    // With both links cleared, a click on the alternative wraps from this class back to itself.
    c->next = nullptr;
    c->prev = nullptr;
    ctx.GAlternative = c;
    ctx.ActAlternative = c;
    ctx.GAlternativencount = 1;
}

PSortedDotList alternativeBefore(const AnalysisContext& ctx, int n) {
    int count = 0;
    for (PSortedDotList a = ctx.GAlternative; a; a = a->next)
        ++count;
    // Clicks that go round the whole list end where they started, and only the last click's
    // display stays: start from the class before the wanted one and click once.
    const int before = int((int64_t(n) - 2 + count) % count);
    PSortedDotList a = ctx.GAlternative;
    for (int i = 0; i < before; ++i)
        a = a->next;
    return a;
}

void toggleFixedScreen(const Workbench& wb, const RulingQuery& query, const char* rulingLabel,
                       const char* rulingResult, double& screen, bool& fixDown) {
    if (screen != 0) {
        // Release the fixed ruling.
        fixDown = false;
        screen = 0;
        return;
    }
    // Ask for the ruling; cancel keeps the button down and nothing fixed.
    fixDown = true;
    const std::optional<std::string> answer =
        query ? query("TAVIRON", wb.labels.text(rulingLabel), wb.labels.text(rulingResult))
              : std::nullopt;
    // A missing query also counts as cancel.
    if (!answer) return;
    const double v = GetVal(*answer);
    if (v > 0 && std::isfinite(v)) {
        // For example, PixelperInch 1200, v 60 and LUnits 1 give a period of 20 pixels.
        screen = wb.units.PixelperInch / (v * wb.units.LUnits);
    } else {
        fixDown = false;
        screen = 0;
    }
}

} // namespace taviron
