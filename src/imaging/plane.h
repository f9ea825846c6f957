#pragma once
// Image planes: width x height pixels of 3 bytes. Byte 0 is blue, byte 1 green, byte 2 red when
// a plane is shown. Grey planes hold the same value in all three bytes; working planes hold a
// 24-bit working value (byte0 * 65536 + byte1 * 256 + byte2). Rows are stored top to bottom,
// each padded to a multiple of 4 bytes so a QImage (Format_BGR888) can wrap the data as it is.
//
// Row 0 of a working plane carries bookkeeping pixels: 0 = robust maximum, 1 = robust minimum,
// 2 = content marker (see ContentMarker).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "imaging/plane_storage.h"

namespace taviron {

constexpr int ImWidth = 1280;
constexpr int ImHeight = 1024;

// Content marker stored in pixel 2 of row 0 of the working plane.
enum ContentMarker : uint8_t {
    CM_RAW = 0,       // raw combined brightness values
    CM_CORRECTED = 1, // zero-corrected values 0..10000 (and above)
    CM_PICTURE = 2,   // an ordinary 8-bit picture whose red byte was kept
};

class Plane {
public:
    Plane() = default;
    Plane(int width, int height) { resize(width, height); }
    Plane(const Plane&) = default;
    Plane& operator=(const Plane&) = default;
    // A moved-from plane is empty (0 x 0), so that nothing writes through a size without pixels.
    Plane(Plane&& o) noexcept
        : width_(std::exchange(o.width_, 0)), height_(std::exchange(o.height_, 0)),
          stride_(std::exchange(o.stride_, 0)), data_(std::move(o.data_)) {}
    Plane& operator=(Plane&& o) noexcept {
        width_ = std::exchange(o.width_, 0);
        height_ = std::exchange(o.height_, 0);
        stride_ = std::exchange(o.stride_, 0);
        data_ = std::move(o.data_);
        return *this;
    }

    // Resizes and clears to 0. New storage costs nothing until it is touched (see PlaneStorage);
    // storage of the same size is cleared.
    void resize(int width, int height) {
        if (setSize(width, height))
            data_.fill(0);
        else
            data_ = PlaneStorage(stride_ * static_cast<size_t>(height_), PlaneStorage::Zeroed);
    }
    // Resizes for a caller that writes every byte before it reads one, padding included: storage
    // of the same size is reused as it is, new storage is not cleared.
    void resizeForOverwrite(int width, int height) {
        if (!setSize(width, height))
            data_ =
                PlaneStorage(stride_ * static_cast<size_t>(height_), PlaneStorage::ForOverwrite);
    }
    void fill(uint8_t v) { data_.fill(v); }

    int width() const { return width_; }
    int height() const { return height_; }
    size_t stride() const { return stride_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    bool sameSize(const Plane& o) const { return width_ == o.width_ && height_ == o.height_; }

    uint8_t* row(int y) { return data_.data() + stride_ * static_cast<size_t>(y); }
    const uint8_t* row(int y) const { return data_.data() + stride_ * static_cast<size_t>(y); }
    uint8_t* data() { return data_.data(); }
    const uint8_t* data() const { return data_.data(); }
    size_t byteSize() const { return data_.size(); }

    // Pixel byte access (b = 0 blue, 1 green, 2 red).
    uint8_t& at(int x, int y, int b) { return row(y)[3 * x + b]; }
    uint8_t at(int x, int y, int b) const { return row(y)[3 * x + b]; }

    // Grey pixels: all three bytes the same.
    uint8_t grey(int x, int y) const { return row(y)[3 * x]; }
    void setGrey(int x, int y, uint8_t g) {
        uint8_t* p = row(y) + 3 * x;
        p[0] = p[1] = p[2] = g;
    }

    uint32_t value(int x, int y) const;
    void setValue(int x, int y, uint32_t v);

    // Copy of size and content, reusing this plane's storage when the size matches.
    void assign(const Plane& o) { *this = o; }

    bool operator==(const Plane& o) const = default;

private:
    // Sets the size; true when the storage already has the bytes the new size needs.
    bool setSize(int width, int height) {
        width_ = width < 0 ? 0 : width;
        height_ = height < 0 ? 0 : height;
        stride_ = (static_cast<size_t>(width_) * 3 + 3) & ~size_t(3);
        return data_.size() == stride_ * static_cast<size_t>(height_);
    }

    int width_ = 0;
    int height_ = 0;
    size_t stride_ = 0;
    PlaneStorage data_;
};

// Working value of pixel x of row data ps.
inline uint32_t Get16BitValue(const uint8_t* ps, int x) {
    const uint8_t* p = ps + 3 * x;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}

// Stores r as working value of pixel x of row data ps (r taken modulo 2^24).
inline void Set16BitValue(uint8_t* ps, int x, uint32_t r) {
    uint8_t* p = ps + 3 * x;
    p[2] = uint8_t(r & 0xFF);
    p[1] = uint8_t((r >> 8) & 0xFF);
    p[0] = uint8_t((r >> 16) & 0xFF);
}

inline uint32_t Plane::value(int x, int y) const { return Get16BitValue(row(y), x); }
inline void Plane::setValue(int x, int y, uint32_t v) { Set16BitValue(row(y), x, v); }

// Content marker of a working plane (pixel 2 of row 0, byte 0); CM_RAW for an empty plane.
inline uint8_t contentMarker(const Plane& p) {
    return p.width() > 2 && p.height() > 0 ? p.at(2, 0, 0) : uint8_t(CM_RAW);
}
inline void setContentMarker(Plane& p, uint8_t m) {
    if (p.width() > 2 && p.height() > 0) {
        uint8_t* q = p.row(0) + 6;
        q[0] = q[1] = q[2] = m;
    }
}

} // namespace taviron
