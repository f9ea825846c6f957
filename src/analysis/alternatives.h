#pragma once
// Dot classes and alternatives. A class (TSortedDotList) is a set of dots of one colour with
// their mean size, edge length, grid period and direction. The alternative search proposes every
// class that looks like a screen and ranks them; the mask, film-dot and calibration procedures
// instead split all dots into one dark and one light class and keep the dots that fit into a
// grid cell. The shown alternative can be edited by hand (EditAlternativeDot).
//
// Memory: class records come from ctx.SortedLists, their TDotList nodes from ctx.Store; both are
// dropped as a whole by ClearResult. A class refers to dots of ctx.GDotList and must not outlive
// the chain.
//
// Every class is measured from the dots' fsize and fedge, which the calling procedure sets
// (dot measures) before it forms classes.

#include <cstdint>

#include "analysis/analysis_context.h"
#include "analysis/class_types.h"
#include "analysis/dots.h"
#include "imaging/int_planes.h"

namespace taviron {

// New class: every number 0, isBlack from the argument, cf3 true, no dots or neighbours.
PSortedDotList NewSortedDotList(AnalysisContext& ctx, bool isBlack);
// Gives back a whole list of classes (following next), each with its nodes.
void FreeSortedDotList(AnalysisContext& ctx, PSortedDotList root);

// Means of a class's dots, as GetSortedDotList reports them.
struct SortedDotMeans {
    int32_t area = 0, edge = 0, slur = 0, count = 0;
    double radius = 0, grays = 0;
};
// Dots of one colour (not border dots) with refarea − negtol < fsize < refarea + reftol, where
// negtol = Round(refarea − refarea² / (refarea + reftol)). The list runs against chain order.
// With 2 or more dots the outputs are means (area, edge, slur rounded); with fewer grays is 255
// and the others are sums.
PDotList GetSortedDotList(AnalysisContext& ctx, PDot root, int refarea, int reftol, bool isBlack,
                          SortedDotMeans& out);

// Every dot of the chain (border dots too) into the dark list bList or the light list wList
// (each in front), with mean fsize and fedge per colour (means where the count is above 0).
// True when the dark dots dominate: √barea × bcount > √warea × wcount.
bool GetSortedDotListMask(AnalysisContext& ctx, PDot root, PDotList& wList, PDotList& bList,
                          long double& warea, long double& wedge, long double& barea,
                          long double& bedge, int32_t& wcount, int32_t& bcount);

// The alternative search on a measured chain: areatol size tolerance (%), EFtol edge-factor
// tolerance, Screening expected period in pixels (0 none; negative lets no class pass), fuzzy
// the lenient mode, mf a frequency hint (1024 / mf is the expected period; 0 none) and mfcm the
// same ruling in L/cm (0 none). Returns the ranked list (index 1, 2, ...) and sets
// ctx.GAlternativencount; the caller stores the head in ctx.GAlternative. Reads ctx.GResult.
PSortedDotList GetAlternativen(AnalysisContext& ctx, PDot root, int areatol, int EFtol,
                               int Screening, bool fuzzy, double mf, double mfcm);

// Moves the dots whose MeanGray is more than 20 above the darkest (dark class) or below the
// brightest (light class) into a new class of the same colour, which is returned (or nullptr).
// Both classes get area, edgelen (integer means), radius (mean) and Count anew.
PSortedDotList SortByGrayLevel(AnalysisContext& ctx, TSortedDotList* root, int reftol);
// Keeps the dots whose edge factor Round(100 fedge / fsize) is not 0 and lies within EFmin ...
// EFmin + max(5, Round(reftol × 0.01 × EFmin)); recomputes area, edgelen, radius and Count.
void RemoveByEdgeFactor(AnalysisContext& ctx, TSortedDotList* root, int reftol);

// Ranking key (√area × Count^2.5)^radius / (1 + grays).
double AlternativeKey(const TSortedDotList& l);
// Inserts aList before the first class of smaller key (equal keys stay in front). Returns the
// head.
PSortedDotList InsertAlternative(PSortedDotList root, PSortedDotList aList);
// False when a listed class has |area × Count − new area × Count| < 20 and all its dots are in
// the new class.
bool NotYetAvailable(PSortedDotList root, const TSortedDotList* aList);
// True when every dot of root is also in aList.
bool equalDotList(PDotList root, PDotList aList);

// Flags (1) every non-border dot whose box area fits the grid cell of 0.9 × distance and sets
// area and edgelen to their means and Count to their number; unchanged when none fits.
void IgnoreChainDots(TSortedDotList* root);

// Hand editing. AddDotToAlternative adds aDot in front (flag 1) unless it is in the class
// already, creating the class (in the dot's colour) when rootList is nullptr; with 2 dots the
// grid is the step between them, with 3 to 9 a neighbour search (sTol 1.25, wTol 5); always
// followed by CalculateAlternativeResult. Returns the class (nullptr only for no dot and no
// class).
PSortedDotList AddDotToAlternative(AnalysisContext& ctx, PSortedDotList rootList, PDot aDot);
// Removes every node whose dot has the ID; Count drops for each.
void RemoveDotbyID(AnalysisContext& ctx, TSortedDotList* root, uint16_t aID);
bool DotInSortedDotList(uint16_t aDotID, const TSortedDotList* aList);
// FMArea = Σ fsize, area = Σ fsize div n, edgelen = Σ fedge div n (edgelen of ctx.MaxDot for that
// dot), Count = n; all 0 for an empty class.
void CalculateAlternativeResult(const AnalysisContext& ctx, TSortedDotList* rootList);

// What a click on the image did to the shown alternative.
enum class DotEdit { None, Added, Removed };
// A click at image pixel (x, y): only while ctx.ActAlternative exists and ctrl, shift or manOn
// holds. Picks the dot whose exact ID the label word holds (a flagged pixel picks nothing; it
// becomes ctx.GDot). With ctrl or manOn it is added when it is no border dot, not yet in the
// class and of the class's colour (or the class is empty); otherwise, with shift or manOn, a dot
// of the class is removed. In manual mode a click therefore toggles a dot.
DotEdit EditAlternativeDot(AnalysisContext& ctx, int x, int y, bool ctrl, bool shift, bool manOn);

// The alternative after the shown one, from the last back to the head (nullptr without any).
// Sets ctx.ActAlternative.
PSortedDotList NextAlternative(AnalysisContext& ctx);

} // namespace taviron
