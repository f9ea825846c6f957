#pragma once
// State of the local threshold: one histogram and one threshold per tile, and the per-pixel
// threshold plane. The analysis context owns one; it is large, so keep it on the heap.

#include <array>
#include <cstdint>

#include "imaging/hist.h"
#include "imaging/int_planes.h"

namespace taviron {

// Threshold of one tile and the tile centre.
struct TThs {
    int32_t TH = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct ThresholdContext {
    std::array<std::array<THist, 12>, 12> Hists{}; // [tile column][tile row]
    std::array<std::array<TThs, 12>, 12> Ths{};    // [tile column][tile row]
    TIntImage ThImage;                             // threshold of every pixel [x, y]
    int32_t GlobalTH = 0;                          // mean threshold of the last local run
};

} // namespace taviron
