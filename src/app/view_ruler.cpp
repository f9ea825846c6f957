/*
 * Turns a pair of view points into a ruler stored in image pixels and paints it back at any scale:
 * distanceRuler divides by the view's zoom and drawDistanceRuler multiplies by the picture's
 * scale.
 */
#include "app/view_ruler.h"

#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPen>

namespace taviron {

DistanceRuler distanceRuler(QPoint a, QPoint b, int zoom, const QString& text) {
    // Zoom below 2 counts as 1, so zero or negative zoom never divides; view point (300, 100) at
    // zoom 3 becomes (100, 33.3).
    const double z = zoom >= 2 ? zoom : 1;
    return DistanceRuler{a.x() / z, a.y() / z, b.x() / z, b.y() / z, text.toStdString()};
}

void drawDistanceRuler(QPainter& p, const DistanceRuler& r, double scale) {
    const QPoint a(qRound(r.x0 * scale), qRound(r.y0 * scale));
    const QPoint b(qRound(r.x1 * scale), qRound(r.y1 * scale));
    p.save();
    p.setPen(QPen(QColor(0, 255, 255), 1));
    p.drawLine(QLine(a, b));
    const QString text = QString::fromStdString(r.text);
    if (!text.isEmpty()) {
        QFont f = p.font();
        f.setPointSize(12);
        p.setFont(f);
        p.setPen(Qt::red);
        const QPoint centre = (a + b) / 2;
        const QRect box = p.fontMetrics().boundingRect(text);
        // drawText takes the baseline's left end, so the text is moved left by half its width and
        // down by half its height.
        p.drawText(centre.x() - box.width() / 2, centre.y() + box.height() / 2, text);
    }
    p.restore();
}

} // namespace taviron
