/*
 * Reads the status-bar captions from a language's MAINPANEL section and applies them when a
 * procedure's bare value is shown in panel 1 or 2.
 */
#include "app/view_status.h"

#include <QRegularExpression>

#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

StatusCaptions statusCaptions(const Language* lang) {
    StatusCaptions c;
    const QString sec = QString::fromLatin1(lang::MAINPANEL);
    // Without a language or its section every caption stays English.
    if (!lang || !lang->hasSection(sec)) return c;
    // Each text only where the section has its line (the next section's header comes later):
    // an older language file keeps the English.
    const int header = lang->IndexOf(sec);
    const int next = lang->IndexOf(QString::fromLatin1(lang::HINT));
    auto take = [&](int offset, QString& into) {
        // Only when the HINT header follows MAINPANEL is an offset reaching it skipped.
        if (next > header && header + offset >= next) return;
        const QString t = lang->GetLanguageString(header + offset);
        // Empty texts and lookups ending in " not found" keep the English default.
        if (!t.isEmpty() && !t.endsWith(QStringLiteral(" not found"))) into = t;
    };
    take(lang::mainpanel::StatusBrightness, c.brightness);
    take(lang::mainpanel::StatusContrast, c.contrast);
    for (int i = 0; i < StatusPanelCount; ++i)
        if (i != 4) take(lang::mainpanel::StatusTip0 + i - (i > 4 ? 1 : 0), c.tips[i]);
    return c;
}

QString statusDisplayText(int panel, const QString& value, const StatusCaptions& c) {
    static const QRegularExpression number(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression camera(QStringLiteral("^([bc])(-?\\d+)$"));
    if (panel != 1 && panel != 2) return value;
    if (number.match(value).hasMatch())
        return (panel == 1 ? QStringLiteral("X ") : QStringLiteral("Y ")) + value;
    const QRegularExpressionMatch m = camera.match(value);
    if (m.hasMatch()) {
        const bool br = m.captured(1) == QLatin1String("b");
        // "b" is captioned only in panel 1 and "c" only in panel 2; "c5" in panel 1 stays as it
        // is.
        if (br == (panel == 1))
            return (br ? c.brightness : c.contrast) + QLatin1Char(' ') + m.captured(2);
    }
    return value;
}

} // namespace taviron
