#pragma once
// Multibeam stripes of the Structure page (StructureStreifen, type MT_PLATEWSI): the local light
// share of the surface sampled every 10 µm in 97 × 97 windows, the column profile of the
// darkness, the stripe located in it, and the dominant darkness inside the stripe.
//
// The window runs the procedure, shows the sample picture (rbmp), the profile picture
// StripImage and the histogram picture PlateStructHist, and the two service pictures are
// written into the program folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "imaging/plane.h"

namespace taviron {

class Language;

constexpr int StripeHalfWindow = 48; // each sample counts the 97 × 97 pixels around its point
constexpr int StripImageHeight = 120;
constexpr int StripeHistBins = 101;

// One sample: light share v in per mille, the sample point's x and its y + 10 (text position).
struct StripeSample {
    int32_t v = 0, x = 0, y = 0;
};

// A number of the sample picture: its text, anchor (centre, top) and box grey.
struct SampleText {
    int x = 0, y = 0;
    std::string text;
    uint8_t grey = 0;
};

struct StripeResult {
    int G = 0, K = 0;                  // sample columns and rows
    std::vector<StripeSample> samples; // [g + k × G]
    int threshold = 0;                 // (TH + l) div 2
    std::vector<uint32_t> P;           // column profile: sum of the darkness X of each column
    std::vector<int32_t> H;            // darkness histogram of the stripe window (0..100)
    int V = 0;                         // its mode
    int M = 0;                         // mean light share, per mille
    int c = 0, li = 0, ri = 0, e = 0;  // stripe centre, window, last profile column
    double R = 0;                      // dominant darkness of the stripe (percent)
    bool hasR = false;                 // a sample lay inside the stripe window
    double left = 0, right = 0;        // stripe edges in the profile (sample columns)
    double widthUm = 0;                // stripe width between them (0: no stripe found)
    int bandX0 = 0, bandX1 = -1;       // pixel columns whose samples lie inside the stripe
    std::string message;               // why there is no stripe darkness
    std::vector<SampleText> texts;     // the numbers drawn on the sample picture
    Plane structImg, sobel;            // the pictures written as STRUCTIMG.bmp and SOBEL.bmp
    Plane StripImage;                  // profile picture (3e + 2) × 120
    Plane PlateStructHist;             // stripe histogram picture 105 × 147
    std::string fileError;             // why a service picture could not be written
};

// Grey s of a sample's light share v (per mille) and its darkness X in percent.
int sampleGrey(int v);
int sampleDarkness(int v);

// Light share (per mille) of each sample window: the share of pixels whose byte 0 is above
// the threshold plane, from an integral image of that test; windows are clipped to the plane,
// an empty window has 0. Sample points: x0 + Round(g J), h + Round(k J) while inside h of the
// border; J is at least one pixel.
void sampleLightShares(const Plane& grey, const TIntImage& thresholds, double J, int x0,
                       StripeResult& res, ProgressSink& sink);

// Centre of the stripe in the profile: from G div 2, the centroid (squared weights) of the
// columns c ± halfWidth, repeated until it stays put (at most 21 passes).
int stripeCentre(const std::vector<uint32_t>& P, int G, int halfWidth);

// Edges of the stripe around column c of the column profile P (G columns, K rows): where the
// mean darkness crosses the middle between the stripe's centre and the lightest columns, linear
// between columns. False when the profile shows no stripe or the stripe runs out of the picture.
bool stripeEdges(const std::vector<uint32_t>& P, int G, int K, int c, double& left,
                 double& right);

// R of the stripe histogram: the bins above a third of the mode's count, weighted by their
// squared counts: S1 / S0 − 1 with S0 = Σ H², S1 = Σ (i + 1) H².
double stripeDarkness(const std::vector<int32_t>& H, int V);

// Smoothed twice, then the horizontal gradient 2 (b[g + 1] − b[g]) + 128 of each row.
Plane sobelPicture(const Plane& structImg);

// LocalDensbtnClick: the record is cleared first; MyMess.DotArea := R (or nothing without a
// sample in the stripe), labels SDotAreaRes, DotCapStruct, StructResLabel; rbmp is the sample
// picture (numbers drawn when fonts are available); the two service pictures are written into
// homeDir (atomic; a failure is reported in fileError, the measurement still stands). MESSTYPE
// and MyMess.aType become MT_PLATEWSI.
StripeResult LocalDensbtnClick(Workbench& wb, AnalysisContext& ctx, int Gravurewidth,
                               const std::filesystem::path& homeDir, const Language* lang,
                               ProgressSink& sink);

} // namespace taviron
