#pragma once
// The report logo and the address text printed on every report. Both live in the program folder:
// "PRLOGO.bmp" (a 24-bit Windows bitmap, the logo in the proportions 200 : 78) and "PRLOGO.txt"
// (the address lines, UTF-8, lines ending in CR LF). Both files are written atomically, so a
// failed write leaves the previous file.

#include <QImage>
#include <QPoint>
#include <QString>

namespace taviron {

constexpr int PrLogoWidth = 200;
constexpr int PrLogoHeight = 78;
// Larger pictures are refused: the logo is never scaled, so it would only waste memory and the
// report's time.
constexpr int MaxLogoSide = 4096;

QString logoFilePath(const QString& homeDir);    // HomeDir/PRLOGO.bmp
QString addressFilePath(const QString& homeDir); // HomeDir/PRLOGO.txt

// The picture the program is delivered with (200 × 78, 24 bits).
QImage defaultLogoPicture();

// A picture made into a logo of the proportions 200 : 78 without scaling it: a picture wider
// than that gets white below it (W × round(W × 78 / 200)); any other is placed against the right
// edge of a white logo round(H × 200 / 78) wide, at x = max(0, width − W − 1). Rounding takes
// halves to even. A null or empty picture gives a null image. 'at' receives the picture's place.
QImage fitLogo(const QImage& picture, QPoint* at = nullptr);

struct LogoPicture {
    QImage image;  // null when nothing was loaded
    QString error; // set when the file could not be used (an unknown extension is no error)
};
// Reads a picture chosen for the logo by its extension (".JPG", ".BMP", ".PNG" in any case);
// other extensions load nothing. Undecodable files and pictures over MaxLogoSide pixels a side
// are refused with a message.
LogoPicture loadLogoPicture(const QString& fileName);

// Writes the logo as a 24-bit bitmap to HomeDir/PRLOGO.bmp; false with the file and the reason.
bool saveLogo(const QString& homeDir, const QImage& logo, QString* error = nullptr);
// Reads HomeDir/PRLOGO.bmp when it exists: a null image without error when there is none.
LogoPicture loadLogoFile(const QString& homeDir);

// The address text of HomeDir/PRLOGO.txt (empty when there is none); files written elsewhere in
// Windows-1252 are read too. Lines are joined with "\n".
QString loadAddress(const QString& homeDir);
// Writes the address lines as UTF-8, each line ended by CR LF.
bool saveAddress(const QString& homeDir, const QString& text, QString* error = nullptr);

} // namespace taviron
