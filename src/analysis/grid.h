#pragma once
// The grid of a dot class: removal of dots without neighbours or off the grid, completion with
// grid dots the class missed, cell outlines, re-segmentation of one cell, the grid table GGrid,
// the grid-line overlay, and the screen geometry derived from a period and a direction.
//
// All of these read the class's distance (period in pixels) and alpha (direction in degrees,
// folded) as set by GetNachbarAbstand (neighbours.h).

#include <cstdint>

#include "analysis/analysis_context.h"
#include "analysis/class_types.h"
#include "analysis/plane_canvas.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"

namespace taviron {

// Removes (gives back) every node whose four neighbour slots are all empty; Count drops by one
// for each.
void RemoveIsolatedDots(AnalysisContext& ctx, TSortedDotList* root);

// Removes every node whose centroid lies more than Round(distance / 8) pixels (in x or in y) from
// the nearest grid point of the class's grid, laid through the dot nearest to the image centre
// (640, 512). Nothing for an empty class, distance <= 0 or |alpha| > 90.
void RemoveDotsNotOnGrid(AnalysisContext& ctx, TSortedDotList* root);

// Looks at every grid point of the class inside x 10 ... 1279, y 10 ... 1023 (nine samples
// around each, Round(distance / 32) apart) and adds (flag 1, in front) the dots found there that
// are not border dots, not yet in the class, of the class's colour, with a segmentation area of
// 6 ... 9999 that differs from the class's area by less than 10 pixels or by less than 20 %
// (200 % when fuzzy). Then CalculateAlternativeResult. dotroot is the chain, ResImage the label
// plane. Nothing for an empty class or a class without a period.
void AddDotsOnGrid(AnalysisContext& ctx, PDot dotroot, TSortedDotList* root,
                   const TIntImage& ResImage, bool fuzzy);

// Red square through center + size × (cos θ, sin θ), θ = angle + 45°, 135°, 225°, 315°
// (rounded). With size = √2 / 2 × period this is the grid cell around the dot. The pen colour
// is set to red and stays so.
void DrawCell(PlaneCanvas& aCanvas, TPoint center, double size, double angle);
// The same square centred on center + size × (cos(angle + 45°), sin(angle + 45°)) (rounded):
// the cell that has the dot at one corner.
void DrawICell(PlaneCanvas& aCanvas, TPoint center, double size, double angle);

// Re-segments the light part of the square cell (half-diagonal size, direction angle) around
// the dot's box centre shifted by xdx in x, as that dot: new ID from ctx.GDotID, label words of
// the cell rewritten (edge bits by the 3 × 3 rule of the segmentation against ThImg), measures
// reset and recounted, fsize = area, fedge = edgelen, swp = the cell centre. False (and nothing
// changed) when the centre is too close to the image border, or when the next ID would not fit
// the 14-bit ID field of the label plane.
bool GetDotInCellPolygon(AnalysisContext& ctx, const Plane& FromBit, TDot& aDot, double size,
                         double angle, int xdx, int f, TIntImage& ResImage,
                         const TIntImage& ThImg);

// Clears ctx.GGrid and enters the light, non-border dots of the class (centroid above 0 in both
// coordinates) by their cell along the directions alpha + 45° and alpha + 135° from the origin
// (X0, Y0), moved first to near x 128. A later dot overwrites an earlier one in a cell.
void FillGrid(AnalysisContext& ctx, const TSortedDotList* tList, int X0, int Y0);

// Lines of direction angle, spaced by size, symmetric about center (none lies through center),
// reaching 1920 pixels to both sides. Nothing for size 0.
void DrawLines(PlaneCanvas& aCanvas, TPoint center, double size, double angle);

// Offsets of the two grid-line families (pixels, 0 ... Round(distance) - 1): X for the lines of
// direction alpha, Y for those of direction alpha + 90°.
struct GridOffset {
    int X = 0;
    int Y = 0;
};
// Draws the grid lines of a class (directions alpha and alpha + 90°, spacing distance) with pen
// width 2 in aColor, placed through the flagged dots: each family's offset is the most frequent
// residual (Round(distance from the family's line through the origin) mod Round(distance)) of
// the centroids of the nodes with flag set (0 when none). The pen width is reset to 1.
void GetGrid(PlaneCanvas& aCanvas, Rgb aColor, PDotList aList, double alpha, double distance,
             GridOffset& offset);

// --- screen geometry of a period d (pixels) and a direction alpha (degrees)

// Screen ruling in lines per cm (as stored in the record).
double ScreenRulingLcm(double pixelPerInch, double d);
// Screen ruling as shown: lUnits 2.54 for L/cm, 1 for L/Inch.
double ScreenRulingShown(double pixelPerInch, double lUnits, double d);
// Screen angle shown on the Plate page: 90 − alpha.
double PlateScreenAngle(double alpha);
// Dot area in percent of the cell d².
double DotAreaPercent(double meanDotSize, double d);

} // namespace taviron
