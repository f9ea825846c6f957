#pragma once
// Pattern cells: the cells of a fine regular pattern, found in the spectrum of the central
// 1024 × 1024 square and measured one by one in a micro-dot picture. The LAMS pixel pattern
// (AnalyzeWSI) and the Structure page's pattern analysis (AnalyzeWSIPlate) share the search;
// they differ in the micro-dot picture and in the display.
//
// The Structure display (ShowPlateStructAlternative) is the computation of the mask display
// with the Structure page's labels, the Structure tolerance, no edge factor and no
// replacement of the dot area by its complement: the micro dots are the dense parts in the
// brightness and in the density view alike.

#include <functional>
#include <string>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "imaging/fft.h"
#include "measure/mask_display.h"

namespace taviron {

class Language;

// Where the cells' micro dots are re-segmented.
enum class MicroDotPicture {
    Grey,    // dbmp; threshold GetLocalTH(dbmp, 200, q 170, dim 4), density view aHist.TH
    Texture, // inverted texture contrast of dbmp (dim 1), GetLocalTH(200, q 170, dim 4) over
             // it; in the density view dbmp itself at aHist.TH
};

// The pattern search after ClearResult: spectrum of the central square, the strongest ring
// between q − 2 and q + 10 around the nominal ruling's ring q = 1024 / period, band pass, the
// light cells of the binary picture, each cell's micro dot re-segmented in the picture chosen.
// The class (light, distance and angle from the neighbour grid) becomes the only alternative
// and the grid table is filled. The provisional period of the cells is 1024 / ρ, the period of
// the ring found. ruling is in the displayed ruling unit.
PSortedDotList FindPatternCells(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                                double ruling, MicroDotPicture picture, ProgressSink& sink);

// Pattern angle of a spectrum direction w (radians): −180 w / π folded into [0, 90].
double patternAngle(double w);

// Size of the strip histogram picture of the Structure page.
constexpr int PlateStructHistWidth = 105;
constexpr int PlateStructHistHeight = 147;

// What the operator chose on the Structure page.
struct StructureParams {
    std::string TolEditPlate = "10"; // size tolerance in percent
    std::string WSILcmPlate = "564"; // nominal pattern ruling in the displayed ruling unit
    int DSF = 2;                     // grid annotation: 0 diameter, 1 size, 2 area percent
    const Language* lang = nullptr;
    std::function<void(Workbench&)> UpdateImage; // display pipeline; none: rbmp := dbmp
};

// What the Structure pattern analysis shows besides the labels.
struct StructureView {
    MaskView mask; // size histogram (shown in the LAMS page's MaskHistImg), grid
    Plane PlateStructHist{PlateStructHistWidth, PlateStructHistHeight}; // cleared frame
    std::string WSILcmPlate; // the ruling edit as rewritten
};

// ShowPlateStructAlternative(tList, DSF, ShowGrid): values into SStructAreaREs (caption
// DotAreaCapStruct), SLCMResult, SAlphaRes, the Values tab's labels and MyMess; overlay in
// rbmp, grid annotation, size histogram into view.mask.
void ShowPlateStructAlternative(Workbench& wb, AnalysisContext& ctx, const TSortedDotList* tList,
                                int DSF, bool ShowGrid, const StructureParams& params,
                                StructureView& view, ProgressSink& sink);

// AnalyzeWSIPlate: the pattern analysis proper with the texture micro-dot picture, shown with
// ShowPlateStructAlternative.
void AnalyzeWSIPlate(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                     const StructureParams& params, StructureView& view, ProgressSink& sink);

// AnalyzeStructurebtnClick: PlateStructHist cleared, MyMess zeroed, AnalyzeWSIPlate, type
// MT_PLATEWSIAREA. No statistics entry.
void AnalyzeStructurebtnClick(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                              const StructureParams& params, StructureView& view,
                              ProgressSink& sink);

// Draws the empty frame of a picture: white inside, black outline.
void clearFramePicture(Plane& p);

} // namespace taviron
