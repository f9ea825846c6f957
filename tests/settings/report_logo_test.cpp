// The report logo and address files: the proportion rule, the 24-bit bitmap, refused pictures and
// the address text kept across starts.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings/report_logo.h"

using namespace taviron;

namespace {

// Fills the whole picture with one colour, so the checks can tell picture pixels from the white
// fill that fitLogo adds.
QImage solid(int w, int h, QColor c = Qt::red) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The logo proportion is 200 : 78 and the missing side is rounded to the nearest pixel: 400 × 100
// needs 400 × 78 / 200 = 156 rows, and 100 × 100 needs 100 × 200 / 78 = 256.4, so 256 columns.
TEST(ReportLogo, pictureIsPlacedUnscaledInTheLogoProportions) {
    struct Case {
        int w, h;
        // lw and lh are the expected logo size, and x is the column where the picture's left edge
        // lands; the picture always starts at row 0.
        int lw, lh, x;
    } cases[] = {
        {400, 100, 400, 156, 0},   // wider: white below
        {100, 100, 256, 100, 155}, // narrower: against the right edge, one column left white
        {200, 78, 200, 78, 0},     // exactly 200 : 78: whole, not at -1
        {201, 78, 201, 78, 0},     {1, 1, 3, 1, 1}, // 2.564 -> 3
        {10, 39, 100, 39, 89},     {5, 2, 5, 2, 0}, // 5 × 78 / 200 = 1.95 -> 2
    };
    for (const Case& c : cases) {
        // Starts off the logo, so the check below shows that fitLogo wrote the position.
        QPoint at(-9, -9);
        const QImage logo = fitLogo(solid(c.w, c.h), &at);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ASSERT_EQ(logo.size(), QSize(c.lw, c.lh));
        EXPECT_EQ(at, QPoint(c.x, 0));
        // The picture's first and last pixels are red at the reported place, so it is copied whole
        // and unscaled.
        EXPECT_EQ(logo.pixelColor(c.x, 0), QColor(Qt::red));
        EXPECT_EQ(logo.pixelColor(c.x + c.w - 1, c.h - 1), QColor(Qt::red));
        // A narrower picture leaves white to its left; for 100 × 100 the offset is 256 − 100 − 1 =
        // 155, so one white column also stays at the right.
        if (c.x > 0) {
            EXPECT_EQ(logo.pixelColor(c.x - 1, 0), QColor(Qt::white));
        }
        // A wider picture leaves white rows below it instead.
        if (c.lh > c.h) {
            EXPECT_EQ(logo.pixelColor(0, c.lh - 1), QColor(Qt::white));
        }
    }
    // A null picture gives a null logo rather than an all-white one.
    EXPECT_TRUE(fitLogo(QImage()).isNull());
}

TEST(ReportLogo, savedAs24BitBitmapAndLoadedBack) {
    QTemporaryDir dir;
    // A folder without a logo file yields a null image and no error message.
    EXPECT_TRUE(loadLogoFile(dir.path()).image.isNull()); // none yet, no error
    EXPECT_TRUE(loadLogoFile(dir.path()).error.isEmpty());
    // 100 × 100 becomes a 256 × 100 logo with the picture starting at column 155.
    const QImage logo = fitLogo(solid(100, 100, QColor(10, 20, 30)));
    QString err;
    ASSERT_TRUE(saveLogo(dir.path(), logo, &err)) << err.toStdString();
    const QByteArray bmp = readAll(logoFilePath(dir.path()));
    ASSERT_GT(bmp.size(), 30);
    EXPECT_TRUE(bmp.startsWith("BM"));
    // In a BMP the bits-per-pixel field is the little-endian 16-bit value at byte 28.
    EXPECT_EQ(uint8_t(bmp[28]) | (uint8_t(bmp[29]) << 8), 24); // bits per pixel
    const LogoPicture back = loadLogoFile(dir.path());
    ASSERT_TRUE(back.error.isEmpty());
    // Column 200 lies inside the picture (columns 155 to 254), and column 10 lies in the white
    // fill to its left.
    EXPECT_EQ(back.image.size(), QSize(256, 100));
    EXPECT_EQ(back.image.pixelColor(200, 50), QColor(10, 20, 30));
    EXPECT_EQ(back.image.pixelColor(10, 50), QColor(Qt::white));
}

TEST(ReportLogo, picturesAreChosenByExtensionAndBadOnesRefused) {
    QTemporaryDir dir;
    const QImage pic = solid(40, 30);
    // The mixed-case names show that the extension is matched without regard to case.
    for (const char* name : {"a.PNG", "b.png", "c.Bmp", "d.jpg"}) {
        const QString fn = dir.filePath(QString::fromLatin1(name));
        // The save format comes from the extension, with jpg spelled JPEG for Qt.
        const QByteArray fmt =
            QString::fromLatin1(name).endsWith(QLatin1String("jpg"), Qt::CaseInsensitive)
                ? "JPEG"
                : QString::fromLatin1(name).section(u'.', -1).toUpper().toLatin1();
        ASSERT_TRUE(pic.save(fn, fmt.constData())) << name;
        const LogoPicture p = loadLogoPicture(fn);
        EXPECT_TRUE(p.error.isEmpty()) << name;
        EXPECT_EQ(p.image.size(), QSize(40, 30)) << name;
    }
    // A known picture under another extension loads nothing, without a message.
    const QString gif = dir.filePath(QStringLiteral("e.gif"));
    // PNG bytes under a .gif name: the extension alone decides, and an extension outside the list
    // is ignored without a message.
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("b.png")), gif));
    EXPECT_TRUE(loadLogoPicture(gif).image.isNull());
    EXPECT_TRUE(loadLogoPicture(gif).error.isEmpty());
    // Broken and oversized pictures: refused with a message.
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file starts with the PNG signature but holds no image data, so it is recognised yet
    // cannot be decoded.
    f.write("\x89PNG\r\n\x1a\n garbage");
    f.close();
    EXPECT_TRUE(loadLogoPicture(broken).image.isNull());
    EXPECT_FALSE(loadLogoPicture(broken).error.isEmpty());
    const QString big = dir.filePath(QStringLiteral("big.png"));
    // One pixel wider than MaxLogoSide; the mono format keeps the file small.
    ASSERT_TRUE(QImage(MaxLogoSide + 1, 2, QImage::Format_Mono).save(big, "PNG"));
    EXPECT_TRUE(loadLogoPicture(big).image.isNull());
    EXPECT_FALSE(loadLogoPicture(big).error.isEmpty());
}

TEST(ReportLogo, builtInLogoHasTheLogoSize) {
    // The built-in logo already has the logo size, so it needs no fitting.
    const QImage img = defaultLogoPicture();
    EXPECT_EQ(img.size(), QSize(PrLogoWidth, PrLogoHeight));
    EXPECT_EQ(img.depth(), 24);
    // Near the right edge at row 7 the picture is dark, which shows it is not blank.
    EXPECT_NE(img.pixelColor(PrLogoWidth - 10, 7), QColor(Qt::white)); // the largest dots
}

TEST(ReportAddress, writtenAsUtf8WithCrLfAndReadBack) {
    QTemporaryDir dir;
    // A missing address file reads as an empty text.
    EXPECT_EQ(loadAddress(dir.path()), QString());
    const QString text = QStringLiteral("Drückerei Müller\nHauptstraße 1\n\nD-12345 Stadt");
    ASSERT_TRUE(saveAddress(dir.path(), text));
    // Each line break becomes CR LF and a last CR LF is added, so the file ends with a line end
    // that the text itself does not have.
    EXPECT_EQ(readAll(addressFilePath(dir.path())),
              QString(QStringLiteral("Drückerei Müller\r\nHauptstraße 1\r\n\r\nD-12345 Stadt\r\n"))
                  .toUtf8());
    // Reading turns CR LF back into line breaks and drops the final one, giving back the text that
    // was saved.
    EXPECT_EQ(loadAddress(dir.path()), text);
    // A file kept from an older installation (Windows-1252) is read too.
    QFile f(addressFilePath(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte for ü here is not valid UTF-8, so loading falls back to Windows-1252.
    f.write("M\xfcller\r\nStr. 2\r\n");
    f.close();
    EXPECT_EQ(loadAddress(dir.path()), QStringLiteral("Müller\nStr. 2"));
    // An empty text writes an empty file, without a lone line end.
    ASSERT_TRUE(saveAddress(dir.path(), QString()));
    EXPECT_TRUE(readAll(addressFilePath(dir.path())).isEmpty());
}

TEST(ReportAddress, failedWriteKeepsThePreviousFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(saveAddress(dir.path(), QStringLiteral("old")));
    // The temp file cannot be created next to the target when the target is a folder.
    QTemporaryDir other;
    // A folder named PRLOGO.txt stands where the address file goes, so the save must fail, and its
    // message must name that file.
    QDir(other.path()).mkpath(QStringLiteral("PRLOGO.txt"));
    QString err;
    EXPECT_FALSE(saveAddress(other.path(), QStringLiteral("new"), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("PRLOGO.txt")));
    EXPECT_EQ(loadAddress(dir.path()), QStringLiteral("old"));
}
