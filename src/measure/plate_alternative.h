#pragma once
// The dot classes of the Plate page: the segmentation and class pipeline of the plate and
// standard-film procedures (AnalyzeTRANSImage), the display of one class on the Plate page
// (ShowAlternative: record values, label texts, overlay in rbmp) and the stepping to the next
// class (the Alternative button and F5).

#include "analysis/analysis_context.h"
#include "analysis/class_types.h"
#include "imaging/plane.h"

namespace taviron {

struct Workbench;
struct DisplaySettings;
class Language;
class ProgressSink;

// Edge weight of the dot sizes when the calibration sets none ("SEDGE").
constexpr double DefaultAddEdge = 1.9;

// ClearResult, then segment the whole of FromBit against ctx.ThImage (filled by the caller)
// with the edge overlay into ToBit, drop objects below 3 pixels, find inner dots (recursive),
// measure every non-border dot (fsize = Round(area + edgelen × addEdge), fedge = edgelen; MaxDot
// the largest, first of equals), and form the alternatives with GetAlternativen(aTol, 2 × aTol,
// Screening, fuzzy, mf, mfcm) into ctx.GAlternative. Progress 0, 20, 50, 80, 100; ResAvail set.
// The caller chooses ctx.ActAlternative and the display.
void AnalyzeTRANSImage(AnalysisContext& ctx, const Plane& FromBit, Plane& ToBit, int Screening,
                       ProgressSink& progress, int aTol, bool fuzzy, double mf, double mfcm,
                       double addEdge = DefaultAddEdge);

// Shows a class on the Plate page. First the view is refreshed (the display pipeline with
// *display, skipped when display is null because the caller has refreshed rbmp) and the labels
// are blanked (ShowEmpty); nothing more for no class. Then, from the class's period (GScreen
// instead when above 1) and size: MyMess DotArea (100 − A for a dark class), LCM, Alpha
// (90 − alpha), DiamAvg, EdgeFaktor (light classes), StdDevDiam and the labels PlateDotAreaRes,
// PlateLCMResult, PlateAlphaRes, PlateDotDiameterRes, EFRes, StdDevPlate; the class's dots are
// painted into rbmp (dark cyan with the corner cell, light yellow with the centred cell; mask as
// for DrawPlateDot). The window shows rbmp afterwards.
void ShowAlternative(Workbench& wb, const AnalysisContext& ctx, const TSortedDotList* aAlternative,
                     bool mask, double GScreen, const DisplaySettings* display,
                     const Language* lang);

// Paints the dots of a class into rbmp: a dark dot cyan (DrawPlateDot without mask) with the cell
// that has it at one corner (DrawICell), a light dot yellow (DrawPlateDot with mask) with the
// cell around it (DrawCell); cells of √2 / 2 × distance in the direction alpha, red. With
// classDotsOnly only the dots of the class's colour that do not touch the border are painted.
void PaintClassDots(Plane& rbmp, const AnalysisContext& ctx, const TSortedDotList& a, bool mask,
                    bool classDotsOnly);

// The Alternative button: nothing without an image (false). Otherwise ctx.ActAlternative moves to
// the next class (from the last back to the first), it is shown with the mask flag of an
// MT_PLATESDOT record, and MESSTYPE takes the record's type. The window then switches the manual
// mode off, shows PDotAreaPanel and replaces the last statistics entry when collecting.
bool AlternativeStep(Workbench& wb, AnalysisContext& ctx, bool imgCaptured, double GScreen,
                     const DisplaySettings* display, const Language* lang);

} // namespace taviron
