/*
 * Describes the pattern a scene shows as a signed distance to its dark area, and works out the
 * truth that goes with it. Lattice puts shaped elements on a rotated square grid, solves the
 * element size from the wanted area share, and answers distance queries, counting left-out and
 * extra elements. Pattern's constructor builds, by the scene's kind, one or two lattices or line
 * or stripe parameters and fills the Truth at the same time. After construction it answers
 * darkDistance, coverage of a pixel (supersampled only near edges) and grain. Every random choice
 * draws from its own stream made from the seed and a tag, so a change of one count leaves the
 * other choices as they were.
 */
#include "synth/synth_pattern.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "synth/synth_random.h"

namespace taviron::synth {

namespace {

constexpr double Pi = 3.14159265358979323846;
// Stands for "no element near" and, for a blank scene, for a colour that fills the whole image.
constexpr double Far = 1e9;
// Half the diagonal of a pixel: a pixel whose centre is farther from every edge is whole.
constexpr double HalfDiagonal = 0.70711;

// Stream tags of the scene's random choices.
constexpr uint64_t TagMissing = 1, TagExtra = 2, TagDust = 3, TagGrain = 4, TagJitter = 5;

// Smallest x in [lo, hi] with f(x) >= target for an increasing f.
template <typename F> double solveIncreasing(F f, double target, double lo, double hi) {
    // Bisection, stopping after 200 halvings or once the interval is below 1e-13 of hi (absolute
    // when hi is below 1). If f(hi) is still below target, the result ends close to hi.
    for (int k = 0; k < 200 && hi - lo > 1e-13 * std::max(1.0, hi); ++k) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Hashed values at the four surrounding lattice corners, blended bilinearly with smoothstep
// weights 3t²−2t³; at t = 0.25 the weight is 0.15625, at 0.5 it is 0.5. The result stays within
// the range of the corner values.
double valueNoise(double x, double y, uint64_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = int64_t(fx), iy = int64_t(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = latticeHash(ix, iy, seed), b = latticeHash(ix + 1, iy, seed);
    const double c = latticeHash(ix, iy + 1, seed), d = latticeHash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

} // namespace

// Area of a disk of radius r at the origin cut by the rectangle [−w, w] × [−h, h]: four times the
// quadrant integral of min(h, √(r² − x²)) up to min(r, w). For r = 1 and w = h = 10 it is 4·F(1) =
// π.
double diskRectArea(double r, double w, double h) {
    if (r <= 0 || w <= 0 || h <= 0) return 0;
    // Integral of sqrt(r² − x²) from 0 to x.
    auto F = [r](double x) {
        // Capping x at r keeps the asin argument at most 1.
        x = std::min(x, r);
        return 0.5 * (x * std::sqrt(std::max(0.0, r * r - x * x)) + r * r * std::asin(x / r));
    };
    const double xm = std::min(r, w);
    // Until x0 the disk column is taller than h, so that stretch contributes h per unit of x.
    const double x0 = std::sqrt(std::max(0.0, r * r - h * h)); // below x0 the disk exceeds h
    const double a = std::min(x0, xm);
    return 4 * (h * a + F(xm) - F(a));
}

// --- Lattice ---------------------------------------------------------------------------------

Lattice::Lattice(double periodPx, double angleDeg, DotShape shape, double share, double aspect,
                 double cx, double cy)
    : p_(std::max(periodPx, 1e-6)), cos_(std::cos(angleDeg * Pi / 180)),
      sin_(std::sin(angleDeg * Pi / 180)), cx_(cx), cy_(cy), shape_(shape) {
    // The share is clamped to [0, 1]; area_ is the element area in square pixels within one cell.
    share = std::clamp(share, 0.0, 1.0);
    area_ = share * p_ * p_;
    const double half = 0.5 * p_;
    switch (shape) {
    case DotShape::Round:
        // Round elements overlap beyond 78.5 %; within its own cell the union of the disks is
        // the own disk cut by the cell, so the area share of a radius is exact.
        aspect_ = 1;
        // Bisection of the radius between 0 and the cell corner, half·√2, where the disk covers
        // the cell. Period 10 and share 0.5 want area 50, giving r ≈ 3.99, contained; share 0.9
        // wants 90, more than π·25 ≈ 78.5, so r exceeds 5 and the elements overlap.
        size_ = solveIncreasing([&](double r) { return diskRectArea(r, half, half); }, area_, 0,
                                half * std::sqrt(2.0));
        contained_ = size_ <= half;
        break;
    case DotShape::Square:
        aspect_ = 1;
        // The half-side follows directly: period 10, share 0.25 give 2.5, a side of 5 and area 25.
        // Since share is at most 1 the square never leaves its cell.
        size_ = half * std::sqrt(share);
        contained_ = true;
        break;
    case DotShape::Elliptical:
        // Stretching the minor axis by 1 / aspect maps the ellipses to disks and the square
        // cells to rectangles, so the same cut-by-the-cell argument holds.
        aspect_ = std::clamp(aspect, 0.5, 1.0);
        size_ = solveIncreasing(
            [&](double a) { return aspect_ * diskRectArea(a, half, half / aspect_); }, area_, 0,
            std::hypot(half, half / aspect_));
        contained_ = size_ <= half;
        break;
    }
}

// Negative inside the element, positive outside, measured from the element's centre at offset (du,
// dv) in pixels.
double Lattice::local(double du, double dv) const {
    switch (shape_) {
    case DotShape::Round:
        return std::hypot(du, dv) - size_;
    case DotShape::Square: {
        const double qx = std::fabs(du) - size_, qy = std::fabs(dv) - size_;
        // Box distance: exact outside the square, minus the distance to the nearest side inside.
        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0);
    }
    case DotShape::Elliptical: {
        // A zero-size ellipse is a point, so the distance is from the centre.
        if (size_ <= 0) return std::hypot(du, dv);
        const double b = aspect_ * size_;
        // Scaled by the minor semi-axis the function changes by at most 1 per pixel, so it
        // never exceeds the true distance to the ellipse.
        return b * (std::hypot(du / size_, dv / b) - 1);
    }
    }
    return Far;
}

// Linear scan, so each query costs one step per left-out element.
bool Lattice::isMissing(int i, int j) const {
    for (const auto& m : missing_)
        if (m.first == i && m.second == j) return true;
    return false;
}

// Rotates into lattice units, rounds to the nearest cell (i, j) and keeps the offset from its
// centre in pixels.
double Lattice::elementDistance(double x, double y) const {
    const double dx = x - cx_, dy = y - cy_;
    const double u = (dx * cos_ - dy * sin_) / p_;
    const double v = (dx * sin_ + dy * cos_) / p_;
    const double fi = std::floor(u + 0.5), fj = std::floor(v + 0.5);
    const double du = (u - fi) * p_, dv = (v - fj) * p_;
    const int i = int(fi), j = int(fj);
    double d = Far;
    if (contained_) {
        // Every element stays in its cell: the own element decides inside, and the cell border
        // bounds the distance to the neighbours.
        const double own = isMissing(i, j) ? Far : local(du, dv);
        // Outside the own element the distance to the cell border bounds the distance to every
        // neighbour, so the result may be below the true distance but is never above it. A
        // left-out own cell gives just that border bound.
        d = own < 0 ? own : std::min(own, 0.5 * p_ - std::max(std::fabs(du), std::fabs(dv)));
    } else {
        // Overlapping elements are still no larger than to reach from the adjacent cells, so the 3
        // × 3 block of cells around the point settles the distance.
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
                if (!isMissing(i + di, j + dj)) d = std::min(d, local(du - di * p_, dv - dj * p_));
    }
    // Extra elements are tested on every query and are never affected by the left-out list.
    for (const auto& e : extra_)
        d = std::min(d, local((u - e.first) * p_, (v - e.second) * p_));
    return d;
}

std::pair<double, double> Lattice::place(double u, double v) const {
    // Inverse of the rotation in elementDistance: lattice coordinates to image pixels.
    return {cx_ + p_ * (u * cos_ + v * sin_), cy_ + p_ * (-u * sin_ + v * cos_)};
}

std::vector<std::pair<double, double>> Lattice::placesInside(bool between) const {
    // Square elements reach half-diagonal farther, so their extent is size·√2.
    double extent = size_;
    if (shape_ == DotShape::Square) extent = size_ * std::sqrt(2.0);
    // A 2-pixel margin beyond the element's extent keeps chosen places wholly inside the image.
    const double m = extent + 2;
    // Lattice coordinates of the image corners bound the places to look at.
    double umin = 1e18, umax = -1e18, vmin = 1e18, vmax = -1e18;
    // The map to lattice coordinates is linear, so the image corners bound it; the loops add one
    // cell on each side.
    for (double x : {0.0, double(SynthWidth)})
        for (double y : {0.0, double(SynthHeight)}) {
            const double dx = x - cx_, dy = y - cy_;
            const double u = (dx * cos_ - dy * sin_) / p_, v = (dx * sin_ + dy * cos_) / p_;
            umin = std::min(umin, u), umax = std::max(umax, u);
            vmin = std::min(vmin, v), vmax = std::max(vmax, v);
        }
    std::vector<std::pair<double, double>> out;
    // Between places are offset by half a cell, at the corner shared by four elements.
    const double off = between ? 0.5 : 0.0;
    for (int i = int(std::floor(umin)) - 1; i <= int(std::ceil(umax)) + 1; ++i)
        for (int j = int(std::floor(vmin)) - 1; j <= int(std::ceil(vmax)) + 1; ++j) {
            const auto [x, y] = place(i + off, j + off);
            if (x >= m && y >= m && x <= SynthWidth - m && y <= SynthHeight - m)
                out.emplace_back(i + off, j + off);
        }
    return out;
}

// --- Pattern ---------------------------------------------------------------------------------

Pattern::Pattern(const Scene& scene) : scene_(scene) {
    const Material& mat = scene_.material;
    // Dark and light are the lower and higher reflectance of ink and paper, whichever of the two
    // is ink.
    dark_ = std::min(mat.ink, mat.paper);
    light_ = std::max(mat.ink, mat.paper);
    // Coverage thus takes between 1 and 1024 samples for a pixel near an edge.
    scene_.supersampling = std::clamp(scene_.supersampling, 1, 32);

    truth_.kind = kindName(scene_.kind);
    truth_.PixelperInch = scene_.PixelperInch;
    truth_.umPerPixel = umPerPixel(scene_.PixelperInch);
    truth_.inkDark = mat.ink <= mat.paper;
    truth_.blurSigma = scene_.blurSigma;
    truth_.seed = scene_.seed;

    const double um = truth_.umPerPixel;
    switch (scene_.kind) {
    case PatternKind::Blank:
        // The whole image is paper: 0 % dark when ink is the darker, 100 % otherwise.
        truth_.darkShare = truth_.inkDark ? 0 : 100;
        break;
    case PatternKind::Screen:
        buildScreen();
        break;
    case PatternKind::Lines:
    case PatternKind::SingleLine: {
        const LineParams& l = scene_.lines;
        const double a = l.angleDeg * Pi / 180;
        // (nx_, ny_) is the unit normal of the lines; darkDistance projects onto it from the image
        // centre.
        nx_ = std::sin(a);
        ny_ = std::cos(a);
        // The period has a floor of 1e-6 px and a negative width counts as 0.
        linePeriod_ = std::max(pixelsFromUm(l.periodUm, scene_.PixelperInch), 1e-6);
        halfWidth_ = 0.5 * std::max(pixelsFromUm(l.widthUm, scene_.PixelperInch), 0.0);
        lineOffset_ = pixelsFromUm(l.offsetUm, scene_.PixelperInch);
        truth_.angleDeg = l.angleDeg;
        truth_.lineWidthUm = 2 * halfWidth_ * um;
        truth_.lineWidthPx = 2 * halfWidth_;
        // Only repeating lines get a period and an area; a single line is described by its width
        // alone.
        if (scene_.kind == PatternKind::Lines) {
            truth_.linePeriodUm = linePeriod_ * um;
            truth_.lineFrequencyLcm = 10000.0 / truth_.linePeriodUm;
            truth_.periodPx = linePeriod_;
            truth_.periodUm = truth_.linePeriodUm;
            // Capped at 100 % once the width reaches the period: width 30 µm at period 100 µm
            // gives 30 %.
            truth_.dotArea = 100 * std::min(2 * halfWidth_ / linePeriod_, 1.0);
            truth_.darkShare = truth_.inkDark ? truth_.dotArea : 100 - truth_.dotArea;
        }
        break;
    }
    case PatternKind::MicroCells:
        buildCells();
        break;
    case PatternKind::Multibeam:
        buildMultibeam();
        break;
    }

    // Dust lying on the sample.
    Rng rng(streamSeed(scene_.seed, TagDust));
    for (int k = 0; k < scene_.dust; ++k) {
        Speck s;
        s.x = rng.uniform(0, SynthWidth);
        s.y = rng.uniform(0, SynthHeight);
        s.radius = rng.uniform(2, 9);
        s.opacity = rng.uniform(0.5, 0.9);
        truth_.dust.push_back(s);
    }
}

void Pattern::buildScreen() {
    const ScreenParams& s = scene_.screen;
    // A ruling below 1e-3 is raised to it, which keeps the period finite.
    const double p = periodFromRuling(std::max(s.rulingLcm, 1e-3), scene_.PixelperInch);
    const double a = std::clamp(s.dotArea, 0.0, 100.0) / 100;
    // With holes the lattice draws the openings, with share 1 − a, in the other colour: Auto at 70
    // % draws holes of 30 %.
    const bool holes = s.elements == Elements::Holes || (s.elements == Elements::Auto && a > 0.5);
    elementsDark_ = holes ? !truth_.inkDark : truth_.inkDark;
    const double a0 = s.angleDeg * Pi / 180;
    // The phase moves the centre by phaseU and phaseV periods along the rotated lattice axes, the
    // same axes that place uses.
    const double cx = 0.5 * SynthWidth + p * (s.phaseU * std::cos(a0) + s.phaseV * std::sin(a0));
    const double cy = 0.5 * SynthHeight + p * (-s.phaseU * std::sin(a0) + s.phaseV * std::cos(a0));
    lattice_ = Lattice(p, s.angleDeg, s.shape, holes ? 1 - a : a, s.aspect, cx, cy);

    const double um = truth_.umPerPixel;
    truth_.rulingLcm = s.rulingLcm;
    truth_.rulingLpi = s.rulingLcm * 2.54;
    truth_.periodPx = p;
    truth_.periodUm = p * um;
    truth_.angleDeg = s.angleDeg;
    truth_.shape = shapeName(s.shape);
    truth_.elements = holes ? "holes" : "dots";
    truth_.dotArea = 100 * a;
    truth_.darkShare = truth_.inkDark ? 100 * a : 100 * (1 - a);
    truth_.elementsDark = elementsDark_;
    truth_.elementAreaPx = lattice_.elementArea();
    truth_.elementAreaUm2 = lattice_.elementArea() * um * um;
    // Diameter of the circle with the element's area, whatever the shape.
    truth_.elementDiameterUm = 2 * std::sqrt(lattice_.elementArea() / Pi) * um;
    truth_.elementSizeUm = 2 * lattice_.size() * um;
    if (s.shape == DotShape::Elliptical)
        truth_.elementMinorUm = truth_.elementSizeUm * lattice_.aspect();
    truth_.elementsTouch = lattice_.touches();
    truth_.printedArea = truth_.dotArea;

    // Texture: the elements' own colour only on the micro dots inside them.
    if (s.texturePeriodUm > 0) {
        // Textured elements keep their colour only where round micro dots of share t lie, on a
        // second lattice with the same angle and centre. The dark share is worked out as element
        // share times t: dots of 30 % with t 50 % give 15 % element colour.
        const double t = std::clamp(s.textureArea, 0.0, 100.0) / 100;
        textured_ = true;
        textureLattice_ = Lattice(pixelsFromUm(s.texturePeriodUm, scene_.PixelperInch), s.angleDeg,
                                  DotShape::Round, t, 1, cx, cy);
        const double elementShare = (holes ? 1 - a : a) * t;
        const double dark = elementsDark_ ? elementShare : 1 - elementShare;
        truth_.darkShare = 100 * dark;
        // The printed area is the ink's share, whichever colour the ink is.
        truth_.printedArea = truth_.inkDark ? 100 * dark : 100 * (1 - dark);
    }
    // Only screens get missing and extra elements; cells and multibeam have none.
    pickMissingAndExtra(lattice_);
}

void Pattern::pickMissingAndExtra(Lattice& l) {
    // A partial shuffle picks distinct places; the places are listed in a fixed order, so the
    // choice depends on the seed only.
    auto pick = [&](bool between, int count, uint64_t tag) {
        auto places = l.placesInside(between);
        Rng rng(streamSeed(scene_.seed, tag));
        std::vector<std::pair<double, double>> chosen;
        for (int k = 0; k < count && k < int(places.size()); ++k) {
            const uint32_t r = k + rng.below(uint32_t(places.size() - k));
            std::swap(places[k], places[r]);
            chosen.push_back(places[k]);
        }
        return chosen;
    };
    for (const auto& [u, v] : pick(false, scene_.screen.missingDots, TagMissing)) {
        // Left-out places are whole cells, so their lattice coordinates are rounded to cell
        // indices.
        l.leaveOut(int(std::lround(u)), int(std::lround(v)));
        truth_.missing.push_back(l.place(u, v));
    }
    for (const auto& [u, v] : pick(true, scene_.screen.extraDots, TagExtra)) {
        l.addExtra(u, v);
        truth_.extra.push_back(l.place(u, v));
    }
}

namespace {
// Share of the cell that an opening o covers: square openings (o/p)² with o capped at p, round
// ones the disk of diameter o cut by the cell. Period 10 and opening 8 give 0.64 for squares.
double openingShare(const MicroCellParams& c, double p, double o) {
    if (c.shape == DotShape::Square) return std::pow(std::min(o, p) / p, 2);
    return diskRectArea(0.5 * o, 0.5 * p, 0.5 * p) / (p * p);
}
} // namespace

void Pattern::buildCells() {
    const MicroCellParams& c = scene_.cells;
    const double ppi = scene_.PixelperInch;
    const double p = std::max(pixelsFromUm(c.periodUm, ppi), 1e-3);
    const double share = openingShare(c, p, pixelsFromUm(c.openingUm, ppi));
    elementsDark_ = !c.openingsLight;
    // Cells are centred on the image with no phase.
    lattice_ = Lattice(p, c.angleDeg, c.shape, share, 1, 0.5 * SynthWidth, 0.5 * SynthHeight);

    const double um = truth_.umPerPixel;
    truth_.periodPx = p;
    truth_.periodUm = p * um;
    // 10000 µm per cm divided by the period: 50 µm gives 200 lines per cm.
    truth_.rulingLcm = 10000.0 / truth_.periodUm;
    truth_.rulingLpi = truth_.rulingLcm * 2.54;
    truth_.angleDeg = c.angleDeg;
    truth_.shape = shapeName(c.shape);
    truth_.elements = "cells";
    truth_.elementsDark = elementsDark_;
    truth_.dotArea = 100 * share;
    truth_.darkShare = elementsDark_ ? 100 * share : 100 * (1 - share);
    truth_.elementAreaPx = lattice_.elementArea();
    truth_.elementAreaUm2 = lattice_.elementArea() * um * um;
    truth_.elementDiameterUm = 2 * std::sqrt(lattice_.elementArea() / Pi) * um;
    truth_.elementSizeUm = 2 * lattice_.size() * um;
    truth_.elementsTouch = lattice_.touches();
}

void Pattern::buildMultibeam() {
    const MultibeamParams& m = scene_.multibeam;
    const MicroCellParams& c = m.surface;
    const double ppi = scene_.PixelperInch;
    const double p = std::max(pixelsFromUm(c.periodUm, ppi), 1e-3);
    const double outside = openingShare(c, p, pixelsFromUm(c.openingUm, ppi));
    const double inside = openingShare(c, p, pixelsFromUm(m.stripeOpeningUm, ppi));
    elementsDark_ = !c.openingsLight;
    lattice_ = Lattice(p, c.angleDeg, c.shape, outside, 1, 0.5 * SynthWidth, 0.5 * SynthHeight);
    // The stripe lattice shares period, angle and centre with the surface and differs only in
    // opening, so cells line up across a stripe border.
    stripeLattice_ =
        Lattice(p, c.angleDeg, c.shape, inside, 1, 0.5 * SynthWidth, 0.5 * SynthHeight);
    stripeX0_ = 0.5 * SynthWidth + pixelsFromUm(m.stripeOffsetUm, ppi);
    // Stripe period at least 1 px; the stripe width is capped at the period.
    stripePeriod_ = std::max(pixelsFromUm(m.stripePeriodUm, ppi), 1.0);
    stripeHalf_ = 0.5 * std::min(pixelsFromUm(m.stripeWidthUm, ppi), stripePeriod_);

    const double um = truth_.umPerPixel;
    auto darkOf = [&](double share) { return elementsDark_ ? 100 * share : 100 * (1 - share); };
    truth_.periodPx = p;
    truth_.periodUm = p * um;
    truth_.rulingLcm = 10000.0 / truth_.periodUm;
    truth_.rulingLpi = truth_.rulingLcm * 2.54;
    truth_.angleDeg = c.angleDeg;
    truth_.shape = shapeName(c.shape);
    truth_.elements = "cells";
    truth_.elementsDark = elementsDark_;
    truth_.elementAreaPx = lattice_.elementArea();
    truth_.elementAreaUm2 = lattice_.elementArea() * um * um;
    truth_.elementDiameterUm = 2 * std::sqrt(lattice_.elementArea() / Pi) * um;
    truth_.elementSizeUm = 2 * lattice_.size() * um;
    truth_.dotArea = 100 * outside;
    truth_.stripeWidthUm = 2 * stripeHalf_ * um;
    truth_.stripePeriodUm = stripePeriod_ * um;
    truth_.stripeDarkShare = darkOf(inside);
    truth_.surfaceDarkShare = darkOf(outside);
    // f is the stripe fraction of the width: width 20 and period 100 give 0.2, and the dark share
    // is 0.2 of the stripe share plus 0.8 of the surface share.
    const double f = 2 * stripeHalf_ / stripePeriod_;
    truth_.darkShare = f * truth_.stripeDarkShare + (1 - f) * truth_.surfaceDarkShare;
    // Lists every stripe whose span reaches into [0, SynthWidth), starting with the first whose
    // right edge lies right of 0; edges are not clipped to the image.
    const int k0 = int(std::floor((-stripeHalf_ - stripeX0_) / stripePeriod_));
    for (int k = k0; stripeX0_ + k * stripePeriod_ - stripeHalf_ < SynthWidth; ++k) {
        const double xc = stripeX0_ + k * stripePeriod_;
        if (xc + stripeHalf_ > 0) truth_.stripes.emplace_back(xc - stripeHalf_, xc + stripeHalf_);
    }
}

// Negative inside the dark area, positive outside; its size never exceeds the true distance to the
// border, which coverage relies on.
double Pattern::darkDistance(double x, double y) const {
    switch (scene_.kind) {
    case PatternKind::Blank:
        return truth_.inkDark ? Far : -Far;
    case PatternKind::Screen:
    case PatternKind::MicroCells: {
        double d = lattice_.elementDistance(x, y);
        // Inside a textured element only its micro dots keep its colour: the intersection, whose
        // distance bound is the larger of the two.
        if (textured_) d = std::max(d, textureLattice_.elementDistance(x, y));
        // Light elements make the area outside them the dark one.
        return elementsDark_ ? d : -d;
    }
    case PatternKind::Lines:
    case PatternKind::SingleLine: {
        double s = (x - 0.5 * SynthWidth) * nx_ + (y - 0.5 * SynthHeight) * ny_ - lineOffset_;
        // Folds the coordinate into the nearest period so every line is measured from its own
        // centre.
        if (scene_.kind == PatternKind::Lines) s -= linePeriod_ * std::floor(s / linePeriod_ + 0.5);
        const double d = std::fabs(s) - halfWidth_;
        return truth_.inkDark ? d : -d;
    }
    case PatternKind::Multibeam: {
        double t = x - stripeX0_;
        t -= stripePeriod_ * std::floor(t / stripePeriod_ + 0.5);
        const double band = std::fabs(t) - stripeHalf_;
        // Inside a stripe band the stripe lattice decides, outside the surface lattice. Capping
        // the size by the distance to the band border keeps the bound valid where the two lattices
        // meet.
        double d = (band < 0 ? stripeLattice_ : lattice_).elementDistance(x, y);
        if (!elementsDark_) d = -d;
        const double mag = std::min(std::fabs(d), std::fabs(band));
        return d < 0 ? -mag : mag;
    }
    }
    return Far;
}

double Pattern::coverage(int px, int py, double dx, double dy) const {
    // The sample is shifted by (dx, dy), so the pixel at px reads the sample at px − dx.
    const double sx = px - dx, sy = py - dy;
    const double d = darkDistance(sx + 0.5, sy + 0.5);
    // A pixel centre farther than half its diagonal from every edge lies wholly on one side.
    if (d >= HalfDiagonal) return 0;
    if (d <= -HalfDiagonal) return 1;
    // Stratified samples with a jitter fixed by the place on the sample: no systematic bias
    // along straight edges, the same result on every run, and a sample moved by whole pixels
    // renders the same pixels.
    const int n = scene_.supersampling;
    // The seed comes from the whole sample pixel; the cast through int32 keeps negative
    // coordinates distinct.
    const auto ix = uint32_t(int32_t(std::floor(sx))), iy = uint32_t(int32_t(std::floor(sy)));
    uint64_t st = streamSeed(scene_.seed, TagJitter, (uint64_t(iy) << 32) | ix);
    int count = 0;
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const uint64_t h = splitMix64(st);
            // Each jitter takes 24 bits of the hash and scales them into [0, 1).
            const double jx = double(h >> 40) * (1.0 / 16777216.0);
            const double jy = double((h >> 16) & 0xFFFFFF) * (1.0 / 16777216.0);
            // One sample per subcell (l, k) of an n × n grid, moved within that subcell by the
            // jitter.
            if (darkDistance(sx + (l + jx) / n, sy + (k + jy) / n) < 0) ++count;
        }
    return double(count) / (n * n);
}

double Pattern::grain(double x, double y) const {
    const uint64_t s = streamSeed(scene_.seed, TagGrain);
    // Two octaves of value noise with periods of 7 and 29 pixels, weighted 0.6 and 0.4, the coarse
    // one on seed + 1.
    return 0.6 * valueNoise(x / 7.0, y / 7.0, s) + 0.4 * valueNoise(x / 29.0, y / 29.0, s + 1);
}

// --- names and truth -------------------------------------------------------------------------

Truth describe(const Scene& scene) {
    // Builds a whole Pattern, dust and random choices included, just to return its truth.
    return Pattern(scene).truth();
}

const char* kindName(PatternKind k) {
    switch (k) {
    case PatternKind::Blank:
        return "blank";
    case PatternKind::Screen:
        return "screen";
    case PatternKind::Lines:
        return "lines";
    case PatternKind::SingleLine:
        return "line";
    case PatternKind::MicroCells:
        return "cells";
    case PatternKind::Multibeam:
        return "multibeam";
    }
    return "?";
}

const char* shapeName(DotShape s) {
    switch (s) {
    case DotShape::Round:
        return "round";
    case DotShape::Square:
        return "square";
    case DotShape::Elliptical:
        return "elliptical";
    }
    return "?";
}

// Only the exact names kindName returns are accepted; on failure k is left unchanged.
bool parseKind(const std::string& s, PatternKind& k) {
    for (auto c : {PatternKind::Blank, PatternKind::Screen, PatternKind::Lines,
                   PatternKind::SingleLine, PatternKind::MicroCells, PatternKind::Multibeam})
        if (s == kindName(c)) {
            k = c;
            return true;
        }
    return false;
}

bool parseShape(const std::string& s, DotShape& sh) {
    for (auto c : {DotShape::Round, DotShape::Square, DotShape::Elliptical})
        if (s == shapeName(c)) {
            sh = c;
            return true;
        }
    return false;
}

// A round-dot film screen with a blur of 1 pixel; every other field keeps its default.
Scene calibrationTarget(double rulingLcm, double dotArea) {
    Scene s;
    s.kind = PatternKind::Screen;
    s.material = filmMaterial();
    s.screen.rulingLcm = rulingLcm;
    s.screen.dotArea = dotArea;
    s.screen.shape = DotShape::Round;
    s.screen.elements = Elements::Dots;
    s.blurSigma = 1.0;
    return s;
}

Material lamsMaterial() {
    return {0.92, 0.07, 0.02};
}
Material plateMaterial() {
    return {0.85, 0.36, 0.05};
}
Material filmMaterial() {
    return {0.05, 0.97, 0.0};
}

} // namespace taviron::synth
