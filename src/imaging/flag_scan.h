#pragma once
// Scanning a row of 0/1 flags (the bytes a fast row pass leaves to be redone) eight at a time.

#include <bit>
#include <cstdint>
#include <cstring>

namespace taviron {

// Calls fn(i) for every i in [begin, end) whose flag is not 0, in increasing order.
template <class F> inline void forEachFlag(const uint8_t* flags, int begin, int end, F&& fn) {
    static_assert(std::endian::native == std::endian::little);
    int i = begin;
    for (; i + 8 <= end; i += 8) {
        uint64_t word;
        std::memcpy(&word, flags + i, 8);
        while (word != 0) {
            const int b = std::countr_zero(word) / 8;
            fn(i + b);
            word &= ~(uint64_t(0xFF) << (8 * b));
        }
    }
    for (; i < end; ++i)
        if (flags[i] != 0) fn(i);
}

} // namespace taviron
