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

// PTAbstand with the factor 1, inlined for the searches: the same operations give the same value.
inline double centroidDistance(TPoint a, TPoint b) {
    const double dx = double(a.X) - double(b.X), dy = double(a.Y) - double(b.Y);
    return std::sqrt(dx * dx + dy * dy);
}

// The shift rules for a dot offered to the four slots: filled(k) tells whether slot k holds a
// dot, less(k) whether the offered dot is strictly nearer than it (an equally near dot stays
// behind the one found first), move(from, to) copies a slot, put(k) stores the offered dot. A new
// nearest dot drops the old slot 2; a new second one moves slot 2 to slot 3, and so on.
template <typename Filled, typename Less, typename Move, typename Put>
void shiftIn(Filled&& filled, Less&& less, Move&& move, Put&& put) {
    if (!filled(0)) put(0);
    else if (less(0)) move(0, 1), put(0);
    else if (!filled(1)) put(1);
    else if (less(1)) move(1, 2), put(1);
    else if (!filled(2)) put(2);
    else if (less(2)) move(2, 3), put(2);
    else if (!filled(3) || less(3)) put(3);
}

void placeNeighbour(TDotList& a, PDot r, double d, double w) {
    const std::array<PDot*, 4> nb{&a.NB1, &a.NB2, &a.NB3, &a.NB4};
    const std::array<double*, 4> na{&a.NA1, &a.NA2, &a.NA3, &a.NA4};
    const std::array<double*, 4> nw{&a.NW1, &a.NW2, &a.NW3, &a.NW4};
    shiftIn([&](size_t k) { return *nb[k] != nullptr; }, [&](size_t k) { return d < *na[k]; },
            [&](size_t f, size_t t) { *nb[t] = *nb[f], *na[t] = *na[f], *nw[t] = *nw[f]; },
            [&](size_t k) { *nb[k] = r, *na[k] = d, *nw[k] = w; });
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
        shiftIn([&](size_t k) { return nb[k] != nullptr; }, [&](size_t k) { return d < na[k]; },
                [&](size_t f, size_t t) { move(int(f), int(t)); }, [&](size_t k) { set(int(k), r, d, i); });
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
        const double d = centroidDistance(a.dots->swp, pos[i]);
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

// A node's search is first run on the dots near it only. The dots at a radius R or farther are
// not looked at one by one: the slots they may fill are followed as "some dot at R or farther"
// (far slots), over every way such dots can change the slots, knowing only how many of them are
// offered between two near ones. A far dot never pushes a nearer one out of slots 1 and 2, so in
// a halftone the near dots settle every slot; when a far slot is left at the end, or the ways do
// not agree, the node is searched over all dots.
class NearFirstSearch {
public:
    explicit NearFirstSearch(const BlockIndex& all) : all_(all) {
        const size_t n = all.nodes.size();
        withDot_.assign(n + 1, 0);
        int64_t minX = std::numeric_limits<int64_t>::max(), minY = minX, maxX = -minX, maxY = -minY;
        for (size_t i = 0; i < n; ++i) {
            withDot_[i + 1] = withDot_[i] + (all.nodes[i]->dots ? 1 : 0);
            if (!all.nodes[i]->dots) continue;
            const TPoint p = all.pos[i];
            minX = std::min<int64_t>(minX, p.X), maxX = std::max<int64_t>(maxX, p.X);
            minY = std::min<int64_t>(minY, p.Y), maxY = std::max<int64_t>(maxY, p.Y);
            for (PSDotList e = all.nodes[i]->dots->InnerDots; e; e = e->next)
                if (e->aDot) outer_.emplace_back(e->aDot->ID, int32_t(i));
        }
        std::sort(outer_.begin(), outer_.end());
        outer_.erase(std::unique(outer_.begin(), outer_.end()), outer_.end());
        const int32_t count = withDot_[n];
        // Squared distances are exact integers below 2^53 and their roots keep them apart.
        usable_ = count > 0 && maxX - minX < (1 << 24) && maxY - minY < (1 << 24);
        if (!usable_) return;
        // Cells of about three dots each: the eight nearest of a dot in a halftone lie within
        // the block of nine cells around it.
        x0_ = minX, y0_ = minY;
        const double w = double(maxX - minX + 1), h = double(maxY - minY + 1);
        cell_ = std::max<int64_t>(1, int64_t(std::ceil(std::sqrt(3.0 * w * h / count))));
        gx_ = (maxX - minX) / cell_ + 1, gy_ = (maxY - minY) / cell_ + 1;
        start_.assign(size_t(gx_ * gy_) + 1, 0);
        for (size_t i = 0; i < n; ++i)
            if (all.nodes[i]->dots) ++start_[cellOf(all.pos[i]) + 1];
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        members_.resize(size_t(count));
        std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (all.nodes[i]->dots) members_[size_t(fill[cellOf(all.pos[i])]++)] = {all.pos[i].X, all.pos[i].Y, int32_t(i)};
    }

    // Searches node a at list position self over its nearCount nearest dots; false when the
    // node has to be searched over all dots (a is then unchanged).
    bool search(TDotList& a, int32_t self, size_t nearCount) {
        if (!usable_) return false;
        pa_ = a.dots->swp;
        const int64_t R2 = gather(self, nearCount);
        const double R = std::sqrt(double(R2));
        // Near dots in list order. The skipped ones (the node itself and the dots of which it is
        // an inner dot) are neither near nor far.
        near_.clear();
        for (const Seen& e : seen_)
            if (e.d2 < R2 && !skipCandidate(a, *all_.nodes[size_t(e.index)]))
                near_.push_back({e.index, std::sqrt(double(e.d2))}); // PTAbstand with the factor 1
        std::sort(near_.begin(), near_.end(), [](const Near& x, const Near& y) { return x.index < y.index; });
        skipped_.clear();
        skipped_.push_back(self);
        const auto [lo, hi] = std::equal_range(outer_.begin(), outer_.end(), std::pair<uint16_t, int32_t>{a.dots->ID, 0},
                                               [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto it = lo; it != hi; ++it)
            if (it->second != self) skipped_.push_back(it->second);

        before_ = {{{a.NB1, a.NA1, a.NW1}, {a.NB2, a.NA2, a.NW2}, {a.NB3, a.NA3, a.NW3}, {a.NB4, a.NA4, a.NW4}}};
        states_.assign(1, State{{Before0, Before0 - 1, Before0 - 2, Before0 - 3}});
        int32_t at = leadIn(states_[0], near_.empty() ? int32_t(all_.nodes.size()) : near_[0].index, R);
        for (size_t j = 0; j < near_.size(); ++j) {
            if (!farOffers(farBetween(at, near_[j].index), R)) return false;
            for (State& s : states_) place(s, int32_t(j));
            dedupe(states_);
            at = near_[j].index + 1;
        }
        if (!farOffers(farBetween(at, int32_t(all_.nodes.size())), R)) return false;
        if (states_.size() != 1) return false;
        const State& s = states_[0];
        std::array<Slot, 4> out;
        for (size_t k = 0; k < 4; ++k) {
            if (s.ref[k] == Far) return false;
            out[k] = {dotOf(s.ref[k]), distanceOf(s.ref[k]), directionOf(s.ref[k])};
        }
        a.NB1 = out[0].nb, a.NA1 = out[0].na, a.NW1 = out[0].nw;
        a.NB2 = out[1].nb, a.NA2 = out[1].na, a.NW2 = out[1].nw;
        a.NB3 = out[2].nb, a.NA3 = out[2].na, a.NW3 = out[2].nw;
        a.NB4 = out[3].nb, a.NA4 = out[3].na, a.NW4 = out[3].nw;
        return true;
    }

private:
    static constexpr size_t MaxStates = 24;

    struct Member {
        int32_t x, y, index;
    };
    struct Seen {
        int32_t index;
        int64_t d2; // squared centroid distance
    };
    struct Near {
        int32_t index; // list position
        double d;
    };
    struct Slot {
        PDot nb;
        double na, nw;
    };

    // What each slot holds: a near dot (its number in near_), some dot at R or farther, or what
    // slot k held before the search (Before0 - k).
    static constexpr int32_t Far = -1, Before0 = -2;
    struct State {
        std::array<int32_t, 4> ref;
        bool operator==(const State& o) const {
            return ref[0] == o.ref[0] && ref[1] == o.ref[1] && ref[2] == o.ref[2] && ref[3] == o.ref[3];
        }
    };

    PDot dotOf(int32_t r) const {
        return r >= 0 ? all_.nodes[size_t(near_[size_t(r)].index)]->dots : r == Far ? nullptr : before_[size_t(Before0 - r)].nb;
    }
    // A far slot compares above every near distance.
    double distanceOf(int32_t r) const {
        return r >= 0 ? near_[size_t(r)].d : r == Far ? Inf : before_[size_t(Before0 - r)].na;
    }
    double directionOf(int32_t r) const {
        return r >= 0 ? PTWinkel(pa_, all_.pos[size_t(near_[size_t(r)].index)], 1)
                      : r == Far ? 0.0 : before_[size_t(Before0 - r)].nw;
    }
    bool filled(int32_t r) const { return r >= Far || before_[size_t(Before0 - r)].nb; }

    // The dots ahead of the first near one are offered one by one until every slot holds one of
    // them or a dot from before at R or farther (or 256 were offered). Followed as far slots from the start, the empty
    // slots would take several rounds to fill, and a slot from before nearer than R would stay
    // in some of the ways (a run of ever nearer far dots never moves it out) and keep them apart.
    // Returns the list position reached; s gets the slots, the far dots as far slots.
    int32_t leadIn(State& s, int32_t end, double R) const {
        std::array<Slot, 4> c = before_;
        std::array<int32_t, 4> ref = s.ref; // Far for a far dot offered here
        auto move = [&](size_t from, size_t to) { c[to] = c[from], ref[to] = ref[from]; };
        auto settled = [&] {
            for (size_t k = 0; k < 4; ++k)
                if (!c[k].nb || (ref[k] != Far && c[k].na <= R)) return false;
            return true;
        };
        int32_t i = 0;
        // A run of ever nearer dots keeps slot 3 empty; after a while the rest is followed as far
        // slots instead.
        for (int32_t steps = 0; i < end && steps < 256 && !settled(); ++i, ++steps) {
            const TDotList& r = *all_.nodes[size_t(i)];
            if (!r.dots || std::find(skipped_.begin(), skipped_.end(), i) != skipped_.end()) continue;
            const double d = centroidDistance(pa_, all_.pos[size_t(i)]);
            shiftIn([&](size_t k) { return c[k].nb != nullptr; }, [&](size_t k) { return d < c[k].na; }, move,
                    [&](size_t k) { c[k] = {r.dots, d, 0}, ref[k] = Far; });
        }
        s.ref = ref;
        return i;
    }

    // The shift rules for near dot j.
    void place(State& s, int32_t j) const {
        auto& f = s.ref;
        const double d = near_[size_t(j)].d;
        shiftIn([&](size_t k) { return filled(f[k]); }, [&](size_t k) { return d < distanceOf(f[k]); },
                [&](size_t from, size_t to) { f[to] = f[from]; }, [&](size_t k) { f[k] = j; });
    }

    // The same rules for a dot at an unknown distance of at least R: every branch such a
    // distance allows.
    template <typename Out>
    void farSuccessors(const State& s, double R, Out&& out) const {
        auto maybeLess = [&](size_t k) { return distanceOf(s.ref[k]) > R; };
        auto with = [&](auto change) {
            State t = s;
            change(t.ref);
            out(t);
        };
        const auto& f = s.ref;
        if (!filled(f[0])) return with([](auto& g) { g[0] = Far; });
        if (maybeLess(0)) with([](auto& g) { g[1] = g[0], g[0] = Far; });
        if (!filled(f[1])) return with([](auto& g) { g[1] = Far; });
        if (maybeLess(1)) with([](auto& g) { g[2] = g[1], g[1] = Far; });
        if (!filled(f[2])) return with([](auto& g) { g[2] = Far; });
        if (maybeLess(2)) with([](auto& g) { g[3] = g[2], g[2] = Far; });
        if (!filled(f[3])) return with([](auto& g) { g[3] = Far; });
        if (maybeLess(3)) with([](auto& g) { g[3] = Far; });
        out(s);
    }

    // Equal slots. A slot left from before and the same dot found again hold the same.
    bool same(const State& x, const State& y) const {
        if (x == y) return true;
        for (size_t k = 0; k < 4; ++k) {
            const int32_t p = x.ref[k], q = y.ref[k];
            if (p == q) continue;
            if (p == Far || q == Far || (p >= 0 && q >= 0)) return false;
            if (dotOf(p) != dotOf(q) || distanceOf(p) != distanceOf(q) || directionOf(p) != directionOf(q))
                return false;
        }
        return true;
    }
    void dedupe(std::vector<State>& v) const {
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = v.size(); j-- > i + 1;)
                if (same(v[j], v[i])) v[j] = v.back(), v.pop_back();
    }
    bool sameSet(const std::vector<State>& x, const std::vector<State>& y) const {
        if (x.size() != y.size()) return false;
        for (const State& s : x)
            if (std::none_of(y.begin(), y.end(), [&](const State& t) { return same(s, t); })) return false;
        return true;
    }

    // No far dot can change the state: every slot is filled, and every slot a far dot may
    // undercut is far, as is the slot its content would move to.
    bool closed(const State& s, double R) const {
        for (size_t k = 0; k < 4; ++k) {
            if (!filled(s.ref[k])) return false;
            if (distanceOf(s.ref[k]) > R && (s.ref[k] != Far || (k < 3 && s.ref[k + 1] != Far))) return false;
        }
        return true;
    }

    // Offers `count` far dots; false when the ways to follow grow too many.
    bool farOffers(int64_t count, double R) {
        if (count == 0 || std::all_of(states_.begin(), states_.end(), [&](const State& s) { return closed(s, R); }))
            return true;
        for (int64_t c = 0; c < count; ++c) {
            next_.clear();
            for (const State& s : states_) farSuccessors(s, R, [&](const State& t) { next_.push_back(t); });
            dedupe(next_);
            if (next_.size() > MaxStates) return false;
            if (sameSet(next_, states_)) return true; // further far dots change nothing more
            std::swap(states_, next_);
        }
        return true;
    }

    // Dots offered at the list positions [from, to) that are neither near nor skipped.
    int64_t farBetween(int32_t from, int32_t to) const {
        int64_t c = withDot_[size_t(to)] - withDot_[size_t(from)];
        for (int32_t k : skipped_)
            if (k >= from && k < to && all_.nodes[size_t(k)]->dots) --c;
        return c;
    }

    size_t cellOf(TPoint p) const { return size_t((p.Y - y0_) / cell_ * gx_ + (p.X - x0_) / cell_); }

    // Collects the dots of the cells around the node, ring by ring, until at least nearCount of
    // them lie within the radius the rings cover. Returns the squared distance of the
    // nearCount-th nearest (every dot nearer than that has been seen), or one above the largest
    // when the rings cover all cells first.
    int64_t gather(int32_t self, size_t nearCount) {
        seen_.clear();
        const int64_t cx = (pa_.X - x0_) / cell_, cy = (pa_.Y - y0_) / cell_;
        // Cells x0..x1 of row y lie one after the other.
        auto visitRow = [&](int64_t y, int64_t x0, int64_t x1) {
            if (y < 0 || y >= gy_) return;
            x0 = std::max<int64_t>(x0, 0), x1 = std::min<int64_t>(x1, gx_ - 1);
            if (x0 > x1) return;
            const int32_t end = start_[size_t(y * gx_ + x1 + 1)];
            for (int32_t m = start_[size_t(y * gx_ + x0)]; m < end; ++m) {
                const Member& e = members_[size_t(m)];
                const int64_t dx = int64_t(pa_.X) - e.x, dy = int64_t(pa_.Y) - e.y;
                if (e.index != self) seen_.push_back({e.index, dx * dx + dy * dy});
            }
        };
        visitRow(cy, cx, cx);
        for (int64_t q = 1;; ++q) {
            visitRow(cy - q, cx - q, cx + q);
            visitRow(cy + q, cx - q, cx + q);
            for (int64_t y = cy - q + 1; y <= cy + q - 1; ++y) visitRow(y, cx - q, cx - q), visitRow(y, cx + q, cx + q);
            if (q > std::max(gx_, gy_)) {
                int64_t top = 0;
                for (const Seen& e : seen_) top = std::max(top, e.d2);
                return top + 1;
            }
            if (seen_.size() < nearCount) continue;
            // A dot in a cell outside the rings is more than q cell widths away in x or y.
            const int64_t r = q * cell_, k2 = smallest(nearCount);
            if (k2 <= r * r) return k2;
        }
    }

    // The k-th smallest squared distance seen (k <= seen).
    int64_t smallest(size_t k) {
        d2_.assign(k, std::numeric_limits<int64_t>::max()); // ascending
        for (const Seen& e : seen_) {
            if (e.d2 >= d2_.back()) continue;
            size_t j = k - 1;
            for (; j > 0 && d2_[j - 1] > e.d2; --j) d2_[j] = d2_[j - 1];
            d2_[j] = e.d2;
        }
        return d2_.back();
    }

    const BlockIndex& all_;
    bool usable_ = false;
    std::vector<int32_t> withDot_; // nodes with a dot before each list position
    std::vector<std::pair<uint16_t, int32_t>> outer_; // (inner dot ID, list position of the outer dot)
    TPoint pa_{};                                     // centroid of the node being searched
    int64_t cell_ = 1, x0_ = 0, y0_ = 0, gx_ = 0, gy_ = 0;
    std::vector<int32_t> start_;
    std::vector<Member> members_; // by cell
    std::vector<Seen> seen_;
    std::vector<Near> near_;
    std::array<Slot, 4> before_{}; // the node's slots before the search
    std::vector<int64_t> d2_;
    std::vector<int32_t> skipped_;
    std::vector<State> states_, next_;
};

} // namespace

void SearchNachbarn(PDotList root, PDotList aList) {
    if (!aList || !aList->dots) return;
    for (PDotList r = root; r; r = r->next) offer(*aList, *r);
}

void GetNachbarn(TSortedDotList* root, PDotList aList) {
    if (!root || !aList) return;
    const BlockIndex index(root->dots);
    NearFirstSearch nearFirst(index);
    std::vector<int32_t> pick;
    // List position of aList; nodes outside the class's list are searched over all dots.
    int32_t self = -1;
    for (size_t i = 0; i < index.nodes.size() && self < 0; ++i)
        if (index.nodes[i] == aList) self = int32_t(i);
    for (PDotList a = aList; a; a = a->next, self = self >= 0 ? self + 1 : -1) {
        if (self >= 0 && (size_t(self) >= index.nodes.size() || index.nodes[size_t(self)] != a)) self = -1;
        resetNear(*a);
        if (!a->dots) continue;
        // The eight nearest settle almost every node; a wider circle most of the rest.
        if (self >= 0 && (nearFirst.search(*a, self, 8) || nearFirst.search(*a, self, 48))) continue;
        index.search(*a, pick);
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
