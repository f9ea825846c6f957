#include "ui/shell_windows.h"

#include <QLabel>
#include <QVBoxLayout>

namespace taviron {

ShellWindow::ShellWindow(const char* name, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    resize(480, 320);
}

TMyMessageFrm::TMyMessageFrm(QWidget* parent) : ShellWindow("MyMessageFrm", QStringLiteral("TAVIRON"), parent) {
    auto* v = new QVBoxLayout(this);
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("MessageLabel"));
    l->setWordWrap(true);
    v->addWidget(l);
    resize(360, 120);
    // One word-wrapping label, without frame or caption.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

void TMyMessageFrm::showText(const QString& text) {
    findChild<QLabel*>(QStringLiteral("MessageLabel"))->setText(text);
    show();
}

} // namespace taviron
