#pragma once
// Type marks: one 64 x 64 picture per measurement type, drawn in code. The statistics tabs show
// them beside the grids and the reports print them beside the type name.

#include <QImage>

#include "app/measurement.h"

namespace taviron {

constexpr int MessIconSize = 64;

// The mark of a measurement type on a transparent background; a null image for MT_NONE and
// MT_END (nothing is drawn for them).
QImage messIcon(MType type);

// The picture a page shows when the statistics list belongs to another page.
QImage notOwnerIcon();

} // namespace taviron
