#pragma once
// Dot lattices for the class and grid tests: discs drawn on a full-size plane (segmented and
// measured like a plate image), and synthetic dots placed directly (no image) when only their
// centroids and measures matter.

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/alternatives.h"
#include "analysis/dot_measures.h"
#include "analysis/inner_dots.h"
#include "analysis/segmentation.h"
#include "dot_fixtures.h"
#include "imaging/geometry.h"

namespace taviron::testing {

struct Centre {
    double x, y;
};

// Centres of a square lattice of the given period and direction through (640, 512), kept
// `margin` pixels away from the image edges.
inline std::vector<Centre> latticeCentres(double period, double angleDeg, double margin = 30,
                                          int w = ImWidth, int h = ImHeight) {
    std::vector<Centre> out;
    const double a = angleDeg * std::numbers::pi / 180;
    const double ux = std::cos(a), uy = std::sin(a);
    const int n = int(2000 / period);
    for (int j = -n; j <= n; ++j)
        for (int i = -n; i <= n; ++i) {
            const double x = 640 + period * (i * ux - j * uy);
            const double y = 512 + period * (i * uy + j * ux);
            if (x >= margin && y >= margin && x <= w - margin && y <= h - margin)
                out.push_back({x, y});
        }
    return out;
}

// Disc drawn only inside its box (DotScene::disc walks the whole plane).
inline void drawDisc(Plane& p, double cx, double cy, double r, uint8_t v) {
    const int x0 = std::max(0, int(cx - r - 1)), x1 = std::min(p.width() - 1, int(cx + r + 1));
    const int y0 = std::max(0, int(cy - r - 1)), y1 = std::min(p.height() - 1, int(cy + r + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p.setGrey(x, y, v);
}

// Inner dots and the plate measures of every non-border dot (fsize with the edge weight).
inline void measureChain(AnalysisContext& ctx, const Plane& src, double addEdge = 1.9) {
    GetAllInnerDotsRec(ctx, ctx.GDotList, ctx.GResult);
    for (PDot d = ctx.GDotList; d; d = d->next) {
        if (d->border) continue;
        int32_t a = 0, e = 0;
        GetDotSize(d, src, ctx.GResult, 255, 0, a, e);
        d->fsize = int32_t(roundEven(a + e * addEdge));
        d->fedge = e;
    }
}

// A class holding every non-border dot of one colour of the chain (in chain order).
inline PSortedDotList classOf(AnalysisContext& ctx, bool isBlack) {
    PSortedDotList l = NewSortedDotList(ctx, isBlack);
    PDotList* tail = &l->dots;
    for (PDot d = ctx.GDotList; d; d = d->next) {
        if (d->border || d->isblack != isBlack) continue;
        *tail = NewDotList(ctx.Store, d, nullptr);
        tail = &(*tail)->next;
        ++l->Count;
    }
    CalculateAlternativeResult(ctx, l);
    return l;
}

// Synthetic dots appended to the context's chain.
struct DotMaker {
    AnalysisContext& ctx;
    PDot tail = nullptr;
    uint16_t nextID = 2;

    PDot add(int x, int y, int fsize = 100, bool black = true) {
        PDot d = ctx.Store.newDot();
        d->ID = nextID++;
        d->swp = {x, y};
        d->fsize = fsize;
        d->fedge = int(std::lround(2 * std::sqrt(std::numbers::pi * fsize)));
        d->area = fsize;
        d->isblack = black;
        d->radius = 0.6;
        d->Outrect = {x - 5, y - 5, x + 5, y + 5};
        if (tail)
            tail->next = d;
        else
            ctx.GDotList = d;
        tail = d;
        return d;
    }
};

// A class over the given dots, in the given order.
inline PSortedDotList classOfDots(AnalysisContext& ctx, const std::vector<PDot>& dots,
                                  bool isBlack = true) {
    PSortedDotList l = NewSortedDotList(ctx, isBlack);
    PDotList* tail = &l->dots;
    for (PDot d : dots) {
        *tail = NewDotList(ctx.Store, d, nullptr);
        tail = &(*tail)->next;
    }
    l->Count = int(dots.size());
    return l;
}

inline std::vector<PDotList> nodesOf(const TSortedDotList& l) {
    std::vector<PDotList> v;
    for (PDotList n = l.dots; n; n = n->next)
        v.push_back(n);
    return v;
}

} // namespace taviron::testing
