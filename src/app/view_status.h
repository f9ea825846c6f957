#pragma once
// The texts of the main window's status bar as the operator reads them: the bare values the
// procedures report ("b177", "c0", "123") shown with a short caption, and a tooltip per panel.

#include <QString>

namespace taviron {

class Language;

inline constexpr int StatusPanelCount = 9;

// Captions and tooltips of the status panels; English unless a language gives its own.
struct StatusCaptions {
    QString brightness = QStringLiteral("Brightness");
    QString contrast = QStringLiteral("Contrast");
    QString tips[StatusPanelCount] = {
        QStringLiteral("Preview frames; the measured distance"),
        QStringLiteral("Mouse position X; camera brightness during the preview"),
        QStringLiteral("Mouse position Y; camera contrast during the preview"),
        QStringLiteral("Processing time in ms; the measured distance in pixels"),
        QString(),
        QStringLiteral("Image file"),
        QStringLiteral("Measurement database"),
        QStringLiteral("Network server: NC = off, TCPIP = waiting for clients, TCPIP-con = "
                       "client connected"),
        QStringLiteral("Capture time"),
    };
};

// The captions of the language where its MAINPANEL section holds them.
StatusCaptions statusCaptions(const Language* lang);

// The shown text of a panel's value: "b177" in panel 1 becomes "Brightness 177", "c0" in panel 2
// "Contrast 0", a bare mouse coordinate "X 123" or "Y 45"; everything else stays as it is.
QString statusDisplayText(int panel, const QString& value, const StatusCaptions& c);

} // namespace taviron
