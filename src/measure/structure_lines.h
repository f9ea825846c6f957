#pragma once
// The line structure of the Structure page (StructAutoLine, type MT_PLATEMG): the dark share of
// the plate's line pattern weighted towards the image centre, the dominant and secondary
// period from the spectrum, the line width, and how well the pattern's rings explain the
// image (a tolerance in percent).

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "measure/line_pattern.h"

namespace taviron {

class Language;

// StructAutoLineClick: a fresh record and fresh labels; DotAreaCapStruct takes the pattern
// area caption; SStructAreaREs and MyMess.DotArea the dark share; with a dominant frequency
// PLineStructRes (tolerance T / 100 %), PeriodePlate, FreqPlate and MyMess.LineWidth, LineTol,
// Periode1, Periode2 (0 without a secondary ring), Freq1, Freq2. GetMaxFreq draws its picture
// (into rbmp, the composite returned) unless the image is all dark. MESSTYPE and MyMess.aType
// become MT_PLATEMG; no statistics entry.
LinePatternResult StructAutoLineClick(Workbench& wb, AnalysisContext& ctx, const Language* lang,
                                      ProgressSink& sink);

// Tolerance of the line structure from GetMaxFreq's comparison k: min(max(k + 10000, 0), 10000).
int lineStructureTolerance(int k);

} // namespace taviron
