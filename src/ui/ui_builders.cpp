/*
 * Factory functions that create a control under a parent, give it its Latin-1 object name, and
 * apply the settings shared by one kind of control. Each returns the new widget for the caller to
 * place in a layout. ResultPanel adds rows to a grid whose first column takes the spare width.
 * PictureBox keeps its QImage beside the pixmap it shows.
 */
#include "ui/ui_builders.h"

#include <QImage>
#include <QPixmap>

namespace taviron {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLabel* makeResult(QWidget* parent, const char* name, const QString& text) {
    auto* l = makeLabel(parent, name, text);
    QFont f = l->font();
    f.setBold(true);
    // The size grows by a quarter: a 9-point font becomes 11.25 points.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(90);
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // An empty hint leaves the tool tip unset.
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

QPushButton* makeToggle(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* b = makeButton(parent, name, text, hint);
    b->setCheckable(true);
    return b;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, int width) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& text) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QSlider* makeTrackBar(QWidget* parent, const char* name, int min, int max, int pos) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setValue(pos);
    // A page step of 1 makes a click in the groove move the slider by a single step.
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    return s;
}

ResultPanel::ResultPanel(QWidget* parent, const char* name) : QFrame(parent) {
    setObjectName(QString::fromLatin1(name));
    setFrameShape(QFrame::StyledPanel);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(8, 4, 8, 4);
    grid_->setColumnStretch(0, 1);
}

QLabel* ResultPanel::addRow(const char* capName, const QString& caption, const char* resName,
                            const QString& value, QWidget* extra) {
    // Each call uses the row after those already in use, so rows stack in call order: caption in
    // column 0, value in column 1, extra in column 2.
    const int row = grid_->rowCount();
    grid_->addWidget(makeLabel(this, capName, caption), row, 0);
    QLabel* res = makeResult(this, resName, value);
    grid_->addWidget(res, row, 1);
    if (extra) {
        // The extra widget is reparented to the panel, which then owns it whatever its former
        // parent.
        extra->setParent(this);
        grid_->addWidget(extra, row, 2);
    }
    return res;
}

PictureBox::PictureBox(QWidget* parent, const char* name, int w, int h) : ClickLabel(parent) {
    setObjectName(QString::fromLatin1(name));
    setFixedSize(w, h);
    // The box starts with a white RGB32 image of its fixed size, so image() returns a picture of
    // the box's size until setImage replaces it.
    img_ = QImage(w, h, QImage::Format_RGB32);
    img_.fill(Qt::white);
    setPixmap(QPixmap::fromImage(img_));
}

void PictureBox::setImage(const QImage& img) {
    img_ = img;
    setPixmap(QPixmap::fromImage(img_));
}

} // namespace taviron
