/*
 * Builds the mode snapshots that the Plate and film procedures read from the main window, and the
 * ruling question those procedures call. The snapshots are copies, so the Plate handlers write the
 * changed ManOn, LineOn and GScreen back themselves after the call.
 */
#include "ui/main_window_modes.h"

#include <QInputDialog>
#include <QLineEdit>

#include "ui/main_window.h"

namespace taviron {

PlateModes plateModes(const TFrmMain& w) {
    PlateModes m;
    m.ImgCaptured = w.ImgCaptured;
    m.ManOn = w.ManOn;
    m.LineOn = w.LineOn;
    m.GScreen = w.GScreen;
    m.maxf = w.wb.maxf;
    return m;
}

FilmModes filmModes(const TFrmMain& w) {
    FilmModes m;
    m.ImgCaptured = w.ImgCaptured;
    m.ManOn = w.ManOn;
    m.LineOn = w.LineOn;
    m.GFScreen = w.GFScreen;
    m.maxf = w.wb.maxf;
    return m;
}

// The returned function holds a reference to the window, so it must not outlive it. Cancel in the
// dialog, or an empty answer from rulingQuery, gives nullopt.
RulingQuery rulingAsker(TFrmMain& w) {
    return [&w](const std::string& caption, const std::string& prompt,
                const std::string& def) -> std::optional<std::string> {
        const QString c = QString::fromStdString(caption), p = QString::fromStdString(prompt),
                      d = QString::fromStdString(def);
        std::optional<QString> answer;
        if (w.rulingQuery) {
            answer = w.rulingQuery(c, p, d);
        } else {
            bool ok = false;
            const QString t = QInputDialog::getText(&w, c, p, QLineEdit::Normal, d, &ok);
            if (ok) answer = t;
        }
        if (!answer) return std::nullopt;
        return answer->toStdString();
    };
}

} // namespace taviron
