/*
 * Supplies the parts every report shares: time stamps, the output folder and a free PDF name in
 * it, the choice of font family, the logo and address lines from the program folder, and the
 * drawing of title, header and footer. Each header and footer text passes through fitText, which
 * shortens it with an ellipsis until it ends before TextRight. drawFrame and ShowTitle only draw
 * on the canvas they are given, so the same calls serve PdfCanvas and RecordingCanvas.
 */
#include "reports/report_frame.h"

#include "app/brand_logo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QPainter>

#include "app/progress.h"
#include "config/language.h"
#include "reports/report_canvas.h"

namespace taviron {

// Both texts come from the same moment, so the file name and the date line agree to the second.
ReportStamp reportStamp(const QDateTime& dt) {
    return {dt.toString(QStringLiteral("yyyyMMdd_HHmmss")),
            dt.toString(QStringLiteral("dd.MM.yyyy-HH:mm:ss"))};
}

QString makeReportFolder(const QString& homeDir, QString& folder) {
    return makeReportFolder(homeDir, QStringLiteral("Reports"), folder);
}

QString makeReportFolder(const QString& homeDir, const QString& name, QString& folder) {
    folder = QDir(homeDir).filePath(name);
    const QFileInfo fi(folder);
    // An existing folder passes, since mkpath also succeeds on a path that already exists; only a
    // file of that name is refused.
    if (fi.exists() && !fi.isDir()) return QStringLiteral("\"%1\" is not a folder").arg(folder);
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder \"%1\" cannot be created").arg(folder);
    return {};
}

QString freeReportPath(const QString& folder, const QString& stamp) {
    return freeReportFile(folder, QStringLiteral("TAVIRON_") + stamp);
}

QString freeReportFile(const QString& folder, const QString& base) {
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    // Counting starts at 2, so with base.pdf and base_2.pdf present the result is base_3.pdf.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + QStringLiteral("_%1.pdf").arg(n));
    return path;
}

QString SetRepFont(const QStringList& families, const QString& languageName, ProgressSink* sink) {
    const auto has = [&](const char* f) {
        return families.contains(QString::fromLatin1(f), Qt::CaseInsensitive);
    };
    // Arial Unicode MS wins for every language, before the Japanese check.
    if (has("Arial Unicode MS")) return QStringLiteral("Arial Unicode MS");
    if (languageName.toUpper() == QLatin1String("JAPANESE")) {
        if (has("Meiryo")) return QStringLiteral("Meiryo");
        // Without Meiryo the message is sent and the search goes on with the families below.
        if (sink)
            sink->message("TAVIRON",
                          "\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xBC\xE3\x83"
                          "\xAB\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3"
                          "\x81\x84 <Arial Unicode MS>!");
    }
    if (has("Arial")) return QStringLiteral("Arial");
    if (has("Liberation Sans")) return QStringLiteral("Liberation Sans");
    if (has("DejaVu Sans")) return QStringLiteral("DejaVu Sans");
    // Arial is returned even when none of the families is installed.
    return QStringLiteral("Arial");
}

QString SetRepFont(const QString& languageName, ProgressSink* sink) {
    return SetRepFont(QFontDatabase::families(), languageName, sink);
}

QImage builtInLogo() {
    return brandLogo(0);
}

QImage loadReportLogo(const QString& homeDir, QString* warning) {
    const QString fn = QDir(homeDir).filePath(QStringLiteral("PRLOGO.bmp"));
    // A missing file is not an error, so no warning is set.
    if (!QFileInfo::exists(fn)) return builtInLogo();
    QImageReader r(fn);
    QImage img = r.read();
    if (img.isNull()) {
        if (warning)
            *warning = QStringLiteral("The report logo \"%1\" cannot be read (%2); the built-in "
                                      "logo is used.")
                           .arg(fn, r.errorString());
        return builtInLogo();
    }
    return img;
}

QStringList readAddressText(const QString& homeDir) {
    QFile f(QDir(homeDir).filePath(QStringLiteral("PRLOGO.txt")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // At most 64 KiB of the file are read.
    const QByteArray bytes = f.read(64 * 1024);
    QStringList lines = splitLanguageLines(decodeLanguageBytes(bytes));
    // Only trailing empty lines are dropped before the cut to four; empty lines between texts stay
    // and take a slot.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.mid(0, MaxAddressLines);
}

void fitText(ReportCanvas& c, double x, double y, const QString& text) {
    const double room = TextRight - x;
    if (c.textWidth(text) <= room) {
        c.textOut(x, y, text);
        return;
    }
    // The longest head that fits together with the ellipsis.
    const QString dots = QStringLiteral("\u2026");
    // Binary search for the longest head whose width with the ellipsis fits, relying on width
    // growing with length. The upper middle makes lo = mid move forward when hi = lo + 1.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (c.textWidth(text.left(mid) + dots) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // lo may be 0, leaving only the ellipsis.
    c.textOut(x, y, text.left(lo) + dots);
}

void ShowTitle(ReportCanvas& c, const QString& font, const QString& s1, const QString& s2) {
    c.setFont(font, true, 16);
    fitText(c, 24, 20, s1);
    fitText(c, 24, 38, s2);
}

void drawFrame(ReportCanvas& c, const ReportFrame& f) {
    c.drawImage(QRectF(470, 24, 100, 39), f.logo.isNull() ? builtInLogo() : f.logo);
    c.setFont(f.fontName, false, 9);
    // Lines beyond four are skipped here too; the four baselines are 48, 57, 66 and 75, above the
    // date line at 84.
    for (int i = 0; i < f.address.size() && i < MaxAddressLines; ++i)
        fitText(c, 24, 48 + 9 * i, f.address[i]);
    fitText(c, 24, 84, f.sdr);
    c.setFont(f.fontName, false, 8);
    fitText(c, 24, 810, f.path);
}

} // namespace taviron
