#pragma once
// Drawing of a measured distance (the ruler's line and length text) into a picture. The image
// view draws it into the shown picture at its zoom and the report into its 1:1 picture, so both
// show the same marks.

#include <QPoint>
#include <QString>

#include "app/view_overlay.h"

class QPainter;

namespace taviron {

// The ruler from view point a to view point b at the given zoom, in image coordinates.
DistanceRuler distanceRuler(QPoint a, QPoint b, int zoom, const QString& text);

// Draws the ruler with its points multiplied by scale (the zoom of the picture): a line of width
// 1 in aqua and the text in red, point size 12, centred on the midpoint of the line.
void drawDistanceRuler(QPainter& p, const DistanceRuler& r, double scale);

} // namespace taviron
