#pragma once
// Windows created at start whose contents arrive with their own features: camera settings,
// settings, report generator, report dialog, help, database and the message window. Each is a
// plain top-level window with its caption for now.

#include <QWidget>

namespace taviron {

class ShellWindow : public QWidget {
public:
    ShellWindow(const char* name, const QString& caption, QWidget* parent = nullptr);
};

// Message window: shows one text without blocking (e.g. a backup in progress).
class TMyMessageFrm : public ShellWindow {
public:
    explicit TMyMessageFrm(QWidget* parent = nullptr);
    void showText(const QString& text);
};

} // namespace taviron
