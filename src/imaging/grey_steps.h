#pragma once
// The display pipeline's steps on grey byte planes. The display planes of a measuring page are
// grey: all three bytes of a pixel hold the same value. A GreyPlane keeps that value once per
// pixel, so each step reads and writes a third of the bytes; the steps give exactly the byte the
// step of the same name gives in each of the three bytes of a grey plane.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/plane.h"

namespace taviron {

// Rows of bytes: row y starts stride bytes after row y - 1.
struct Rows {
    uint8_t* base;
    size_t stride;
    uint8_t* row(int y) const { return base + stride * static_cast<size_t>(y); }
};
struct ConstRows {
    const uint8_t* base;
    size_t stride;
    const uint8_t* row(int y) const { return base + stride * static_cast<size_t>(y); }
};
inline Rows rowsOf(Plane& p) {
    return {p.data(), p.stride()};
}
inline ConstRows rowsOf(const Plane& p) {
    return {p.data(), p.stride()};
}

// One byte per pixel, rows without padding.
class GreyPlane {
public:
    // Resizes without clearing: every step writes all of its destination.
    void resize(int width, int height) {
        width_ = width < 0 ? 0 : width;
        height_ = height < 0 ? 0 : height;
        data_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    }
    int width() const { return width_; }
    int height() const { return height_; }
    size_t stride() const { return static_cast<size_t>(width_); }
    uint8_t* row(int y) { return data_.data() + stride() * static_cast<size_t>(y); }
    const uint8_t* row(int y) const { return data_.data() + stride() * static_cast<size_t>(y); }
    uint8_t* data() { return data_.data(); }
    const uint8_t* data() const { return data_.data(); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> data_;
};
// Sizes `to` as `from` and copies `from` outside the interior [left, width - right) x
// [top, height - bottom): a step that writes every byte of that interior then has written `to`
// whole. An empty interior makes `to` a whole copy.
inline void copyGreyOutside(const GreyPlane& from, GreyPlane& to, int top, int bottom, int left,
                            int right) {
    const int w = from.width(), h = from.height();
    to.resize(w, h);
    const int y0 = std::clamp(top, 0, h), y1 = std::clamp(h - bottom, y0, h);
    const int x0 = std::clamp(left, 0, w), x1 = std::clamp(w - right, x0, w);
    for (int y = 0; y < h; ++y) {
        if (y < y0 || y >= y1) {
            std::memcpy(to.row(y), from.row(y), static_cast<size_t>(w));
        } else {
            std::memcpy(to.row(y), from.row(y), static_cast<size_t>(x0));
            std::memcpy(to.row(y) + x1, from.row(y) + x1, static_cast<size_t>(w - x1));
        }
    }
}

inline Rows rowsOf(GreyPlane& p) {
    return {p.data(), p.stride()};
}
inline ConstRows rowsOf(const GreyPlane& p) {
    return {p.data(), p.stride()};
}

// Smallest plane the grey steps take; the callers use the plane steps below it.
constexpr int GreyStepsMinSize = 12;

// The grey byte GetGrayBmp16Hist(0, 10000, 255, ...) writes for each pixel of the working plane
// sbmp (without its histogram and range).
void GrayBmp16Grey(const Plane& sbmp, GreyPlane& out, double m, double c, double gamma);

// ApplyGuidedSharpFilter(from, to, eps, dim, ch) of a grey plane: to is written whole.
void GuidedSharpGrey(const GreyPlane& from, GreyPlane& to, double eps, int dim);

// SharpbmpSkip(from, to, f) with to a copy of from beforehand: to is written whole.
void SharpSkipGrey(const GreyPlane& from, GreyPlane& to, double f);

// EdgeEnhancement(from, to, f, ch) of a grey plane: to is written whole; returns the threshold.
double EdgeEnhancementGrey(const GreyPlane& from, GreyPlane& to, int f);

// Writes each grey byte into the three bytes of its pixel of `to` (the size of from), the row
// padding of `to` set to `padding`'s (a plane of from's size) or left as it was.
void ExpandGrey(const GreyPlane& from, Plane& to, const Plane* padding);

// The smoothing (Smooth on the three-byte form) of a grey plane into `to`, written whole.
void SmoothGrey(const GreyPlane& from, GreyPlane& to);

// ExpandGrey of the smoothed grey plane (Smooth on its three-byte form).
void ExpandSmoothedGrey(const GreyPlane& from, Plane& to, const Plane* padding);

} // namespace taviron
