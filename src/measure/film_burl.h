#pragma once
// The micro-dot (burl) measurement of the Plate page (KodakDotbtnClick): small light dots on a
// plate, found against a local threshold of the plate's density plane, kept up to the size limit
// SizeLimit, sized with a correction of their edge set by the contrast bar PlateTHBar, and shown
// as one light class on the Plate page (ShowAlternative). No statistics record is added.

#include <cstdint>
#include <string>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "measure/plate_measure.h"

namespace taviron {

// The Plate page's controls the burl measurement reads.
struct BurlInputs {
    std::string SizeLimit = "20"; // largest micro dot in µm; a text that is no number reads 0
    int PlateTHBar = 0;           // "Structure Contrast:", -10 .. 30
};

// Positions of PlateTHBar.
constexpr int PlateTHBarMin = -10;
constexpr int PlateTHBarMax = 30;

// Largest dot (area + edge length, pixels) of a size limit of s µm: Round(π ρ²) with the radius
// ρ = s × PixelperInch / 25400 / 2. 0 for a limit that is not positive.
int32_t burlSizeLimit(double sUm, double PixelperInch);

// Threshold of one pixel from the mean threshold T and the pixel's local threshold th:
// Round(±√|T − th| + 5 + P), the sign that of T − th, never below 0 (a pixel is light when its
// grey is at least the threshold, which every grey of a threshold of 0 or below is).
uint16_t burlThreshold(int32_t T, int32_t th, int P);

// Size of a dot of fsize pixels and edge length fedge at bar position P:
// Round(fsize + fedge − P × fedge / 40) for P <= 0, else Round(fsize + fedge − P × fedge / 20).
int32_t burlDotSize(int32_t fsize, int32_t fedge, int P);

// KodakDotbtnClick, type MT_NXBURL. Without an image nothing happens (ran false). The outcome
// asks for the histogram view (the density histogram) and PDotAreaPanel; addStatistic stays
// false. ManOn ends; the window releases ManPlatebtn and ManMaskbtn.
PlateOutcome KodakDotbtnClick(Workbench& wb, AnalysisContext& ctx, PlateModes& modes,
                              const BurlInputs& in, const PlateView& view, ProgressSink& progress);

} // namespace taviron
