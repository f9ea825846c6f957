#pragma once
// The common result display of the LAMS page (ShowMaskAlternative): dot area, ruling, angle,
// edge factor, the three size classes of the tolerance with their counts, diameters and sizes,
// the standard deviations, the size histogram picture, and the overlay that paints every dot of
// the class in the colour of its size class.
//
// The mask procedures (mask_measure.h) and the image view (after a mouse edit of the class) call
// it; it fills the workbench's record and labels and draws into rbmp.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/class_types.h"
#include "app/progress.h"
#include "app/workbench.h"

namespace taviron {

class Language;

// Size of the histogram picture MaskHistImg.
constexpr int MaskHistWidth = 400;
constexpr int MaskHistHeight = 150;

// What the operator chose on the page, and how the view is refreshed.
struct MaskParams {
    double GLScreen = 0;        // fixed screen period in pixels; 0: the class period is used
    std::string TolEdit = "10"; // size tolerance in percent of the class size
    std::string WSILcm = "564"; // nominal pixel pattern ruling in the displayed ruling unit
    int DSF = 0;                // grid annotation: 0 diameter, 1 size, 2 area percent
    const Language* lang = nullptr;
    // The display pipeline (UpdateImage): rebuilds dbmp and rbmp from ibmp with the page's
    // display settings. Without one, rbmp becomes a copy of dbmp.
    std::function<void(Workbench&)> UpdateImage;
};

// A text of the grid annotation or the histogram picture: anchor point and alignment.
struct PlaneText {
    int x = 0, y = 0;
    std::string text;
    bool centred = false;
    bool operator==(const PlaneText&) const = default;
};

// What the page shows besides the labels of the workbench.
struct MaskView {
    Plane MaskHistImg{MaskHistWidth, MaskHistHeight}; // size histogram picture
    std::array<uint16_t, 401> histBins{};             // its bins (larger dots left of 200)
    std::vector<PlaneText> gridTexts;                 // grid annotation written into rbmp
    std::string WSILcm;     // the pixel pattern edit as rewritten (pattern measurement)
    bool dotDetails = true; // LAMSDotDetailspanel shown (dot measurements only)
};

// Size classes of the tolerance.
enum class SizeClass { Within, Large, Small };
// Within when area − delta < fsize < area + delta; large when fsize ≥ area + delta; small
// otherwise (fsize ≤ area − delta).
SizeClass sizeClassOf(double fsize, double area, double delta);

// Histogram bin of a dot: Round(200 + deviation), limited to 0 .. 400, where the deviation is
// (class size − fsize) as a displayed size.
int maskHistBin(double classArea, double fsize, const Units& units);

// Sample standard deviations of the sizes and the diameters 2·√(s / π) of the class's dots that
// have its colour, are no border dots and whose centroid lies in the margin rectangle
// [D, 1279 − D) × [D, 1023 − D): √((Σx² / n − x̄²) · n / (n − 1)); 0 for n < 2 or a radicand
// below 1e-11.
struct SizeSpread {
    int n = 0;
    double size = 0;     // pixels²
    double diameter = 0; // pixels
};
SizeSpread maskSizeSpread(const TSortedDotList& tList, int D);

// ShowMaskAlternative(tList, DSF, ShowGrid): fills MyMess (DotArea, LCM, Alpha, EdgeFaktor,
// StdDevDiam, StdDevSize, DSTol, the diameters, sizes and counts) and the labels of the LAMS
// page, draws the class's dots and cells into rbmp, the grid annotation when ShowGrid is set,
// and the size histogram into view.MaskHistImg. A null class shows counts of 0 and nothing else.
void ShowMaskAlternative(Workbench& wb, AnalysisContext& ctx, const TSortedDotList* tList, int DSF,
                         bool ShowGrid, const MaskParams& params, MaskView& view,
                         ProgressSink& sink);

// Draws texts into a plane with the font family and pixel size given, blue on an opaque white
// background. Needs a running QGuiApplication (fonts); without one nothing is drawn and false is
// returned.
bool drawPlaneTexts(Plane& plane, const std::vector<PlaneText>& texts, const char* family,
                    int pointSize, uint32_t rgb, bool opaque);

} // namespace taviron
