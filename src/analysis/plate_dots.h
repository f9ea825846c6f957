#pragma once
// The plane and dot work of the Plate page's procedures: dot sizes with an edge weight, and the
// local-threshold plate analysis (segmentation against a tiled local threshold, with or without
// the dilatation that closes small gaps of solid dots, then the alternatives). The page's
// handlers in app/ add the display, the record and the labels.

#include <cstdint>
#include <functional>

#include "analysis/analysis_context.h"
#include "imaging/plane.h"

namespace taviron {

// Reports the progress position (0 to 100) of a long step; may be empty.
using PlateProgressFn = std::function<void(int percent)>;

// Measures every dot of the chain that does not touch the border: GetDotSize on FromBit
// (THDotVoid 255, channel 0) gives area a and edge length e; fsize = Round(a + e × edgeWeight),
// fedge = e. ctx.MaxDot becomes the dot with the largest fsize (the first of equals).
void MeasurePlateDots(AnalysisContext& ctx, const Plane& FromBit, double edgeWeight);

// Parameters of the local-threshold plate analysis.
struct KPlateParams {
    bool dilate = false;      // P > 0: close the gaps of solid dots before segmenting
    int aTol = 10;            // dot size tolerance in percent
    int Screening = 0;        // fixed screen period in pixels, 0 = none
    double edgeWeight = -2.9; // weight of the edge length in the dot size (0 or ADDEDGEK)
};

// The analysis proper of AnalyzeKPlate, after the caller cleared the result and the grid:
// local threshold map of dbmp (GetLocalTH, Limit 255, q 170, dim 4); with dilate the gaps are
// closed through rbmp (DilatationLTH dim 9 level 2 into W, dim 3 level 47 into rbmp), W becomes
// that binary-like plane and the threshold plane 128. rbmp becomes a copy of dbmp; W is
// segmented inside (10, 10)..(width − 10, height − 10) with the edge overlay into rbmp, specks
// below 3 pixels go, inner dots are found, the dots are measured on W (MeasurePlateDots) and the
// alternatives formed (GetAlternativen with aTol, 2 × aTol, Screening, fuzzy = aTol > 50).
// ctx.ActAlternative is the first alternative; ResAvail is set. Progress 20, 50, 80, 100.
// W is a work plane of the caller (reused between calls); its content on return is the plane
// that was segmented.
void AnalyzeKPlateDots(AnalysisContext& ctx, const Plane& dbmp, Plane& rbmp, Plane& W,
                       const KPlateParams& p, const PlateProgressFn& progress);

// The manual plate selection's segmentation: the whole of dbmp against ctx.ThImage (filled by
// the caller) with the edge overlay into rbmp, every non-border dot measured with edgeWeight
// (ADDEDGE). Progress 20 after the segmentation, 50 after the measures. The caller cleared the
// previous result.
void SegmentManualPlate(AnalysisContext& ctx, const Plane& dbmp, Plane& rbmp, double edgeWeight,
                        const PlateProgressFn& progress);

} // namespace taviron
