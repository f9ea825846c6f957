#pragma once
// Dot segmentation: cuts a grey image into 4-connected dark and light regions (dots), row by row
// on runs, writing each pixel's dot ID and edge bits into the label plane and an edge overlay
// into a second bitmap. Also the pruning of the chain (removal operations) and ClearResult.
//
// Calling order for one image: ClearResult; threshold plane filled; GetDots; one removal
// operation; inner dots and dot measures; classes and neighbours.

#include <cstdint>

#include "analysis/analysis_context.h"
#include "analysis/dots.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"

namespace taviron {

// Segments channel f (0..2) of FromBit inside aRect (clipped to the bitmap, inclusive corners)
// against the threshold plane th. Writes labels into ResImage and the edge overlay into NewBit
// (same size as FromBit). Resets ctx.GDotID. Returns the chain head; the caller stores it in
// ctx.GDotList.
PDot GetDots(AnalysisContext& ctx, const Plane& FromBit, Plane& NewBit, TIntImage& ResImage,
             const TIntImage& th, int f, TRect aRect);
// The same segmentation with every run walking the chain and every row end walking the whole
// chain. GetDots finds the same dots from the row above without the walks; this form is kept
// to check that. FromBit and NewBit must be different bitmaps.
PDot GetDotsByChainWalk(AnalysisContext& ctx, const Plane& FromBit, Plane& NewBit,
                        TIntImage& ResImage, const TIntImage& th, int f, TRect aRect);

// Attaches the run x0..x1 of row y to the first dot of the chain that takes it, or appends a new
// dot at the end of the chain. Returns the chain head.
PDot InsertLine(AnalysisContext& ctx, PDot root, int x0, int x1, int y, TIntImage& ResImage,
                bool isblack, int minw, int maxw);
// New dot from the run, or nullptr once the ID range is used up (the run stays unlabelled).
PDot NewDot(AnalysisContext& ctx, int x0, int x1, int y, TIntImage& ResImage, bool is_black,
            int minw, int maxw);
// Adds the run to adot and merges every later open dot of the same class that the run touches.
void AddLineToDot(AnalysisContext& ctx, PDot adot, int x0, int x1, int y, int minw, int maxw,
                  TIntImage& ResImage);
// True when a pixel of row y in columns x0..x1 carries ID (masked).
bool PixInRange(uint16_t ID, int x0, int x1, int y, const TIntImage& ResImage);
// End-of-row bookkeeping: moves ActLine to LastLine and closes dots that got no run.
void UpdateDots(PDot root, const TRect& aRect);

// Hands the pixels of aDot to the dot that surrounds it (found through the label plane).
void RemoveSmallObject(PDot GDots, PDot aDot, TIntImage& ResImage);
// Removal operations; call with the chain head as both GDots and root, store the result in
// ctx.GDotList. Removed dots are handed to their surroundings and unlinked.
// Keeps: edgelen + area >= Size, area >= 3, edgelen / area <= 5, not border.
PDot RemoveSmallObjects(AnalysisContext& ctx, PDot GDots, PDot root, TIntImage& ResImage, int Size);
// Keeps: edgelen + area <= large, area >= small, isblack != isBlack, not border.
PDot RemoveLargeObjects(AnalysisContext& ctx, PDot GDots, PDot root, TIntImage& ResImage,
                        bool isBlack, int small, int large);
// Keeps: area within bsmall..bbig (dark) or wsmall..wbig (light), area >= 3,
// edgelen / area <= 5, not border.
PDot RemoveSmallBigObjects(AnalysisContext& ctx, PDot GDots, PDot root, TIntImage& ResImage,
                           int bsmall, int bbig, int wsmall, int wbig);

// Frees every result of the previous image (chain, lists, classes, alternatives, grid) and
// clears the label plane.
void ClearResult(AnalysisContext& ctx);

} // namespace taviron
