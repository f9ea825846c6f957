// The report buttons of the statistics tabs of the real window, offscreen: collecting ends and
// the current record becomes the mean whatever the dialog answers; only OK writes the report,
// and the mean is stored with it when the list belongs to the page.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

#include "app/view_model.h"
#include "reports/database_report.h"
#include "ui/main_window.h"
#include "ui/page_calibration.h"
#include "ui/page_lams.h"
#include "ui/report_dialog.h"
#include "ui/report_viewer.h"
#include "ui/stat_tab.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

struct MeanStore : RecordStore {
    std::vector<std::pair<QString, TMessung>> rows;
    QString add(const QString& table, const QDateTime&, const Plane&, const TMessung& mess,
                const QString&, const TJobDesc&) override {
        rows.emplace_back(table, mess);
        return {};
    }
};

TEST(Ui_StatReport, cancelAndOkOnTheStatisticsTabs) {
    app();
    TempHome home;
    auto w = std::make_unique<TFrmMain>(home.path());
    ASSERT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    MeanStore store;
    w->setRecordStore(&store);
    std::vector<QString> shown;
    w->showReport = [&](const QString& p) { shown.push_back(p); };
    int answer = QDialog::Rejected;
    w->reportQuery = [&](TPDFParam& d) {
        d.ShowPDFbx->setChecked(true);
        return answer;
    };
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(home.path())));
    w->Analyzepages->setCurrentIndex(TAB_LAMS);
    w->lams->AnalyzeMaskbtn->click();
    w->MaskStat->StatPlus->click();
    w->lams->AnalyzeMaskbtn->click();
    ASSERT_EQ(w->stats.StatCount, 2);
    w->wb.MyMess.DotArea += 1; // the current record differs from the mean

    // Cancel: collecting off, buttons released, MyMess the mean, no file.
    w->MaskStat->StatPDF->click();
    EXPECT_FALSE(w->stats.StatActive);
    EXPECT_FALSE(w->MaskStat->StatPlus->isChecked());
    EXPECT_EQ(w->wb.MyMess, w->stats.av);
    EXPECT_TRUE(QDir(home.path() + "/Reports").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(store.rows.empty());

    // OK on the LAMS tab: written, shown, the mean stored in MASK.
    answer = QDialog::Accepted;
    w->MaskStat->StatPDF->click();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(store.rows.size(), 1u);
    EXPECT_EQ(store.rows[0].first, "MASK");
    EXPECT_EQ(store.rows[0].second, w->stats.av);
    QPdfDocument doc;
    ASSERT_EQ(doc.load(shown[0]), QPdfDocument::Error::None);
    EXPECT_TRUE(doc.getAllText(0).text().contains("MASK DOT AREA"));

    // OK on the Plate tab with the LAMS list: written, nothing stored.
    w->PlateStat->StatPDF->click();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(store.rows.size(), 1u);
}

} // namespace

namespace {

// The certificate button of the calibration page: the padded serial is written back and names
// the file; a serial that may not name a file is refused with nothing written.
TEST(Ui_StatReport, calibrationCertificateButton) {
    app();
    TempHome home;
    auto w = std::make_unique<TFrmMain>(home.path());
    ASSERT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    std::vector<QString> shown;
    w->showReport = [&](const QString& p) { shown.push_back(p); };
    w->calibration->SerialEdit->setText(QStringLiteral("42"));
    w->calibration->CALPDFbtn->click();
    EXPECT_EQ(w->calibration->SerialEdit->text(), "00042");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(QFileInfo(shown[0]).fileName().startsWith("00042_TAVIRON_"));
    EXPECT_EQ(QFileInfo(shown[0]).dir().dirName(), "CALReports");

    w->calibration->SerialEdit->setText(QStringLiteral("a/b"));
    w->calibration->CALPDFbtn->click();
    EXPECT_EQ(w->calibration->SerialEdit->text(), "a/b");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(QDir(home.path() + "/CALReports").entryList(QDir::Files).size(), 1);
}

} // namespace

namespace {

// Pictures of the statistics report, the certificate and a database report in the viewer, for a
// look by eye: TAVIRON_SCREENSHOT_REPORTS names the folder of the pictures.
TEST(Ui_Screenshot, statisticsCertificateAndDatabaseReports) {
    const QString out = QString::fromLocal8Bit(qgetenv("TAVIRON_SCREENSHOT_REPORTS"));
    if (out.isEmpty()) GTEST_SKIP() << "TAVIRON_SCREENSHOT_REPORTS not set";
    app();
    TempHome home;
    auto w = std::make_unique<TFrmMain>(home.path());
    ASSERT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    std::vector<QString> shown;
    w->showReport = [&](const QString& p) { shown.push_back(p); };
    w->reportQuery = [](TPDFParam& d) {
        d.JobIDEdit->setText(QStringLiteral("J-9"));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(home.path())));
    w->Analyzepages->setCurrentIndex(TAB_LAMS);
    w->lams->AnalyzeMaskbtn->click();
    w->MaskStat->StatPlus->click();
    for (int i = 0; i < 4; ++i)
        w->lams->AnalyzeMaskbtn->click();
    w->MaskStat->StatPDF->click();
    w->calibration->CALPDFbtn->click();
    DbReportInput db;
    db.page = DBP_MASK;
    db.atype = MT_LAMSDOT;
    for (int i = 0; i < 150; ++i) {
        DbReportRow r;
        r.text = {{"DOTAREA", QString::number(20 + i % 7)},
                  {"LCM", "60"},
                  {"ANGLE", "15"},
                  {"EdgeFaktor", "112"}};
        r.dateTime = QDateTime(QDate(2026, 5, 6), QTime(7, 8, i % 60));
        db.rows.push_back(r);
    }
    TCalRepFrm frm;
    frm.HomeDir = home.path();
    const auto o = frm.CreatePDF(db, QDateTime::currentDateTime(), nullptr);
    ASSERT_TRUE(o.ok());
    shown.push_back(o.path);
    ASSERT_EQ(shown.size(), 3u);
    const char* names[] = {"statistics", "certificate", "database"};
    for (size_t i = 0; i < shown.size(); ++i) {
        TReportViewer v;
        v.resize(760, 1000);
        v.show();
        ASSERT_TRUE(v.openReport(shown[i]));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(v.grab().save(out + QStringLiteral("/%1.png").arg(names[i])));
        for (int p = 0; p < v.document()->pageCount(); ++p)
            EXPECT_TRUE(v.document()
                            ->render(p, QSize(1190, 1684))
                            .save(out + QStringLiteral("/%1.page%2.png").arg(names[i]).arg(p)));
    }
}

} // namespace
