/*
 * Builds the small top-level windows on a shared base that sets the object name, caption and a
 * default size. The help window stacks a zoom toolbar over a FitZoomView bound to its own PDF
 * document. openManual first checks that the file exists and returns early if the same path is
 * already loaded and ready. It then test-loads the file in a second document before loading it
 * into the shown one, so a failing file leaves the current manual in place. The message window is
 * a frameless window with one wrapping label, which showText fills and then shows.
 */
#include "ui/shell_windows.h"

#include <QFileInfo>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "ui/fit_zoom_view.h"

namespace taviron {

// The object name set here is what applyWindowTexts matches its table entries against, for example
// "FrmHelp".
ShellWindow::ShellWindow(const char* name, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    resize(480, 320);
}

// --- help window -------------------------------------------------------------------------------

TFrmHelp::TFrmHelp(QWidget* parent)
    : ShellWindow("FrmHelp", QStringLiteral("TAVIRON HELP"), parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    view_ = new FitZoomView(this);
    view_->setObjectName(QStringLiteral("HelpView"));
    view_->setDocument(&doc_);
    addZoomActions(bar, view_);
    v->addWidget(bar);
    v->addWidget(view_, 1);
    resize(820, 960);
}

bool TFrmHelp::openManual(const QString& path, QString* error) {
    // The reason is written only when a pointer was given, so callers may pass null and just test
    // the result.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("the file does not exist"));
    if (path == path_ && doc_.status() == QPdfDocument::Status::Ready) return true;
    // Tried on the side first: the manual on screen stays when this file is no PDF document.
    if (probe_.load(path) != QPdfDocument::Error::None || probe_.pageCount() < 1) {
        probe_.close();
        return fail(QStringLiteral("the file is not a PDF document"));
    }
    probe_.close();
    if (doc_.load(path) != QPdfDocument::Error::None)
        return fail(QStringLiteral("the file cannot be read"));
    path_ = path;
    // A newly loaded manual always starts fitted to the width, whatever zoom the previous one had.
    view_->setFit(FitZoomView::Fit::Width);
    return true;
}

// --- message window ----------------------------------------------------------------------------

TMyMessageFrm::TMyMessageFrm(QWidget* parent)
    : ShellWindow("MyMessageFrm", QStringLiteral("TAVIRON"), parent) {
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
