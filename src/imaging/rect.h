#pragma once
// Integer point and rectangle of the image plane (x to the right, y downwards). Which of Right
// and Bottom a routine includes is stated by the routine.

namespace taviron {

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect&) const = default;
};

} // namespace taviron
