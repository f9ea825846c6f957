#pragma once
// Integer planes addressed [x][y] with x = 0..1280 and y = 0..1024 (one column and one row more
// than an image). Stored row-major behind at(x, y) so a row scan is a sequential walk in memory.

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "imaging/plane.h"

namespace taviron {

template <typename T> class IntPlane {
public:
    static constexpr int Cols = ImWidth + 1;
    static constexpr int Rows = ImHeight + 1;

    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr size_t Count = size_t(Cols) * Rows;

    // All 0. The storage costs nothing until it is touched (see PlaneStorage).
    IntPlane() : bytes_(Count * sizeof(T), PlaneStorage::Zeroed) {}

    T& at(int x, int y) { return data()[size_t(y) * Cols + x]; }
    T at(int x, int y) const { return data()[size_t(y) * Cols + x]; }
    T* rowPtr(int y) { return data() + size_t(y) * Cols; }
    const T* rowPtr(int y) const { return data() + size_t(y) * Cols; }
    void clear() { bytes_.fill(0); }
    void fill(T v) { std::fill(data(), data() + Count, v); }
    T* data() { return reinterpret_cast<T*>(bytes_.data()); }
    const T* data() const { return reinterpret_cast<const T*>(bytes_.data()); }

private:
    PlaneStorage bytes_;
};

// Signed 32-bit plane for summed-area tables.
using TIntImg = IntPlane<int32_t>;
// 16-bit plane: the dot label plane GResult and the local threshold plane ThImage.
using TIntImage = IntPlane<uint16_t>;

} // namespace taviron
