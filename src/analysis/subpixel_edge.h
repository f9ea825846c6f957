#pragma once
// The sub-pixel edge model: sizes and edge positions from the grey values around an edge instead
// of whole pixels at the threshold.
//
// A pixel's coverage is where its grey value lies between the two local levels of the picture,
// the substrate and the solid level: 1 at the level of the dots' own colour, 0 at the other. The
// blur of the optics only moves grey value across an edge, it neither makes nor takes any, so
// the coverage summed over an edge band is the area on that side of the true edge, whatever the
// blur, the curvature of the edge or the threshold that found it. The levels are estimated
// locally (pixels deep inside each colour, per tile), so vignetting and uneven light cancel.
//
// The segmentation, its classes, grid and the choice of dots are left as they are: only the
// sizes (area, edge length) and widths that enter a figure are measured anew.

#include <cstdint>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/class_types.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"

namespace taviron {

// the historic default), or sub-pixel edges.
// Local dark and light levels of a grey picture, bilinear between tiles.
class LevelMap {
public:
    static constexpr int Tile = 64;

    // Classifies channel ch of grey against the threshold plane (dark: value < threshold), finds
    // the pixels at least a few pixels away from every change of class, and averages them per
    // tile and class; tiles without such pixels take the mean of their neighbours.
    void build(const Plane& grey, int ch, const TIntImage& threshold);
    // The same against one threshold for the whole picture.
    void build(const Plane& grey, int ch, int threshold);

    bool valid() const { return valid_; }
    double dark(int x, int y) const { return interpolate(dark_, x, y); }
    double light(int x, int y) const { return interpolate(light_, x, y); }
    // Chessboard distance of a pixel to the nearest change of class (capped).
    int depth(int x, int y) const { return depth_[size_t(y) * size_t(w_) + size_t(x)]; }
    // Depth from which a pixel counts as lying at its level.
    int deep() const { return deep_; }
    // Whether the pixel was classified dark.
    bool isDark(int x, int y) const { return dark01_[size_t(y) * size_t(w_) + size_t(x)] != 0; }
    int width() const { return w_; }
    int height() const { return h_; }

    // Coverage of a grey value v at (x, y) by the dark (dark true) or the light colour; not
    // limited to 0 ... 1, so that noise averages out.
    double coverage(double v, int x, int y, bool dark) const;

private:
    template <typename Th> void buildWith(const Plane& grey, int ch, Th th);
    double interpolate(const std::vector<double>& t, int x, int y) const;

    int w_ = 0, h_ = 0, tw_ = 0, th_ = 0, deep_ = 4;
    bool valid_ = false;
    std::vector<uint8_t> depth_, dark01_;
    std::vector<double> dark_, light_;
};

struct SubpixelSize {
    double area = 0;      // pixels
    double perimeter = 0; // pixels, along the mid-level line
    bool ok = false;
};

// Area and edge length of one dot from the coverage of its neighbourhood: the dot's own pixels
// and those of its inner dots, and the pixels around it up to the band width that lie nearer to
// it than to any other region of its colour (halves where equally near).
// chain: the dot chain the labels belong to (the colours of the other regions).
SubpixelSize SubpixelDotSize(const TDot& dot, const Plane& grey, int ch, const TIntImage& labels,
                             const LevelMap& levels, PDot chain);

// Measures every dot of the class anew with SubpixelDotSize (fsize and fedge rounded) and sets
// the class's mean size and edge length from the unrounded values, over the dots the class
// averages (those IgnoreChainDots flagged, or all dots away from the border when none is).
// False, with the class unchanged, when the picture shows no two levels.
bool ApplySubpixelSizes(TSortedDotList& cls, const Plane& grey, int ch, const TIntImage& labels,
                        const LevelMap& levels, PDot chain);

// The mean sub-pixel size of the dots the class averages, without changing anything; negative
// when there are no two levels or no such dot.
double SubpixelClassArea(const TSortedDotList& cls, const Plane& grey, int ch,
                         const TIntImage& labels, const LevelMap& levels, PDot chain);

// Coverage share (0 ... 1) of the dark colour over the picture, each pixel weighted with
// weight(x, y) (the caller's weighting of the image centre).
double CoverageShare(const Plane& grey, int ch, const LevelMap& levels,
                     double (*weight)(int x, int y, int w, int h));

// Share (0 ... 1) of the class's colour in the grid cells of its dots: the cell of side
// `distance` turned by `alpha` around each averaged dot's centroid. The tone of a screen whose
// dots touch, where no single dot can be told apart from its neighbours. Negative when no cell
// lies inside the picture.
double CellTone(const TSortedDotList& cls, const Plane& grey, int ch, const LevelMap& levels);

// Width, in pixels, of the band of the dark (dark true) or light colour that crosses the segment
// from (x0, y0) to (x1, y1): the coverage integrated along profiles across the band, averaged
// over profiles spaced one pixel apart along it. Each profile runs perpendicular to the band
// direction (angle in degrees of the band's run, image coordinates), centred on the segment.
// Negative when no profile lies inside the picture.
double BandWidth(const Plane& grey, int ch, const LevelMap& levels, bool dark, double cx, double cy,
                 double dirDeg, double halfLength, double halfWidth);

// A pattern of parallel lines seen across: the direction of the lines from the grey gradients,
// the coverage projected onto their normal in quarter pixels, and each line's width as the
// coverage integrated from the middle of the gap before it to the middle of the gap after it
// (lines cut by the picture's corners are left out). Blur, noise and a small error of the
// direction do not change such an integral.
struct LineProfile {
    double width = -1;    // mean width of the complete lines, pixels (negative: none found)
    double period = -1;   // mean distance of their centres, pixels (negative: fewer than two)
    double normalDeg = 0; // direction across the lines, degrees (image coordinates)
    int lines = 0;        // complete lines measured
};
LineProfile MeasureLineProfile(const Plane& grey, int ch, const LevelMap& levels, bool dark);

} // namespace taviron
