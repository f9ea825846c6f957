// The written PDF read back with Qt PDF, the commit of the file, and storing the record.

#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/progress.h"
#include "report_fixture.h"
#include "reports/pdf_canvas.h"

namespace taviron {
namespace {

using namespace testing_reports;

// Writes real reports through CreatePDF into a temporary home folder, reads them back with
// QPdfDocument and checks page size, metadata, text positions and the embedded picture. FakeStore
// takes the place of the record store: it records every add call and returns a preset answer, so
// the tests can see whether, when and with what a record was stored. The fixture gives each test a
// fresh temporary home, the LAMS dot page and one fixed moment, and generator() points the report
// generator at that home. The last two tests drive PdfCanvas directly and check what commit leaves
// behind when the target is a folder or a symbolic link.
struct FakeStore : RecordStore {
    struct Call {
        QString table;
        QDateTime dt;
        TMessung mess;
        QString pdf;
        TJobDesc job;
        bool pdfExisted;
    };
    std::vector<Call> calls;
    // Returned from every add call; test 149 sets it to a message and expects that message back as
    // storeError, while the other tests leave it empty and expect no store error.
    QString answer;
    QString add(const QString& table, const QDateTime& dt, const Plane&, const TMessung& mess,
                const QString& pdf, const TJobDesc& job) override {
        // pdfExisted is taken at the moment of the call, so it shows whether the report file was
        // already on disk when the record was stored; a store-only call passes an empty path and
        // counts as true.
        calls.push_back({table, dt, mess, pdf, job, pdf.isEmpty() || QFile::exists(pdf)});
        return answer;
    }
};

class PdfReport : public ::testing::Test {
protected:
    // A QGuiApplication must exist before fonts are measured and pages are rendered.
    void SetUp() override { app(); }
    QTemporaryDir home;
    // lamsReport(page) builds lambdas that point at this member, so the page has to stay alive for
    // as long as any report made from it.
    FakePage page = lamsDotPage();
    // One fixed moment for every test, so file names and the date line are predictable: it yields
    // the stamp TAVIRON_yyyyMMdd_HHmmss in the file name and the date line dd.MM.yyyy-HH:mm:ss.
    const QDateTime now{QDate(2026, 3, 4), QTime(7, 8, 9)};

    // HomeDir decides where the Reports folder is created; the two address lines are looked for
    // again in the PDF text.
    TCalRepFrm generator() {
        TCalRepFrm g;
        g.HomeDir = home.path();
        g.Address = {QStringLiteral("Print Shop Ltd"), QStringLiteral("Harbour Road 5")};
        return g;
    }
};

// The baseline y lies in the text's box and the box starts at x.
void expectTextAt(QPdfDocument& doc, const QString& all, const QString& text, double x, double y) {
    // indexOf returns -1 when the text is absent, which the assertion below turns into a failure
    // naming the text.
    const int at = int(all.indexOf(text));
    ASSERT_GE(at, 0) << text.toStdString();
    // Selects the characters on page 0 from the found index and takes their box in page points,
    // the same unit in which the report places its text.
    const QRectF box = doc.getSelectionAtIndex(0, at, int(text.size())).boundingRectangle();
    // x may be off by 2 points, and the box bottom by 4 points from y, to allow for font side
    // bearings and descenders.
    EXPECT_NEAR(box.left(), x, 2) << text.toStdString();
    EXPECT_LT(box.top(), y) << text.toStdString();
    EXPECT_NEAR(box.bottom(), y, 4) << text.toStdString();
}

TEST_F(PdfReport, OnePageWithEveryTextInPlace) {
    TCalRepFrm g = generator();
    FakeStore store;
    g.store = &store;
    TMessung mess;
    mess.aType = MT_LAMSDOT;
    mess.DotArea = 23.45;
    // Plane(4, 4) and a null last argument are enough here; out carries the path, a write error
    // and a store error separately, and ok() must be true for the rest to be meaningful.
    const auto out = g.CreatePDF(RI_LAMS, now, lamsReport(page), Plane(4, 4), mess, nullptr);
    ASSERT_TRUE(out.ok()) << out.error.toStdString() << out.storeError.toStdString();
    EXPECT_EQ(out.path,
              QDir(home.path()).filePath(QStringLiteral("Reports/TAVIRON_20260304_070809.pdf")));
    // CreatePDF keeps the date line it printed in g.sdr; it matches the store time to the second.
    EXPECT_EQ(g.sdr, QStringLiteral("04.03.2026-07:08:09"));

    QPdfDocument doc;
    ASSERT_EQ(doc.load(out.path), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 1);
    // 595 by 842 points is A4.
    EXPECT_NEAR(doc.pagePointSize(0).width(), 595, 1);
    EXPECT_NEAR(doc.pagePointSize(0).height(), 842, 1);
    EXPECT_EQ(doc.metaData(QPdfDocument::MetaDataField::Title).toString(),
              QStringLiteral("TAVIRON REPORT"));
    const QString all = doc.getAllText(0).text();
    for (const auto& [name, text] : page.labels)
        EXPECT_TRUE(all.contains(text)) << name;
    for (const char* t :
         {"TAVIRON Serial Number: 4711", "J-100", "P-7", "Anna", "first proof", "Print Shop Ltd",
          "Harbour Road 5", "04.03.2026-07:08:09", "MASK DOT AREA", "10%"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << t;
    expectTextAt(doc, all, QStringLiteral("TAVIRON Report"), 24, 20);
    expectTextAt(doc, all, out.path, 24, 810);

    // The picture is embedded as JPEG and is not white where it stands.
    QFile f(out.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("/DCTDecode"));
    // Keywords, subject and file name travel in the XMP metadata.
    EXPECT_TRUE(bytes.contains("<pdf:Keywords>OSKAV TAVIRON</pdf:Keywords>"));
    EXPECT_TRUE(bytes.contains("<dc:source>" + out.path.toUtf8() + "</dc:source>"));
    // Rendering at 595 by 842 pixels makes one pixel one point, so the pixel grid below matches
    // the picture rectangle of 80,180 to 530,540 in page points.
    const QImage page1 = doc.render(0, QSize(595, 842));
    int dark = 0;
    // The grid from y 190 to 520 and x 90 to 510, 10 apart, gives 34 by 43 = 1462 samples, all
    // inside the picture; the test picture's channels stay at or below 120, so well over 1000 of
    // them must be darker than grey 200.
    for (int y = 190; y < 530; y += 10)
        for (int x = 90; x < 520; x += 10)
            dark += qGray(page1.pixel(x, y)) < 200;
    EXPECT_GT(dark, 1000);

    // Stored once, after the file was committed, with the same moment.
    ASSERT_EQ(store.calls.size(), 1u);
    // RI_LAMS goes to the MASK table; test 149 shows RI_PLATE going to PLATE and test 162
    // RI_STRUCTURE to SPLATE.
    EXPECT_EQ(store.calls[0].table, QStringLiteral("MASK"));
    EXPECT_EQ(store.calls[0].dt, now);
    EXPECT_EQ(store.calls[0].pdf, out.path);
    EXPECT_TRUE(store.calls[0].pdfExisted);
    EXPECT_EQ(store.calls[0].mess.DotArea, 23.45);
    EXPECT_EQ(store.calls[0].job, lamsReport(page).job);
}

TEST_F(PdfReport, SecondReportOfTheSameSecondKeepsTheFirst) {
    TCalRepFrm g = generator();
    // Two reports at the same moment with no store attached: the second must not overwrite the
    // first.
    const auto a = g.CreatePDF(RI_LAMS, now, lamsReport(page), Plane(4, 4), TMessung{}, nullptr);
    const auto b = g.CreatePDF(RI_LAMS, now, lamsReport(page), Plane(4, 4), TMessung{}, nullptr);
    ASSERT_TRUE(a.error.isEmpty() && b.error.isEmpty());
    EXPECT_NE(a.path, b.path);
    // The second name carries a _2 suffix before the extension, as freeReportPath yields in
    // report_frame_test.
    EXPECT_TRUE(b.path.endsWith(QStringLiteral("_2.pdf")));
    EXPECT_TRUE(QFile::exists(a.path) && QFile::exists(b.path));
    // Without a store the report is kept and the operator is told.
    EXPECT_TRUE(b.storeError.contains(b.path));
}

TEST_F(PdfReport, FailedWriteStoresNothingAndLeavesNothing) {
    TCalRepFrm g = generator();
    FakeStore store;
    g.store = &store;
    // The report name is taken by a folder that is not empty.
    const QString target =
        QDir(home.path()).filePath(QStringLiteral("Reports/TAVIRON_20260304_070809.pdf"));
    // freeReportPath skips existing names, so block the folder itself instead.
    QFile block(QDir(home.path()).filePath(QStringLiteral("Reports")));
    // Creating an empty file named Reports keeps the report folder from being made, so the write
    // fails before any file name is chosen.
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    // The expected result is an error text, an empty path and no call to the store.
    const auto out = g.CreatePDF(RI_LAMS, now, lamsReport(page), Plane(4, 4), TMessung{}, nullptr);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_TRUE(out.path.isEmpty());
    EXPECT_TRUE(store.calls.empty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(PdfReport, FailedStoreKeepsTheReport) {
    TCalRepFrm g = generator();
    FakeStore store;
    store.answer = QStringLiteral("table locked");
    g.store = &store;
    const auto out = g.CreatePDF(RI_PLATE, now, lamsReport(page), Plane(4, 4), TMessung{}, nullptr);
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_EQ(out.storeError, QStringLiteral("table locked"));
    EXPECT_TRUE(QFile::exists(out.path));
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0].table, QStringLiteral("PLATE"));
}

TEST_F(PdfReport, StoreOnlyPassesNoFileName) {
    TCalRepFrm g = generator();
    EXPECT_FALSE(g.storeOnly(RI_FILM, now, Plane(4, 4), TMessung{}, {}).isEmpty());
    FakeStore store;
    g.store = &store;
    const TJobDesc job{QStringLiteral("J"), QStringLiteral("P"), QStringLiteral("U"),
                       QStringLiteral("I")};
    EXPECT_TRUE(g.storeOnly(RI_STRUCTURE, now, Plane(4, 4), TMessung{}, job).isEmpty());
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0].table, QStringLiteral("SPLATE"));
    EXPECT_TRUE(store.calls[0].pdf.isEmpty());
    EXPECT_EQ(store.calls[0].job, job);
    EXPECT_FALSE(QDir(home.path()).exists(QStringLiteral("Reports")));
}

TEST_F(PdfReport, CommitOntoAFolderLeavesNothing) {
    const QString target = QDir(home.path()).filePath(QStringLiteral("busy.pdf"));
    // mkpath makes busy.pdf a folder holding a subfolder, so it cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));
    PdfCanvas pdf;
    // begin may already refuse the target; if it does not, commit has to, so either error
    // satisfies the check below.
    QString e = pdf.begin(target, {});
    if (e.isEmpty()) {
        pdf.setFont(QStringLiteral("DejaVu Sans"), false, 9);
        pdf.textOut(24, 24, QStringLiteral("x"));
        e = pdf.commit();
    }
    EXPECT_FALSE(e.isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
    // Hidden files are listed as well, so nothing written beside the target during begin or
    // commit, dot-named or not, may remain in home.
    const QStringList left = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(',')).toStdString();
}

TEST_F(PdfReport, ALinkAtTheTargetIsReplacedAndItsFileNeverWritten) {
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString target = QDir(home.path()).filePath(QStringLiteral("R1.pdf"));
    // R1.pdf is made a symbolic link to a file outside the home folder before the report is
    // written there.
    ASSERT_TRUE(QFile::link(secret, target));
    PdfCanvas pdf;
    ASSERT_TRUE(pdf.begin(target, {}).isEmpty());
    pdf.setFont(QStringLiteral("DejaVu Sans"), false, 9);
    pdf.textOut(24, 24, QStringLiteral("x"));
    EXPECT_TRUE(pdf.commit().isEmpty());
    // After commit the target is a plain file holding the PDF, and the file the link pointed to
    // still holds its four bytes.
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.read(5) == "%PDF-");
    QFile kept(secret);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    // System is added so that a leftover or dangling link would be listed too; only the report
    // itself may remain.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("R1.pdf")});
}

} // namespace
} // namespace taviron
