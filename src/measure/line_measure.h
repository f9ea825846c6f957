#pragma once
// Manual line widths of the LAMS, Plate and Film pages: the line mode and the width measured
// from a drag across a line (CalcLine), with the page labels and record fields they fill.
//
// The window keeps its modes (LineOn, ManOn) and buttons; these functions do the work and say
// what to show.

#include <array>
#include <string>
#include <string_view>

#include "analysis/analysis_context.h"
#include "analysis/line_fit.h"
#include "app/progress.h"
#include "app/workbench.h"

namespace taviron {

class Language;

// Line mode switched on (LineBtnClick, FLinebtnClick, FilmLinebtnClick with the line mode off):
// the whole image is segmented with the global threshold aHist.TH, so that any number of drags
// can be measured; the result labels are emptied and the type (MT_LAMSLINE, MT_PLATELINE or
// MT_FILMLINE) becomes MESSTYPE and MyMess.aType. The window shows dbmp.
void StartLineMode(Workbench& wb, AnalysisContext& ctx, MType type, const Language* lang,
                   ProgressSink& sink);

// Line length of the page's length edit (LineLenEdit, FLineLenEdit, LineLenEditPlate,
// FilmLineLenEdit) in the displayed length unit. Lengths below 300 and texts that are no number
// give 300.
double lineLengthFromText(std::string_view text);

// Result of one drag.
struct LineDragResult {
    bool dotsFound = false; // both drag ends named a dot
    LineFit fit;            // code 0: no line found
    TPoint p1, p2;          // the drag ends in image coordinates, p1 the left one
    TPoint centre;          // centre of the circle of the gap fit
    double radius = 0;      // circle radius in pixels
    // Label that received the width ("" when none: the Structure page has no width label).
    std::string widthLabel;
};

// The two fitted lines as segments across the image (image coordinates): for code -1
// x = m·y + c from y 0 to 1024, for code 1 y = m·x + c from x 0 to 1280. Empty for code 0.
struct LineSegment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::array<LineSegment, 2> fittedLineSegments(const LineFit& fit);

// CalcLine: the drag from press point p2 to release point p1 (view coordinates at zoom ZoomOn)
// on the segmentation of the line mode. rbmp becomes a copy of dbmp with the measured edge
// pixels painted in; MyMess.LineLenght is set, and when a line was found MyMess.LineWidth and
// the width label of the active page (LAMS LineWidthRes, Plate FLineWidthRes, Film
// FilmLineWidthRes). lineLength is the page's line length (lineLengthFromText).
LineDragResult CalcLine(Workbench& wb, AnalysisContext& ctx, TPoint p1, TPoint p2, int ZoomOn,
                        double lineLength);

} // namespace taviron
