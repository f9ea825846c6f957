#include "analysis/neighbours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "imaging/geometry.h"

namespace taviron {

double FoldDirection(double w) {
    w += 360.0;
    while (w > 90.0) w -= 90.0;
    return w;
}

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// Puts r into the slots of a by the shift rules (strict comparisons: an equally near dot stays
// behind the one found first).
void placeNeighbour(TDotList& a, PDot r, double d, double w) {
    if (!a.NB1) {
        a.NB1 = r, a.NA1 = d, a.NW1 = w;
    } else if (d < a.NA1) {
        a.NB2 = a.NB1, a.NA2 = a.NA1, a.NW2 = a.NW1;
        a.NB1 = r, a.NA1 = d, a.NW1 = w;
    } else if (!a.NB2) {
        a.NB2 = r, a.NA2 = d, a.NW2 = w;
    } else if (d < a.NA2) {
        a.NB3 = a.NB2, a.NA3 = a.NA2, a.NW3 = a.NW2;
        a.NB2 = r, a.NA2 = d, a.NW2 = w;
    } else if (!a.NB3) {
        a.NB3 = r, a.NA3 = d, a.NW3 = w;
    } else if (d < a.NA3) {
        a.NB4 = a.NB3, a.NA4 = a.NA3, a.NW4 = a.NW3;
        a.NB3 = r, a.NA3 = d, a.NW3 = w;
    } else if (!a.NB4 || d < a.NA4) {
        a.NB4 = r, a.NA4 = d, a.NW4 = w;
    }
}

bool skipCandidate(const TDotList& a, const TDotList& r) {
    if (&r == &a || !r.dots) return true;
    return r.dots->InnerDots && GetSDot(r.dots->InnerDots, a.dots->ID) != nullptr;
}

void offer(TDotList& a, TDotList& r) {
    if (skipCandidate(a, r)) return;
    const TPoint& pa = a.dots->swp;
    const TPoint& pr = r.dots->swp;
    placeNeighbour(a, r.dots, PTAbstand(pa, pr, 1), PTWinkel(pa, pr, 1));
}

void resetNear(TDotList& a) {
    a.NB1 = a.NB2 = nullptr;
    a.NA1 = a.NA2 = NoNeighbourDistance;
    a.NW1 = a.NW2 = 0;
}

// Slots of one node while it is searched. Directions are worked out only for the slots that hold
// a dot at the end: a direction travels with its dot through the shifts, so computing it late
// gives the same value, and most dots offered on the way are dropped again.
struct Slots {
    std::array<PDot, 4> nb;
    std::array<double, 4> na;
    std::array<double, 4> nw;   // directions left from before (slots 3 and 4)
    std::array<int32_t, 4> who; // index of the candidate in the slot, -1 for a slot left from before

    explicit Slots(const TDotList& a)
        : nb{a.NB1, a.NB2, a.NB3, a.NB4}, na{a.NA1, a.NA2, a.NA3, a.NA4},
          nw{a.NW1, a.NW2, a.NW3, a.NW4}, who{-1, -1, -1, -1} {}

    void set(int k, PDot r, double d, int32_t i) { nb[size_t(k)] = r, na[size_t(k)] = d, who[size_t(k)] = i; }
    void move(int from, int to) {
        nb[size_t(to)] = nb[size_t(from)], na[size_t(to)] = na[size_t(from)];
        nw[size_t(to)] = nw[size_t(from)], who[size_t(to)] = who[size_t(from)];
    }
    // The shift rules of placeNeighbour.
    void place(PDot r, double d, int32_t i) {
        if (!nb[0]) set(0, r, d, i);
        else if (d < na[0]) move(0, 1), set(0, r, d, i);
        else if (!nb[1]) set(1, r, d, i);
        else if (d < na[1]) move(1, 2), set(1, r, d, i);
        else if (!nb[2]) set(2, r, d, i);
        else if (d < na[2]) move(2, 3), set(2, r, d, i);
        else if (!nb[3] || d < na[3]) set(3, r, d, i);
    }
    double bound() const {
        if (!nb[0] || !nb[1] || !nb[2] || !nb[3]) return Inf;
        return std::max(std::max(na[0], na[1]), std::max(na[2], na[3]));
    }
};

// The class's nodes in list order, cut into blocks of 64 consecutive nodes (grouped by 8 into
// blocks of 512), each with the bounding box of its centroids and its nodes sorted by x. Only
// a node nearer than the change bound can change a slot, and once all slots are filled the bound
// only shrinks. So a block whose box lies at or beyond the bound is passed over, and within a
// block only the nodes in the x window that the bound leaves at the block's height are looked
// at, in list order. The nodes left out could not have changed anything.
struct BlockIndex {
    struct Box {
        int x0, y0, x1, y1;
    };
    static constexpr size_t Leaf = 64, Group = 8;
    std::vector<PDotList> nodes;
    std::vector<TPoint> pos;
    std::vector<Box> leafBox, groupBox;
    std::vector<std::pair<int, int32_t>> byX; // (x, list index), sorted per leaf

    explicit BlockIndex(PDotList head) {
        for (PDotList n = head; n; n = n->next) {
            nodes.push_back(n);
            pos.push_back(n->dots ? n->dots->swp : TPoint{});
        }
        auto boxOf = [&](size_t s, size_t e) {
            Box b{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                  std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
            for (size_t i = s; i < e; ++i) {
                b.x0 = std::min(b.x0, pos[i].X), b.x1 = std::max(b.x1, pos[i].X);
                b.y0 = std::min(b.y0, pos[i].Y), b.y1 = std::max(b.y1, pos[i].Y);
            }
            return b;
        };
        for (size_t s = 0; s < nodes.size(); s += Leaf) {
            const size_t e = std::min(nodes.size(), s + Leaf);
            leafBox.push_back(boxOf(s, e));
            for (size_t i = s; i < e; ++i) byX.emplace_back(pos[i].X, int32_t(i));
            std::sort(byX.begin() + std::ptrdiff_t(s), byX.begin() + std::ptrdiff_t(e));
        }
        for (size_t s = 0; s < nodes.size(); s += Leaf * Group)
            groupBox.push_back(boxOf(s, std::min(nodes.size(), s + Leaf * Group)));
    }

    static int64_t gap(int v, int lo, int hi) {
        return v < lo ? int64_t(lo) - v : (v > hi ? int64_t(v) - hi : 0);
    }
    // Smallest centroid distance from p to the box (never above that of any node in it).
    static double minDistance(const Box& b, const TPoint& p) {
        const int64_t dx = gap(p.X, b.x0, b.x1), dy = gap(p.Y, b.y0, b.y1);
        return std::sqrt(double(dx * dx + dy * dy));
    }

    void offerIndex(const TDotList& a, Slots& st, double& bound, size_t i) const {
        // PTAbstand with the factor 1, inlined: the same operations give the same value.
        const double dx = double(a.dots->swp.X) - double(pos[i].X);
        const double dy = double(a.dots->swp.Y) - double(pos[i].Y);
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d >= bound) return; // changes nothing (never true while a slot is empty)
        const TDotList& r = *nodes[i];
        if (skipCandidate(a, r)) return;
        st.place(r.dots, d, int32_t(i));
        bound = st.bound();
    }

    void visitLeaf(const TDotList& a, Slots& st, double& bound, size_t leaf,
                   std::vector<int32_t>& pick) const {
        const size_t s = leaf * Leaf, e = std::min(nodes.size(), s + Leaf);
        const TPoint pa = a.dots->swp;
        size_t i = s;
        for (; i < e && bound == Inf; ++i) offerIndex(a, st, bound, i); // slots still filling
        if (i == e) return;
        const Box& b = leafBox[leaf];
        if (minDistance(b, pa) >= bound) return;
        // x window at the block's height, one pixel wider against rounding.
        const double dy = double(gap(pa.Y, b.y0, b.y1));
        const double w = std::sqrt(std::max(0.0, bound * bound - dy * dy)) + 1;
        const auto first = byX.begin() + std::ptrdiff_t(s), last = byX.begin() + std::ptrdiff_t(e);
        auto lo = std::lower_bound(first, last, std::pair<int, int32_t>{int(std::floor(pa.X - w)), -1});
        pick.clear();
        for (; lo != last && lo->first <= pa.X + w; ++lo)
            if (size_t(lo->second) >= i) pick.push_back(lo->second);
        std::sort(pick.begin(), pick.end());
        for (int32_t k : pick) offerIndex(a, st, bound, size_t(k));
    }

    void search(TDotList& a, std::vector<int32_t>& pick) const {
        Slots st(a);
        double bound = st.bound();
        const TPoint pa = a.dots->swp;
        for (size_t g = 0; g < groupBox.size(); ++g) {
            if (bound != Inf && minDistance(groupBox[g], pa) >= bound) continue;
            for (size_t l = g * Group; l < std::min(leafBox.size(), (g + 1) * Group); ++l) {
                if (bound != Inf && minDistance(leafBox[l], pa) >= bound) continue;
                visitLeaf(a, st, bound, l, pick);
            }
        }
        for (size_t k = 0; k < 4; ++k)
            if (st.who[k] >= 0) st.nw[k] = PTWinkel(pa, pos[size_t(st.who[k])], 1);
        a.NB1 = st.nb[0], a.NB2 = st.nb[1], a.NB3 = st.nb[2], a.NB4 = st.nb[3];
        a.NA1 = st.na[0], a.NA2 = st.na[1], a.NA3 = st.na[2], a.NA4 = st.na[3];
        a.NW1 = st.nw[0], a.NW2 = st.nw[1], a.NW3 = st.nw[2], a.NW4 = st.nw[3];
    }
};

} // namespace

void SearchNachbarn(PDotList root, PDotList aList) {
    if (!aList || !aList->dots) return;
    for (PDotList r = root; r; r = r->next) offer(*aList, *r);
}

void GetNachbarn(TSortedDotList* root, PDotList aList) {
    if (!root || !aList) return;
    const BlockIndex index(root->dots);
    std::vector<int32_t> pick;
    for (PDotList a = aList; a; a = a->next) {
        resetNear(*a);
        if (a->dots) index.search(*a, pick);
    }
}

double GetNachbarAbstand(PDotList root, double& alpha, double sTol, double wTol) {
    // 1. Histograms of the two nearest distances (bins of 2 pixels) and folded directions.
    std::array<int64_t, 256> dist{};
    std::array<int64_t, 91> dir{};
    auto distBin = [](double na) {
        const int64_t b = roundEven(na / 2);
        return size_t(std::clamp<int64_t>(b, 0, 255));
    };
    auto dirBin = [](double nw) {
        return size_t(std::clamp<int64_t>(roundEven(FoldDirection(nw)), 0, 90));
    };
    for (PDotList n = root; n; n = n->next) {
        ++dist[distBin(n->NA1)];
        ++dist[distBin(n->NA2)];
        ++dir[dirBin(n->NW1)];
        ++dir[dirBin(n->NW2)];
    }

    // 2. Direction peak over windows of seven bins; the first of equal sums.
    int64_t best = 0;
    alpha = 0;
    for (int i = 3; i <= 87; ++i) {
        int64_t s = 0;
        for (int j = i - 3; j <= i + 3; ++j) s += dir[size_t(j)];
        if (s > best) best = s, alpha = i;
    }

    // 3. Refine: mean of the folded directions within alpha ± 5.
    {
        double sum = 0;
        int64_t cnt = 0;
        for (PDotList n = root; n; n = n->next)
            for (double w : {FoldDirection(n->NW1), FoldDirection(n->NW2)})
                if (w >= alpha - 5 && w <= alpha + 5) sum += w, ++cnt;
        if (cnt > 0) alpha = sum / double(cnt);
    }

    // 4. Distance peak over windows of five bins.
    int64_t bestD = 0;
    int peak = -1;
    for (int i = 2; i <= 253; ++i) {
        int64_t s = 0;
        for (int j = i - 2; j <= i + 2; ++j) s += dist[size_t(j)];
        if (s > bestD) bestD = s, peak = i;
    }
    if (peak < 0 || bestD == 0) return 0;

    // 5. Reference distance: centroid of the peak window, back in pixels.
    int64_t sw = 0, sc = 0;
    for (int j = peak - 2; j <= peak + 2; ++j) sw += int64_t(j) * dist[size_t(j)], sc += dist[size_t(j)];
    if (sc == 0) return 0;
    const double D = 2.0 * double(sw) / double(sc);

    // 6. Keep the links that fit D and alpha; clear or shift the others.
    auto valid = [&](double na, double nw) {
        const double f = FoldDirection(nw);
        return D / sTol < na && na < sTol * D && alpha - wTol < f && f < alpha + wTol;
    };
    double sumD = 0, sumW = 0;
    int64_t count = 0;
    for (PDotList n = root; n; n = n->next) {
        if (!valid(n->NA2, n->NW2)) {
            n->NA2 = 0;
            n->NB2 = nullptr;
        } else {
            sumD += n->NA2, sumW += FoldDirection(n->NW2), ++count;
        }
        if (!valid(n->NA1, n->NW1)) {
            n->NB1 = n->NB2;
            n->NA1 = n->NA2;
            n->NA2 = 0;
            n->NB2 = nullptr;
        } else {
            sumD += n->NA1, sumW += FoldDirection(n->NW1), ++count;
        }
    }

    // 7. Mean of the valid links.
    if (count == 0) return 0;
    alpha = sumW / double(count);
    return sumD / double(count);
}

} // namespace taviron
