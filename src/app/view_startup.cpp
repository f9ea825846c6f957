/*
 * Builds the start-up texts and paths from a brand index, the application version and the program
 * folder; nothing is cached except the fixed name table.
 */
#include "app/view_startup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <array>

namespace taviron {

namespace {
// Entries 0..4 hold the display names, 5..9 the taglines of the brands.
const std::array<QString, 10>& productnames() {
    static const std::array<QString, 10> names{
        QStringLiteral("TAVIRON"), QStringLiteral("TAVIRON"), QStringLiteral("TAVIRON"),
        QStringLiteral("TAVIRON"), QStringLiteral("TAVIRON"),
        QStringLiteral("Halftone Analyzer"), QStringLiteral("Halftone Analyzer"),
        QStringLiteral("Halftone Analyzer"), QStringLiteral("Halftone Analyzer"),
        QStringLiteral("Halftone Analyzer")};
    return names;
}
// Any brand outside 0..4 falls back to entry 0, so the table is never read out of range.
int brandIndex(int brand) { return brand >= 0 && brand <= 4 ? brand : 0; }
} // namespace

QString productName(int brand) { return productnames()[size_t(brandIndex(brand))]; }
// The tagline of a brand sits five entries after its name.
QString productTagline(int brand) { return productnames()[size_t(brandIndex(brand)) + 5]; }

QString programVersion() {
    const QString v = QCoreApplication::applicationVersion();
    if (v.isEmpty()) return QStringLiteral("?");
    QStringList parts = v.split(QLatin1Char('.'));
    while (parts.size() < 4) parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

QString windowCaption(int brand, const QString& serialNo, const QString& version) {
    return productName(brand) + QLatin1Char(' ') + productTagline(brand) + QStringLiteral(" sn") +
           serialNo + QStringLiteral(" v") + version;
}

QString manualFile(const QString& homeDir, const QString& sprache) {
    const QString own = homeDir + QStringLiteral("/TAVIRON Manual ") + sprache + QStringLiteral(".pdf");
    if (QFileInfo::exists(own)) return own;
    // The English file is returned without checking that it exists.
    return homeDir + QStringLiteral("/TAVIRON Manual English.pdf");
}

QString instanceLockFile(const QString& homeDir) {
    return homeDir + QStringLiteral("/TAVIRON.exe.lock");
}

} // namespace taviron
