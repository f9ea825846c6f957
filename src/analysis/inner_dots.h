#pragma once
// Inner dots: the dots that lie inside another dot (a light hole in a dark dot, a dark speck in
// a light dot). Two searches: the direct one records only dots whose edge pixels touch nothing
// but the outer dot; the recursive one visits nested dots depth first.
//
// Containment by bounding box: c lies inside a when (c.Left, c.Top) and (c.Right, c.Bottom) both
// satisfy a.Left <= x < a.Right and a.Top <= y < a.Bottom.

#include <cstdint>

#include "analysis/analysis_context.h"
#include "analysis/dots.h"
#include "imaging/int_planes.h"

namespace taviron {

// Bounding-box containment of c in a (see above).
bool DotInsideDot(const TDot& c, const TDot& a);

// Direct search for every dot of the chain whose IDSearch is false.
void GetAllInnerDots(AnalysisContext& ctx, PDot GDots, const TIntImage& ResImage);
// Direct search for one dot; appends to its InnerDots (no duplicates).
void GetInnerDots(AnalysisContext& ctx, PDot GDots, PDot aDot, const TIntImage& ResImage);
// Finds (or appends) the node of iID and applies AddToDotID to it. Returns the list head.
PDotID AddIDToList(AnalysisContext& ctx, PDot GDots, PDotID IDList, uint16_t oID, uint16_t iID,
                   int x, int y, const TIntImage& ResImage);
// Clears the node's isInner unless the block (x-1..x, y-1..y) carries only oID or iID.
void AddToDotID(PDotID IDList, uint16_t oID, uint16_t iID, int x, int y, const TIntImage& ResImage);
// Appends the dot of aInner to InnerDotList unless present; only when the dot exists and lies
// inside arect. Returns the list head.
PSDotList AddInnerPoint(AnalysisContext& ctx, PSDotList InnerDotList, PDot AllDots, PDotID aInner,
                        const TRect& arect);

// Recursive search for every dot of the chain whose IDSearch is still false, in chain order.
void GetAllInnerDotsRec(AnalysisContext& ctx, PDot GDots, const TIntImage& ResImage);
// Rebuilds the dot's InnerDots, searching nested dots first.
void GetInnerDotsRec(AnalysisContext& ctx, PDot GDots, PDot aDot, const TIntImage& ResImage);
// Finds (or appends) the entry of dot iID in IDList and applies AddToDotIDRec. Returns the head.
PSDotList AddIDToListRec(AnalysisContext& ctx, PDot GDots, PSDotList IDList, uint16_t oID, PDot iID,
                         int x, int y, const TIntImage& ResImage);
// Neighbourhood rule of the recursive search at a flagged pixel (x, y) of the candidate.
void AddToDotIDRec(PSDotList IDList, uint16_t oID, uint16_t iID, int x, int y,
                   const TIntImage& ResImage);
// Drops (and gives back) the nodes whose isInner is false; keeps the order of the others.
PSDotList RemoveNonID(DotStorage& st, PSDotList root);
// True when DotID belongs to an inner dot of the list at any depth.
bool DotInInnerDotsRec(PSDotList aDots, uint16_t DotID);

} // namespace taviron
