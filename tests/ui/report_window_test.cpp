// The Report button of the real window, offscreen: the dialog's answers, the written and stored
// report, and the report viewer (fit width, printing, saving a copy, a file that does not load).

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

#include "app/view_model.h"
#include "config/profile.h"
#include "reports/measurement_report.h"
#include "ui/fit_zoom_view.h"
#include "ui/main_window.h"
#include "ui/report_dialog.h"
#include "ui/report_viewer.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// Records every add() call instead of storing anything and ignores the image plane. The empty
// string it returns is what the window receives.
struct FakeStore : RecordStore {
    struct Call {
        QString table;
        QDateTime dt;
        TMessung mess;
        QString pdf;
        TJobDesc job;
    };
    std::vector<Call> calls;
    QString add(const QString& table, const QDateTime& dt, const Plane&, const TMessung& mess,
                const QString& pdf, const TJobDesc& job) override {
        calls.push_back({table, dt, mess, pdf, job});
        return {};
    }
};

// Builds the main window alone, without the assembled program. Report opening is captured in
// shown. reportQuery fills the dialog's fields and returns answer after setting the show box from
// showBox, and tests change both between clicks.
struct ReportWindow {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    FakeStore store;
    std::vector<QString> shown;
    int answer = QDialog::Accepted;
    bool showBox = true;

    ReportWindow() {
        app();
        // SHOWPDF=0 is written before the window reads its settings, which the dialog check below
        // relies on.
        home.writeFile(QStringLiteral("TAVIRON.INI"), "[TAVIRON]\nSHOWPDF=0\n");
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
        w->setRecordStore(&store);
        w->showReport = [this](const QString& p) { shown.push_back(p); };
        w->reportQuery = [this](TPDFParam& d) {
            d.JobIDEdit->setText(QStringLiteral("J-9"));
            d.PlateEdit->setText(QStringLiteral("Black"));
            d.OperatorEdit->setText(QStringLiteral("Cem"));
            d.CommentEdit->setText(QStringLiteral("press 4"));
            EXPECT_FALSE(d.ShowPDFbx->isChecked()); // from SHOWPDF=0
            d.ShowPDFbx->setChecked(showBox);
            return answer;
        };
    }
    void measure() {
        EXPECT_TRUE(w->LoadImageFile(writeMaskTvn(home.path())));
        w->Analyzepages->setCurrentIndex(TAB_LAMS);
        w->AnalyzeMaskbtnClick();
    }
    // Lists only the files in the Reports folder, so each written PDF adds one entry.
    QStringList reports() const {
        return QDir(home.path() + QStringLiteral("/Reports")).entryList(QDir::Files);
    }
    // Reads SHOWPDF back from the INI file, giving -1 when the key is absent. This lets the tests
    // see whether the dialog's box was saved.
    int showPdfKey() const {
        return Profile(home.path() + QStringLiteral("/TAVIRON.INI"))
            .readInt(u"TAVIRON", u"SHOWPDF", -1);
    }
};

} // namespace

TEST(Ui_Report, okWritesAndStoresOnce) {
    ReportWindow r;
    r.measure();
    ASSERT_EQ(r.w->wb.MESSTYPE, MT_LAMSDOT);
    r.w->ReportbtnClick();
    ASSERT_EQ(r.reports().size(), 1);
    ASSERT_EQ(r.store.calls.size(), 1u);
    const auto& c = r.store.calls[0];
    EXPECT_EQ(c.table, QStringLiteral("MASK"));
    EXPECT_EQ(c.pdf, r.home.path() + QStringLiteral("/Reports/") + r.reports()[0]);
    // The file name carries the same time stamp the store received, so the PDF and the row agree
    // to the second.
    EXPECT_EQ(r.reports()[0], QStringLiteral("TAVIRON_") +
                                  c.dt.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                  QStringLiteral(".pdf"));
    EXPECT_EQ(c.mess.aType, MT_LAMSDOT);
    EXPECT_EQ(c.mess.DotArea, r.w->wb.MyMess.DotArea);
    EXPECT_EQ(c.job, (TJobDesc{"J-9", "Black", "Cem", "press 4"}));
    EXPECT_EQ(r.shown, std::vector<QString>{c.pdf});
    // The box was checked in the dialog, so 1 is written back.
    EXPECT_EQ(r.showPdfKey(), 1);

    // The report holds what the page shows.
    QPdfDocument doc;
    // Every checked label's current text must appear in the first page's text, so the report
    // prints what the window shows.
    ASSERT_EQ(doc.load(c.pdf), QPdfDocument::Error::None);
    const QString text = doc.getAllText(0).text();
    for (const char* l : {"MaskDotAreaRes", "LCMResult", "AlphaRes", "LAMSEdgeFaktorRes",
                          "CountValue", "DotAreaCapMask", "JobIDLabel"}) {
        const auto* label = r.w->findChild<QLabel*>(QString::fromLatin1(l));
        ASSERT_NE(label, nullptr) << l;
        EXPECT_TRUE(text.contains(label->text())) << l;
    }
}

TEST(Ui_Report, storeOnlyCancelAndNoImage) {
    ReportWindow r;
    // No image: a message and nothing else.
    r.w->ReportbtnClick();
    EXPECT_TRUE(r.reports().isEmpty());
    EXPECT_TRUE(r.store.calls.empty());

    r.measure();
    // A cancelled dialog writes and stores nothing; the show key stays 0.
    r.answer = QDialog::Rejected;
    r.w->ReportbtnClick();
    EXPECT_TRUE(r.reports().isEmpty());
    EXPECT_TRUE(r.store.calls.empty());
    EXPECT_EQ(r.showPdfKey(), 0);

    // Store only: one store call with an empty PDF path, the dialog's job fields kept, and nothing
    // shown.
    r.answer = TPDFParam::SaveToDB;
    r.w->ReportbtnClick();
    EXPECT_TRUE(r.reports().isEmpty());
    ASSERT_EQ(r.store.calls.size(), 1u);
    EXPECT_TRUE(r.store.calls[0].pdf.isEmpty());
    EXPECT_EQ(r.store.calls[0].job.Plate, QStringLiteral("Black"));
    EXPECT_TRUE(r.shown.empty());

    // OK without the show box writes "0" and opens nothing.
    r.answer = QDialog::Accepted;
    // The earlier clicks wrote no file, so this OK is the first to create one. The unchecked box
    // leaves the key at 0.
    r.showBox = false;
    r.w->ReportbtnClick();
    EXPECT_EQ(r.reports().size(), 1);
    EXPECT_TRUE(r.shown.empty());
    EXPECT_EQ(r.showPdfKey(), 0);
}

TEST(Ui_Report, dialogTextsFromTheLanguage) {
    ReportWindow r;
    TPDFParam d;
    d.setLanguage(&r.w->lang);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("ORVELDIN Create Report"));
    EXPECT_EQ(d.JobIDLabel->text(), QStringLiteral("Job ID"));
    EXPECT_EQ(d.CommentLabel->text(), QStringLiteral("Comment:"));
    EXPECT_EQ(d.ShowPDFbx->text(), QStringLiteral("Show report after creation"));
    EXPECT_TRUE(d.OKbtn->isDefault());
    // Without the section the design texts stay.
    Language none;
    TPDFParam e;
    e.setLanguage(&none);
    e.show();
    EXPECT_EQ(e.JobIDLabel->text(), QStringLiteral("Job ID:"));
}

TEST(Ui_ReportViewer, fitPrintSaveAndBadFile) {
    ReportWindow r;
    r.measure();
    r.w->ReportbtnClick();
    ASSERT_EQ(r.shown.size(), 1u);
    TReportViewer v;
    v.resize(700, 900);
    v.show();
    ASSERT_TRUE(v.openReport(r.shown[0]));
    QApplication::processEvents();
    // Fit width makes the page as wide as the viewport minus the document margins, within 2 px.
    // The resize checks that this is worked out again.
    const QMargins m = v.view()->documentMargins();
    const int room = v.view()->viewport()->width() - m.left() - m.right();
    EXPECT_NEAR(v.view()->pageWidthPixels(), room, 2);
    v.resize(500, 900);
    QApplication::processEvents();
    EXPECT_NEAR(v.view()->pageWidthPixels(), v.view()->viewport()->width() - m.left() - m.right(),
                2);
    v.view()->setFit(FitZoomView::Fit::Page);
    // Fit page may make the page narrower than the room, never wider beyond 1 px of rounding.
    EXPECT_LE(v.view()->pageWidthPixels(),
              v.view()->viewport()->width() - m.left() - m.right() + 1);

    // Printing into a PDF keeps the page count.
    QTemporaryDir out;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(150);
    printer.setOutputFileName(out.filePath(QStringLiteral("printed.pdf")));
    // The viewer prints into a PDF file at 150 dpi, which must end up with as many pages as the
    // open document.
    ASSERT_TRUE(v.printTo(printer));
    QPdfDocument printed;
    ASSERT_EQ(printed.load(out.filePath(QStringLiteral("printed.pdf"))), QPdfDocument::Error::None);
    EXPECT_EQ(printed.pageCount(), v.document()->pageCount());

    // Save as: a byte-for-byte copy, never onto itself.
    const QString copy = out.filePath(QStringLiteral("copy.pdf"));
    // An empty return means success. The copy must match the source byte for byte.
    EXPECT_TRUE(v.saveCopy(copy).isEmpty());
    QFile a(r.shown[0]), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // Saving onto the open file itself returns an error text and leaves the source's size
    // unchanged.
    EXPECT_FALSE(v.saveCopy(r.shown[0]).isEmpty());
    EXPECT_EQ(QFileInfo(r.shown[0]).size(), QFileInfo(copy).size());

    // A file that is no PDF.
    const QString bad = out.filePath(QStringLiteral("bad.pdf"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a pdf");
    f.close();
    // A file that is not a PDF fails to open, and the error names the file.
    EXPECT_FALSE(v.openReport(bad));
    EXPECT_TRUE(v.lastError().contains(bad));
}

TEST(Ui_Screenshot, reportViewerWithMaskReport) {
    const QByteArray out = qgetenv("TAVIRON_SCREENSHOT_REPORT");
    // Runs only when the environment variable gives an output path.
    if (out.isEmpty()) GTEST_SKIP() << "TAVIRON_SCREENSHOT_REPORT not set";
    ReportWindow r;
    r.measure();
    r.w->ReportbtnClick();
    ASSERT_EQ(r.shown.size(), 1u);
    TReportViewer v;
    v.resize(760, 1000);
    v.show();
    ASSERT_TRUE(v.openReport(r.shown[0]));
    // The view renders its pages in the background.
    QElapsedTimer t;
    t.start();
    // Pumps events for 2 s so the background page rendering can finish before the grab.
    while (t.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(v.grab().save(QString::fromLocal8Bit(out)));
    // The page itself at two pixels per point, for a close look.
    EXPECT_TRUE(v.document()
                    ->render(0, QSize(1190, 1684))
                    .save(QString::fromLocal8Bit(out) + QStringLiteral(".page.png")));
}
