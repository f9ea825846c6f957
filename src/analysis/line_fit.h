#pragma once
// Line widths from the label plane: the two edges of a line (one dot) or of the gap between two
// dots are collected inside a circle around a point, a straight line is fitted to each edge, and
// the mean distance between the two fitted lines is the width. Also the weighted light share of
// a plane, which favours the image centre over the corners.

#include <array>
#include <cstdint>

#include "analysis/dots.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"
#include "imaging/rect.h"

namespace taviron {

// At most this many edge points are stored per side.
constexpr int MaxLineEdgePoints = 3000;

// Orientation of the fitted edges.
enum LineOrientation : int {
    LO_NONE = 0,    // fewer than 11 edge points on a side: no line
    LO_Y_OF_X = 1,  // edges y = m·x + c
    LO_X_OF_Y = -1, // edges x = m·y + c
};

// The two fitted edges and the width between them (pixels). Valid only when the code is not 0;
// otherwise d stays 0.
struct LineFit {
    long double m0 = 0, c0 = 0; // left edge
    long double m1 = 0, c1 = 0; // right edge
    long double d = 0;          // width in pixels
    int code = LO_NONE;
    int n0 = 0, n1 = 0; // edge points stored on each side
};

// Edge points of one side, x and y (3001 entries, of which at most 3000 are used).
struct LineEdgePoints {
    std::array<double, MaxLineEdgePoints + 1> x{};
    std::array<double, MaxLineEdgePoints + 1> y{};
    int n = 0;
};

// Fits the two edges of dot aDot (a line) within the circle of radius cr around pc. Rows
// aRect.Top .. aRect.Bottom; in each row the scan from the left over the dot's box and the scan
// from the right over aRect.Left .. aRect.Right store the edge pixels of the dot met before its
// first interior pixel. Pixels of the dot inside the circle are painted into ToBit: interior
// ones (r, g, b), edge ones red. Returns the orientation code (0: no line found).
int DrawLine(Plane& ToBit, const TDot& aDot, const TIntImage& ResImage, uint8_t r, uint8_t g,
             uint8_t b, const TRect& aRect, TPoint pc, double cr, LineFit& fit);

// Fits the two edges of the gap between the dots aDot and bDot within the circle around pc,
// scanning aRect from both sides: the edge pixels of the gap met after a pixel of either dot and
// before the gap's interior, moved by one pixel towards the dot. Gap pixels inside the circle
// are painted (interior (r, g, b), edges red). The width is averaged over the left points only.
int DrawNotLine(Plane& ToBit, const TDot& aDot, const TDot& bDot, const TIntImage& ResImage,
                uint8_t r, uint8_t g, uint8_t b, const TRect& aRect, TPoint pc, double cr,
                LineFit& fit);

// Weighted share (0..1) of the pixels whose byte `color` is above aTH. A pixel within 512 pixels
// of the centre (width div 2, height div 2) weighs 1, one at distance r beyond weighs
// 1 / sqrt(r - 450). 0 for an empty plane.
double GetWProc(const Plane& ToBit, int aTH, int color);

} // namespace taviron
