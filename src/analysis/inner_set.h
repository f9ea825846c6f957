#pragma once
// Set of the 14-bit IDs of a dot's inner dots, for the per-pixel tests of the measures and the
// painting. Holds the same answers as GetSDot (direct entries) or DotInInnerDotsRec (any depth)
// without walking the lists for every pixel.

#include <cstdint>
#include <vector>

#include "analysis/dots.h"

namespace taviron {

class InnerIDSet {
public:
    // anyDepth: also the inner dots of the inner dots, and so on.
    InnerIDSet(PSDotList list, bool anyDepth) {
        if (list) add(list, anyDepth);
    }
    bool empty() const { return bits_.empty(); }
    bool has(uint16_t id) const {
        return !bits_.empty() && id <= IDMask && (bits_[id >> 6] >> (id & 63)) & 1u;
    }

private:
    void add(PSDotList list, bool anyDepth) {
        if (bits_.empty()) bits_.assign(IDTableSize / 64, 0);
        for (PSDotList e = list; e; e = e->next) {
            PDot d = e->aDot;
            if (!d) continue;
            if (d->ID <= IDMask) {
                uint64_t& w = bits_[d->ID >> 6];
                const uint64_t m = uint64_t(1) << (d->ID & 63);
                if (w & m) continue; // already visited with everything below it
                w |= m;
            }
            if (anyDepth && d->InnerDots) add(d->InnerDots, true);
        }
    }
    std::vector<uint64_t> bits_;
};

} // namespace taviron
