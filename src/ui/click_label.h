#pragma once
// A label that reports double-clicks (the ruler labels reset their bar) and clicks.

#include <QLabel>

namespace taviron {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked(QPoint pos, Qt::MouseButton button);
    void doubleClicked();
    void moved(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

} // namespace taviron
