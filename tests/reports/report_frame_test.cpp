// File names, report font, logo and address text of the report frame.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/progress.h"
#include "report_fixture.h"
#include "reports/report_canvas.h"
#include "reports/report_frame.h"

namespace taviron {
namespace {

using namespace testing_reports;

// Checks the pieces the report frame is made from: the file stamp and date line of one moment, the
// first free report name, the report folder, the choice of report font, the logo file with its
// built-in fallback, the address text and the drawn frame. CountingSink counts progress messages
// and keeps the last text, so the font test can tell when the operator is warned. Each test uses
// its own temporary home, and those that load or draw images call app() first.
struct CountingSink : NullProgress {
    int messages = 0;
    std::string last;
    void message(const std::string&, const std::string& t) override {
        ++messages;
        last = t;
    }
};

TEST(ReportNames, StampAndDateLineOfOneMoment) {
    const QDateTime dt(QDate(2026, 3, 4), QTime(7, 8, 9));
    const ReportStamp s = reportStamp(dt);
    // The file stamp is yyyyMMdd_HHmmss and the date line dd.MM.yyyy-HH:mm:ss of the same moment.
    EXPECT_EQ(s.file, QStringLiteral("20260304_070809"));
    EXPECT_EQ(s.sdr, QStringLiteral("04.03.2026-07:08:09"));
}

TEST(ReportNames, SameSecondGetsTheFirstFreeName) {
    QTemporaryDir home;
    QString folder;
    ASSERT_TRUE(makeReportFolder(home.path(), folder).isEmpty());
    EXPECT_EQ(folder, QDir(home.path()).filePath(QStringLiteral("Reports")));
    const QString stamp = QStringLiteral("20260304_070809");
    const QStringList expected = {"TAVIRON_20260304_070809.pdf", "TAVIRON_20260304_070809_2.pdf",
                                  "TAVIRON_20260304_070809_3.pdf"};
    for (const QString& name : expected) {
        // Each name is free only until the file is created below, so the next call moves on: no
        // suffix first, then _2 and _3, never _1.
        const QString p = freeReportPath(folder, stamp);
        EXPECT_EQ(p, QDir(folder).filePath(name));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
}

TEST(ReportNames, FolderBlockedByAFileIsAnError) {
    QTemporaryDir home;
    QFile block(QDir(home.path()).filePath(QStringLiteral("Reports")));
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    QString folder;
    // A file named Reports takes the place of the folder; the error text names it.
    const QString e = makeReportFolder(home.path(), folder);
    EXPECT_TRUE(e.contains(QStringLiteral("Reports"))) << e.toStdString();
}

TEST(ReportFont, ChoiceByInstalledFontsAndLanguage) {
    const struct {
        QStringList families;
        const char* language;
        const char* font;
        int messages;
    } cases[] = {
        {{"Arial Unicode MS", "Meiryo", "Arial"}, "Japanese", "Arial Unicode MS", 0},
        {{"Arial Unicode MS"}, "English", "Arial Unicode MS", 0},
        {{"Meiryo", "Arial"}, "japanese", "Meiryo", 0},
        {{"Meiryo", "Arial"}, "English", "Arial", 0},
        {{"Arial"}, "Japanese", "Arial", 1},
        {{"Liberation Sans", "DejaVu Sans"}, "English", "Liberation Sans", 0},
        {{"DejaVu Sans"}, "German", "DejaVu Sans", 0},
        {{}, "German", "Arial", 0},
    };
    for (const auto& k : cases) {
        CountingSink sink;
        EXPECT_EQ(SetRepFont(k.families, QString::fromLatin1(k.language), &sink),
                  QString::fromLatin1(k.font))
            << k.language;
        EXPECT_EQ(sink.messages, k.messages) << k.language;
        if (k.messages) {
            EXPECT_NE(sink.last.find("<Arial Unicode MS>!"), std::string::npos);
        }
    }
}

TEST(ReportLogo, MissingOrCorruptFileGivesTheBuiltInLogo) {
    app();
    QTemporaryDir home;
    QString warning;
    // With no PRLOGO.bmp in home the logo has the size LogoWidth by LogoHeight and no warning is
    // given.
    QImage logo = loadReportLogo(home.path(), &warning);
    EXPECT_EQ(logo.size(), QSize(LogoWidth, LogoHeight));
    EXPECT_TRUE(warning.isEmpty());

    QFile f(QDir(home.path()).filePath(QStringLiteral("PRLOGO.bmp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that start like a bitmap but are not one give the built-in logo and a warning naming
    // the file.
    f.write("BM this is no bitmap");
    f.close();
    logo = loadReportLogo(home.path(), &warning);
    EXPECT_EQ(logo, builtInLogo());
    EXPECT_TRUE(warning.contains(QStringLiteral("PRLOGO.bmp"))) << warning.toStdString();

    // A readable 200 by 78 bitmap is used as it is, seen in its red pixels, without a warning.
    QImage own(200, 78, QImage::Format_RGB32);
    own.fill(Qt::red);
    ASSERT_TRUE(own.save(f.fileName(), "BMP"));
    warning.clear();
    logo = loadReportLogo(home.path(), &warning);
    EXPECT_EQ(logo.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_TRUE(warning.isEmpty());
}

TEST(ReportAddress, AtMostFourLinesInEitherEncoding) {
    QTemporaryDir home;
    EXPECT_TRUE(readAddressText(home.path()).isEmpty());
    // Without PRLOGO.txt the result is empty. Only the first four lines are kept; UTF-8 text and a
    // single 0xFC byte both give ü; CR LF and LF both end a line and a final line break adds no
    // empty line. The literal is split after \x9F so that the e is not read as part of the hex
    // escape.
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9\r\nL10\r\n", {"L1", "L2", "L3", "L4"}},
        {"M\xC3\xBCller GmbH\nStra\xC3\x9F"
         "e 1\n",
         {"Müller GmbH", "Straße 1"}},
        {"M\xFCller GmbH\r\n", {"Müller GmbH"}},
    };
    for (const auto& k : cases) {
        QFile f(QDir(home.path()).filePath(QStringLiteral("PRLOGO.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(k.bytes);
        f.close();
        EXPECT_EQ(readAddressText(home.path()), k.lines);
    }
}

TEST(ReportFrameDraw, LogoAddressDateAndFooter) {
    app();
    RecordingCanvas c;
    ReportFrame f{builtInLogo(),
                  {"a", "b", "c", "d", "e"},
                  QStringLiteral("DejaVu Sans"),
                  QStringLiteral("04.03.2026-07:08:09"),
                  QStringLiteral("/home/x/Reports/TAVIRON_20260304_070809.pdf")};
    drawFrame(c, f);
    const auto images = c.ofKind(RecordingCanvas::Op::Image);
    ASSERT_EQ(images.size(), 1u);
    // The logo is drawn 100 by 39 with its top at 24.
    EXPECT_EQ(images[0].rect, QRectF(470, 24, 100, 39));
    const char* lines[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.findText(QString::fromLatin1(lines[i]))->rect.topLeft(),
                  QPointF(24, 48 + 9 * i));
    EXPECT_EQ(c.findText(QStringLiteral("e")), nullptr); // would overprint the date line
    EXPECT_EQ(c.findText(f.sdr)->rect.topLeft(), QPointF(24, 84));
    const auto* footer = c.findText(f.path);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->rect.topLeft(), QPointF(24, 810));
    // The footer with the file path is drawn at size 8 near the bottom of the page.
    EXPECT_EQ(footer->size, 8);
}

} // namespace
} // namespace taviron
