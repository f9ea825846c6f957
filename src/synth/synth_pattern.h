#pragma once
// Geometry of a scene: for every point of the sample, whether it is dark, and a lower bound of
// its distance to the nearest dark/light edge. Pixels farther than half a diagonal from every
// edge are taken whole; only edge pixels are supersampled, which keeps rendering fast and the
// rendered dot area exact.

#include <cstdint>
#include <utility>
#include <vector>

#include "synth/synth_scene.h"

namespace taviron::synth {

// Area of the disk of radius r about the origin inside the rectangle [-w, w] × [-h, h].
double diskRectArea(double r, double w, double h);

// A lattice of equal elements (round, square or elliptical), used for halftone screens and cell
// patterns. The element size is chosen so that the elements cover the given share of each cell.
class Lattice {
public:
    Lattice() = default;
    // share: element area per cell, 0..1; (cx, cy): pixel position of the element (0, 0).
    Lattice(double periodPx, double angleDeg, DotShape shape, double share, double aspect,
            double cx, double cy);

    // Signed distance bound of the union of the elements: negative inside an element, and its
    // magnitude never exceeds the distance to the nearest element edge.
    double elementDistance(double x, double y) const;

    // Pixel position of lattice place (u, v), in periods along the two axes.
    std::pair<double, double> place(double u, double v) const;
    // Lattice places (integer, or half-integer for between places) whose element lies wholly
    // inside the image.
    std::vector<std::pair<double, double>> placesInside(bool between) const;

    void leaveOut(int i, int j) { missing_.emplace_back(i, j); }
    void addExtra(double u, double v) { extra_.emplace_back(u, v); }

    double period() const { return p_; }
    double elementArea() const { return area_; }
    // round: radius; square: half side; elliptical: semi-major axis (semi-minor = aspect times)
    double size() const { return size_; }
    double aspect() const { return aspect_; }
    bool touches() const { return !contained_ || size_ >= 0.5 * p_ * (1 - 1e-12); }

private:
    double local(double du, double dv) const;
    bool isMissing(int i, int j) const;

    double p_ = 1, cos_ = 1, sin_ = 0, cx_ = 0, cy_ = 0;
    DotShape shape_ = DotShape::Round;
    double size_ = 0, aspect_ = 1, area_ = 0;
    bool contained_ = true; // every element lies inside its own cell
    std::vector<std::pair<int, int>> missing_;
    std::vector<std::pair<double, double>> extra_;
};

class Pattern {
public:
    explicit Pattern(const Scene& scene);

    // Signed distance bound of the dark parts at sample point (x, y) (pixels).
    double darkDistance(double x, double y) const;
    // Dark share of pixel (px, py) when the sample is shifted by (dx, dy) pixels in the image.
    double coverage(int px, int py, double dx, double dy) const;
    // Smooth texture of the surface at sample point (x, y): about -1..1.
    double grain(double x, double y) const;

    double darkReflectance() const { return dark_; }
    double lightReflectance() const { return light_; }
    const Scene& scene() const { return scene_; }
    const Truth& truth() const { return truth_; }

private:
    void buildScreen();
    void buildCells();
    void buildMultibeam();
    void pickMissingAndExtra(Lattice& l);

    Scene scene_;
    Truth truth_;
    double dark_ = 0, light_ = 1;
    Lattice lattice_, stripeLattice_;
    Lattice textureLattice_; // micro dots inside textured screen elements
    bool textured_ = false;
    bool elementsDark_ = true;
    // lines: unit normal and period, width and offset in pixels
    double nx_ = 0, ny_ = 1, linePeriod_ = 1, halfWidth_ = 0, lineOffset_ = 0;
    // stripes: first centre, period and half width in pixels
    double stripeX0_ = 0, stripePeriod_ = 1, stripeHalf_ = 0;
};

} // namespace taviron::synth
