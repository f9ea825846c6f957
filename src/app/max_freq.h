#pragma once
// Frequency of the screen or structure in the grey plane: the spectrum of the binarised central
// 1024 x 1024 square and its dominant, secondary and third ring frequencies. Used by the
// structure, plate and mask procedures.

#include "app/workbench.h"
#include "imaging/plane.h"
#include "imaging/threshold_context.h"

namespace taviron {

// Side of the central square and its first column in dbmp.
constexpr int MaxFreqSide = 1024;
constexpr int MaxFreqLeft = 128;

// Binarises the central square of wb.dbmp against th.ThImage, transforms it and stores the
// strongest amplitude and the three frequencies in wb.maxa, maxf, maxf2, maxf3, maxb; dx, dy
// receive the refined peak position (raw indices). Without Show the result is 0.
//
// With Show the three rings are brought out, transformed back and combined into a colour
// picture (green: dominant ring, blue: secondary, red: third, or secondary when there is no
// third); wb.rbmp becomes that picture's inverted luminance (1024 x 1024), and the result is the
// bright-share difference of wb.rbmp and wb.dbmp (ImgDiffTH). The colour picture goes to
// *composite when given; the window shows it when the result is negative.
int GetMaxFreq(Workbench& wb, const ThresholdContext& th, double& dx, double& dy, bool Show,
               Plane* composite = nullptr);

} // namespace taviron
