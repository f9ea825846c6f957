#include "ui/camera_video_widget.h"

#include <QPainter>

namespace taviron {

VideoView::VideoView(camera::TVideoCapture& cap, QSize size, QWidget* parent)
    : QWidget(parent), cap_(cap) {
    setObjectName(QStringLiteral("VideoView"));
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoView::frameRendered() {
    if (!isVisible()) return;
    if (!cap_.latestFrame(frame_)) return;
    // The plane's rows are BGR bytes padded to 4: a QImage can wrap them; copy once to own them.
    image_ = QImage(frame_.data(), frame_.width(), frame_.height(), int(frame_.stride()),
                    QImage::Format_BGR888)
                 .copy();
    update();
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_.isNull())
        p.fillRect(rect(), QColor(0, 0, 255));
    else
        p.drawImage(rect(), image_);
    if (cap_.simulatedInUse()) {
        // Nobody should take the simulated picture for a measurement of a real sample.
        const QString mark = simulatedMark();
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(std::max(10, height() / 24));
        p.setFont(f);
        const QRect r = p.fontMetrics().boundingRect(mark).adjusted(-6, -3, 6, 3);
        const QRect box(QPoint(6, 6), r.size());
        p.fillRect(box, QColor(255, 200, 0));
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, mark);
    }
}

QString VideoView::simulatedMark() const {
    const QString t = markText ? markText() : QString();
    return t.isEmpty() ? QString::fromUtf8(camera::SimulatedCameraName) : t;
}

void VideoView::mousePressEvent(QMouseEvent*) {
    if (clicked) clicked();
}

void VideoView::showEvent(QShowEvent*) {
    cap_.setLiveWanted(true);
}
void VideoView::hideEvent(QHideEvent*) {
    cap_.setLiveWanted(false);
}

} // namespace taviron
