/*
 * Finds candidate dot classes in a chain of measured dots, ranks them, and lets the user edit and
 * step through them. GetAlternativen bins dot sizes and takes one class per populated size band,
 * keeping the colour with more dots. It splits off dots by grey level, drops dots away from the
 * smallest edge factor, then applies grid filters and acceptance tests. Survivors go into a doubly
 * linked list in descending AlternativeKey order. Nodes come from ctx.Store and classes from
 * ctx.SortedLists; FreeSortedDotList returns both and clears ctx.GAlternative and
 * ctx.ActAlternative when they point at a freed class.
 */
#include "analysis/alternatives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "analysis/grid.h"
#include "analysis/neighbours.h"
#include "imaging/geometry.h"

namespace taviron {

namespace {

int32_t iround(double v) { return int32_t(roundEven(v)); }

void freeNodes(AnalysisContext& ctx, PDotList l) { FreeDotListSimple(ctx.Store, l); }

// Integer means of fsize and fedge, mean radius and the count of a class's dots (0 when empty).
void recountMeans(TSortedDotList& l) {
    int64_t s = 0, e = 0;
    double r = 0;
    int32_t n = 0;
    for (PDotList d = l.dots; d; d = d->next) {
        if (!d->dots) continue;
        s += d->dots->fsize, e += d->dots->fedge, r += d->dots->radius, ++n;
    }
    // Sums are divided as integers before conversion, so means truncate: sizes 7 and 8 give 7.
    // Nodes without a dot are not counted.
    l.area = n > 0 ? double(s / n) : 0;
    l.edgelen = n > 0 ? double(e / n) : 0;
    l.radius = n > 0 ? r / n : 0;
    l.Count = n;
}

// Edge length per 100 size units, rounded: fedge 30 on fsize 25 gives 120. A non-positive size
// gives 0, which RemoveByEdgeFactor always drops.
int32_t edgeFactor(const TDot& d) {
    return d.fsize > 0 ? iround(100.0 * d.fedge / d.fsize) : 0;
}

} // namespace

PSortedDotList NewSortedDotList(AnalysisContext& ctx, bool isBlack) {
    PSortedDotList l = ctx.SortedLists.make();
    l->isBlack = isBlack;
    l->cf3 = true;
    return l;
}

void FreeSortedDotList(AnalysisContext& ctx, PSortedDotList root) {
    // Tail first, as the lists are always given back.
    std::vector<PSortedDotList> all;
    for (PSortedDotList l = root; l; l = l->next) all.push_back(l);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        freeNodes(ctx, (*it)->dots);
        // Cleared so neither pointer is left referring to a class given back to the pool.
        if (ctx.GAlternative == *it) ctx.GAlternative = nullptr;
        if (ctx.ActAlternative == *it) ctx.ActAlternative = nullptr;
        ctx.SortedLists.release(*it);
    }
}

PDotList GetSortedDotList(AnalysisContext& ctx, PDot root, int refarea, int reftol, bool isBlack,
                          SortedDotMeans& out) {
    // 1. The window reaches about the same ratio below refarea as above it.
    out = {};
    const double den = double(refarea) + reftol;
    // Example: refarea 100 and reftol 25 give den 125 and negtol round(100 - 80) = 20. Sizes
    // strictly between 80 and 125 then pass, the lower limit being 0.8 of the reference as the
    // reference is 0.8 of the upper limit. A den of 0 gives negtol 0.
    const int32_t negtol = den != 0 ? iround(refarea - double(refarea) * refarea / den) : 0;
    // 2. Collect.
    int64_t sa = 0, se = 0, ss = 0;
    double sr = 0, sg = 0;
    PDotList list = nullptr;
    for (PDot d = root; d; d = d->next) {
        if (d->border || d->isblack != isBlack) continue;
        if (!(refarea - negtol < d->fsize && d->fsize < refarea + reftol)) continue;
        sa += d->fsize, se += d->fedge, ss += d->Slur, sr += d->radius, sg += d->StdGray;
        ++out.count;
        list = NewDotList(ctx.Store, d, list);
    }
    // 3. Means from two dots on.
    if (out.count >= 2) {
        out.area = iround(double(sa) / out.count);
        out.edge = iround(double(se) / out.count);
        out.slur = iround(double(ss) / out.count);
        out.radius = sr / out.count;
        out.grays = sg / out.count;
    } else {
        // With one dot the sums are that dot's own values, and with none they are 0; the grey mean
        // is 255 in both cases.
        out.area = int32_t(sa), out.edge = int32_t(se), out.slur = int32_t(ss);
        out.radius = sr;
        out.grays = 255;
    }
    return list;
}

// Splits every dot, border dots included, into black and white lists with mean size and edge.
// Returns true when black has the larger square root of mean size times count; a tie returns
// false.
bool GetSortedDotListMask(AnalysisContext& ctx, PDot root, PDotList& wList, PDotList& bList,
                          long double& warea, long double& wedge, long double& barea,
                          long double& bedge, int32_t& wcount, int32_t& bcount) {
    wList = bList = nullptr;
    warea = wedge = barea = bedge = 0;
    wcount = bcount = 0;
    for (PDot d = root; d; d = d->next) {
        if (d->isblack) {
            bList = NewDotList(ctx.Store, d, bList);
            barea += d->fsize, bedge += d->fedge, ++bcount;
        } else {
            wList = NewDotList(ctx.Store, d, wList);
            warea += d->fsize, wedge += d->fedge, ++wcount;
        }
    }
    if (bcount > 0) barea /= bcount, bedge /= bcount;
    if (wcount > 0) warea /= wcount, wedge /= wcount;
    // A negative mean size (edge weights below 0) counts as no size.
    return std::sqrt(std::max<long double>(barea, 0)) * bcount >
           std::sqrt(std::max<long double>(warea, 0)) * wcount;
}

PSortedDotList SortByGrayLevel(AnalysisContext& ctx, TSortedDotList* root, int /*reftol*/) {
    // 1. Nothing for an empty class.
    if (!root || !root->dots || root->area <= 0) return nullptr;
    // 2. Grey limit.
    int mx = -1, mn = 256;
    for (PDotList n = root->dots; n; n = n->next) {
        if (!n->dots) continue;
        mx = std::max<int>(mx, n->dots->MeanGray);
        mn = std::min<int>(mn, n->dots->MeanGray);
    }
    if (mx < 0) return nullptr;
    // For a black class the limit is 20 above the darkest mean grey, and brighter dots move out:
    // greys 40 to 90 give limit 60, so dots 61 to 90 move. For a white class it is 20 below the
    // brightest, and darker dots move.
    const int limit = root->isBlack ? mn + 20 : mx - 20;
    // 3. Move the dots beyond the limit.
    PSortedDotList split = nullptr;
    // Walks through the address of each link so the head and inner nodes unlink alike; moved nodes
    // go to the front of the split class, reversing their order.
    PDotList* link = &root->dots;
    while (*link) {
        PDotList n = *link;
        const bool move = n->dots && (root->isBlack ? n->dots->MeanGray > limit
                                                     : n->dots->MeanGray < limit);
        if (!move) {
            link = &n->next;
            continue;
        }
        *link = n->next;
        if (!split) split = NewSortedDotList(ctx, root->isBlack);
        n->next = split->dots;
        split->dots = n;
    }
    // 4. Means of both classes.
    recountMeans(*root);
    if (split) recountMeans(*split);
    return split;
}

void RemoveByEdgeFactor(AnalysisContext& ctx, TSortedDotList* root, int reftol) {
    // 1. Nothing for an empty class.
    if (!root || !root->dots || root->area <= 0) return;
    // 2. Smallest edge factor.
    int32_t efMin = iround(100.0 * root->edgelen / root->area);
    for (PDotList n = root->dots; n; n = n->next)
        if (n->dots && n->dots->fsize > 0) efMin = std::min(efMin, edgeFactor(*n->dots));
    // 3. Allowance.
    const int32_t a = std::max(5, iround(reftol * 0.01 * efMin));
    // 4. Keep the dots near the smallest edge factor.
    PDotList* link = &root->dots;
    // Example: efMin 120 and reftol 10 give a = max(5, 12) = 12, so edge factors 120 to 132 stay.
    // The other nodes are unlinked and given back to ctx.Store.dotLists.
    while (*link) {
        PDotList n = *link;
        const int32_t ef = n->dots ? edgeFactor(*n->dots) : 0;
        if (ef != 0 && ef >= efMin && ef <= efMin + a) {
            link = &n->next;
        } else {
            *link = n->next;
            ctx.Store.dotLists.release(n);
        }
    }
    // 5. Means of the kept dots.
    recountMeans(*root);
}

// The key is (sqrt(area) * Count^2.5)^radius / (1 + grays). Area 100, Count 4, radius 1 and grays
// 99 give 10 * 32 / 100 = 3.2; a negative area counts as 0.
double AlternativeKey(const TSortedDotList& l) {
    return std::pow(std::sqrt(std::max(l.area, 0.0)) * std::pow(double(l.Count), 2.5), l.radius) /
           (1 + l.grays);
}

// The new class goes after every class whose key is not smaller, so equal keys keep their arrival
// order. Returns the new class as head when it lands in front, otherwise root, and root alone for
// a null class.
PSortedDotList InsertAlternative(PSortedDotList root, PSortedDotList aList) {
    if (!aList) return root;
    const double key = AlternativeKey(*aList);
    PSortedDotList prev = nullptr, cur = root;
    while (cur && !(AlternativeKey(*cur) < key)) prev = cur, cur = cur->next;
    aList->prev = prev;
    aList->next = cur;
    if (cur) cur->prev = aList;
    if (prev) {
        prev->next = aList;
        return root;
    }
    return aList;
}

bool equalDotList(PDotList root, PDotList aList) {
    std::unordered_set<const TDot*> in;
    for (PDotList n = aList; n; n = n->next) in.insert(n->dots);
    for (PDotList n = root; n; n = n->next)
        if (!in.count(n->dots)) return false;
    return true;
}

// A class counts as present when an existing one has area times count within 20 of its own and
// each of its dots also in the new class. A null class gives false.
bool NotYetAvailable(PSortedDotList root, const TSortedDotList* aList) {
    if (!aList) return false;
    const double mine = aList->area * aList->Count;
    for (PSortedDotList l = root; l; l = l->next)
        if (std::fabs(l->area * l->Count - mine) < 20 && equalDotList(l->dots, aList->dots))
            return false;
    return true;
}

namespace {

// Steps 8 to 11 of the band loop on one class: grid, snap, grid filters, acceptance, completion
// and insertion. The class is consumed (inserted or given back).
void finishCandidate(AnalysisContext& ctx, PDot root, PSortedDotList& list, PSortedDotList T,
                     bool first, int Screening, bool fuzzy, double p, double mfcm) {
    // 8. Grid.
    GetNachbarn(T, T->dots);
    // The first class of a band asks GetNachbarAbstand with 2 and 10, the split-off class with
    // 1.25 and 5. The snap below then replaces a distance within a fifth of p (p 18 takes 14.4 to
    // 21.6, exclusive) when mfcm exceeds 150.
    T->distance = first ? GetNachbarAbstand(T->dots, T->alpha, 2, 10)
                        : GetNachbarAbstand(T->dots, T->alpha, 1.25, 5);
    // 9. Snap to the frequency hint.
    if (p > 0 && mfcm > 150 && std::fabs(T->distance - p) < p / 5) T->distance = p;
    // 10. Grid filters.
    if (!fuzzy || !first) {
        RemoveIsolatedDots(ctx, T);
        RemoveDotsNotOnGrid(ctx, T);
    }
    // 11. Acceptance.
    bool ok = T->area > 5 && T->Count >= 3;
    // With a screening given, the distance must lie strictly between 0.8 and 1.2 of it (20 gives
    // 16 to 24), and a first class must also exceed 10.
    if (ok && Screening != 0) {
        ok = 0.8 * Screening < T->distance && T->distance < 1.2 * Screening &&
             (!first || T->distance > 10);
    } else if (ok) {
        // Without a screening, the distance must exceed 20; from 250 on, the area term must also
        // be larger than the distance.
        ok = T->distance > 20 &&
             (T->distance < 250 || (T->area / 2) * (T->area / 2) * 20 * 3.14 > T->distance);
    }
    if (!ok) {
        FreeSortedDotList(ctx, T);
        return;
    }
    AddDotsOnGrid(ctx, root, T, ctx.GResult, fuzzy);
    if (NotYetAvailable(list, T))
        list = InsertAlternative(list, T);
    else
        FreeSortedDotList(ctx, T);
}

} // namespace

PSortedDotList GetAlternativen(AnalysisContext& ctx, PDot root, int areatol, int EFtol,
                               int Screening, bool fuzzy, double mf, double mfcm) {
    // 1. Expected period and band factor.
    const double p = mf > 0 ? 1024.0 / mf : 0;
    const double f = fuzzy ? 2.1 : 2.0;

    // 2. Size histogram over the whole chain (a negative size counts as 0).
    std::array<int64_t, 256> H{};
    for (PDot d = root; d; d = d->next) {
        // Size 400 with f 2 gives sqrt 20 / 2 = 10, so bin 10; very large sizes are clipped into
        // bin 255.
        const int64_t b = roundEven(std::sqrt(double(std::max(d->fsize, 0))) / f);
        ++H[size_t(std::min<int64_t>(b, 255))];
    }

    // 3. One candidate class per populated size band.
    PSortedDotList list = nullptr;
    for (int i = 1; i < 255; ++i) {
        // 3.1 Band population.
        const int k = i / 30 + 1;
        int64_t m = 0, mj = 0;
        // Half width k = i / 30 + 1, so bin 10 sums bins 9 to 11 and bin 60 sums 57 to 63. A band
        // needs at least two dots.
        for (int j = i - k; j <= i + k; ++j)
            if (j >= 0 && j <= 255) m += H[size_t(j)], mj += int64_t(j) * H[size_t(j)];
        if (m < 2) continue;
        // 3.2 Reference and upper size; skip the bins this band covers.
        const double c = double(mj) / double(m);
        // c is the band's mean bin, and r and u are the sizes at c and c + 1: c 10 with f 2 gives
        // r 400 and u 484. i jumps to 11, so the loop resumes at bin 12.
        const int r = iround((c * f) * (c * f));
        const int u = iround(((c + 1) * f) * ((c + 1) * f));
        if (i < int(std::trunc(c + 1))) i = int(std::trunc(c + 1));
        // 3.3 Tolerance.
        const int t = iround(double(r) * areatol / 100.0);
        // With areatol 30, t is 120, so tol = max(484, 120) - 400 = 84, and GetSortedDotList's
        // ratio rule makes the dark window 331 to 484 exclusive. A negative screening multiplies
        // tol by f.
        int tol = std::max(u, t) - r;
        if (Screening < 0) tol = iround(tol * f);
        // 3.4 Candidates of both colours.
        SortedDotMeans dm, lm;
        PDotList dark = GetSortedDotList(ctx, root, r, tol, true, dm);
        PDotList light = GetSortedDotList(ctx, root, r, r > 60 ? 2 * tol : tol, false, lm);
        if (dm.count == 0 && lm.count == 0) continue;
        // 3.5 The colour with more dots (light when equal).
        const bool useDark = dm.count > lm.count;
        const SortedDotMeans& sm = useDark ? dm : lm;
        PSortedDotList T = NewSortedDotList(ctx, useDark);
        T->area = sm.area, T->edgelen = sm.edge, T->slur = sm.slur;
        T->radius = sm.radius, T->grays = sm.grays, T->Count = sm.count;
        T->dots = useDark ? dark : light;
        freeNodes(ctx, useDark ? light : dark);
        T->areatol = areatol;
        T->edgelentol = EFtol;
        // 3.6 Grey split.
        PSortedDotList T2 = nullptr;
        // The grey split runs only outside fuzzy mode and below size 10000. The edge filter's
        // tolerance grows with i, which the band step has already advanced.
        if (!fuzzy && T->area < 10000) T2 = SortByGrayLevel(ctx, T, 0);
        // 3.7 Edge filter.
        if (!fuzzy && T->area > 20) RemoveByEdgeFactor(ctx, T, i / 30 + EFtol);
        // 3.8 - 3.11 on the class, 3.12 on the split-off part.
        finishCandidate(ctx, root, list, T, true, Screening, fuzzy, p, mfcm);
        if (T2) finishCandidate(ctx, root, list, T2, false, Screening, fuzzy, p, mfcm);
    }

    // 4. Ranks.
    int32_t n = 0;
    // Ranks 1 to n follow list order, that is descending key.
    for (PSortedDotList l = list; l; l = l->next) l->index = ++n;
    ctx.GAlternativencount = n;
    return list;
}

void IgnoreChainDots(TSortedDotList* root) {
    if (!root) return;
    const double s = 0.9 * root->distance;
    const double a = root->alpha * std::numbers::pi / 180.0;
    const double b = a + std::numbers::pi / 2;
    // Area of the upright box around a square of side s turned by alpha degrees: s 10 gives 100 at
    // 0° and about 200 at 45°.
    const double box = (std::fabs(s * std::cos(a)) + std::fabs(s * std::cos(b))) *
                       (std::fabs(s * std::sin(a)) + std::fabs(s * std::sin(b)));
    double sa = 0, se = 0;
    int32_t n = 0;
    for (PDotList d = root->dots; d; d = d->next) {
        const PDot p = d->dots;
        if (!p || p->border) continue;
        const double bb = double(p->Outrect.Right - p->Outrect.Left) *
                          double(p->Outrect.Bottom - p->Outrect.Top);
        // Dots whose outer rectangle exceeds the box keep their flag and stay out of the means,
        // which are not truncated here.
        if (bb > box) continue;
        d->flag = 1;
        sa += p->fsize, se += p->fedge, ++n;
    }
    if (n == 0) return;
    root->area = sa / n;
    root->edgelen = se / n;
    root->Count = n;
}

bool DotInSortedDotList(uint16_t aDotID, const TSortedDotList* aList) {
    if (!aList) return false;
    for (PDotList n = aList->dots; n; n = n->next)
        if (n->dots && n->dots->ID == aDotID) return true;
    return false;
}

void CalculateAlternativeResult(const AnalysisContext& ctx, TSortedDotList* rootList) {
    if (!rootList) return;
    int64_t S = 0, E = 0;
    int32_t n = 0;
    for (PDotList d = rootList->dots; d; d = d->next) {
        if (!d->dots) continue;
        S += d->dots->fsize;
        E += d->dots == ctx.MaxDot ? d->dots->edgelen : d->dots->fedge;
        ++n;
    }
    if (n == 0) {
        rootList->FMArea = 0, rootList->area = 0, rootList->edgelen = 0, rootList->Count = 0;
        return;
    }
    rootList->FMArea = int32_t(S);
    rootList->area = double(S / n);
    rootList->edgelen = double(E / n);
    rootList->Count = n;
}

PSortedDotList AddDotToAlternative(AnalysisContext& ctx, PSortedDotList rootList, PDot aDot) {
    if (!aDot) return rootList;
    // A null class is created with the dot's colour; the returned pointer must replace the
    // caller's.
    if (!rootList) rootList = NewSortedDotList(ctx, aDot->isblack);
    if (!DotInSortedDotList(aDot->ID, rootList)) {
        if (!rootList->dots) rootList->isBlack = aDot->isblack;
        rootList->radius += aDot->radius;
        rootList->dots = NewDotList(ctx.Store, aDot, rootList->dots);
        rootList->dots->flag = 1;
        int n = 0;
        for (PDotList d = rootList->dots; d; d = d->next) ++n;
        // Two dots set distance and angle from their centres, and three to nine use the neighbour
        // grid. From ten dots on, both stay as they were.
        if (n == 2) {
            const TPoint a = rootList->dots->dots->swp;
            const TPoint b = rootList->dots->next->dots->swp;
            rootList->distance = PTAbstand(a, b, 1);
            rootList->alpha = PTWinkel(a, b, 1);
        } else if (n >= 3 && n <= 9) {
            GetNachbarn(rootList, rootList->dots);
            rootList->distance = GetNachbarAbstand(rootList->dots, rootList->alpha, 1.25, 5);
        }
    }
    CalculateAlternativeResult(ctx, rootList);
    return rootList;
}

void RemoveDotbyID(AnalysisContext& ctx, TSortedDotList* root, uint16_t aID) {
    if (!root) return;
    PDotList* link = &root->dots;
    while (*link) {
        PDotList n = *link;
        if (n->dots && n->dots->ID == aID) {
            *link = n->next;
            ctx.Store.dotLists.release(n);
            // Every node with the ID goes and Count drops once per node; the means stay stale
            // until CalculateAlternativeResult.
            --root->Count;
        } else {
            link = &n->next;
        }
    }
}

DotEdit EditAlternativeDot(AnalysisContext& ctx, int x, int y, bool ctrl, bool shift, bool manOn) {
    TSortedDotList* cls = ctx.ActAlternative;
    if (!cls || !(ctrl || shift || manOn)) return DotEdit::None;
    if (x < 0 || y < 0 || x >= TIntImage::Cols || y >= TIntImage::Rows) return DotEdit::None;
    // The exact word: a flagged pixel names no dot.
    const PDot dot = GetDot(ctx.GDotList, ctx.GResult.at(x, y));
    if (!dot) return DotEdit::None;
    const bool inClass = DotInSortedDotList(dot->ID, cls);
    const bool empty = !cls->dots;
    if ((ctrl || manOn) && !dot->border && !inClass && (empty || dot->isblack == cls->isBlack)) {
        ctx.GDot = dot;
        AddDotToAlternative(ctx, cls, ctx.GDot);
        return DotEdit::Added;
    }
    // With manOn both branches are open and adding is tried first, so a click toggles the dot's
    // membership.
    if ((shift || manOn) && inClass) {
        RemoveDotbyID(ctx, cls, dot->ID);
        CalculateAlternativeResult(ctx, cls);
        return DotEdit::Removed;
    }
    return DotEdit::None;
}

// Moves ActAlternative to the next class, wrapping to ctx.GAlternative at the end of the list or
// when none is active.
PSortedDotList NextAlternative(AnalysisContext& ctx) {
    if (!ctx.ActAlternative || !ctx.ActAlternative->next)
        ctx.ActAlternative = ctx.GAlternative;
    else
        ctx.ActAlternative = ctx.ActAlternative->next;
    return ctx.ActAlternative;
}

} // namespace taviron
