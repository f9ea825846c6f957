#pragma once
// Dot and pixel pattern measurements of the LAMS page: the automatic dot measurement
// (AnalyzeMask), the start of the manual dot selection, the pixel pattern measurement
// (AnalyzeWSI) and the fixed screen ruling. Each builds one dot class, makes it the only
// alternative of the analysis context and shows it with ShowMaskAlternative.
//
// The window keeps its modes and buttons (ManOn, LineOn, the toggles) and GLScreen; it ends the
// line and manual modes before calling these, shows the panels they name and adds the record to
// the statistics.

#include <functional>
#include <string>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "imaging/fft.h"
#include "measure/mask_display.h"

namespace taviron {

// The dot class of the mask and calibration procedures: fresh result, the threshold plane
// (fillThreshold), segmentation of dbmp, pruning by the mean dark and light areas, inner dots,
// dot sizes with the given edge weight, the dominant colour as the class with its grid period,
// only the dots that fit one grid cell; the class becomes the only alternative. Progress 0 to 80.
// Under the sub-pixel edge model the class's sizes are then measured anew (applyEdgeModel).
PSortedDotList MaskDotClass(Workbench& wb, AnalysisContext& ctx,
                            const std::function<void(AnalysisContext&)>& fillThreshold,
                            double edgeWeight, ProgressSink& sink,
                            EdgeModel model = EdgeModel::Weight);

// AnalyzeMask(UseLocalTH false): segments dbmp at a threshold between TH and the bright (or, in
// the density view, the dark) population, prunes, measures the dots, keeps the dominant colour as
// the class, finds its grid and shows it.
void AnalyzeMask(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                 ProgressSink& sink);

// ManMaskbtnClick with the manual mode off: segments and measures as AnalyzeMask (without
// pruning), shows an empty light class; the operator then adds dots by clicking (the window
// switches ManOn on).
void StartManualMask(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                     ProgressSink& sink);

// AnalyzeWSI: the pixel pattern. The cells are found in the band around the nominal ruling of
// WSILcm in the spectrum of the central 1024 × 1024 square, then re-segmented cell by cell in
// dbmp; the grid table is filled and the class shown with the grid annotation. view.WSILcm gets
// the edit text as rewritten.
void AnalyzeWSI(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws, const MaskParams& params,
                MaskView& view, ProgressSink& sink);

// The nominal pixel pattern ruling of the WSILcm text in the displayed ruling unit: the number,
// or 1432.56 / LUnits when the edit is empty or holds no positive number.
double pixelPatternRuling(const std::string& WSILcm, const Units& units);

// The handlers of the page as one call each: the measurement, then the common end (type into
// MESSTYPE and MyMess.aType). AnalyzeMaskStructClick starts from a zeroed record.
void AnalyzeMaskbtnClick(Workbench& wb, AnalysisContext& ctx, const MaskParams& params,
                         MaskView& view, ProgressSink& sink);
void AnalyzeMaskStructClick(Workbench& wb, AnalysisContext& ctx, FftWorkspace& ws,
                            const MaskParams& params, MaskView& view, ProgressSink& sink);
void ManMaskStart(Workbench& wb, AnalysisContext& ctx, const MaskParams& params, MaskView& view,
                  ProgressSink& sink);

// FixLAMSScreenbtnClick: the fixed period of a ruling v typed in the displayed unit;
// PixelperInch / (v × LUnits) for v > 0, else 0 (no fixed ruling).
double fixedScreenPeriod(double v, const Units& units);

// Shows the active class again (after a fixed ruling change or a mouse edit) and keeps the type
// of the record as MESSTYPE.
void ShowActiveMaskAlternative(Workbench& wb, AnalysisContext& ctx, const MaskParams& params,
                               MaskView& view, ProgressSink& sink);

} // namespace taviron
