#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "manual_text.h"
#include "ui_fixture.h"

namespace {

// The program's application object: the controls test builds real windows.
using taviron::testing_ui::app;

// The chapter headings of a Markdown manual ("# " lines outside code blocks).
QStringList chapters(const QString& mdPath) {
    QStringList out;
    for (const QString& line : manualProse(mdPath).split(u'\n'))
        if (line.startsWith(QLatin1String("# "))) out << line.mid(2).trimmed();
    return out;
}

class Manual : public ::testing::TestWithParam<const char*> {};

TEST_P(Manual, everyChapterStartsAPageAndNoPageIsEmpty) {
    app();
    const QString lang = QString::fromLatin1(GetParam());
    const QStringList heads =
        chapters(QStringLiteral(TAVIRON_SOURCE_DIR "/docs/manual/") + lang + QStringLiteral(".md"));
    ASSERT_GE(heads.size(), 10);

    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(QStringLiteral(TAVIRON_HOME_OUT "/TAVIRON Manual ") + lang +
                       QStringLiteral(".pdf")),
              QPdfDocument::Error::None);
    ASSERT_GE(pdf.pageCount(), heads.size());

    // Each chapter heading is the first text of some page, in the order of the source (a long
    // heading may wrap).
    int page = 0;
    for (const QString& h : heads) {
        while (page < pdf.pageCount() && !pdf.getAllText(page).text().simplified().startsWith(h))
            ++page;
        EXPECT_LT(page, pdf.pageCount()) << "chapter not at a page start: " << h.toStdString();
    }
    for (int p = 0; p < pdf.pageCount(); ++p)
        EXPECT_FALSE(pdf.getAllText(p).text().trimmed().isEmpty()) << "empty page " << p;
}

TEST_P(Manual, thePicturesAreOnThePages) {
    app();
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(QStringLiteral(TAVIRON_HOME_OUT "/TAVIRON Manual ") +
                       QString::fromLatin1(GetParam()) + QStringLiteral(".pdf")),
              QPdfDocument::Error::None);
    // The screenshots show mask and film images with large dark areas: rows that are mostly
    // dark over a long stretch. Text lines never darken half a row.
    int pagesWithPictures = 0;
    for (int p = 0; p < pdf.pageCount(); ++p) {
        const QImage img =
            pdf.render(p, QSize(300, 424)).convertToFormat(QImage::Format_Grayscale8);
        int darkRows = 0;
        for (int y = 0; y < img.height(); ++y) {
            int dark = 0;
            for (int x = 0; x < img.width(); ++x)
                dark += img.pixelColor(x, y).value() < 80;
            darkRows += dark > img.width() / 3;
        }
        if (darkRows >= 20) ++pagesWithPictures;
    }
    EXPECT_GE(pagesWithPictures, 3);
}

INSTANTIATE_TEST_SUITE_P(Languages, Manual, ::testing::Values("English", "German"));

TEST(ManualTool, refusesAMissingPictureAndWritesNothing) {
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile md(dir.filePath(QStringLiteral("m.md")));
    ASSERT_TRUE(md.open(QIODevice::WriteOnly));
    md.write("# One\n\n![gone](missing.png)\n\ntext\n");
    md.close();
    const QString out = dir.filePath(QStringLiteral("m.pdf"));
    QProcess p;
    p.start(QStringLiteral(TAVIRON_BINARY_DIR "/tools/taviron-manual"),
            {md.fileName(), dir.path(), out});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("missing.png"));
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
