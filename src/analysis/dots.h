#pragma once
// Dots and the lists that refer to them.
//
// Ownership: every TDot lives in a DotStorage arena with a stable address until the storage is
// cleared (ClearResult). The chain (`next`) only orders the dots; unlinking a dot from the chain
// ("freeing" it) leaves its memory valid until ClearResult, so a stale pointer never dangles into
// freed memory. TDotList, TSDotList and TDotID nodes come from node pools in the same storage;
// the holder of a list gives its nodes back with the Free... functions, and ClearResult releases
// every pool at once. No list node owns the dot it points at.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "imaging/rect.h"

namespace taviron {

// Label plane words: bits 0-13 hold the dot ID, bit 14 the light edge, bit 15 the dark edge.
constexpr uint16_t IDMask = 0x3FFF;
constexpr uint16_t LightEdgeBit = 0x4000;
constexpr uint16_t DarkEdgeBit = 0x8000;
constexpr uint16_t InnerEdgeBits = 0xC000;         // both bits: an edge pixel that is no outer edge
constexpr uint16_t MaxDotID = 9999;                // IDs 2 ... 9999 are handed out
constexpr size_t IDTableSize = size_t(IDMask) + 1; // tables indexed by a label word's ID

// A label word is flagged (an edge pixel) when either edge bit is set.
inline bool IsFlagged(uint16_t w) {
    return (w >> 8) > 63;
}

// x-extent of runs, both ends inclusive.
struct TRunLine {
    int32_t x0 = 0;
    int32_t x1 = 0;
};

struct TDot;
struct TSDotList;
using PDot = TDot*;
using PSDotList = TSDotList*;

struct TDot {
    uint16_t ID = 0;
    int32_t area = 0;    // unflagged pixels from segmentation (plus taken-over pixels)
    int32_t edgelen = 0; // flagged pixels from segmentation (plus taken-over edge pixels)
    int32_t Slur = 0;    // largest centroid-to-outer-edge distance, rounded (dot measures)
    int32_t fsize = 0;   // measured dot size, set by the measuring procedures
    int32_t fedge = 0;   // measured outer edge length
    int32_t iarea = 0;   // pixels of inner dots counted into the dot
    int32_t iedge = 0;   // inner-edge pixels counted into the dot
    uint8_t MinGray = 0; // running mean of ten times the horizontal grey step along the runs
    uint8_t MaxGray = 0; // largest horizontal grey step along the runs
    uint8_t MeanGray = 0;
    uint8_t StdGray = 0;
    double radius = 0;    // squared fill ratio, set when the dot closes
    double roundness = 0; // spread of the outer-edge distances from the centroid
    TPoint swp;           // integer centroid
    TRect Outrect;        // Left/Top first column/row, Bottom last row, Right see segmentation
    TRunLine ActLine;     // runs received in the current row; (0, 0) when none
    TRunLine LastLine;    // runs received in the previous row
    bool isblack = false;
    bool changed = false;
    bool closed = false;
    bool border = false;
    bool IDSearch = false;         // visited by the recursive inner-dot search
    PSDotList InnerDots = nullptr; // nodes owned by the dot (through the storage pool)
    PDot next = nullptr;           // next dot of the chain
};

// A dot with its four nearest neighbours (classes and grid).
struct TDotList {
    PDot dots = nullptr;
    PDot NB1 = nullptr;
    PDot NB2 = nullptr;
    PDot NB3 = nullptr;
    PDot NB4 = nullptr;
    double NA1 = 0, NA2 = 0, NA3 = 0, NA4 = 0; // neighbour distances in pixels
    double NW1 = 0, NW2 = 0, NW3 = 0, NW4 = 0; // neighbour directions in degrees
    uint8_t flag = 0;
    TDotList* next = nullptr;
};
using PDotList = TDotList*;

// A reference to a dot (inner-dot lists).
struct TSDotList {
    PDot aDot = nullptr;
    bool isInner = false;
    TSDotList* next = nullptr;
};

// A dot ID (candidate lists of the inner-dot search).
struct TDotID {
    uint16_t ID = 0;
    bool isInner = false;
    TDotID* next = nullptr;
};
using PDotID = TDotID*;

// Pool of list nodes with stable addresses. Released nodes are reused by later make() calls;
// clear() gives back all memory at once. T must have a `next` pointer to T.
template <typename T> class NodePool {
public:
    T* make() {
        T* p;
        if (free_) {
            p = free_;
            free_ = free_->next;
            *p = T{};
        } else {
            p = &store_.emplace_back();
        }
        ++live_;
        return p;
    }
    void release(T* p) {
        if (!p) return;
        *p = T{};
        p->next = free_;
        free_ = p;
        --live_;
    }
    void clear() {
        store_.clear();
        free_ = nullptr;
        live_ = 0;
    }
    size_t live() const { return live_; } // nodes handed out and not released

private:
    std::deque<T> store_;
    T* free_ = nullptr;
    size_t live_ = 0;
};

// The arena of one image's dots and list nodes.
struct DotStorage {
    std::deque<TDot> dots; // dots are never reused before clear(): old pointers stay valid
    NodePool<TDotList> dotLists;
    NodePool<TSDotList> sDotLists;
    NodePool<TDotID> dotIDs;

    PDot newDot() { return &dots.emplace_back(); }
    void clear() {
        dots.clear();
        dotLists.clear();
        sDotLists.clear();
        dotIDs.clear();
    }
};

// First dot of the chain whose ID equals DotID exactly (the whole 16-bit value), or nullptr.
PDot GetDot(PDot aDots, uint16_t DotID);
// Table indexed by the 14-bit IDs of the label plane: the first dot of the chain with each ID,
// so byID[id] == GetDot(chain, id) for every id <= IDMask. Valid while the chain is unchanged.
std::vector<PDot> DotsByID(PDot chain);
// First node whose dot has the ID, or nullptr; nodes without a dot are skipped.
PSDotList GetSDot(PSDotList aDots, uint16_t DotID);

// New node in front of `next`; creation leaves NB1..NB4 empty and flag 0.
PDotList NewDotList(DotStorage& st, PDot Dots, PDotList next);
// New node in front of `next`; the caller sets isInner.
PSDotList NewSDotList(DotStorage& st, PDot Dots, PSDotList next);

// Unlinks the chain: gives back every dot's InnerDots nodes. The dots' memory stays in the arena
// until the storage is cleared.
void Freedots(DotStorage& st, PDot aDots);
// Give back the nodes of a list (never the dots).
void FreeDotListSimple(DotStorage& st, PDotList ADotList);
void FreeSDotList(DotStorage& st, PSDotList aList);
void FreeDotIDList(DotStorage& st, PDotID root);

} // namespace taviron
