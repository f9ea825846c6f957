/*
 * Reads, fits and writes the report logo and the address text in the program folder. A chosen
 * picture comes in through loadLogoPicture, is padded to 200 : 78 by fitLogo and is written by
 * saveLogo as a bitmap, which loadLogoFile reads back. The address is read with the language-file
 * decoding and written as UTF-8 lines. Both saves go through saveFileAtomic.
 */
#include "settings/report_logo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "config/language.h"
#include "config/profile.h"

namespace taviron {

namespace {

// Text files of the program folder are small; anything larger is not an address.
constexpr qint64 MaxAddressFileSize = 1 << 20;

// Both files go through the program's one atomic writer.
bool saveBytes(const QByteArray& bytes, const QString& path, QString* error) {
    return saveFileAtomic(path, bytes, error);
}

} // namespace

QString logoFilePath(const QString& homeDir) {
    return QDir(homeDir).filePath(QStringLiteral("PRLOGO.bmp"));
}

QString addressFilePath(const QString& homeDir) {
    return QDir(homeDir).filePath(QStringLiteral("PRLOGO.txt"));
}

QImage defaultLogoPicture() {
    // A halftone wedge: rows of dots growing from left to right, in the program's blue.
    QImage img(PrLogoWidth, PrLogoHeight, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 70, 140));
    // The wedge has 24 columns of 9 dots, 8 pixels apart. The radius grows by 0.17 per column,
    // from 0.4 at the left to 0.4 + 23 × 0.17 = 4.31 at the right.
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 9; ++j) {
            const double r = 0.4 + i * 0.17;
            p.drawEllipse(QPointF(6 + i * 8, 7 + j * 8), r, r);
        }
    p.end();
    return img;
}

QImage fitLogo(const QImage& picture, QPoint* at) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
    const qint64 W = picture.width(), H = picture.height();
    int w = 0, h = 0;
    QPoint pos(0, 0);
    // Compares W/H with 200/78 in integers, so no rounding decides the case. E.g. 400 × 100: 31200
    // > 20000, so the logo is 400 × round(156) = 400 × 156.
    if (W * PrLogoHeight > H * PrLogoWidth) { // wider than 200 : 78
        w = static_cast<int>(W);
        h = static_cast<int>(std::nearbyint(W * double(PrLogoHeight) / PrLogoWidth));
    } else {
        w = static_cast<int>(std::nearbyint(H * double(PrLogoWidth) / PrLogoHeight));
        h = static_cast<int>(H);
        // E.g. 100 × 100: w = round(256.41) = 256 and x = 256 − 100 − 1 = 155, so one white column
        // stays at the right. A picture of exactly 200 : 78 lands here with w = W and x = max(0,
        // −1) = 0.
        pos.setX(std::max<int>(0, w - static_cast<int>(W) - 1));
    }
    QImage logo(w, h, QImage::Format_RGB888);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.drawImage(pos, picture);
    p.end();
    if (at) *at = pos;
    return logo;
}

LogoPicture loadLogoPicture(const QString& fileName) {
    LogoPicture result;
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    QByteArray format;
    if (ext == QLatin1String("JPG"))
        format = "jpeg";
    else if (ext == QLatin1String("BMP"))
        format = "bmp";
    else if (ext == QLatin1String("PNG"))
        format = "png";
    else
        return result;
    QImageReader reader(fileName, format);
    const QSize size = reader.size();
    // The header size is checked before decoding, so an oversized picture is refused without being
    // allocated. When the reader cannot tell the size in advance, the decoded image is checked
    // again below.
    if (size.isValid() && (size.width() > MaxLogoSide || size.height() > MaxLogoSide)) {
        result.error = QStringLiteral("%1: the picture is larger than %2 × %2 pixels")
                           .arg(fileName)
                           .arg(MaxLogoSide);
        return result;
    }
    QImage img = reader.read();
    if (img.isNull() || img.width() > MaxLogoSide || img.height() > MaxLogoSide) {
        result.error = QStringLiteral("%1: %2").arg(
            fileName, img.isNull() ? reader.errorString() : QStringLiteral("picture too large"));
        return result;
    }
    result.image = img;
    return result;
}

bool saveLogo(const QString& homeDir, const QImage& logo, QString* error) {
    const QString path = logoFilePath(homeDir);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // RGB888 makes Qt's bitmap writer store 24 bits per pixel.
    if (!logo.convertToFormat(QImage::Format_RGB888).save(&buf, "BMP")) {
        if (error)
            *error = QStringLiteral("Cannot write %1: the picture cannot be encoded").arg(path);
        return false;
    }
    return saveBytes(bytes, path, error);
}

LogoPicture loadLogoFile(const QString& homeDir) {
    LogoPicture result;
    const QString path = logoFilePath(homeDir);
    // Only a regular file is read; a folder of that name loads nothing and reports no error.
    if (!QFileInfo(path).isFile()) return result;
    QImageReader reader(path, "bmp");
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxLogoSide || size.height() > MaxLogoSide)) {
        result.error = QStringLiteral("%1: the picture is larger than %2 × %2 pixels")
                           .arg(path)
                           .arg(MaxLogoSide);
        return result;
    }
    const QImage img = reader.read();
    if (img.isNull()) {
        result.error = QStringLiteral("%1: %2").arg(path, reader.errorString());
        return result;
    }
    // Converted to RGB888, so callers get one pixel format whatever depth the stored bitmap has.
    result.image = img.convertToFormat(QImage::Format_RGB888);
    return result;
}

QString loadAddress(const QString& homeDir) {
    QFile f(addressFilePath(homeDir));
    // A missing file has size 0 and fails to open, which gives empty text. A file over 1 MiB is
    // not read at all.
    if (f.size() > MaxAddressFileSize || !f.open(QIODevice::ReadOnly)) return {};
    return splitLanguageLines(decodeLanguageBytes(f.readAll())).join(u'\n');
}

bool saveAddress(const QString& homeDir, const QString& text, QString* error) {
    const QString path = addressFilePath(homeDir);
    QByteArray bytes;
    QString t = text;
    // CR LF and lone CR become LF first, so each line gets exactly one CR LF. An empty text writes
    // an empty file rather than a single CR LF, and a trailing newline adds an empty last line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (!t.isEmpty())
        for (const QString& line : t.split(u'\n'))
            bytes += line.toUtf8() + "\r\n";
    return saveBytes(bytes, path, error);
}

} // namespace taviron
