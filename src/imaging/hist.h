#pragma once
// Histogram record shared by every image routine. Which bins are used depends on the builder.

#include <array>
#include <cstdint>

namespace taviron {

struct THist {
    std::array<int32_t, 10001> Hist{};
    int32_t MaxHist = 0;  // count of the fullest bin
    int32_t Histsum = 0;  // pixels of the region (GetHistogram only)
    int32_t Contrast = 0; // spread between the lower and upper eighth (GetHistogram only)
    uint16_t MaxPos = 0;  // index of the fullest bin
    uint16_t TH = 0;      // threshold found by threshold selection
    uint16_t l = 0;       // dark reference position
    uint16_t r = 0;       // bright reference position
    int32_t pc = 0;       // dot percentage found by threshold selection

    // Sets every field to 0.
    void clear() { *this = THist{}; }

    // Maximum over bins 0..n scanning upward; the lowest bin wins a tie.
    void findMax(int n) {
        MaxHist = 0;
        MaxPos = 0;
        if (n > 10000) n = 10000;
        for (int i = 0; i <= n; ++i)
            if (Hist[i] > MaxHist) {
                MaxHist = Hist[i];
                MaxPos = uint16_t(i);
            }
    }
};

} // namespace taviron
