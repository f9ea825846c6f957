#pragma once
// Integer planes addressed [x][y] with x = 0..1280 and y = 0..1024 (one column and one row more
// than an image). Stored row-major behind at(x, y) so a row scan is a sequential walk in memory.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/plane.h"

namespace taviron {

template <typename T> class IntPlane {
public:
    static constexpr int Cols = ImWidth + 1;
    static constexpr int Rows = ImHeight + 1;

    IntPlane() : data_(size_t(Cols) * Rows, T{}) {}

    T& at(int x, int y) { return data_[size_t(y) * Cols + x]; }
    T at(int x, int y) const { return data_[size_t(y) * Cols + x]; }
    T* rowPtr(int y) { return data_.data() + size_t(y) * Cols; }
    const T* rowPtr(int y) const { return data_.data() + size_t(y) * Cols; }
    void clear() { std::fill(data_.begin(), data_.end(), T{}); }
    void fill(T v) { std::fill(data_.begin(), data_.end(), v); }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }

private:
    std::vector<T> data_;
};

// Signed 32-bit plane for summed-area tables.
using TIntImg = IntPlane<int32_t>;
// 16-bit plane: the dot label plane GResult and the local threshold plane ThImage.
using TIntImage = IntPlane<uint16_t>;

} // namespace taviron
