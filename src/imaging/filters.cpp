#include "imaging/filters.h"

#include <algorithm>
#include <cmath>

namespace taviron {

namespace {

// Rounds half to even (the default floating-point rounding mode).
inline int roundClip255(double s) {
    s = std::clamp(s, 0.0, 255.0);
    return static_cast<int>(std::nearbyint(s));
}

void ensureCopy(const Plane& from, Plane& to) {
    if (!to.sameSize(from)) to.assign(from);
}

// Kernel sum over the 3 x 3 neighbourhood with neighbours `step` pixels apart.
void filterRows(const Plane& from, Plane& to, const TFilter& k, int step, int y0, int y1, int x0,
                int x1) {
    const int bs = 3 * step; // byte distance between horizontal neighbours
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* rm = from.row(y - step);
        const uint8_t* r0 = from.row(y);
        const uint8_t* rp = from.row(y + step);
        uint8_t* out = to.row(y);
        for (int x = x0; x <= x1; ++x) {
            for (int z = 0; z < 3; ++z) {
                const int o = 3 * x + z;
                double s = 0;
                s += k[0][0] * rm[o - bs];
                s += k[0][1] * rm[o];
                s += k[0][2] * rm[o + bs];
                s += k[1][0] * r0[o - bs];
                s += k[1][1] * r0[o];
                s += k[1][2] * r0[o + bs];
                s += k[2][0] * rp[o - bs];
                s += k[2][1] * rp[o];
                s += k[2][2] * rp[o + bs];
                out[o] = static_cast<uint8_t>(roundClip255(s));
            }
        }
    }
}

} // namespace

void ApplyFilter(const Plane& FromBit, Plane& NewBit, const TFilter& aFilter) {
    ensureCopy(FromBit, NewBit);
    const int w = FromBit.width(), h = FromBit.height();
    if (w < 3 || h < 3) return;
    filterRows(FromBit, NewBit, aFilter, 1, 1, h - 2, 1, w - 2);
}

void ApplyFilterSkip(const Plane& FromBit, Plane& NewBit, const TFilter& aFilter) {
    ensureCopy(FromBit, NewBit);
    const int w = FromBit.width(), h = FromBit.height();
    if (w < 9 || h < 9) return;
    filterRows(FromBit, NewBit, aFilter, 2, 3, h - 6, 3, w - 6);
}

void Smooth(const Plane& FromBit, Plane& NewBit) { ApplyFilter(FromBit, NewBit, SmoothFilter); }

TPoint ApplyFilter_xDim(const Plane& FromBit, Plane& NewBit, std::span<const TFilter> aFilter,
                        int dim, int z, const TRect& aRect) {
    ensureCopy(FromBit, NewBit);
    dim = std::clamp(dim, 0, static_cast<int>(aFilter.size()));
    z = std::clamp(z, 0, 2);
    // Stay inside both planes: the neighbourhood reads one pixel around each written pixel.
    const int x0 = std::max(aRect.Left + 1, 1);
    const int x1 = std::min(aRect.Right - 2, FromBit.width() - 2);
    const int y0 = std::max(aRect.Top + 1, 1);
    const int y1 = std::min(aRect.Bottom - 2, FromBit.height() - 2);
    double X = 0, Y = 0, T = 0;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* rm = FromBit.row(y - 1);
        const uint8_t* r0 = FromBit.row(y);
        const uint8_t* rp = FromBit.row(y + 1);
        for (int x = x0; x <= x1; ++x) {
            const int o = 3 * x + z;
            double s = 0;
            for (int n = 0; n < dim; ++n) {
                const TFilter& f = aFilter[n];
                s += f[0][0] * rm[o - 3] + f[0][1] * rm[o] + f[0][2] * rm[o + 3] +
                     f[1][0] * r0[o - 3] + f[1][1] * r0[o] + f[1][2] * r0[o + 3] +
                     f[2][0] * rp[o - 3] + f[2][1] * rp[o] + f[2][2] * rp[o + 3];
            }
            const int v = roundClip255(s);
            NewBit.setGrey(x, y, static_cast<uint8_t>(v));
            X += double(x) * v;
            Y += double(y) * v;
            T += v;
        }
    }
    if (T > 0)
        return {static_cast<int>(std::nearbyint(X / T)), static_cast<int>(std::nearbyint(Y / T))};
    return {static_cast<int>(std::nearbyint((aRect.Left + aRect.Right) / 2.0)),
            static_cast<int>(std::nearbyint((aRect.Top + aRect.Bottom) / 2.0))};
}

TPoint Sobelx2(const Plane& FromBit, Plane& NewBit, const TRect& aRect) {
    return ApplyFilter_xDim(FromBit, NewBit, AlignFilters, 2, 0, aRect);
}

} // namespace taviron
