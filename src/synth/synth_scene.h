#pragma once
// What the image generator draws: the sample (a halftone screen, line patterns, surface micro
// cells, multibeam stripes) with its material, and the optics in front of it. All lengths of the
// sample are given in the units the measuring pages report (rulings in lines per cm, lengths in
// µm, dot areas in percent) and turned into pixels with the image scale PixelperInch.
//
// Image coordinates: x to the right, y downward; pixel (x, y) covers [x, x + 1) × [y, y + 1).
// Angles are in degrees, counter-clockwise as the image is shown: a screen at angle a has its
// lattice axes along (cos a, −sin a) and (sin a, cos a) in image coordinates.

#include <cstdint>
#include <string>
#include <vector>

namespace taviron::synth {

constexpr double DefaultPixelperInch = 43000.0;
constexpr int SynthWidth = 1280;
constexpr int SynthHeight = 1024;

inline double umPerPixel(double ppi) {
    return 25400.0 / ppi;
}
inline double pixelsFromUm(double um, double ppi) {
    return um * ppi / 25400.0;
}
// Period in pixels of a screen of the given ruling in lines per cm.
inline double periodFromRuling(double rulingLcm, double ppi) {
    return ppi / (2.54 * rulingLcm);
}

enum class PatternKind { Blank, Screen, Lines, SingleLine, MicroCells, Multibeam };
enum class DotShape { Round, Square, Elliptical };
// What a screen draws as its elements: the printing dots, or the non-printing holes between the
// printing area. Auto draws dots up to 50 % and holes above, as screens are built.
enum class Elements { Auto, Dots, Holes };

// Reflectance of the printing parts (ink) and of the rest (paper), relative to the bare
// substrate of the zero image (1.0 = as bright as the zero image), and the relative strength of
// a smooth texture of the surface.
struct Material {
    double ink = 0.05;
    double paper = 0.97;
    double grain = 0.0;
};
// LAMS mask: the printing dots are ablated, so they are light in the dark mask layer.
Material lamsMaterial();
// Photopolymer plate: the flat dot tops reflect, so the printing dots are light on the darker,
// textured floor (the plate analysis reports the complement of a dark class).
Material plateMaterial();
// Film: black emulsion dots on clear film.
Material filmMaterial();

struct ScreenParams {
    double rulingLcm = 60.0;
    double angleDeg = 0.0;
    double dotArea = 10.0; // printing share in percent, 0..100
    DotShape shape = DotShape::Round;
    double aspect = 0.7; // minor / major axis of elliptical dots (major axis along the angle)
    Elements elements = Elements::Auto;
    int missingDots = 0; // elements left out at random lattice places inside the image
    int extraDots = 0;   // elements added between four lattice places
    double phaseU = 0.0; // shift of the lattice along its axes, in periods (0: an element
    double phaseV = 0.0; // centred on the image centre)
    // Textured elements: inside each element its own colour is a lattice of round micro dots of
    // this period (µm; 0: plain elements) covering textureArea percent of the element, the rest
    // is the other colour. A clear hole is then a cluster of clear micro dots.
    double texturePeriodUm = 0.0;
    double textureArea = 50.0;
};

struct LineParams {
    double periodUm = 100.0; // line pattern: distance of the line centres
    double widthUm = 30.0;   // printing line width
    double angleDeg = 0.0;   // direction of the lines (0: horizontal lines)
    double offsetUm = 0.0;   // shift of the lines across their direction from the image centre
};

// Fine surface pattern: square or round cell openings on a regular lattice.
struct MicroCellParams {
    double periodUm = 20.0;
    double angleDeg = 0.0;
    double openingUm = 12.0; // side of a square opening, diameter of a round one
    DotShape shape = DotShape::Square;
    bool openingsLight = true; // openings lighter than the surface around them
};

// Multibeam engraving: vertical stripes across a fine surface pattern; inside a stripe the
// cell openings have another size.
struct MultibeamParams {
    MicroCellParams surface{12.0, 0.0, 7.0, DotShape::Square, true};
    double stripeWidthUm = 60.0;
    double stripePeriodUm = 400.0;
    double stripeOpeningUm = 3.0;
    double stripeOffsetUm = 0.0; // x of one stripe centre from the image centre
};

struct Scene {
    PatternKind kind = PatternKind::Screen;
    double PixelperInch = DefaultPixelperInch;
    Material material = filmMaterial();
    ScreenParams screen;
    LineParams lines;          // Lines and SingleLine
    MicroCellParams cells;     // MicroCells
    MultibeamParams multibeam; // Multibeam
    int dust = 0;              // dark specks lying on the sample
    double blurSigma = 0.0;    // Gaussian edge blur of the optics, pixels
    int supersampling = 8;     // samples per pixel side where a pixel holds an edge
    uint64_t seed = 1;
};

// A dust speck: centre, radius in pixels and how much light it takes away (0..1).
struct Speck {
    double x = 0, y = 0, radius = 0, opacity = 0;
};

// Known truth of a scene, in the units of the measuring pages.
struct Truth {
    std::string kind;
    double PixelperInch = DefaultPixelperInch;
    double umPerPixel = 0;
    bool inkDark = true; // printing parts darker than the rest
    // Printing share of the pattern (screen dot area, line share, cell surface share), percent.
    double dotArea = 0;
    // Dark share of the pattern by its parameters, and measured over the rendered image before
    // blur and dust (the window holds partial cells, so the two differ a little).
    double darkShare = 0;
    double windowDarkShare = 0;
    double windowDotArea = 0;
    // Share actually printed (ink) by the parameters, percent: the dot area of the envelopes
    // (dotArea) with the texture inside the elements taken into account. Equal to dotArea for
    // plain elements.
    double printedArea = 0;

    // Screens and cell lattices.
    double rulingLcm = 0, rulingLpi = 0, periodPx = 0, periodUm = 0, angleDeg = 0;
    std::string shape;
    std::string elements;     // "dots" or "holes"
    bool elementsDark = true; // the drawn elements are dark on light
    double elementAreaPx = 0; // area of one element inside its cell
    double elementAreaUm2 = 0;
    double elementDiameterUm = 0; // diameter of the circle of the element's area
    double elementSizeUm = 0;     // round: diameter; square: side; elliptical: major axis
    double elementMinorUm = 0;    // elliptical: minor axis
    bool elementsTouch = false;   // neighbouring elements overlap or touch
    std::vector<std::pair<double, double>> missing; // centres (pixels) of left-out elements
    std::vector<std::pair<double, double>> extra;   // centres (pixels) of added elements

    // Lines.
    double lineWidthUm = 0, lineWidthPx = 0, linePeriodUm = 0, lineFrequencyLcm = 0;

    // Multibeam stripes.
    double stripeWidthUm = 0, stripePeriodUm = 0;
    double stripeDarkShare = 0, surfaceDarkShare = 0; // dark share inside / outside a stripe
    std::vector<std::pair<double, double>> stripes;   // left and right x of each stripe (pixels)

    // Optics.
    double blurSigma = 0;
    std::vector<Speck> dust;
    uint64_t seed = 0;
};

// A calibration target: round dark dots on film at a known ruling and dot area (the
// configuration's reference values are 50 L/cm and 9.5 %).
Scene calibrationTarget(double rulingLcm = 50.0, double dotArea = 9.5);

// Truth of the scene from its parameters; the window shares are filled by the rendering.
Truth describe(const Scene& scene);

// Text names of the enumerations (used in the truth files and the command line).
const char* kindName(PatternKind k);
const char* shapeName(DotShape s);
bool parseKind(const std::string& s, PatternKind& k);
bool parseShape(const std::string& s, DotShape& sh);

} // namespace taviron::synth
