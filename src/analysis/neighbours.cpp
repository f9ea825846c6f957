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

// Distance below which a candidate still changes a slot: with all four slots filled only a dot
// nearer than the farthest slot does; with an empty slot every dot does. Once all slots are
// filled this bound never grows, which is what lets the search skip far candidates.
double changeBound(const TDotList& a) {
    if (!a.NB1 || !a.NB2 || !a.NB3 || !a.NB4) return Inf;
    return std::max(std::max(a.NA1, a.NA2), std::max(a.NA3, a.NA4));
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

// The class's nodes in list order, cut into blocks of consecutive nodes with the bounding box of
// their centroids. A block whose box lies at or beyond the change bound of a node cannot change
// any of its slots, so the whole block is passed over without touching its nodes.
struct BlockIndex {
    static constexpr int B = 32;
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<PDotList> nodes;
    std::vector<TPoint> pos;
    std::vector<Box> boxes;

    explicit BlockIndex(PDotList head) {
        for (PDotList n = head; n; n = n->next) {
            nodes.push_back(n);
            pos.push_back(n->dots ? n->dots->swp : TPoint{});
        }
        for (size_t s = 0; s < nodes.size(); s += B) {
            Box b{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                  std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
            const size_t e = std::min(nodes.size(), s + B);
            for (size_t i = s; i < e; ++i) {
                b.x0 = std::min(b.x0, pos[i].X), b.x1 = std::max(b.x1, pos[i].X);
                b.y0 = std::min(b.y0, pos[i].Y), b.y1 = std::max(b.y1, pos[i].Y);
            }
            boxes.push_back(b);
        }
    }

    // Smallest centroid distance from p to any node of block k (never above the true one).
    double minDistance(size_t k, const TPoint& p) const {
        const Box& b = boxes[k];
        const int64_t dx = p.X < b.x0 ? int64_t(b.x0) - p.X : (p.X > b.x1 ? int64_t(p.X) - b.x1 : 0);
        const int64_t dy = p.Y < b.y0 ? int64_t(b.y0) - p.Y : (p.Y > b.y1 ? int64_t(p.Y) - b.y1 : 0);
        return std::sqrt(double(dx * dx + dy * dy));
    }

    void search(TDotList& a) const {
        const TPoint pa = a.dots->swp;
        double bound = changeBound(a);
        for (size_t k = 0; k < boxes.size(); ++k) {
            if (bound != Inf && minDistance(k, pa) >= bound) continue;
            const size_t e = std::min(nodes.size(), (k + 1) * B);
            for (size_t i = k * B; i < e; ++i) {
                TDotList& r = *nodes[i];
                if (bound != Inf && PTAbstand(pa, pos[i], 1) >= bound) continue; // changes nothing
                offer(a, r);
                bound = changeBound(a);
            }
        }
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
    for (PDotList a = aList; a; a = a->next) {
        resetNear(*a);
        if (a->dots) index.search(*a);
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
