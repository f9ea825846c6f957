#pragma once
// The logo of a brand (product name and tagline beside a small halftone wedge), shown in the main
// window and printed on the calibration certificate.

#include <QImage>

namespace taviron {

constexpr int BrandLogoWidth = 200, BrandLogoHeight = 78;

// The logo of brand 0..3 (other numbers: brand 0), 200 x 78 on white.
QImage brandLogo(int brand);

} // namespace taviron
