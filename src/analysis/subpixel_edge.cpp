/*
 * Measures dots and line patterns to sub-pixel precision from a grey channel. LevelMap::build
 * sorts pixels into dark and light against a threshold, measures each pixel's chessboard depth
 * from the dark/light boundary, and averages the deep pixels per tile into a dark level and a
 * light level. A second round repeats this at the mid-level of those levels. coverage then turns a
 * grey value into a fraction of a colour between the two interpolated levels. The dot, class,
 * cell, band and line measures all read a LevelMap through that coverage; once it is built they
 * return -1, an empty result or false whenever valid() is false.
 */
#include "analysis/subpixel_edge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace taviron {

namespace {

// Depths saturate here; it also sizes the depth histogram in buildWith.
constexpr uint8_t DepthCap = 60;

// Two-pass chessboard distance transform of a w × h field in place: 0 at the sources, a large
// value elsewhere.
template <typename T> void chessboard(std::vector<T>& d, int w, int h, T cap) {
    // Row-major index into the w × h field.
    auto at = [&](int x, int y) -> T& { return d[size_t(y) * size_t(w) + size_t(x)]; };
    // Forward pass: takes the minimum over the left, up-left, up and up-right neighbours, which
    // are already final for this pass. Capping each result keeps the +1 of a later read from
    // wrapping a narrow T such as uint8_t.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            T v = at(x, y);
            if (v == 0) continue;
            if (x > 0) v = std::min<T>(v, T(at(x - 1, y) + 1));
            if (y > 0) {
                v = std::min<T>(v, T(at(x, y - 1) + 1));
                if (x > 0) v = std::min<T>(v, T(at(x - 1, y - 1) + 1));
                if (x + 1 < w) v = std::min<T>(v, T(at(x + 1, y - 1) + 1));
            }
            at(x, y) = std::min(v, cap);
        }
    // Backward pass over the right and lower neighbours. Values only fall here, so the cap still
    // holds. Afterwards each cell holds min(chessboard distance to the nearest 0, cap); a single
    // source at (0,0) gives (3,2) the value 3.
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            T v = at(x, y);
            if (v == 0) continue;
            if (x + 1 < w) v = std::min<T>(v, T(at(x + 1, y) + 1));
            if (y + 1 < h) {
                v = std::min<T>(v, T(at(x, y + 1) + 1));
                if (x + 1 < w) v = std::min<T>(v, T(at(x + 1, y + 1) + 1));
                if (x > 0) v = std::min<T>(v, T(at(x - 1, y + 1) + 1));
            }
            at(x, y) = v;
        }
}

// Fills the tiles without a value (negative) with the mean of their filled neighbours, ring by
// ring; false when no tile has a value.
bool fillTiles(std::vector<double>& t, int tw, int th) {
    // A value of 0 counts as filled; only negative tiles are missing.
    bool any = false;
    for (double v : t)
        any |= v >= 0;
    if (!any) return false;
    // Each round reads the previous round's table t and writes into next, so filling spreads
    // exactly one ring per round. With tiles {-1, 10, 20} in one row, the first tile gets 10 in
    // round one. The loop ends because at least one tile is filled.
    for (bool missing = true; missing;) {
        missing = false;
        std::vector<double> next = t;
        for (int j = 0; j < th; ++j)
            for (int i = 0; i < tw; ++i) {
                if (t[size_t(j * tw + i)] >= 0) continue;
                double s = 0;
                int n = 0;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        const int a = i + di, b = j + dj;
                        if (a < 0 || b < 0 || a >= tw || b >= th) continue;
                        const double v = t[size_t(b * tw + a)];
                        if (v >= 0) s += v, ++n;
                    }
                if (n > 0)
                    next[size_t(j * tw + i)] = s / n;
                else
                    missing = true;
            }
        t.swap(next);
    }
    return true;
}

// Length of the mid-level line through one pixel square with corner values f (top left, top
// right, bottom right, bottom left; the line is f = 0), by linear interpolation along the sides.
double squareSegment(const std::array<double, 4>& f) {
    // Corners run clockwise from top left, and side k runs from corner k to corner k+1.
    static constexpr double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
    double px[4], py[4];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        const int m = (k + 1) % 4;
        const double a = f[size_t(k)], b = f[size_t(m)];
        // Only sides whose ends differ in sign hold a crossing. t is the linear zero along the
        // side: a = 0.2 and b = -0.6 give t = 0.25.
        if ((a < 0) == (b < 0)) continue;
        const double t = a / (a - b);
        px[n] = cx[k] + t * (cx[m] - cx[k]);
        py[n] = cy[k] + t * (cy[m] - cy[k]);
        ++n;
    }
    auto len = [&](int i, int j) { return std::hypot(px[i] - px[j], py[i] - py[j]); };
    // Signs around a square change an even number of times, so the count is 0, 2 or 4; with 0 the
    // result is 0.
    if (n == 2) return len(0, 1);
    // Four crossings mean alternating signs. The sign of the corner sum picks the pairing: top
    // with left and right with bottom when it matches the top-left corner, otherwise top with
    // right and bottom with left.
    if (n == 4) {
        // A saddle: pair the crossings so that the segments do not cross the centre's side.
        const double c = f[0] + f[1] + f[2] + f[3];
        return (c < 0) == (f[0] < 0) ? len(0, 3) + len(1, 2) : len(0, 1) + len(2, 3);
    }
    return 0;
}

constexpr int DotBand = 10; // pixels around a dot that may hold part of its blurred edge

} // namespace

// Pixels beyond the label plane take 128 as their threshold.
void LevelMap::build(const Plane& grey, int ch, const TIntImage& threshold) {
    buildWith(grey, ch, [&threshold](int x, int y) {
        return x < TIntImage::Cols && y < TIntImage::Rows ? double(threshold.at(x, y)) : 128.0;
    });
}

void LevelMap::build(const Plane& grey, int ch, int threshold) {
    buildWith(grey, ch, [threshold](int, int) { return double(threshold); });
}

template <typename Th> void LevelMap::buildWith(const Plane& grey, int ch, Th thresholdAt) {
    w_ = grey.width();
    h_ = grey.height();
    valid_ = false;
    // Smaller images leave valid_ false.
    if (w_ < 8 || h_ < 8) return;
    // Tile counts round up, so the last tile in each direction may be partial.
    tw_ = (w_ + Tile - 1) / Tile;
    th_ = (h_ + Tile - 1) / Tile;
    const size_t n = size_t(w_) * size_t(h_);
    dark01_.assign(n, 0);
    depth_.assign(n, 0);
    ch = std::clamp(ch, 0, 2);

    // Two rounds: the first classifies at the threshold the segmentation used, the second at the
    // mid-level of the levels found in the first, so that the depth counts from the true edge.
    for (int round = 0; round < 2; ++round) {
        for (int y = 0; y < h_; ++y) {
            const uint8_t* row = grey.row(y);
            for (int x = 0; x < w_; ++x) {
                const double v = row[3 * x + ch];
                // Round 1 thresholds at the mean of the dark and light levels that round 0 found
                // at this pixel.
                const double t = round == 0 ? thresholdAt(x, y) : 0.5 * (dark(x, y) + light(x, y));
                dark01_[size_t(y) * size_t(w_) + size_t(x)] = v < t ? 1 : 0;
            }
        }
        // Seeds the depth: 0 where the 8-neighbourhood holds the other class, DepthCap elsewhere.
        // The inner break leaves the dx loop, and !change then ends the dy loop.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const uint8_t c = dark01_[size_t(y) * size_t(w_) + size_t(x)];
                bool change = false;
                for (int dy = -1; dy <= 1 && !change; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int a = x + dx, b = y + dy;
                        if (a < 0 || b < 0 || a >= w_ || b >= h_) continue;
                        if (dark01_[size_t(b) * size_t(w_) + size_t(a)] != c) {
                            change = true;
                            break;
                        }
                    }
                depth_[size_t(y) * size_t(w_) + size_t(x)] = change ? 0 : DepthCap;
            }
        chessboard<uint8_t>(depth_, w_, h_, DepthCap);

        // The deepest band both colours still fill well.
        std::array<std::array<int64_t, 2>, DepthCap + 1> count{};
        for (size_t i = 0; i < n; ++i)
            ++count[depth_[i]][dark01_[i]];
        for (int k = DepthCap - 1; k >= 0; --k)
            for (int c = 0; c < 2; ++c)
                count[size_t(k)][size_t(c)] += count[size_t(k) + 1][size_t(c)];
        // deep_ becomes the first of 8, 6, 5, 4, 3 at which both classes keep at least 400 pixels,
        // else 2. For example, light with 350 pixels at depth 4 or more but 500 at depth 3 or more
        // gives 3.
        deep_ = 2;
        for (int k : {8, 6, 5, 4, 3})
            if (count[size_t(k)][0] >= 400 && count[size_t(k)][1] >= 400) {
                deep_ = k;
                break;
            }

        // Per-tile grey sums and counts, by class, over the pixels at least deep_ from the
        // boundary.
        std::vector<double> sd(size_t(tw_ * th_), 0), sl(size_t(tw_ * th_), 0);
        std::vector<int> nd(size_t(tw_ * th_), 0), nl(size_t(tw_ * th_), 0);
        for (int y = 0; y < h_; ++y) {
            const uint8_t* row = grey.row(y);
            for (int x = 0; x < w_; ++x) {
                const size_t i = size_t(y) * size_t(w_) + size_t(x);
                if (depth_[i] < deep_) continue;
                const size_t t = size_t((y / Tile) * tw_ + x / Tile);
                if (dark01_[i])
                    sd[t] += row[3 * x + ch], ++nd[t];
                else
                    sl[t] += row[3 * x + ch], ++nl[t];
            }
        }
        // Tiles with fewer than 16 deep pixels of a class are marked missing (-1) and filled from
        // their neighbours.
        dark_.assign(size_t(tw_ * th_), -1);
        light_.assign(size_t(tw_ * th_), -1);
        for (size_t t = 0; t < dark_.size(); ++t) {
            if (nd[t] >= 16) dark_[t] = sd[t] / nd[t];
            if (nl[t] >= 16) light_[t] = sl[t] / nl[t];
        }
        // A class with no tile at all stops the build with valid_ false; in round 0 this also
        // skips round 1.
        if (!fillTiles(dark_, tw_, th_) || !fillTiles(light_, tw_, th_)) return;
    }
    // Two levels need a contrast to tell them apart.
    double contrast = 0;
    for (size_t t = 0; t < dark_.size(); ++t)
        contrast += light_[t] - dark_[t];
    valid_ = contrast / double(dark_.size()) >= 8;
}

// Bilinear interpolation between tile centres. fx is in tile units with tile centres at whole
// numbers, and the clamp gives pixels outside the outer centres the edge tile's value. An empty
// table yields 0.
double LevelMap::interpolate(const std::vector<double>& t, int x, int y) const {
    if (t.empty()) return 0;
    const double fx = std::clamp((x + 0.5) / Tile - 0.5, 0.0, double(tw_ - 1));
    const double fy = std::clamp((y + 0.5) / Tile - 0.5, 0.0, double(th_ - 1));
    // The min guards fx equal to tw_ - 1, where i + 1 would leave the table.
    const int i = std::min(int(fx), tw_ - 1), j = std::min(int(fy), th_ - 1);
    const int i1 = std::min(i + 1, tw_ - 1), j1 = std::min(j + 1, th_ - 1);
    const double ax = fx - i, ay = fy - j;
    const double top = t[size_t(j * tw_ + i)] * (1 - ax) + t[size_t(j * tw_ + i1)] * ax;
    const double bot = t[size_t(j1 * tw_ + i)] * (1 - ax) + t[size_t(j1 * tw_ + i1)] * ax;
    return top * (1 - ay) + bot * ay;
}

// Dark coverage is (l - v) / (l - d): with d = 40, l = 200 and v = 80 it is 0.75, so light
// coverage is 0.25. The clamp to -0.5..1.5 lets noise past a level overshoot, but only so far.
double LevelMap::coverage(double v, int x, int y, bool dark) const {
    const double d = this->dark(x, y), l = light(x, y);
    const double den = l - d;
    // Levels closer than 1e-6 (or NaN) give a hard 0/1 decision at the mid-level.
    if (!(den > 1e-6)) return v < 0.5 * (d + l) ? double(dark) : double(!dark);
    const double c = std::clamp((l - v) / den, -0.5, 1.5);
    return dark ? c : 1 - c;
}

namespace {

// Coverage of one pixel by the colour `dark`. Around one dot, pixels deep inside a colour lie at
// its level (fewer noise); over whole areas (deep: false) every pixel is weighed by its grey
// value, since a region may look deep at the mid-level and still hold detail finer than the
// blur (the fine openings inside a multibeam stripe).
double pixelCoverage(const Plane& grey, int ch, const LevelMap& lv, int x, int y, bool dark,
                     bool deep = true) {
    // Pixels at least deep_ from the boundary count fully to their class.
    if (deep && lv.depth(x, y) >= lv.deep()) return lv.isDark(x, y) == dark ? 1.0 : 0.0;
    return lv.coverage(grey.row(y)[3 * x + ch], x, y, dark);
}

// Colour of every dot ID of the chain: 1 dark, 0 light, -1 no dot.
std::vector<int8_t> colourTable(PDot chain) {
    // Indexed by the masked ID; IDs absent from the chain stay -1.
    std::vector<int8_t> t(IDTableSize, -1);
    for (PDot d = chain; d; d = d->next)
        t[d->ID & IDMask] = d->isblack ? 1 : 0;
    return t;
}

SubpixelSize dotSize(const TDot& dot, const Plane& grey, int ch, const TIntImage& labels,
                     const LevelMap& lv, const std::vector<int8_t>& colour) {
    SubpixelSize r;
    // With these limits the box below keeps one pixel clear of the plane edges.
    const int W = std::min({grey.width(), lv.width(), TIntImage::Cols - 1});
    const int H = std::min({grey.height(), lv.height(), TIntImage::Rows - 1});
    const int K = DotBand;
    // The box is the dot's Outrect widened by DotBand on each side.
    const int x0 = std::max(1, dot.Outrect.Left - K), y0 = std::max(1, dot.Outrect.Top - K);
    const int x1 = std::min(W - 2, dot.Outrect.Right + K);
    const int y1 = std::min(H - 2, dot.Outrect.Bottom + K);
    if (x1 < x0 || y1 < y0) return r;
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    const uint16_t id = dot.ID & IDMask;
    // Pixels labelled with any of the dot's InnerDots IDs count as the dot's own.
    std::vector<uint16_t> inner;
    for (PSDotList s = dot.InnerDots; s; s = s->next)
        if (s->aDot) inner.push_back(s->aDot->ID & IDMask);
    const int8_t own = dot.isblack ? 1 : 0;

    // Distances to the dot and to the other regions of its colour.
    constexpr uint16_t Far = 4 * DotBand;
    std::vector<uint16_t> dOwn(size_t(bw) * size_t(bh), Far), dOther(dOwn.size(), Far);
    bool anyOwn = false;
    for (int y = y0; y <= y1; ++y) {
        const uint16_t* row = labels.rowPtr(y);
        for (int x = x0; x <= x1; ++x) {
            const uint16_t k = row[x] & IDMask;
            const size_t i = size_t(y - y0) * size_t(bw) + size_t(x - x0);
            // Sources are the dot's own pixels and the pixels of other labelled regions of the
            // same colour; unlabelled pixels and other-colour regions are neither.
            if (k == id || std::find(inner.begin(), inner.end(), k) != inner.end()) {
                dOwn[i] = 0;
                anyOwn = true;
            } else if (k != 0 && colour[k] == own) {
                dOther[i] = 0;
            }
        }
    }
    // No pixel of the dot in the box leaves r.ok false.
    if (!anyOwn) return r;
    chessboard<uint16_t>(dOwn, bw, bh, Far);
    chessboard<uint16_t>(dOther, bw, bh, Far);

    // Coverage over the dot's share of the band; weight 0 outside it.
    std::vector<double> c(dOwn.size(), 0), wgt(dOwn.size(), 0);
    double area = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t i = size_t(y - y0) * size_t(bw) + size_t(x - x0);
            // The dot's share is the pixels within K of its own pixels and no nearer another
            // same-colour region. Ties weigh half: distances 3 and 3 give 0.5, 2 and 4 give 1, and
            // 4 and 2 skip the pixel.
            if (dOwn[i] > K || dOther[i] < dOwn[i]) continue;
            wgt[i] = dOther[i] == dOwn[i] ? 0.5 : 1.0;
            c[i] = pixelCoverage(grey, ch, lv, x, y, dot.isblack);
            area += wgt[i] * c[i];
        }
    // The mid-level line through the squares whose corners all lie in the dot's share.
    double perimeter = 0;
    // The perimeter follows the 0.5 coverage line through squares whose four pixels all have
    // weight. a, b, e and d are passed as top left, top right, bottom right and bottom left.
    for (int y = 0; y + 1 < bh; ++y)
        for (int x = 0; x + 1 < bw; ++x) {
            const size_t a = size_t(y) * size_t(bw) + size_t(x), b = a + 1, d = a + size_t(bw),
                         e = d + 1;
            if (wgt[a] == 0 || wgt[b] == 0 || wgt[d] == 0 || wgt[e] == 0) continue;
            perimeter += squareSegment({c[a] - 0.5, c[b] - 0.5, c[e] - 0.5, c[d] - 0.5});
        }
    // Coverage can dip to -0.5, so the summed area is clamped at 0.
    r.area = std::max(area, 0.0);
    r.perimeter = perimeter;
    r.ok = true;
    return r;
}

} // namespace

SubpixelSize SubpixelDotSize(const TDot& dot, const Plane& grey, int ch, const TIntImage& labels,
                             const LevelMap& levels, PDot chain) {
    if (!levels.valid()) return {};
    // The colour table is rebuilt from the chain on each call.
    return dotSize(dot, grey, ch, labels, levels, colourTable(chain));
}

namespace {

// Sub-pixel sizes of the class's dots; the means over the dots the class averages (those
// IgnoreChainDots flagged, or all dots away from the border when none is). write: the dots'
// fsize and fedge take the rounded sizes.
bool classSizes(const TSortedDotList& cls, const Plane& grey, int ch, const TIntImage& labels,
                const LevelMap& levels, PDot chain, bool write, double& area, double& edge) {
    if (!levels.valid()) return false;
    const std::vector<int8_t> colour = colourTable(chain);
    bool anyFlag = false;
    // Flag 1 marks the dots the class averages.
    for (PDotList n = cls.dots; n; n = n->next)
        anyFlag |= n->dots && n->flag == 1;
    double sa = 0, se = 0;
    int count = 0;
    for (PDotList n = cls.dots; n; n = n->next) {
        PDot p = n->dots;
        if (!p || p->border) continue;
        // When only averaging, unflagged dots are skipped before measuring. When writing, every
        // non-border dot is measured and written, but only flagged ones (if any) enter the mean.
        if (!write && anyFlag && n->flag != 1) continue;
        const SubpixelSize s = dotSize(*p, grey, ch, labels, levels, colour);
        if (!s.ok) continue;
        if (write) {
            p->fsize = int32_t(std::lround(s.area));
            p->fedge = int32_t(std::lround(s.perimeter));
        }
        if (anyFlag && n->flag != 1) continue;
        sa += s.area;
        se += s.perimeter;
        ++count;
    }
    // If no dot gets a size, the function returns false and area and edge stay untouched.
    if (count == 0) return false;
    area = sa / count;
    edge = se / count;
    return true;
}

} // namespace

bool ApplySubpixelSizes(TSortedDotList& cls, const Plane& grey, int ch, const TIntImage& labels,
                        const LevelMap& levels, PDot chain) {
    double a = 0, e = 0;
    // On false the class keeps its old area and edgelen, though some dots may already have new
    // fsize and fedge.
    if (!classSizes(cls, grey, ch, labels, levels, chain, true, a, e)) return false;
    cls.area = a;
    cls.edgelen = e;
    return true;
}

double SubpixelClassArea(const TSortedDotList& cls, const Plane& grey, int ch,
                         const TIntImage& labels, const LevelMap& levels, PDot chain) {
    double a = 0, e = 0;
    if (!classSizes(cls, grey, ch, labels, levels, chain, false, a, e)) return -1;
    return a;
}

double CoverageShare(const Plane& grey, int ch, const LevelMap& levels,
                     double (*weight)(int x, int y, int w, int h)) {
    // Whole-image weighted mean of dark coverage, without the depth shortcut. A null weight weighs
    // all pixels equally.
    if (!levels.valid()) return -1;
    const int W = std::min(grey.width(), levels.width()),
              H = std::min(grey.height(), levels.height());
    double s = 0, sw = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double w = weight ? weight(x, y, W, H) : 1.0;
            s += w * pixelCoverage(grey, ch, levels, x, y, true, false);
            sw += w;
        }
    return sw > 0 ? s / sw : -1;
}

double CellTone(const TSortedDotList& cls, const Plane& grey, int ch, const LevelMap& levels) {
    // !(distance > 0) also rejects NaN.
    if (!levels.valid() || !(cls.distance > 0)) return -1;
    const int W = std::min(grey.width(), levels.width()),
              H = std::min(grey.height(), levels.height());
    const double half = cls.distance / 2;
    const double a = cls.alpha * std::numbers::pi / 180;
    const double ca = std::cos(a), sa = std::sin(a);
    // The scan radius is the half-diagonal rounded up, plus one, so the scanned square holds the
    // rotated cell. A distance of 10 gives reach 9 and a 19 × 19 scan.
    const int reach = int(std::ceil(half * std::numbers::sqrt2)) + 1;
    bool anyFlag = false;
    for (PDotList n = cls.dots; n; n = n->next)
        anyFlag |= n->dots && n->flag == 1;
    double s = 0;
    int64_t count = 0;
    for (PDotList n = cls.dots; n; n = n->next) {
        const PDot p = n->dots;
        if (!p || p->border || (anyFlag && n->flag != 1)) continue;
        const int cx = p->swp.X, cy = p->swp.Y;
        // Dots whose scan square comes within one pixel of the edge are skipped.
        if (cx - reach < 1 || cy - reach < 1 || cx + reach > W - 2 || cy + reach > H - 2) continue;
        for (int y = cy - reach; y <= cy + reach; ++y)
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const double dx = x - cx, dy = y - cy;
                const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
                // Half-open on one side of each axis, so that neighbouring cells tile the plane.
                if (u < -half || u >= half || v < -half || v >= half) continue;
                s += pixelCoverage(grey, ch, levels, x, y, cls.isBlack, false);
                ++count;
            }
    }
    return count > 0 ? s / double(count) : -1;
}

// One profile is taken each pixel along the band. Each integrates coverage across the width in
// half-pixel steps, so the mean is the band width in pixels: six samples of coverage 1 give 3.
double BandWidth(const Plane& grey, int ch, const LevelMap& levels, bool dark, double cx, double cy,
                 double dirDeg, double halfLength, double halfWidth) {
    if (!levels.valid()) return -1;
    const int W = std::min(grey.width(), levels.width()),
              H = std::min(grey.height(), levels.height());
    const double a = dirDeg * std::numbers::pi / 180;
    const double ux = std::cos(a), uy = std::sin(a); // along the band
    const double nx = -uy, ny = ux;                  // across it
    constexpr double Step = 0.5;
    auto sample = [&](double x, double y, double& out) {
        // The margin keeps i + 1 and j + 1 inside the image for the bilinear grey value; levels
        // are read at the nearest pixel.
        if (x < 1 || y < 1 || x > W - 3 || y > H - 3) return false;
        const int i = int(x), j = int(y);
        const double fx = x - i, fy = y - j;
        auto g = [&](int p, int q) { return double(grey.row(q)[3 * p + ch]); };
        const double v = (g(i, j) * (1 - fx) + g(i + 1, j) * fx) * (1 - fy) +
                         (g(i, j + 1) * (1 - fx) + g(i + 1, j + 1) * fx) * fy;
        const int ri = int(std::lround(x)), rj = int(std::lround(y));
        out = levels.coverage(v, ri, rj, dark);
        return true;
    };
    double sum = 0;
    int profiles = 0;
    for (double t = -halfLength; t <= halfLength; t += 1.0) {
        const double px = cx + t * ux, py = cy + t * uy;
        double w = 0;
        bool inside = true;
        for (double s = -halfWidth; s <= halfWidth && inside; s += Step) {
            double c = 0;
            inside = sample(px + s * nx, py + s * ny, c);
            w += c * Step;
        }
        // A profile with any sample outside the margin is dropped whole.
        if (!inside) continue;
        sum += w;
        ++profiles;
    }
    return profiles > 0 ? sum / profiles : -1;
}

LineProfile MeasureLineProfile(const Plane& grey, int ch, const LevelMap& levels, bool dark) {
    LineProfile r;
    if (!levels.valid()) return r;
    const int W = std::min(grey.width(), levels.width()),
              H = std::min(grey.height(), levels.height());
    if (W < 16 || H < 16) return r;
    ch = std::clamp(ch, 0, 2);
    auto g = [&](int x, int y) { return double(grey.row(y)[3 * x + ch]); };

    // 1. Direction across the lines: the mean doubled angle of the grey gradients.
    double sxx = 0, syy = 0, sxy = 0;
    for (int y = 2; y < H - 2; ++y)
        for (int x = 2; x < W - 2; ++x) {
            const double gx = g(x + 1, y) - g(x - 1, y), gy = g(x, y + 1) - g(x, y - 1);
            sxx += gx * gx, syy += gy * gy, sxy += gx * gy;
        }
    if (!(sxx + syy > 0)) return r;
    // Structure-tensor orientation: doubling the angle makes the opposite gradients on a line's
    // two edges add instead of cancel, so theta is the line normal.
    const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
    const double nx = std::cos(theta), ny = std::sin(theta);
    r.normalDeg = theta * 180 / std::numbers::pi;

    // 2. Coverage profile along the normal in quarter pixels.
    constexpr double Bin = 0.25;
    // The projection is linear, so its range over the inner area lies at the four corners, and
    // every bin index below is non-negative.
    double smin = 1e300, smax = -1e300;
    for (int cy : {2, H - 3})
        for (int cx : {2, W - 3}) {
            const double s = cx * nx + cy * ny;
            smin = std::min(smin, s), smax = std::max(smax, s);
        }
    const int nb = int((smax - smin) / Bin) + 2;
    std::vector<double> sum(size_t(nb), 0);
    std::vector<int> cnt(size_t(nb), 0);
    for (int y = 2; y < H - 2; ++y)
        for (int x = 2; x < W - 2; ++x) {
            const int b = int((x * nx + y * ny - smin) / Bin);
            sum[size_t(b)] += pixelCoverage(grey, ch, levels, x, y, dark, false);
            ++cnt[size_t(b)];
        }
    // Bins at the ends hold few pixels: the profile runs where every bin holds a fair share.
    int peak = 0;
    for (int c : cnt)
        peak = std::max(peak, c);
    int b0 = 0, b1 = nb - 1;
    // End bins holding fewer than a quarter of the fullest bin's pixels are trimmed; a peak of 400
    // drops end bins under 100.
    while (b0 < nb && cnt[size_t(b0)] < peak / 4)
        ++b0;
    while (b1 >= 0 && cnt[size_t(b1)] < peak / 4)
        --b1;
    // At least nine bins (a little over two pixels) must remain.
    if (b1 - b0 < 8) return r;
    std::vector<double> f(size_t(b1 - b0 + 1));
    for (int b = b0; b <= b1; ++b)
        f[size_t(b - b0)] = sum[size_t(b)] / cnt[size_t(b)];

    // 3. Lines: runs above one half; each reaches to the middle of the gaps on both sides.
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < int(f.size());) {
        if (f[size_t(i)] < 0.5) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < int(f.size()) && f[size_t(j) + 1] >= 0.5)
            ++j;
        runs.push_back({i, j});
        i = j + 1;
    }
    double ws = 0, c0 = 0, c1 = 0;
    int n = 0;
    // A line at an end of the profile counts when a gap of ten pixels lies before that end.
    const int len = int(f.size()), clear = int(10 / Bin);
    for (size_t k = 0; k < runs.size(); ++k) {
        // The first and last runs are dropped when they lie within clear of the profile's ends; a
        // single run can fail both tests.
        if (k == 0 && runs[k].first < clear) continue;
        if (k + 1 == runs.size() && runs[k].second > len - 1 - clear) continue;
        // Each line's window runs from the middle of the gap before it to the middle of the gap
        // after it, or to the profile's end. Summed coverage times Bin is its width: four bins of
        // coverage 1 give 1 pixel.
        const int a = k > 0 ? (runs[k - 1].second + runs[k].first) / 2 : 0;
        const int b = k + 1 < runs.size() ? (runs[k].second + runs[k + 1].first) / 2 : len;
        double w = 0, m = 0;
        for (int i = a; i < b; ++i)
            w += f[size_t(i)], m += f[size_t(i)] * i;
        if (!(w > 0)) continue;
        const double centre = m / w;
        if (n == 0) c0 = centre;
        c1 = centre;
        ws += w * Bin;
        ++n;
    }
    if (n == 0) return r;
    r.width = ws / n;
    r.lines = n;
    // The period is the span between the first and last counted centres divided by the gaps:
    // centres at bins 10 and 90 with n = 3 give 80 × 0.25 / 2 = 10 pixels.
    if (n > 1) r.period = (c1 - c0) * Bin / (n - 1);
    return r;
}

} // namespace taviron
