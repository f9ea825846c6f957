#pragma once
// Spectrum pictures of the windows: the detail of the spectrum tab of the Structure page.

#include <cstddef>

#include "imaging/plane.h"

namespace taviron {

struct FftWorkspace;

// The central 1024 x 1024 square of the grey plane (columns 128..1151) transformed and drawn as
// a centred spectrum with the amplitude factor 2^(-position); returns its 200 x 200 middle
// (starting at 412, 412). structure receives the radial spread of the strong coefficients.
Plane spectrumDetail(FftWorkspace& ws, const Plane& dbmp, int position, double& structure);

} // namespace taviron

#include <QImage>

namespace taviron {

// The histogram picture of the Structure page's "Histogram" tab for a picture without a stripe
// measurement: the darkness (100 - grey × 100 / 255, byte 0) of every pixel of the display image
// in 101 bins, drawn like the stripe histogram (105 × 147, black frame, bars up from y = 130,
// the fullest bin 128 pixels high).
QImage darknessHistogramPicture(const Plane& dbmp);

// A fingerprint of a plane's pixels: tells a new picture from the one shown before.
size_t planeFingerprint(const Plane& p);

} // namespace taviron
