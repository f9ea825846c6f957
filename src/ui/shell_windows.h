#pragma once
// Small windows created at start: the help window, which shows the manual in the program's own
// PDF view, and the message window.

#include <QPdfDocument>
#include <QWidget>

namespace taviron {

class FitZoomView;

class ShellWindow : public QWidget {
public:
    ShellWindow(const char* name, const QString& caption, QWidget* parent = nullptr);
};

// The help window "TAVIRON HELP": the manual, all pages, fitted to the window's width. It needs
// no PDF program of the system.
class TFrmHelp : public ShellWindow {
public:
    explicit TFrmHelp(QWidget* parent = nullptr);

    // Loads the manual; false with the reason (no such file, no PDF document) in error, and the
    // manual shown before stays.
    bool openManual(const QString& path, QString* error = nullptr);
    const QString& path() const { return path_; }
    QPdfDocument* document() { return &doc_; }
    FitZoomView* view() const { return view_; }

private:
    QPdfDocument doc_;
    QPdfDocument probe_; // a manual is tried here first, so a bad file keeps the one shown
    FitZoomView* view_;
    QString path_;
};

// Message window: shows one text without blocking (e.g. a backup in progress).
class TMyMessageFrm : public ShellWindow {
public:
    explicit TMyMessageFrm(QWidget* parent = nullptr);
    void showText(const QString& text);
};

} // namespace taviron
