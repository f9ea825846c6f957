#pragma once
// Spectrum pictures of the windows: the detail of the spectrum tab of the Structure page.

#include "imaging/plane.h"

namespace taviron {

struct FftWorkspace;

// The central 1024 x 1024 square of the grey plane (columns 128..1151) transformed and drawn as
// a centred spectrum with the amplitude factor 2^(-position); returns its 200 x 200 middle
// (starting at 412, 412). structure receives the radial spread of the strong coefficients.
Plane spectrumDetail(FftWorkspace& ws, const Plane& dbmp, int position, double& structure);

} // namespace taviron
