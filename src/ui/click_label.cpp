/*
 * Re-emits every press, double-click and move as a signal, with the position in widget
 * coordinates, then passes the event on to QLabel.
 */
#include "ui/click_label.h"

#include <QMouseEvent>

namespace taviron {

void ClickLabel::mousePressEvent(QMouseEvent* e) {
    emit clicked(e->position().toPoint(), e->button());
    QLabel::mousePressEvent(e);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    emit doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

void ClickLabel::mouseMoveEvent(QMouseEvent* e) {
    emit moved(e->position().toPoint());
    QLabel::mouseMoveEvent(e);
}

} // namespace taviron
