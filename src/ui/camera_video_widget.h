#pragma once
// The capture control's picture: paints the latest frame of a TVideoCapture, scaled to the
// widget. New frames are announced coalesced; the widget fetches a frame only while visible,
// so a hidden settings window costs no copies. A simulated camera is marked on the picture.

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

#include "camera/video_capture.h"

namespace taviron {

class VideoView : public QWidget {
public:
    VideoView(camera::TVideoCapture& cap, QSize size, QWidget* parent = nullptr);

    // A new frame is there (from the capture control's OnFrameRendered).
    void frameRendered();
    bool hasPicture() const { return !image_.isNull(); }
    const QImage& picture() const { return image_; }

    // Clicked (the driver selection window picks a camera by its picture).
    std::function<void()> clicked;
    // The word painted over a simulated camera's picture, in the window's language; without it
    // the device name.
    std::function<QString()> markText;
    QString simulatedMark() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    camera::TVideoCapture& cap_;
    Plane frame_;
    QImage image_;
};

} // namespace taviron
