#pragma once
// The image view AnalyseImage: shows a plane at 1:1 or enlarged, inverts the cursor mark into the
// shown picture (drawing the same mark twice removes it) and reports the mouse. The picture may
// be drawn scaled down on the screen (fit to the window): marks, rulers and mouse positions stay
// in the picture's own pixels.

#include <QImage>
#include <QWidget>

#include "app/view_model.h"
#include "imaging/plane.h"

namespace taviron {

// A plane as a 32-bit picture (byte 2 red, byte 1 green, byte 0 blue).
QImage planeToImage(const Plane& p);

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    // DrawZoomed: shows the plane itself below zoom 2, otherwise stretched to zoom times its size.
    void showPlane(const Plane& p, int zoom);
    void showImage(const QImage& img);
    int zoom() const { return zoom_; }
    // Scale of the picture on the screen (1 = pixel for pixel); mouse positions are reported in
    // the picture's pixels.
    void setDisplayScale(double scale);
    double displayScale() const { return scale_; }

    // Inverts the pixels under the shapes (pen width 1, no brush).
    void invertShapes(const MarkShapes& s);
    // Plain drawing into the shown picture (the fitted lines of a line measurement).
    void drawLine(const QLine& l, const QColor& c, int width = 1);
    // A measured distance (image coordinates) at the given zoom.
    void drawRuler(const DistanceRuler& r, int zoom);

    const QImage& image() const { return img_; }
    QSize sizeHint() const override { return shownSize(); }

signals:
    void mousePressed(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void mouseMoved(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void mouseReleased(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QSize shownSize() const;
    QPoint toPicture(QPointF widgetPos) const;

    QImage img_;
    int zoom_ = 1;
    double scale_ = 1.0;
};

} // namespace taviron
