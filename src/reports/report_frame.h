#pragma once
// The frame every report page shares: file names in the "Reports" folder, the report font, the
// logo and address text of the program folder, and the header and footer lines.

#include <QDateTime>
#include <QImage>

#include "app/brand_logo.h"
#include <QString>
#include <QStringList>

namespace taviron {

class ProgressSink;
class ReportCanvas;

// File stamp "YYYYMMDD_HHNNSS" and the date line sdr "DD.MM.YYYY-HH:NN:SS" of one moment.
struct ReportStamp {
    QString file;
    QString sdr;
};
ReportStamp reportStamp(const QDateTime& dt);

// Creates the folder "Reports" of the program folder when needed. Returns an empty text and the
// folder, or the reason it cannot be used.
QString makeReportFolder(const QString& homeDir, QString& folder);
// The same for a named folder of the program folder ("CALReports", "PLOTReports").
QString makeReportFolder(const QString& homeDir, const QString& name, QString& folder);

// First free file name of a stamp in a folder: "TAVIRON_" + stamp + ".pdf", else with "_2",
// "_3", ... before the extension, so that reports of the same second keep their own files.
QString freeReportPath(const QString& folder, const QString& stamp);
// First free file name of a base name: base + ".pdf", else base + "_2.pdf", ...
QString freeReportFile(const QString& folder, const QString& base);

// The report font: "Arial Unicode MS" when installed; for the Japanese language "Meiryo" when
// installed, else a message through the sink; otherwise "Arial", which stands for the metric
// twin "Liberation Sans" (or "DejaVu Sans") where Arial itself is not installed.
QString SetRepFont(const QStringList& families, const QString& languageName, ProgressSink* sink);
// The same with the fonts of the system.
QString SetRepFont(const QString& languageName, ProgressSink* sink);

constexpr int LogoWidth = BrandLogoWidth, LogoHeight = BrandLogoHeight;
constexpr int MaxAddressLines = 4;

// The built-in report logo (200 x 78).
QImage builtInLogo();
// "PRLOGO.bmp" of the program folder; the built-in logo when there is none. An unreadable file
// also gives the built-in logo, and the reason in *warning.
QImage loadReportLogo(const QString& homeDir, QString* warning);
// The first four lines of "PRLOGO.txt" (UTF-8, else Windows-1252); none when it is missing.
QStringList readAddressText(const QString& homeDir);

struct ReportFrame {
    QImage logo;
    QStringList address; // at most four lines are printed
    QString fontName;
    QString sdr;  // date line
    QString path; // the final file name printed in the footer
};

// Logo at (470, 24) 100 x 39, address lines from (24, 48) 9 points apart, sdr at (24, 84), the
// file name at (24, 810).
void drawFrame(ReportCanvas& c, const ReportFrame& f);

// Title lines: bold 16, s1 at (24, 20) and s2 at (24, 38).
void ShowTitle(ReportCanvas& c, const QString& font, const QString& s1, const QString& s2);

// Right end of the printable line; texts reaching past it are cut with an ellipsis.
constexpr double TextRight = 571;
// Writes a text at (x, y), cut so that it ends before TextRight.
void fitText(ReportCanvas& c, double x, double y, const QString& text);

} // namespace taviron
