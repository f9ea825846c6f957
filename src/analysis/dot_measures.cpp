/*
 * Measures one dot by scanning its bounding box in the label plane: the pixel area, the outer edge
 * length, the centroid (swp) and, in GetDotSize, the grey statistics taken from the source plane.
 * Both entry points share countsToArea, which counts inner dots and closed-in edge pixels toward
 * the area and marks the latter with InnerEdgeBits in the label plane. GetDotSize then calls
 * edgeDistances, which relies on those marks to keep only outer edge pixels.
 */
#include "analysis/dot_measures.h"

#include <algorithm>
#include <cmath>

#include "analysis/dot_box.h"
#include "analysis/inner_set.h"
#include "imaging/geometry.h"

namespace taviron {

namespace {

// Every pixel of the 3 x 3 neighbourhood belongs to the dot or to one of the inner dots.
bool closedIn(const TIntImage& R, int x, int y, uint16_t id, const InnerIDSet& inner) {
    // Pixels on the outermost row or column have no full neighbourhood and count as open to the
    // outside.
    if (x < 1 || y < 1 || x + 1 >= TIntImage::Cols || y + 1 >= TIntImage::Rows) return false;
    for (int i = -1; i <= 1; ++i) {
        const uint16_t* row = R.rowPtr(y + i);
        for (int j = -1; j <= 1; ++j) {
            // The ID is compared without the edge bits, so a flagged neighbour of the dot still
            // closes it in.
            const uint16_t k = row[x + j] & IDMask;
            if (k != id && !inner.has(k)) return false;
        }
    }
    return true;
}

// A box pixel other than the dot's own unflagged ones: a pixel of an inner dot, or a flagged
// pixel of the dot closed in by the dot and its inner dots (marked as inner edge), counts toward
// the area; a flagged pixel open to the outside adds to the edge length instead.
bool countsToArea(TDot& a, TIntImage& R, int x, int y, const InnerIDSet& inner, int32_t& edgelen) {
    uint16_t& w = R.rowPtr(y)[x];
    const uint16_t k = w & IDMask;
    if (inner.has(k)) {
        ++a.iarea;
        return true;
    }
    if (k != a.ID) return false;
    if (!closedIn(R, x, y, a.ID, inner)) {
        ++edgelen;
        return false;
    }
    // The mark is written into the label plane, so later scans (edgeDistances) tell inner edge
    // from outer edge.
    w = uint16_t(w | InnerEdgeBits);
    ++a.iedge;
    return true;
}

// Spread and largest value of the outer-edge distances from the centroid.
void edgeDistances(TDot& a, const TIntImage& R, const DotBox& b) {
    // rmin starts at 1280 so any real distance replaces it; with no edge pixels rmax stays 0 and
    // Slur ends up 0.
    double sr = 0, sr2 = 0, rmin = 1280, rmax = 0;
    int64_t k = 0;
    for (int y = b.y0; y <= b.y1; ++y) {
        const uint16_t* row = R.rowPtr(y);
        for (int x = b.x0; x <= b.x1; ++x) {
            const uint16_t w = row[x];
            if ((w & IDMask) != a.ID || !IsFlagged(w) || (w & InnerEdgeBits) == InnerEdgeBits)
                continue;
            const double dx = x - a.swp.X, dy = y - a.swp.Y;
            const double r = std::sqrt(dx * dx + dy * dy);
            sr += r;
            sr2 += r * r;
            ++k;
            rmin = std::min(rmin, r);
            rmax = std::max(rmax, r);
        }
    }
    a.roundness = 0;
    if (k > 1) {
        const double mean = sr / double(k);
        // The sample variance (n − 1); roundness is its square root.
        const double var = (sr2 / double(k) - mean * mean) * double(k) / double(k - 1);
        if (var > 0) a.roundness = std::sqrt(var);
    }
    // Slur is 0 when an edge pixel lies exactly on the centroid.
    a.Slur = rmin > 0 ? int32_t(roundEven(rmax)) : 0;
}

} // namespace

void GetDotSize(PDot aDot, const Plane& FromBit, TIntImage& ResImage, int THDotVoid, int Color,
                int32_t& area, int32_t& edgelen) {
    if (!aDot) {
        area = edgelen = 0;
        return;
    }
    TDot& a = *aDot;
    const InnerIDSet inner(a.InnerDots, true);
    const int ch = std::clamp(Color, 0, 2);
    const uint16_t id = a.ID;
    int32_t ar = 0, el = 0;
    a.iarea = a.iedge = 0;
    int64_t sx = 0, sy = 0, G = 0, n = 0;
    double Q = 0;
    // The box is clipped to whichever plane is smaller, so both rows can be read.
    const DotBox b = ClipDotBox(a.Outrect, std::min(TIntImage::Cols, FromBit.width()) - 1,
                                std::min(TIntImage::Rows, FromBit.height()) - 1);
    for (int y = b.y0; y <= b.y1; ++y) {
        uint16_t* row = ResImage.rowPtr(y);
        const uint8_t* src = FromBit.row(y);
        for (int x = b.x0; x <= b.x1; ++x) {
            // Only the dot's own unflagged pixels give grey values and the bright-pixel count in
            // iarea.
            if (row[x] == id) {
                const uint8_t* p = src + 3 * x;
                const int v = (p[0] + p[1] + p[2]) / 3;
                G += v;
                Q += double(v) * v;
                ++n;
                if (p[ch] > THDotVoid) ++a.iarea;
            } else if (!countsToArea(a, ResImage, x, y, inner, el)) {
                continue;
            }
            ++ar;
            sx += x;
            sy += y;
        }
    }
    if (ar > 0) {
        a.swp = TPoint{int(sx / ar), int(sy / ar)};
        if (n > 1) {
            const int64_t m = G / n;
            a.MeanGray = uint8_t(m);
            const double s =
                (Q / double(n) - double(m) * double(m)) * double(n) / double(n - 1) / ar;
            a.StdGray = uint8_t(std::min<int64_t>(roundEven(s), 255));
        } else {
            // With one pixel G is its value; with none MeanGray becomes 0.
            a.MeanGray = uint8_t(G & 0xFF);
            a.StdGray = 0;
        }
    }
    // This must follow the main loop, because the loop sets the inner-edge marks and swp.
    edgeDistances(a, ResImage, b);
    area = ar;
    edgelen = el;
}

void GetDotSizeMask(PDot aDot, TIntImage& ResImage, double ad, int32_t& area, int32_t& edgelen) {
    if (!aDot) {
        area = edgelen = 0;
        return;
    }
    TDot& a = *aDot;
    const InnerIDSet inner(a.InnerDots, false);
    const uint16_t id = a.ID;
    int32_t ar = 0, el = 0;
    a.iarea = a.iedge = 0;
    int64_t sx = 0, sy = 0;
    const DotBox b = ClipDotBox(a.Outrect, TIntImage::Cols - 1, TIntImage::Rows - 1);
    for (int y = b.y0; y <= b.y1; ++y) {
        uint16_t* row = ResImage.rowPtr(y);
        for (int x = b.x0; x <= b.x1; ++x) {
            // The dot's own unflagged pixels always count.
            if (row[x] != id && !countsToArea(a, ResImage, x, y, inner, el)) continue;
            ++ar;
            sx += x;
            sy += y;
        }
    }
    if (ar >= 1) {
        a.swp = TPoint{int(sx / ar), int(sy / ar)};
        // The stored edgelen of the dot is weighted by ad. Example: ar 100, iedge 4, edgelen 40,
        // ad 0.5 gives 124.
        ar = int32_t(roundEven(double(ar) + a.iedge + a.edgelen * ad));
    }
    area = ar;
    edgelen = el;
}

} // namespace taviron
