#pragma once
// The physical range of a measurement record: what no real print form can give. A record
// outside it comes from a broken setting, a damaged file or a failed procedure and must not be
// shown, stored or sent as a result.

#include <string>

#include "app/measurement.h"

namespace taviron {

// Why the record cannot be a result: empty when every field is physically possible. Checked:
// every value finite; the dot area (and the line structure share) within 0..100 %; rulings,
// angles' magnitude, counts, lengths and sizes not negative; lengths (µm) not longer than the
// picture's diagonal and sizes (µm²) not larger than the picture, at pixelPerInch pixels per
// inch over a picture of width x height pixels.
std::string resultRangeProblem(const TMessung& m, double pixelPerInch, int width, int height);

} // namespace taviron
