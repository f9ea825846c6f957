#pragma once
// The line pattern of the LAMS page (AutoLine, type MT_LAMSMG): the dark share of the image
// weighted towards its centre, the dominant and secondary period of the pattern from the
// spectrum, the line width and its spread.

#include <string>

#include "analysis/analysis_context.h"
#include "analysis/subpixel_edge.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "imaging/plane.h"

namespace taviron {

class Language;

struct LinePatternResult {
    double darkShare = 0; // 0..1
    double maxfcm = 0;    // dominant frequency, lines per cm
    int rc = 0;           // GetMaxFreq's comparison; the window shows the composite when < 0
    Plane composite;      // colour picture of the three rings (GetMaxFreq with Show)
};

// Period and frequency texts of a line pattern in the unit mode: the two periods P1, P2 (mm),
// the dominant frequency maxfcm (L/cm) and the secondary ring maxf2 (cycles per 1024 pixels).
struct LinePatternTexts {
    std::string period, freq;
};
LinePatternTexts linePatternTexts(const Units& u, double P1, double P2, double maxfcm,
                                  double maxf2);

// The dark share of a line pattern, weighted towards the centre: the share of pixels darker
// than TH (GetWProc) under the weight model; under the sub-pixel edge model the dark coverage,
// and the lines measured across (MeasureLineProfile).
struct DarkLineShare {
    double share = 0;
    LineProfile profile; // none (width < 0) under the weight model
};
DarkLineShare darkLineShare(const Workbench& wb);
// Width of the dark lines in pixels from the profile, when its line period agrees within 3 %
// with the pattern's dominant frequency maxf (GetMaxFreq); negative otherwise (the width then
// follows from the share and the period).
double darkLineWidthPx(const DarkLineShare& d, double maxf);


// AutoLineClick: fills MyMess (DotArea, and with a dominant frequency on the LAMS page
// LineWidth, LineTol, Periode1, Periode2, Freq1, Freq2) and the labels DotAreaCapMask,
// MaskDotAreaRes, LineWidthRes, FreqLabel and PeriodeLabel; MESSTYPE and MyMess.aType become
// MT_LAMSMG. GetMaxFreq leaves its picture in rbmp.
LinePatternResult AutoLine(Workbench& wb, AnalysisContext& ctx, const Language* lang,
                           ProgressSink& sink);

} // namespace taviron
