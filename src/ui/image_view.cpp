/*
 * Converts planes to 32-bit pictures and shows them in a fixed-size widget. The picture is held at
 * its own pixel size, possibly already enlarged by showPlane, and a separate display scale changes
 * only how it is painted. Marks, lines and rulers are painted into the held picture, and mouse
 * positions are mapped back through the display scale before the signals go out.
 */
#include "ui/image_view.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/view_ruler.h"

namespace taviron {

QImage planeToImage(const Plane& p) {
    if (p.empty()) return {};
    // Wraps the plane's bytes with its stride; the conversion below yields a separate picture with
    // its own pixels.
    const QImage wrap(p.data(), p.width(), p.height(), qsizetype(p.stride()),
                      QImage::Format_BGR888);
    return wrap.convertToFormat(QImage::Format_RGB32);
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AnalyseImage"));
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    // Until a picture arrives, the view shows a grey field of ImWidth by ImHeight.
    img_ = QImage(ImWidth, ImHeight, QImage::Format_RGB32);
    img_.fill(Qt::gray);
    setFixedSize(img_.size());
}

void ImageView::showPlane(const Plane& p, int zoom) {
    // Zoom values below 2, including 0 and negatives, count as 1.
    zoom_ = zoom < 2 ? 1 : zoom;
    QImage img = planeToImage(p);
    // Nearest-pixel enlarging turns each pixel into a zoom-by-zoom block, e.g. 640×480 at zoom 3
    // becomes 1920×1440.
    if (zoom_ >= 2 && !img.isNull())
        img = img.scaled(img.width() * zoom_, img.height() * zoom_, Qt::IgnoreAspectRatio,
                         Qt::FastTransformation);
    showImage(img);
}

void ImageView::showImage(const QImage& img) {
    // Kept in RGB32, so the raster inversion and the drawing below always work on one format.
    img_ = img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
    if (shownSize() != size()) setFixedSize(shownSize());
    update();
}

void ImageView::setDisplayScale(double scale) {
    // A zero or negative scale falls back to 1.
    scale_ = scale > 0 ? scale : 1.0;
    if (shownSize() != size()) setFixedSize(shownSize());
    update();
}

QSize ImageView::shownSize() const {
    if (scale_ == 1.0) return img_.size();
    // Rounded, with at least one pixel: 1920×1440 at 0.5 shows as 960×720.
    return QSize(std::max(1, int(std::lround(img_.width() * scale_))),
                 std::max(1, int(std::lround(img_.height() * scale_))));
}

QPoint ImageView::toPicture(QPointF widgetPos) const {
    if (scale_ == 1.0) return widgetPos.toPoint();
    // The inverse of shownSize: widget point (100, 40) at scale 0.5 is picture pixel (200, 80).
    return QPoint(int(std::lround(widgetPos.x() / scale_)),
                  int(std::lround(widgetPos.y() / scale_)));
}

void ImageView::invertShapes(const MarkShapes& s) {
    if (s.empty() || img_.isNull()) return;
    QPainter p(&img_);
    // Without antialiasing each pixel is inverted whole; partly covered edge pixels would not
    // return to their colour on the second pass.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    for (const QLine& l : s.lines)
        p.drawLine(l);
    for (const Circle& c : s.circles)
        p.drawEllipse(c.centre, c.radius, c.radius);
    p.end();
    update();
}

void ImageView::drawLine(const QLine& l, const QColor& c, int width) {
    QPainter p(&img_);
    p.setPen(QPen(c, width));
    p.drawLine(l);
    p.end();
    update();
}

void ImageView::drawRuler(const DistanceRuler& r, int zoom) {
    if (img_.isNull()) return;
    QPainter p(&img_);
    // A zoom below 2 is drawn as 1, matching showPlane.
    drawDistanceRuler(p, r, zoom >= 2 ? zoom : 1);
    p.end();
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (scale_ == 1.0) {
        p.drawImage(0, 0, img_);
        return;
    }
    // Smoothly scaled, so that one-pixel marks and overlay lines stay visible when reduced.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is the widget rectangle, which setFixedSize made equal to shownSize.
    p.drawImage(rect(), img_);
}

void ImageView::mousePressEvent(QMouseEvent* e) {
    emit mousePressed(toPicture(e->position()), e->button(), e->modifiers());
}

// Move reports every held button; press and release report only the button that changed.
void ImageView::mouseMoveEvent(QMouseEvent* e) {
    emit mouseMoved(toPicture(e->position()), e->buttons(), e->modifiers());
}

void ImageView::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseReleased(toPicture(e->position()), e->button(), e->modifiers());
}

void ImageView::leaveEvent(QEvent*) {
    emit mouseLeft();
}

} // namespace taviron
