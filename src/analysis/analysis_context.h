#pragma once
// State of the dot analysis of the current image: the label plane, the dot chain and its arena,
// and (below) the classes, alternatives and grid. One context per analysing thread; it is
// several megabytes, so create it with std::make_unique<AnalysisContext>().
//
// Lifetime: everything in here that points at dots is valid until the next ClearResult, which
// releases the arena as a whole. Nothing may keep a dot pointer across ClearResult.

#include <cstdint>

#include "analysis/class_types.h"
#include "analysis/dots.h"
#include "imaging/int_planes.h"
#include "imaging/threshold_context.h"

namespace taviron {

// Classes, alternatives and the grid of the current image. Every member must start in its empty
// state: ClearResult resets this whole block to a fresh ClassResults.
struct ClassResults {
    // ---- classes, alternatives and grid: added by the class and grid code ----
    PSortedDotList GAlternative = nullptr;   // head of the ranked list of alternatives
    PSortedDotList ActAlternative = nullptr; // the alternative on display
    int32_t GAlternativencount = 0;          // number of alternatives
    TDotGrid GGrid{};                        // table of grid cells
    NodePool<TSortedDotList> SortedLists;    // storage of the class records
};

struct AnalysisContext : ThresholdContext, ClassResults {
    TIntImage GResult;       // label plane: dot ID and edge bits of every pixel [x, y]
    DotStorage Store;        // arena of the dots and list nodes of the current image
    PDot GDotList = nullptr; // head of the dot chain of the current image
    uint16_t GDotID = 0;     // ID counter; the last ID handed out
    PDot GDot = nullptr;     // the dot last picked with the mouse
    PDot MaxDot = nullptr;   // the dot with the largest fsize (film and plate procedures)
    bool ResAvail = false;   // a segmentation result is available
    // Counts the ClearResult calls: a class pointer taken with one value belongs to the result
    // only while the count is unchanged (a new class may reuse a freed address).
    uint64_t resultGeneration = 0;
};

} // namespace taviron
