#pragma once
// State of the local threshold: one histogram and one threshold per tile, and the per-pixel
// threshold plane. The analysis context owns one; it is large, so keep it on the heap.

#include <array>
#include <cstdint>
#include <new>
#include <type_traits>

#include "imaging/hist.h"
#include "imaging/int_planes.h"
#include "imaging/plane_storage.h"

namespace taviron {

// Threshold of one tile and the tile centre.
struct TThs {
    int32_t TH = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// The histograms of the 12 x 12 tiles (5.8 MB), all 0 at first. Their storage is mapped on first
// use and its pages appear as the tiles are written: a run without local thresholds pays nothing.
class HistTiles {
public:
    using Tiles = std::array<std::array<THist, 12>, 12>;
    static_assert(std::is_trivially_copyable_v<Tiles>);

    std::array<THist, 12>& operator[](size_t i) { return tiles()[i]; }

private:
    Tiles& tiles() {
        // Zero bytes are the empty histograms (every field of THist is an integer).
        if (!bytes_.data()) bytes_ = PlaneStorage(sizeof(Tiles), PlaneStorage::Zeroed);
        return *std::launder(reinterpret_cast<Tiles*>(bytes_.data()));
    }
    PlaneStorage bytes_;
};

struct ThresholdContext {
    HistTiles Hists;                            // [tile column][tile row]
    std::array<std::array<TThs, 12>, 12> Ths{}; // [tile column][tile row]
    TIntImage ThImage;                          // threshold of every pixel [x, y]
    int32_t GlobalTH = 0;                       // mean threshold of the last local run
};

} // namespace taviron
