// The report buttons of the statistics tabs of the real window, offscreen: collecting ends and
// the current record becomes the mean whatever the dialog answers; only OK writes the report,
// and the mean is stored with it when the list belongs to the page.

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

#include "app/view_model.h"
#include "ui/main_window.h"
#include "ui/page_calibration.h"
#include "ui/page_lams.h"
#include "ui/report_dialog.h"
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
