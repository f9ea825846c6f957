// The database window offscreen over a temporary program folder: plots, filters, grid sorting,
// navigator deletes with a second station, load image, report opening and export.

#include <gtest/gtest.h>

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPdfDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QValueAxis>

#include "database/database_store.h"
#include "ui/database_window.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// Every timestamp in these tests comes from here, so at(2) and at(2, 11) fall on the same day one
// hour apart; the axis-label test depends on that gap.
QDateTime at(int day, int hour = 10) {
    return QDateTime(QDate(2026, 5, day), QTime(hour, 0));
}

// The fixture wires the database window to a temporary program folder and its own store. Its hooks
// are replaced so that messages and yes/no questions are recorded instead of shown as dialogs, and
// the unit mode is read from the field unit.
struct DbWin {
    TempHome home;
    // A later test opens the same database file as a second station under another name, and each
    // station keeps its own connection.
    DatabaseStore store{QStringLiteral("dbw")};
    std::unique_ptr<TFrmMain> main;
    std::unique_ptr<TTVDBFrm> w;
    // Plain messages and yes/no questions land here in the order they were raised, so a refused
    // delete leaves the question at index 0.
    QStringList messages;
    // Every askYesNo call returns this value. It starts false, so a delete is refused until a test
    // sets it to true.
    bool answerYes = false;
    // This is what unitMode returns. With 1 the plot shows rulings in LPI and widths in mil.
    int unit = 0;
    DbWin() {
        app();
        main = std::make_unique<TFrmMain>(home.path());
        main->setDatabaseStore(&store);
        EXPECT_TRUE(main->FirstActivation()) << main->lastError().toStdString();
        // The database window shares the store with the main window and receives the main window
        // itself; tests later read that window's lang, wb and status line.
        w = std::make_unique<TTVDBFrm>(store, main.get());
        w->messageHook = [this](const QString& m) { messages << m; };
        w->askYesNo = [this](const QString& q) {
            messages << q;
            return answerYes;
        };
        w->unitMode = [this] { return unit; };
    }
    // Writes one row straight through the store, bypassing the window. Every row gets a ruling of
    // 54 L/cm, a default width of 25.4 and job J1, and the new row id is returned, or 0 when the
    // add fails.
    qint64 add(DbTable t, MType type, const QDateTime& dt, double area, double width = 25.4,
               const QString& job = QStringLiteral("J1"), const QString& pdf = {}) {
        TMessung m;
        m.aType = type;
        m.DotArea = area;
        m.LCM = 54;
        m.LineWidth = width;
        qint64 id = 0;
        // Only the first field of the job record, the job id, is filled; the others stay empty.
        const DbError e = store.addEncoded(t, dt, QByteArray("\x89PNG\r\n\x1a\n", 8), m, pdf,
                                           {job, {}, {}, {}}, &id);
        EXPECT_TRUE(e.ok()) << e.text.toStdString();
        return id;
    }
    // Returns the y values of one chart series in point order. In these tests series 0 is the
    // first chosen type, series 1 its ruling and series 4 the second chosen type.
    std::vector<double> ys(int s) const {
        std::vector<double> v;
        for (const QPointF& p : w->series[size_t(s)]->points())
            v.push_back(p.y());
        return v;
    }
    // Counts rows with raw SQL rather than through the grid model, so it shows what the table
    // really holds; it returns -1 if the query yields no row.
    int count(const char* table) {
        QSqlQuery q(store.connection());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)));
        return q.next() ? q.value(0).toInt() : -1;
    }
};

// A fresh window shows its preset filters and the type list for its first page, with no second
// type chosen.
TEST(Ui_DbWindow, StartsWithItsPresetsAndPageTypes) {
    DbWin d;
    EXPECT_EQ(d.w->windowTitle(), QStringLiteral("TAVIRON Database"));
    EXPECT_EQ(d.w->FromDT->date(), QDate(2017, 1, 1));
    EXPECT_EQ(d.w->ToDT->date(), QDate::currentDate());
    // The "%" in the job and plate edits matches any value; the "J_" case further down shows these
    // filters are LIKE patterns.
    EXPECT_EQ(d.w->JobIDEdit->text(), QStringLiteral("%"));
    EXPECT_EQ(d.w->PlateEdit->text(), QStringLiteral("%"));
    EXPECT_TRUE(d.w->ByDate->isChecked());
    EXPECT_EQ(d.w->MyChart->title(), QStringLiteral("TAVIRON"));
    EXPECT_EQ(d.w->AlgList->count(), 4);
    EXPECT_EQ(d.w->AlgList->currentIndex(), 0);
    EXPECT_EQ(d.w->AlgList2->currentIndex(), -1);
    // A page change refills the type list: FILM keeps four entries, and page 1 lists five.
    d.w->DBPages->setCurrentIndex(3);
    EXPECT_EQ(d.w->AlgList->count(), 4); // FILM lists its line width too
    d.w->DBPages->setCurrentIndex(1);
    EXPECT_EQ(d.w->AlgList->count(), 5);
    EXPECT_TRUE(d.w->CreateStatPDF->isEnabled());
}

// Four rows go in: two dot areas, one line width, and one dot area just past the end date. With
// the unit set to 1, rulings and widths are converted.
TEST(Ui_DbWindow, PlotsTwoTypesWithUnitsAndKeepsTheFilter) {
    DbWin d;
    d.w->FromDT->setDate(QDate(2026, 5, 1));
    d.w->ToDT->setDate(QDate(2026, 5, 31));
    const qint64 b = d.add(DbTable::Mask, MT_LAMSDOT, at(3), 20);
    const qint64 a = d.add(DbTable::Mask, MT_LAMSDOT, at(2), 12.35);
    d.add(DbTable::Mask, MT_LAMSLINE, at(4), 0, 50.8);
    d.add(DbTable::Mask, MT_LAMSDOT, QDateTime(QDate(2026, 6, 1), QTime(0, 0)), 99); // past ToDT
    // An empty job filter is written back as "%", which still matches every job.
    d.w->JobIDEdit->setText(QString());
    d.w->AlgList->setCurrentIndex(2);  // dot area
    d.w->AlgList2->setCurrentIndex(3); // line width
    d.unit = 1;
    d.w->DataPlotbtnClick();
    EXPECT_EQ(d.w->JobIDEdit->text(), QStringLiteral("%"));
    EXPECT_EQ(d.w->MyChart->title(), QStringLiteral("MASK"));
    // The dot areas are plotted in time order: a (day 2, 12.35) comes before b (day 3, 20), even
    // though b was added first. The row past the end date is left out.
    EXPECT_EQ(d.ys(0), (std::vector<double>{12.35, 20}));
    ASSERT_EQ(d.ys(1).size(), 2u);
    // Each dot point has its ruling on series 1, converted to LPI: 54 L/cm × 2.54 = 137.16.
    EXPECT_NEAR(d.ys(1)[0], 137.16, 1e-9);
    EXPECT_EQ(d.w->series[1]->name(), QStringLiteral("LPI"));
    ASSERT_EQ(d.ys(4).size(), 1u);
    // The line width goes to series 4 in mil: 50.8 / 25.4 = 2.0. A dashed pen tells it apart from
    // the solid first series.
    EXPECT_NEAR(d.ys(4)[0], 2.0, 1e-12);
    EXPECT_TRUE(d.w->series[4]->name().endsWith(QStringLiteral(" mil")));
    EXPECT_EQ(d.w->series[4]->pen().style(), Qt::DashLine);
    EXPECT_EQ(d.w->series[0]->pen().style(), Qt::SolidLine);
    // The grid shows the plotted rows.
    EXPECT_EQ(d.w->gridModel(DbTable::Mask).rowCount(), 3);
    // pointIds maps each plotted point back to its row id, in the same order as the points.
    EXPECT_EQ(d.w->pointIds[0], (std::vector<qint64>{a, b}));

    // A point click selects its row.
    d.w->MyChartClickSeries(0, d.w->series[0]->points()[1]);
    EXPECT_EQ(d.w->gridModel(DbTable::Mask).idAt(d.w->DBMASKGrid->currentIndex().row()), b);

    // A new first type clears the second.
    d.w->AlgListChange(1);
    EXPECT_EQ(d.w->AlgList2->currentIndex(), -1);

    // Show all: every row of the chosen type.
    d.w->AlgList->setCurrentIndex(2);
    // With "show all" checked the date filter is ignored, so all three dot rows are plotted,
    // including the one past the end date. No second series is drawn.
    d.w->ShowAllbx->setChecked(true);
    d.w->DataPlotbtnClick();
    EXPECT_EQ(d.ys(0).size(), 3u);
    EXPECT_TRUE(d.ys(4).empty());
    // Clearing the filters empties the plot, and the grid then lists all four rows.
    d.w->ClearFiltersClick();
    EXPECT_TRUE(d.ys(0).empty());
    EXPECT_EQ(d.w->gridModel(DbTable::Mask).rowCount(), 4);
}

// The axes of a plot read sensibly, the chosen types survive the activations that follow a dialog
// (the export), and a change of the table starts over with an empty plot.
TEST(Ui_DbWindow, AxesReadableChoiceKeptAndPlotClearedWithThePage) {
    DbWin d;
    d.w->FromDT->setDate(QDate(2026, 5, 1));
    d.w->ToDT->setDate(QDate(2026, 5, 31));
    // Two dot areas one hour apart on the same day; the time axis must label them at hour
    // resolution.
    d.add(DbTable::Mask, MT_LAMSDOT, at(2), 20.69);
    d.add(DbTable::Mask, MT_LAMSDOT, at(2, 11), 20.71);
    d.add(DbTable::Mask, MT_LAMSLINE, at(3), 0, 50.8);
    d.w->AlgList->setCurrentIndex(2);
    d.w->AlgList2->setCurrentIndex(3);
    d.w->DataPlotbtnClick();
    ASSERT_EQ(d.ys(0).size(), 2u);
    // Rulings of 54 L/cm on their own axis: a band of a tenth of the value, not a spike.
    const auto right = d.w->MyChart->axes(Qt::Vertical, d.w->series[1]);
    ASSERT_EQ(right.size(), 1);
    const auto* ruling = qobject_cast<QValueAxis*>(right.front());
    ASSERT_NE(ruling, nullptr);
    // Every ruling is 54, so the axis does not collapse to a single value. It spans a tenth of the
    // value, 5.4, with 54 inside the band.
    EXPECT_NEAR(ruling->max() - ruling->min(), 5.4, 1e-9);
    EXPECT_LT(ruling->min(), 54);
    EXPECT_GT(ruling->max(), 54);
    // The time labels of a day and an hour read differently.
    const auto bottom = d.w->MyChart->axes(Qt::Horizontal, d.w->series[0]);
    ASSERT_EQ(bottom.size(), 1);
    const auto* time = qobject_cast<QDateTimeAxis*>(bottom.front());
    ASSERT_NE(time, nullptr);
    QStringList labels;
    // The tick times are rebuilt by evenly dividing the span between the axis minimum and maximum.
    // Each is formatted with the axis's own format, and after duplicates are removed every tick
    // must still have a label of its own.
    const qint64 t0 = time->min().toMSecsSinceEpoch(), t1 = time->max().toMSecsSinceEpoch();
    for (int k = 0; k < time->tickCount(); ++k)
        labels << QDateTime::fromMSecsSinceEpoch(t0 + (t1 - t0) * k / (time->tickCount() - 1))
                      .toString(time->format());
    labels.removeDuplicates();
    EXPECT_EQ(labels.size(), time->tickCount()) << labels.join(u' ').toStdString();

    // An export and the activation after its dialog keep the choice and the plot.
    const QString txt = d.home.dir.filePath(QStringLiteral("mask.txt"));
    // The save dialog is replaced, so the export writes mask.txt directly.
    d.w->saveFileQuery = [&] { return txt; };
    d.w->StatSavebtnClick();
    // This is the activation that follows a closed dialog; it must not reset the chosen types or
    // clear the plot.
    d.w->FormActivate();
    EXPECT_TRUE(QFile::exists(txt));
    EXPECT_EQ(d.w->AlgList->currentIndex(), 2);
    EXPECT_EQ(d.w->AlgList2->currentIndex(), 3);
    EXPECT_EQ(d.ys(0).size(), 2u);
    EXPECT_EQ(d.w->MyChart->title(), QStringLiteral("MASK"));

    // Another table: the type of its newest row, no second, and no plot of the other table.
    d.add(DbTable::Plate, MT_PLATELINE, at(4), 0, 30);
    d.add(DbTable::Plate, MT_PLATEDOT, at(1), 40);
    d.w->DBPages->setCurrentIndex(1);
    EXPECT_EQ(d.w->AlgList->currentIndex(), 4); // line width
    EXPECT_EQ(d.w->AlgList2->currentIndex(), -1);
    // The eight series are checked to make sure none of the mask plot carries over to the new
    // page.
    for (int s = 0; s < 8; ++s)
        EXPECT_TRUE(d.ys(s).empty()) << s;
    EXPECT_EQ(d.w->MyChart->title(), QStringLiteral("TAVIRON"));
}

TEST(Ui_DbWindow, QuotesInTheJobEditPlotNothingAndHarmNothing) {
    DbWin d;
    d.w->FromDT->setDate(QDate(2026, 5, 1));
    d.w->ToDT->setDate(QDate(2026, 5, 31));
    d.add(DbTable::Mask, MT_LAMSDOT, at(3), 20);
    d.w->AlgList->setCurrentIndex(2);
    // Each job text contains quote characters. The filter treats them as plain text, so nothing
    // matches and the grid stays empty.
    for (const char* job : {"' OR 1=1 --", "\"", "%\" OR \"1\"=\"1"}) {
        d.w->JobIDEdit->setText(QString::fromLatin1(job));
        d.w->DataPlotbtnClick();
        EXPECT_TRUE(d.ys(0).empty()) << job;
        EXPECT_EQ(d.w->gridModel(DbTable::Mask).rowCount(), 0) << job;
    }
    // The quote texts leave the table's one row untouched.
    EXPECT_EQ(d.count("MASK"), 1);
    // "_" matches any single character, so "J_" finds job J1.
    d.w->JobIDEdit->setText(QStringLiteral("J_"));
    d.w->DataPlotbtnClick();
    EXPECT_EQ(d.ys(0).size(), 1u);
}

// Dot areas are stored as text, where "10.50%" < "100.00%" < "9.50%". A click on the column title
// has to sort them as numbers: 9.50, 10.50, 100.00.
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

    // The last row in the sorted grid is row 2, which holds 100.00%.
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavLast);
    EXPECT_EQ(d.w->DBMASKGrid->currentIndex().row(), 2);
    // With the answer set to no, the question is raised but all three rows remain.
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
    // The other station deletes the window's current row before the window tries to delete it.
    ASSERT_TRUE(other.deleteRow(DbTable::Mask, m.idAt(0)).ok());
    d.messages.clear();
    // This time the yes/no question comes first, then the RowDeleted text. The grid is refreshed
    // down to the one row that is really left.
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavDelete);
    ASSERT_EQ(d.messages.size(), 2);
    EXPECT_EQ(d.messages[1], d.main->lang.text(QStringLiteral("DBERROR"), DbError::RowDeleted));
    EXPECT_EQ(m.rowCount(), 1);
}

TEST(Ui_DbWindow, LoadsStoredPictureReportsAndExports) {
    DbWin d;
    // A full-size plane whose pixel values follow (x·3 + y·5) mod 10000, so any pixel that changes
    // on the way through the store shows up in the comparison.
    Plane pic(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            pic.setValue(x, y, uint32_t((x * 3 + y * 5) % 10000));
    SetTaviron(pic, 1234, 0, 255, 0, 4300000, 9000, 10);
    const QString pdf = d.home.path() + QStringLiteral("/R.PDF");
    d.home.writeFile(QStringLiteral("R.PDF"), "%PDF-1.4");
    qint64 good = 0;
    // The first row stores a real picture together with the path of an existing PDF.
    ASSERT_TRUE(d.store.addMessung(DbTable::Mask, at(1), pic, TMessung{}, pdf, {}, &good).ok());
    // The second row holds only the short byte string that add writes as its picture, plus a
    // report path that is not a PDF. Job 00123 checks that leading zeros survive the export.
    d.add(DbTable::Mask, MT_LAMSDOT, at(2), 5, 25.4, QStringLiteral("00123"),
          QStringLiteral("/etc/passwd"));
    DbGridModel& m = d.w->gridModel(DbTable::Mask);
    m.refresh();
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavFirst);
    // A stored image ends the manual mode of the image before, as a loaded file does.
    d.main->ManOn = true;
    d.main->lams->ManMaskbtn->setChecked(true);
    d.w->UploadImgClick();
    Plane want = pic;
    // The loaded image should be the stored picture marked as corrected.
    setContentMarker(want, CM_CORRECTED);
    EXPECT_TRUE(d.main->wb.ibmp == want);
    // Status field 5 shows the report's file name.
    EXPECT_EQ(d.main->status(5), QStringLiteral("R.PDF"));
    EXPECT_FALSE(d.main->ManOn);
    EXPECT_FALSE(d.main->lams->ManMaskbtn->isChecked());

    QList<QUrl> opened;
    // Opening a report is replaced by recording its URL, so no viewer is started.
    d.w->reportOpener = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    d.w->ReportbtnClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(pdf));

    // The second row: a damaged picture keeps the image; a non-PDF path is refused.
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavNext);
    d.main->LineOn = true; // the image stays, and so does its line mode
    d.w->UploadImgClick();
    EXPECT_TRUE(d.main->wb.ibmp == want);
    EXPECT_TRUE(d.main->LineOn);
    d.messages.clear();
    // A path without a PDF ending is refused with one message that names it, and no URL is
    // recorded.
    d.w->ReportbtnClick();
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages[0].contains(QStringLiteral("/etc/passwd")));

    // Export: ".TXT" writes text, ".csv" writes nothing and says so. The busy cursor and the
    // gauge run while the rows stream, and both are back at rest afterwards.
    std::vector<int> gauge;
    bool busyWhileRunning = true;
    // Every gauge value is recorded. While the value is above zero, the override cursor must be
    // the wait cursor.
    QObject::connect(d.w->DBProgress, &QProgressBar::valueChanged, [&](int v) {
        gauge.push_back(v);
        if (v > 0)
            busyWhileRunning = busyWhileRunning && QApplication::overrideCursor() &&
                               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    const QString txt = d.home.path() + QStringLiteral("/out.TXT");
    EXPECT_TRUE(d.w->exportActiveTable(txt));
    // The gauge reaches 100 during the export, then drops back to 0 and the override cursor is
    // removed.
    EXPECT_NE(std::find(gauge.begin(), gauge.end(), 100), gauge.end());
    EXPECT_TRUE(busyWhileRunning);
    EXPECT_EQ(d.w->DBProgress->value(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // The text export begins with the UTF-8 byte order mark.
    EXPECT_TRUE(all.startsWith("\xEF\xBB\xBF"));
    // Three CRLF line ends: one header line and the two rows.
    EXPECT_EQ(all.count("\r\n"), 3);
    // The job is written as a tab-separated field with its leading zeros kept.
    EXPECT_TRUE(all.contains("\t00123\t"));
    const QString xlsx = d.home.path() + QStringLiteral("/out.XLSX");
    gauge.clear();
    EXPECT_TRUE(d.w->exportActiveTable(xlsx));
    EXPECT_NE(std::find(gauge.begin(), gauge.end(), 100), gauge.end());
    EXPECT_TRUE(busyWhileRunning);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QFile x(xlsx);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // An XLSX file is a ZIP package, so it begins with "PK".
    EXPECT_TRUE(x.read(2) == "PK");
    const QString csv = d.home.path() + QStringLiteral("/out.csv");
    d.messages.clear();
    // A .csv target is refused: the call returns false, no file is created, and one message
    // explains why.
    EXPECT_FALSE(d.w->exportActiveTable(csv));
    EXPECT_FALSE(QFile::exists(csv));
    EXPECT_EQ(d.messages.size(), 1);
}

// A table of 100000 rows at 200 rows per page comes to 500 pages. Jumping to the last row must
// read only the pages it needs.
TEST(Ui_DbWindow, HundredThousandRowsOpenAndLastReadsOnlyShownPages) {
    DbWin d;
    {
        QSqlQuery q(d.store.connection());
        // Inserting inside a single transaction keeps 100000 rows fast. Each row is one second
        // later than the one before and has job J<i>.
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
    // The window is shown so the grid actually lays out and fetches the pages it displays.
    d.w->show();
    d.w->selectPage(1);
    DbGridModel& m = d.w->gridModel(DbTable::Plate);
    m.refresh();
    // The row count is known without reading every page.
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
    // The first prompt gets the password under test and any later prompt gets "3". Each prompt is
    // recorded, with " masked" added when input is hidden.
    d.w->askText = [&](const QString&, const QString& prompt, bool masked, QString& out) {
        asked << prompt + (masked ? QStringLiteral(" masked") : QString());
        out = asked.size() == 1 ? password : QStringLiteral("3");
        return true;
    };
    password = QStringLiteral("wrong");
    // A wrong password ends the maintenance quietly, with no message.
    d.w->CompressDBClick();
    EXPECT_TRUE(d.messages.isEmpty());
    // The service password of the configuration (its digest lives in the program's settings).
    password = QStringLiteral("kavo7tmsz");
    asked.clear();
    d.w->CompressDBClick();
    ASSERT_EQ(asked.size(), 2);
    // The password prompt comes first and hides its input; the second prompt is answered with "3".
    EXPECT_EQ(asked[0], QStringLiteral("Password masked"));
    EXPECT_FALSE(d.messages.isEmpty());
    // After compression the store is still open and its row is still there.
    EXPECT_TRUE(d.store.isOpen());
    EXPECT_EQ(d.count("MASK"), 1);
}

TEST(Ui_DbWindow, StatisticsReportListsTheGridRowsInItsOrder) {
    DbWin d;
    QStringList shown;
    // The path of each shown report is recorded instead of the report being opened.
    d.main->showReport = [&](const QString& p) { shown << p; };
    d.w->FromDT->setDate(QDate(2026, 5, 1));
    d.w->ToDT->setDate(QDate(2026, 5, 31));
    // ID order and time order: 20 before 12.35; the grid sorts by area.
    d.add(DbTable::Mask, MT_LAMSDOT, at(2), 20);
    d.add(DbTable::Mask, MT_LAMSDOT, at(3), 12.35);
    d.add(DbTable::Mask, MT_LAMSDOT, at(4), 33, 25.4, QStringLiteral("J2"));
    d.add(DbTable::Mask, MT_LAMSLINE, at(5), 0, 44);
    d.w->FormActivate();
    d.w->JobIDEdit->setText(QStringLiteral("J1"));
    d.w->AlgList->setCurrentIndex(2); // dot area
    d.w->DataPlotbtnClick();
    DbGridModel& m = d.w->gridModel(DbTable::Mask);
    const int area = int(m.columnNames().indexOf(QStringLiteral("DOTAREA")));
    emit d.w->DBMASKGrid->horizontalHeader()->sectionClicked(area);
    ASSERT_EQ(m.rowCount(), 2); // the two dot areas of J1
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavFirst);

    DbReportInput in;
    QString error;
    // reportInput gathers the page, type, filters, chart and the grid rows that the report will be
    // built from.
    ASSERT_TRUE(d.w->reportInput(in, error)) << error.toStdString();
    EXPECT_EQ(in.page, DBP_MASK);
    EXPECT_EQ(in.atype, MT_LAMSDOT);
    // Filter 0 is the start date in the short locale format, filter 2 the job, and filter 5 the
    // chosen type.
    EXPECT_EQ(in.filters[0].caption, d.w->FromLabel->text());
    EXPECT_EQ(in.filters[0].value,
              QDate(2026, 5, 1).toString(QLocale().dateFormat(QLocale::ShortFormat)));
    EXPECT_EQ(in.filters[2].value, QStringLiteral("J1"));
    EXPECT_EQ(in.filters[5].value, d.w->AlgList->currentText());
    EXPECT_EQ(in.measResult[1], d.main->lang.text(QStringLiteral("MEASRESULT"), 1));
    EXPECT_FALSE(in.chart.isNull());
    ASSERT_EQ(in.rows.size(), 2u);
    for (size_t i = 0; i < in.rows.size(); ++i) {
        // Each row's text matches the grid's stored value in the same position, and the picture
        // column is left out.
        EXPECT_EQ(in.rows[i].text["DOTAREA"], m.storedValue(int(i), area).toString()) << i;
        EXPECT_EQ(in.rows[i].text.count("Image"), 0u);
    }
    EXPECT_EQ(in.rows[0].text["DOTAREA"], QStringLiteral("12.35%"));
    EXPECT_EQ(in.rows[1].text["DOTAREA"], QStringLiteral("20.00%"));
    EXPECT_EQ(in.rows[1].dateTime, at(2));
    EXPECT_EQ(in.rows[1].text["JOBID"], QStringLiteral("J1"));
    EXPECT_EQ(in.sizeTol, m.storedValue(0, int(m.columnNames().indexOf("SizeTol"))).toString());

    // The PDF is written under PLOTReports in the program folder. It has a header page and one
    // list page.
    d.w->CreateStatPDF->click();
    ASSERT_EQ(shown.size(), 1) << d.messages.join('\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(d.home.path() + QStringLiteral("/PLOTReports/TAVIRON_")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(".pdf")));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(shown[0]), QPdfDocument::Error::None);
    ASSERT_EQ(doc.pageCount(), 2);
    const QString head = doc.getAllText(0).text();
    EXPECT_TRUE(head.contains(d.w->FromLabel->text())) << head.toStdString();
    EXPECT_TRUE(head.contains(d.w->AlgList->currentText()));
    // The small list font comes back in pieces: compared without white space.
    const QString list = doc.getAllText(1).text().remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(list.contains(QStringLiteral("PAGE:1"))) << list.toStdString();
    const qsizetype first = list.indexOf(QStringLiteral("12.35%"));
    const qsizetype second = list.indexOf(QStringLiteral("20.00%"));
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_LT(first, second) << "the grid's order";
    EXPECT_FALSE(list.contains(QStringLiteral("33.00%"))) << "outside the filter";
    // When the report is done, the cursor and the gauge are back at rest.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(d.w->DBProgress->value(), 0);

    // A folder that cannot be made: a message, nothing shown.
    QDir(d.home.path() + QStringLiteral("/PLOTReports")).removeRecursively();
    d.home.writeFile(QStringLiteral("PLOTReports"), "in the way");
    d.messages.clear();
    d.w->CreateStatPDF->click();
    EXPECT_EQ(shown.size(), 1);
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages[0].startsWith(QStringLiteral("The report cannot be written")));
}

TEST(Ui_DbWindow, LanguageTextsAtEveryActivation) {
    DbWin d;
    // The texts are reloaded on every activation, so one window follows each change of language.
    ASSERT_TRUE(d.main->lang.LoadLanguage(d.home.path(), QStringLiteral("German")).ok);
    d.w->FormActivate();
    EXPECT_EQ(d.w->JobLabel->text(), QStringLiteral("Auftrags-Nr."));
    EXPECT_EQ(d.w->UserLabel->text(), QStringLiteral("Bediener"));
    EXPECT_EQ(d.w->AlgLabel2->text(), QStringLiteral("Messart 2"));
    EXPECT_EQ(d.w->FromLabel->text(), QStringLiteral("Von:"));
    EXPECT_EQ(d.w->ByDate->text(), QStringLiteral("nach Datum"));
    EXPECT_EQ(d.w->ShowAllbx->text(), QStringLiteral("Alle Datens\u00E4tze anzeigen"));
    EXPECT_EQ(d.w->StatSavebtn->toolTip(), QStringLiteral("In Datei speichern"));
    EXPECT_EQ(d.w->Cancelbtn->toolTip(), d.main->lang.text(QStringLiteral("MAINMENU"), 5));
    EXPECT_EQ(d.w->DataPlotbtn->toolTip(),
              QStringLiteral("Ausgew\u00E4hlte Messungen als Diagramm zeigen"));
    // The type list is translated as well.
    EXPECT_EQ(d.w->AlgList->itemText(0), QStringLiteral("MASKE PIXELMUSTER"));

    ASSERT_TRUE(d.main->lang.LoadLanguage(d.home.path(), QStringLiteral("English")).ok);
    d.w->FormActivate();
    EXPECT_EQ(d.w->JobLabel->text(), QStringLiteral("Job ID"));
    EXPECT_EQ(d.w->UserLabel->text(), QStringLiteral("Operator"));
    EXPECT_EQ(d.w->ShowAllbx->text(), QStringLiteral("Show all records"));
    EXPECT_EQ(d.w->StatSavebtn->toolTip(), QStringLiteral("Save to file"));
    EXPECT_EQ(d.w->AlgList->itemText(0), QStringLiteral("MASK PIXELPATTERN"));

    // A file without the window's sections: the texts of the design stay, and no line from
    // the top of the file lands in a caption.
    d.home.writeFile(QStringLiteral("LANGUAGE/Bare.txt"), "first line\r\nsecond line\r\n");
    ASSERT_TRUE(d.main->lang.LoadLanguage(d.home.path(), QStringLiteral("Bare")).ok);
    TTVDBFrm fresh(d.store, d.main.get());
    fresh.FormActivate();
    EXPECT_EQ(fresh.UserLabel->text(), QStringLiteral("User"));
    EXPECT_EQ(fresh.JobLabel->text(), QStringLiteral("Job ID"));
    EXPECT_EQ(fresh.AlgLabel2->text(), QStringLiteral("Algorithm 2"));
    EXPECT_EQ(fresh.ShowAllbx->text(), QStringLiteral("Show all records"));
    for (QWidget* c : fresh.findChildren<QWidget*>())
        EXPECT_FALSE(c->toolTip().contains(QStringLiteral("line")))
            << c->objectName().toStdString();
    EXPECT_EQ(fresh.AlgList->itemText(2), QStringLiteral("MASK DOT AREA"));
}

// Edits to a cell wait in the grid model until they are posted. Meanwhile a second station changes
// the same cell from its old value to a new one.
TEST(Ui_DbWindow, AnEditAnotherStationChangedGivesItsMessageAndRefreshes) {
    DbWin d;
    d.add(DbTable::Mask, MT_LAMSDOT, at(1), 10);
    d.add(DbTable::Mask, MT_LAMSDOT, at(2), 11);
    d.w->FormActivate();
    DbGridModel& m = d.w->gridModel(DbTable::Mask);
    m.refresh();
    const int job = int(m.columnNames().indexOf(QStringLiteral("JOBID")));
    DatabaseStore other{QStringLiteral("dbw3")};
    ASSERT_TRUE(other.OpenTVDB(d.store.target().path, d.home.path()).ok());
    const QString conflict = d.main->lang.text(QStringLiteral("DBERROR"), DbError::RowChanged);
    ASSERT_FALSE(conflict.isEmpty());

    // Posted with the navigator.
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavFirst);
    ASSERT_EQ(m.data(m.index(0, job)).toString(), QStringLiteral("J1"));
    // This edit is only pending; nothing is written until the row is posted.
    ASSERT_TRUE(d.w->DBMASKGrid->model()->setData(m.index(0, job), QStringLiteral("MINE")));
    ASSERT_TRUE(other
                    .updateCell(DbTable::Mask, m.idAt(0), QStringLiteral("JOBID"),
                                QStringLiteral("J1"), QStringLiteral("THEIRS"))
                    .ok());
    // Posting after the other station's change gives the RowChanged text and reloads the grid with
    // the other station's value, dropping the pending edit.
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavPost);
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_EQ(d.messages[0], conflict);
    EXPECT_EQ(m.data(m.index(0, job)).toString(), QStringLiteral("THEIRS")) << "refreshed";
    EXPECT_FALSE(m.hasPendingEdits());

    // Posted by leaving the row.
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavFirst);
    ASSERT_TRUE(d.w->DBMASKGrid->model()->setData(m.index(0, job), QStringLiteral("MINE")));
    ASSERT_TRUE(other
                    .updateCell(DbTable::Mask, m.idAt(0), QStringLiteral("JOBID"),
                                QStringLiteral("THEIRS"), QStringLiteral("AGAIN"))
                    .ok());
    d.messages.clear();
    d.w->navigate(DbTable::Mask, TTVDBFrm::NavNext);
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_EQ(d.messages[0], conflict);
    EXPECT_EQ(m.data(m.index(0, job)).toString(), QStringLiteral("AGAIN"));
    StoredRecord r;
    ASSERT_TRUE(d.store.getRecord(DbTable::Mask, m.idAt(0), r).ok());
    EXPECT_EQ(r.job.JobID, QStringLiteral("AGAIN"));
}

// A picture of the window after a plot, to look at by eye: TAVIRON_SCREENSHOT_DBWINDOW names
// the file.
TEST(Ui_Screenshot, databaseWindowAfterAPlot) {
    const QString out = QString::fromLocal8Bit(qgetenv("TAVIRON_SCREENSHOT_DBWINDOW"));
    // The test runs only when the variable names an output file.
    if (out.isEmpty()) GTEST_SKIP() << "TAVIRON_SCREENSHOT_DBWINDOW not set";
    DbWin d;
    d.w->FromDT->setDate(QDate(2026, 5, 1));
    d.w->ToDT->setDate(QDate(2026, 5, 31));
    // One day's measurements: the time axis must tell the hours apart.
    for (int i = 1; i <= 20; ++i)
        d.add(DbTable::Mask, MT_LAMSDOT, at(5, i), 20 + (i * 7) % 5);
    d.w->resize(1366, 768);
    d.w->show();
    d.w->AlgList->setCurrentIndex(2);
    d.w->DataPlotbtnClick();
    // Pending events are processed so the shown window is laid out before it is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(d.w->grab().save(out));
}

} // namespace
