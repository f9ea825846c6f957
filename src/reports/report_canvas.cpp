/*
 * Builds report fonts whose pixel size equals the point size, and implements RecordingCanvas,
 * which appends one Call per page, font, text, image, colour or shape operation to calls_ and
 * measures texts with the current font's metrics. setTextColor records no call; its colour reaches
 * only the later Text calls. findText and ofKind scan the recorded calls in order.
 */
#include "reports/report_canvas.h"

#include <QFontMetricsF>

namespace taviron {

QFont reportFont(const QString& family, bool bold, double pointSize) {
    QFont f(family);
    // Pixel size at 72 dpi equals the point size; metrics then come out in points whatever the
    // screen resolution is.
    f.setPixelSize(std::max(1, int(pointSize + 0.5)));
    f.setBold(bold);
    return f;
}

int RecordingCanvas::newPage() {
    calls_.push_back({Op::NewPage, {}, {}, color_, font_.bold(), double(font_.pixelSize()), {}});
    // pages_ starts at 1, so the first call returns 2.
    return ++pages_;
}

void RecordingCanvas::setFont(const QString& family, bool bold, double pointSize) {
    font_ = reportFont(family, bold, pointSize);
    // Font calls keep the requested size, while the other calls record the rounded pixel size of
    // the font in effect.
    calls_.push_back({Op::Font, {}, family, color_, bold, pointSize, {}});
}

void RecordingCanvas::textOut(double x, double y, const QString& text) {
    calls_.push_back({Op::Text, QRectF(x, y, 0, 0), text, color_, font_.bold(),
                      double(font_.pixelSize()), {}, textColor_});
}

void RecordingCanvas::setTextColor(const QColor& color) {
    textColor_ = color;
}

double RecordingCanvas::textWidth(const QString& text) const {
    return QFontMetricsF(font_).horizontalAdvance(text);
}

void RecordingCanvas::drawImage(const QRectF& rect, const QImage& image) {
    calls_.push_back({Op::Image, rect, {}, color_, false, 0, image});
}

void RecordingCanvas::setColor(const QColor& color) {
    color_ = color;
    calls_.push_back({Op::Color, {}, {}, color_, false, 0, {}});
}

void RecordingCanvas::rectangle(double x, double y, double w, double h) {
    calls_.push_back({Op::Rect, QRectF(x, y, w, h), {}, color_, false, 0, {}});
}

void RecordingCanvas::ellipse(double x, double y, double w, double h) {
    calls_.push_back({Op::Ellipse, QRectF(x, y, w, h), {}, color_, false, 0, {}});
}

const RecordingCanvas::Call* RecordingCanvas::findText(const QString& text) const {
    for (const Call& c : calls_)
        if (c.op == Op::Text && c.text == text) return &c;
    return nullptr;
}

std::vector<RecordingCanvas::Call> RecordingCanvas::ofKind(Op op) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}

} // namespace taviron
