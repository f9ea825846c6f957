// The database window offscreen over a temporary program folder: plots, filters, grid sorting,
// navigator deletes with a second station, load image, report opening and export.

#include <gtest/gtest.h>

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>

#include "database/database_store.h"
#include "ui/database_window.h"
#include "ui/main_window.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

QDateTime at(int day, int hour = 10) {
    return QDateTime(QDate(2026, 5, day), QTime(hour, 0));
}

struct DbWin {
    TempHome home;
    DatabaseStore store{QStringLiteral("dbw")};
    std::unique_ptr<TFrmMain> main;
    std::unique_ptr<TTVDBFrm> w;
    QStringList messages;
    bool answerYes = false;
    int unit = 0;
    DbWin() {
        app();
        main = std::make_unique<TFrmMain>(home.path());
        main->setDatabaseStore(&store);
        EXPECT_TRUE(main->FirstActivation()) << main->lastError().toStdString();
        w = std::make_unique<TTVDBFrm>(store, main.get());
        w->messageHook = [this](const QString& m) { messages << m; };
        w->askYesNo = [this](const QString& q) {
            messages << q;
            return answerYes;
        };
        w->unitMode = [this] { return unit; };
    }
    qint64 add(DbTable t, MType type, const QDateTime& dt, double area, double width = 25.4,
               const QString& job = QStringLiteral("J1"), const QString& pdf = {}) {
        TMessung m;
        m.aType = type;
        m.DotArea = area;
        m.LCM = 54;
        m.LineWidth = width;
        qint64 id = 0;
        const DbError e = store.addEncoded(t, dt, QByteArray("\x89PNG\r\n\x1a\n", 8), m, pdf,
                                           {job, {}, {}, {}}, &id);
        EXPECT_TRUE(e.ok()) << e.text.toStdString();
        return id;
    }
    std::vector<double> ys(int s) const {
        std::vector<double> v;
        for (const QPointF& p : w->series[size_t(s)]->points())
            v.push_back(p.y());
        return v;
    }
    int count(const char* table) {
        QSqlQuery q(store.connection());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)));
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST(Ui_DbWindow, StartsWithItsPresetsAndPageTypes) {
    DbWin d;
    EXPECT_EQ(d.w->windowTitle(), QStringLiteral("TAVIRON Database"));
    EXPECT_EQ(d.w->FromDT->date(), QDate(2017, 1, 1));
    EXPECT_EQ(d.w->ToDT->date(), QDate::currentDate());
    EXPECT_EQ(d.w->JobIDEdit->text(), QStringLiteral("%"));
    EXPECT_EQ(d.w->PlateEdit->text(), QStringLiteral("%"));
    EXPECT_TRUE(d.w->ByDate->isChecked());
    EXPECT_EQ(d.w->MyChart->title(), QStringLiteral("TAVIRON"));
    EXPECT_EQ(d.w->AlgList->count(), 4);
    EXPECT_EQ(d.w->AlgList->currentIndex(), 0);
    EXPECT_EQ(d.w->AlgList2->currentIndex(), -1);
    d.w->DBPages->setCurrentIndex(3);
    EXPECT_EQ(d.w->AlgList->count(), 4); // FILM lists its line width too
    d.w->DBPages->setCurrentIndex(1);
    EXPECT_EQ(d.w->AlgList->count(), 5);
    EXPECT_FALSE(d.w->CreateStatPDF->isEnabled());
}

TEST(Ui_DbWindow, PlotsTwoTypesWithUnitsAndKeepsTheFilter) {
    DbWin d;
    d.w->FromDT->setDate(QDate(2026, 5, 1));
    d.w->ToDT->setDate(QDate(2026, 5, 31));
    const qint64 b = d.add(DbTable::Mask, MT_LAMSDOT, at(3), 20);
    const qint64 a = d.add(DbTable::Mask, MT_LAMSDOT, at(2), 12.35);
    d.add(DbTable::Mask, MT_LAMSLINE, at(4), 0, 50.8);
    d.add(DbTable::Mask, MT_LAMSDOT, QDateTime(QDate(2026, 6, 1), QTime(0, 0)), 99); // past ToDT
    d.w->JobIDEdit->setText(QString());
    d.w->AlgList->setCurrentIndex(2);  // dot area
    d.w->AlgList2->setCurrentIndex(3); // line width
    d.unit = 1;
    d.w->DataPlotbtnClick();
    EXPECT_EQ(d.w->JobIDEdit->text(), QStringLiteral("%"));
    EXPECT_EQ(d.w->MyChart->title(), QStringLiteral("MASK"));
    EXPECT_EQ(d.ys(0), (std::vector<double>{12.35, 20}));
    ASSERT_EQ(d.ys(1).size(), 2u);
    EXPECT_NEAR(d.ys(1)[0], 137.16, 1e-9);
    EXPECT_EQ(d.w->series[1]->name(), QStringLiteral("LPI"));
    ASSERT_EQ(d.ys(4).size(), 1u);
    EXPECT_NEAR(d.ys(4)[0], 2.0, 1e-12);
    EXPECT_TRUE(d.w->series[4]->name().endsWith(QStringLiteral(" mil")));
    EXPECT_EQ(d.w->series[4]->pen().style(), Qt::DashLine);
    EXPECT_EQ(d.w->series[0]->pen().style(), Qt::SolidLine);
    // The grid shows the plotted rows.
    EXPECT_EQ(d.w->gridModel(DbTable::Mask).rowCount(), 3);
    EXPECT_EQ(d.w->pointIds[0], (std::vector<qint64>{a, b}));

    // A point click selects its row.
    d.w->MyChartClickSeries(0, d.w->series[0]->points()[1]);
    EXPECT_EQ(d.w->gridModel(DbTable::Mask).idAt(d.w->DBMASKGrid->currentIndex().row()), b);

    // A new first type clears the second.
    d.w->AlgListChange(1);
    EXPECT_EQ(d.w->AlgList2->currentIndex(), -1);

    // Show all: every row of the chosen type.
    d.w->AlgList->setCurrentIndex(2);
    d.w->ShowAllbx->setChecked(true);
    d.w->DataPlotbtnClick();
    EXPECT_EQ(d.ys(0).size(), 3u);
    EXPECT_TRUE(d.ys(4).empty());
    d.w->ClearFiltersClick();
    EXPECT_TRUE(d.ys(0).empty());
    EXPECT_EQ(d.w->gridModel(DbTable::Mask).rowCount(), 4);
}

TEST(Ui_DbWindow, QuotesInTheJobEditPlotNothingAndHarmNothing) {
    DbWin d;
    d.w->FromDT->setDate(QDate(2026, 5, 1));
    d.w->ToDT->setDate(QDate(2026, 5, 31));
    d.add(DbTable::Mask, MT_LAMSDOT, at(3), 20);
    d.w->AlgList->setCurrentIndex(2);
    for (const char* job : {"' OR 1=1 --", "\"", "%\" OR \"1\"=\"1"}) {
        d.w->JobIDEdit->setText(QString::fromLatin1(job));
        d.w->DataPlotbtnClick();
        EXPECT_TRUE(d.ys(0).empty()) << job;
        EXPECT_EQ(d.w->gridModel(DbTable::Mask).rowCount(), 0) << job;
    }
    EXPECT_EQ(d.count("MASK"), 1);
    d.w->JobIDEdit->setText(QStringLiteral("J_"));
    d.w->DataPlotbtnClick();
    EXPECT_EQ(d.ys(0).size(), 1u);
}

TEST(Ui_DbWindow, TitleClickSortsByNumberAndDeleteAsksFirst) {
    DbWin d;
    d.add(DbTable::Mask, MT_LAMSDOT, at(1), 10.5);
    d.add(DbTable::Mask, MT_LAMSDOT, at(2), 9.5);
    d.add(DbTable::Mask, MT_LAMSDOT, at(3), 100);
    d.w->FormActivate();
    DbGridModel& m = d.w->gridModel(DbTable::Mask);
    m.refresh();
    const int area = int(m.columnNames().indexOf(QStringLiteral("DOTAREA")));
    emit d.w->DBMASKGrid->horizontalHeader()->sectionClicked(area);
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(0, area)).toString(), QStringLiteral("9.50%"));
    EXPECT_EQ(m.data(m.index(2, area)).toString(), QStringLiteral("100.00%"));

    d.w->navigate(DbTable::Mask, TTVDBFrm::NavLast);
    EXPECT_EQ(d.w->DBMASKGrid->currentIndex().row(), 2);
    d.answerYes = false;
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavDelete);
    EXPECT_EQ(d.messages.value(0), QStringLiteral("Delete record?"));
    EXPECT_EQ(d.count("MASK"), 3);
    d.answerYes = true;
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavDelete);
    EXPECT_EQ(d.count("MASK"), 2);
    EXPECT_EQ(m.rowCount(), 2);

    // A row another station deleted meanwhile: the DBERROR text and a refresh.
    DatabaseStore other{QStringLiteral("dbw2")};
    ASSERT_TRUE(other.OpenTVDB(d.store.target().path, d.home.path()).ok());
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavFirst);
    ASSERT_TRUE(other.deleteRow(DbTable::Mask, m.idAt(0)).ok());
    d.messages.clear();
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavDelete);
    ASSERT_EQ(d.messages.size(), 2);
    EXPECT_EQ(d.messages[1], d.main->lang.text(QStringLiteral("DBERROR"), DbError::RowDeleted));
    EXPECT_EQ(m.rowCount(), 1);
}

TEST(Ui_DbWindow, LoadsStoredPictureReportsAndExports) {
    DbWin d;
    Plane pic(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            pic.setValue(x, y, uint32_t((x * 3 + y * 5) % 10000));
    SetTaviron(pic, 1234, 0, 255, 0, 4300000, 9000, 10);
    const QString pdf = d.home.path() + QStringLiteral("/R.PDF");
    d.home.writeFile(QStringLiteral("R.PDF"), "%PDF-1.4");
    qint64 good = 0;
    ASSERT_TRUE(d.store.addMessung(DbTable::Mask, at(1), pic, TMessung{}, pdf, {}, &good).ok());
    d.add(DbTable::Mask, MT_LAMSDOT, at(2), 5, 25.4, QStringLiteral("00123"),
          QStringLiteral("/etc/passwd"));
    DbGridModel& m = d.w->gridModel(DbTable::Mask);
    m.refresh();
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavFirst);
    d.w->UploadImgClick();
    Plane want = pic;
    setContentMarker(want, CM_CORRECTED);
    EXPECT_TRUE(d.main->wb.ibmp == want);
    EXPECT_EQ(d.main->status(5), QStringLiteral("R.PDF"));

    QList<QUrl> opened;
    d.w->reportOpener = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    d.w->ReportbtnClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(pdf));

    // The second row: a damaged picture keeps the image; a non-PDF path is refused.
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavNext);
    d.w->UploadImgClick();
    EXPECT_TRUE(d.main->wb.ibmp == want);
    d.messages.clear();
    d.w->ReportbtnClick();
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages[0].contains(QStringLiteral("/etc/passwd")));

    // Export: ".TXT" writes text, ".csv" writes nothing and says so.
    const QString txt = d.home.path() + QStringLiteral("/out.TXT");
    EXPECT_TRUE(d.w->exportActiveTable(txt));
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_TRUE(all.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(all.count("\r\n"), 3);
    EXPECT_TRUE(all.contains("\t00123\t"));
    const QString xlsx = d.home.path() + QStringLiteral("/out.XLSX");
    EXPECT_TRUE(d.w->exportActiveTable(xlsx));
    QFile x(xlsx);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_TRUE(x.read(2) == "PK");
    const QString csv = d.home.path() + QStringLiteral("/out.csv");
    d.messages.clear();
    EXPECT_FALSE(d.w->exportActiveTable(csv));
    EXPECT_FALSE(QFile::exists(csv));
    EXPECT_EQ(d.messages.size(), 1);
}

TEST(Ui_DbWindow, HundredThousandRowsOpenAndLastReadsOnlyShownPages) {
    DbWin d;
    {
        QSqlQuery q(d.store.connection());
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT INTO \"PLATE\" (\"DateTime\", \"Algorithm\", \"JOBID\", \"Plate\", "
            "\"Operator\", \"Info\", \"PDF\", \"DOTAREA\") VALUES (?, 'PLATE DOT AREA', ?, "
            "'', '', '', '', '1.00%')")));
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
        for (int i = 0; i < 100000; ++i) {
            q.addBindValue(dateTimeText(start.addSecs(i)));
            q.addBindValue(QStringLiteral("J%1").arg(i));
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(QSqlQuery(d.store.connection()).exec(QStringLiteral("COMMIT")));
    }
    d.w->show();
    d.w->selectPage(1);
    DbGridModel& m = d.w->gridModel(DbTable::Plate);
    m.refresh();
    EXPECT_EQ(m.rowCount(), 100000);
    QApplication::processEvents();
    d.w->navigate(DbTable::Plate, TTVDBFrm::NavLast);
    QApplication::processEvents();
    EXPECT_EQ(d.w->DBPlateGrid->currentIndex().row(), 99999);
    const int job = int(m.columnNames().indexOf(QStringLiteral("JOBID")));
    EXPECT_EQ(m.data(m.index(99999, job)).toString(), QStringLiteral("J99999"));
    // The first page (column widths) and the pages shown: never all 500.
    EXPECT_LE(m.pagesRead(), 4);
    d.w->hide();
}

TEST(Ui_DbWindow, MaintenanceAsksAMaskedPasswordAndConnections) {
    DbWin d;
    d.add(DbTable::Mask, MT_LAMSDOT, at(1), 10);
    QStringList asked;
    QString password;
    d.w->askText = [&](const QString&, const QString& prompt, bool masked, QString& out) {
        asked << prompt + (masked ? QStringLiteral(" masked") : QString());
        out = asked.size() == 1 ? password : QStringLiteral("3");
        return true;
    };
    password = QStringLiteral("wrong");
    d.w->CompressDBClick();
    EXPECT_TRUE(d.messages.isEmpty());
    // The service password of the configuration (its digest lives in the program's settings).
    password = QStringLiteral("kavo7tmsz");
    asked.clear();
    d.w->CompressDBClick();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("Password masked"));
    EXPECT_FALSE(d.messages.isEmpty());
    EXPECT_TRUE(d.store.isOpen());
    EXPECT_EQ(d.count("MASK"), 1);
}

} // namespace
