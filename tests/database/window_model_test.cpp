/*
 * Exercises the database window layer against a real database file: the page type tables, the
 * value and time axis helpers, the filter built from window criteria, plot data with unit
 * conversion, the paged grid model with its edits, sorting, conflicts and deletes, the text and
 * spreadsheet exports, and loading a stored picture into a workbench. The WindowModel fixture
 * creates an empty file under a temporary home folder and opens one DatabaseStore on it, and its
 * add helper inserts a single measurement row, so each test seeds only the rows it checks. Some
 * tests open a second store on the same file to act as another station. The spreadsheet test reads
 * the written archive through an external unzip program and is skipped when that program cannot be
 * found.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "app/value_text.h"
#include "database/database_store.h"
#include "database/db_image_load.h"
#include "database/db_window_model.h"
#include "db_fixture.h"
#include "files/tvn.h"

namespace taviron {
namespace {

// Parses only the exact "yyyy-MM-dd HH:mm:ss" shape into a local date and time; any other text
// gives an invalid QDateTime, so every caller passes literal timestamps in this form.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Each test gets its own temporary home folder and a fresh, empty database file, so row IDs and
// counts never carry over between tests.
class WindowModel : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureCoreApp();
        // If the temporary folder could not be made, the test stops here, before any path is built
        // under it.
        ASSERT_TRUE(home.isValid());
        // The database file lives in a DATABASE subfolder of home, while home itself is handed to
        // OpenTVDB as its second argument.
        QDir(home.path()).mkpath(QStringLiteral("DATABASE"));
        key = home.path() + QStringLiteral("/DATABASE/test.abs");
        // The file is created empty first and then opened; a failed open prints the store's own
        // error text with the failure.
        ASSERT_TRUE(DatabaseStore::createEmptyFile(key).ok());
        const DbError e = store.OpenTVDB(key, home.path());
        ASSERT_TRUE(e.ok()) << e.text.toStdString();
    }

    // Inserts one row and returns its ID, or 0 if the insert failed. With the defaults, the row
    // has dot area 10, 54 L/cm and a line width of 25.4, which the plot test converts to exactly 1
    // mil.
    qint64 add(DbTable t, MType type, const QDateTime& dt, const QString& job = {},
               double dotArea = 10, double lcm = 54, double width = 25.4) {
        TMessung m;
        m.aType = type;
        m.DotArea = dotArea;
        m.LCM = lcm;
        m.LineWidth = width;
        // Edge factor and average count are the same on every row; the exports expect AVGCount to
        // come out as 7.
        m.EdgeFaktor = 110;
        m.CountAvg = 7;
        qint64 id = 0;
        // A small stand-in picture: these tests never read it back.
        const DbError e = store.addEncoded(
            t, dt, QByteArray("\x89PNG\r\n\x1a\n", 8), m, QStringLiteral("/r/a.pdf"),
            {job, QStringLiteral("P1"), QStringLiteral("Ann"), {}}, &id);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; a failure still marks the test and the caller gets 0.
        EXPECT_TRUE(e.ok()) << e.text.toStdString();
        return id;
    }

    // Declared before store, so the folder exists for the whole life of the store and is removed
    // only after the store is destroyed.
    QTemporaryDir home;
    QString key;
    // The grid test opens a second store named "W2" on the same file to play another station
    // against this one.
    DatabaseStore store{QStringLiteral("W")};
};

// Label callback for plotData: it turns a number into "R<n>", which is where the series titles
// "R20" and "R7 mil" come from.
QString mr(int i) {
    return QStringLiteral("R%1").arg(i);
}

// Index lists differ in length per page: Plate index 4 has a name while Film index 4 and any
// negative index give an empty string.
TEST(WindowTypes, PagesListTheirStoredTypeNames) {
    EXPECT_EQ(pageTypeName(DbTable::Mask, 0), QStringLiteral("MASK PIXELPATTERN"));
    EXPECT_EQ(pageTypeName(DbTable::Plate, 4), QStringLiteral("PLATE LINE WIDTH"));
    EXPECT_EQ(pageTypeName(DbTable::Splate, 2), QStringLiteral("PLATE LINEPATTERN"));
    EXPECT_EQ(pageTypeName(DbTable::Film, 3), QStringLiteral("FILM LINE WIDTH"));
    EXPECT_EQ(pageTypeName(DbTable::Film, 4), QString());
    EXPECT_EQ(pageTypeName(DbTable::Mask, -1), QString());
    EXPECT_EQ(plotRoutineFor(DbTable::Mask, 1), PlotRoutine::MaskMGData);
    EXPECT_EQ(plotRoutineFor(DbTable::Film, 3), PlotRoutine::FilmLine);
    EXPECT_EQ(plotRoutineFor(DbTable::Plate, 4), PlotRoutine::PlateLine);
    EXPECT_EQ(pageCaption(DbTable::Splate), QStringLiteral("STRUCTURE"));
}

// A value axis never draws noise of hundredths full height, and holds all of its data.
TEST(WindowAxes, ValueAxisKeepsASensibleSpan) {
    struct Case {
        double lo, hi, minSpan;
    };
    // Worked spans: 60.029..60.051 is widened to a tenth of 60.051, which is 6.0051; a single
    // value of 20.69 gets 2.069; small values get at least 1.0; 10..90 spans 80 and gets 5 % of it
    // added on each side, which is 88. The centre always stays at the middle of the data.
    const Case cases[] = {
        {60.029, 60.051, 6.0051}, // ruling: a tenth of the value
        {20.69, 20.69, 2.069},    // one dot area
        {1.10, 1.25, 1.0},        // edge factor: at least one unit
        {-0.01, 0.02, 1.0},       // around zero
        {10.0, 90.0, 88.0},       // a real spread: 5 % room on both sides
    };
    for (const Case& c : cases) {
        const ValueAxisRange r = valueAxisRange(c.lo, c.hi);
        EXPECT_LE(r.min, c.lo) << c.lo;
        EXPECT_GE(r.max, c.hi) << c.hi;
        EXPECT_NEAR(r.max - r.min, c.minSpan, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR((r.min + r.max) / 2, (c.lo + c.hi) / 2, 1e-9);
    }
}

// The tick labels of a time axis all read differently, whatever the span of the points.
TEST(WindowAxes, TimeAxisLabelsAreDistinct) {
    const QDateTime t0 = at("2026-12-14 09:30:00");
    struct Case {
        qint64 spanMs;
        const char* format;
    };
    // The format grows coarser as the span grows: seconds for spans up to seconds, month, day and
    // minutes for hours to days, and the plain date for months.
    const Case cases[] = {
        {0, "HH:mm:ss"},                   // one point
        {20'000, "HH:mm:ss"},              // seconds apart
        {3 * 3600'000LL, "MM-dd HH:mm"},   // one morning
        {2 * 86'400'000LL, "MM-dd HH:mm"}, // two days
        {90 * 86'400'000LL, "yyyy-MM-dd"}, // a quarter
    };
    for (const Case& c : cases) {
        const qint64 lo = t0.toMSecsSinceEpoch(), hi = lo + c.spanMs;
        // Five ticks are asked for; the range must come out strictly wider than the data, even for
        // a single point with zero span.
        const TimeAxisRange r = timeAxisRange(lo, hi, 5);
        EXPECT_EQ(r.format, QLatin1String(c.format)) << c.spanMs;
        EXPECT_LT(r.min, lo);
        EXPECT_GT(r.max, hi);
        QStringList labels;
        // The ticks are spread evenly from min to max, ends included (k = 0..4 over 4 steps),
        // which is how the axis draws them.
        for (int k = 0; k < 5; ++k)
            labels << QDateTime::fromMSecsSinceEpoch(r.min + (r.max - r.min) * k / 4)
                          .toString(r.format);
        labels.removeDuplicates();
        EXPECT_EQ(labels.size(), 5) << c.spanMs << ": " << labels.join(u' ').toStdString();
    }
}

TEST_F(WindowModel, FilterTakesWholeDaysPatternsAndTypesAsBoundValues) {
    // Rows sit exactly on the edges of the whole-day range, May 1 00:00:00 and May 3 23:59:59, and
    // one row at May 4 00:00:00 falls just outside it. The line row lies in the range but has
    // another type.
    const qint64 early = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-01 00:00:00"), "00123");
    const qint64 late = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-03 23:59:59"), "J_1");
    const qint64 after = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-04 00:00:00"), "JX1");
    const qint64 line = add(DbTable::Mask, MT_LAMSLINE, at("2026-05-02 10:00:00"), "JX1");
    struct Case {
        const char* what;
        QString job;
        QStringList types;
        bool showAll;
        std::vector<qint64> want;
    };
    const QStringList dot{QStringLiteral("MASK DOT AREA")};
    // "J_1" also matches "JX1", but both JX1 rows are excluded by date or by type, so only late
    // remains. Show all drops the date and job conditions but still filters by type.
    const Case cases[] = {
        {"whole days", QStringLiteral("%"), dot, false, {early, late}},
        {"empty job is %", QString(), dot, false, {early, late}},
        {"_ stays a wildcard", QStringLiteral("J_1"), dot, false, {late}},
        {"quote injection finds nothing", QStringLiteral("' OR 1=1 --"), dot, false, {}},
        {"double quote finds nothing", QStringLiteral("\""), dot, false, {}},
        {"two types",
         QStringLiteral("%"),
         dot + QStringList{QStringLiteral("MASK LINE WIDTH")},
         false,
         {early, line, late}},
        {"show all keeps only the types",
         QStringLiteral("nothing"),
         dot,
         true,
         {early, late, after}},
    };
    for (const Case& c : cases) {
        DbWindowCriteria k;
        k.from = QDate(2026, 5, 1);
        k.to = QDate(2026, 5, 3);
        k.job = c.job;
        k.showAll = c.showAll;
        std::vector<qint64> ids;
        // Results come ordered by DateTime ascending, since the expected ID lists follow time
        // order rather than insertion order.
        ASSERT_TRUE(store
                        .listIds(DbTable::Mask, makeDbFilter(k, c.types),
                                 QStringLiteral("DateTime"), false, ids)
                        .ok());
        EXPECT_EQ(ids, c.want) << c.what;
    }
    // All four rows are still there after the quote patterns ran, so none of the pattern texts was
    // executed as SQL.
    QSqlQuery q(store.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"MASK\"")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
}

TEST_F(WindowModel, PlotConvertsUnitsAndKeepsDateOrderAndRowIds) {
    // The later row is inserted first, so the expected ID order {first, second} can only come from
    // sorting by date.
    const qint64 second =
        add(DbTable::Mask, MT_LAMSMG, at("2026-05-02 10:00:00"), {}, 20, 54, 50.8);
    const qint64 first = add(DbTable::Mask, MT_LAMSMG, at("2026-05-01 10:00:00"), {}, 10, 54, 25.4);
    // A dot row of another type, which the line pattern plot must leave out.
    add(DbTable::Mask, MT_LAMSDOT, at("2026-05-01 11:00:00"));
    DbFilter f;
    PlotData d;
    // With false the x value is a running number starting at 1; unit 1 turns widths of 25.4 and
    // 50.8 into 1.0 and 2.0 mil.
    ASSERT_TRUE(plotData(store, DbTable::Mask, f, PlotRoutine::MaskMGData,
                         QStringLiteral("MASK LINEPATTERN"), false, 1, mr, d)
                    .ok());
    EXPECT_TRUE(d.series[0].used);
    EXPECT_TRUE(d.series[1].used);
    // Series 2 gets no points for this routine, so it is marked unused.
    EXPECT_FALSE(d.series[2].used);
    EXPECT_TRUE(d.series[3].used);
    EXPECT_EQ(d.series[0].title, QStringLiteral("R20"));
    EXPECT_EQ(d.series[1].title, QStringLiteral("R7 mil"));
    EXPECT_EQ(d.series[3].title, QStringLiteral("+/- mil"));
    ASSERT_EQ(d.series[1].points.size(), 2u);
    EXPECT_DOUBLE_EQ(d.series[1].points[0].x(), 1);
    EXPECT_NEAR(d.series[1].points[0].y(), 1.0, 1e-12);
    EXPECT_NEAR(d.series[1].points[1].y(), 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(d.series[0].points[1].y(), 20);
    EXPECT_EQ(d.series[0].ids, (std::vector<qint64>{first, second}));

    // d is reused: the call replaces the earlier points, so series 1 now holds just the single dot
    // row. With true, x is the row's time in milliseconds since the epoch.
    ASSERT_TRUE(plotData(store, DbTable::Mask, f, PlotRoutine::MaskData,
                         QStringLiteral("MASK DOT AREA"), true, 1, mr, d)
                    .ok());
    EXPECT_EQ(d.series[1].title, QStringLiteral("LPI"));
    ASSERT_EQ(d.series[1].points.size(), 1u);
    // Unit 1 turns 54 L/cm into lines per inch: 54 × 2.54 = 137.16.
    EXPECT_NEAR(d.series[1].points[0].y(), 137.16, 1e-9);
    EXPECT_DOUBLE_EQ(d.series[1].points[0].x(),
                     double(at("2026-05-01 11:00:00").toMSecsSinceEpoch()));
    ASSERT_TRUE(plotData(store, DbTable::Mask, f, PlotRoutine::MaskData,
                         QStringLiteral("MASK DOT AREA"), true, 0, mr, d)
                    .ok());
    // Unit 0 keeps L/cm, and the value of 54 passes through unchanged.
    EXPECT_EQ(d.series[1].title, QStringLiteral("L/cm"));
    EXPECT_DOUBLE_EQ(d.series[1].points[0].y(), 54);
}

TEST_F(WindowModel, GridSortsReadsPagesEditsAndDeletes) {
    std::vector<qint64> ids;
    // 37 and 100 share no factor, so dot areas cycle through 0.5..99.5 out of insertion order, for
    // example i = 3 gives 11.5; this makes the later sort check meaningful.
    for (int i = 0; i < 450; ++i)
        ids.push_back(add(DbTable::Mask, MT_LAMSDOT, at("2026-05-01 10:00:00").addSecs(i), {},
                          double((i * 37) % 100) + 0.5));
    DbGridModel m(store, DbTable::Mask);
    ASSERT_TRUE(m.refresh().ok());
    EXPECT_EQ(m.rowCount(), 450);
    // refresh only fetches the row list; no page of cell values has been read yet.
    EXPECT_EQ(m.pagesRead(), 0);
    const int image = m.imageColumn();
    // The image column and the ID column are served without reading a page.
    EXPECT_EQ(m.data(m.index(449, image)).toString(), QStringLiteral("(PNG)"));
    EXPECT_EQ(m.pagesRead(), 0);
    const int job = int(m.columnNames().indexOf(QStringLiteral("JOBID")));
    EXPECT_EQ(m.data(m.index(449, 0)).toLongLong(), ids.back());
    EXPECT_EQ(m.pagesRead(), 0);
    // Rows 449 and 401 lie in the same page, so reading both raises the page count by one.
    m.data(m.index(449, job));
    m.data(m.index(401, job));
    EXPECT_EQ(m.pagesRead(), 1);
    // Neither the picture nor the ID can be edited in the grid.
    EXPECT_FALSE(m.flags(m.index(0, image)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);

    // Sorting by a value column goes by number ("9.50%" before "10.50%").
    ASSERT_TRUE(m.setOrder(QStringLiteral("DOTAREA")).ok());
    const int area = int(m.columnNames().indexOf(QStringLiteral("DOTAREA")));
    double prev = -1;
    for (int r = 0; r < m.rowCount(); r += 7) {
        // Cells are formatted text, such as "9.50%"; GetVal takes out the number, so the check
        // compares values instead of text.
        const double v = GetVal(m.data(m.index(r, area)).toString().toStdString());
        EXPECT_LE(prev, v) << r;
        prev = v;
    }
    // Sorting by a column leaves an index on that column in the database.
    EXPECT_TRUE(store.IndexExists(DbTable::Mask, QStringLiteral("DOTAREA")));
    // A column name that is not known, here one carrying a quote and an SQL comment, is refused
    // instead of being put into the query.
    EXPECT_FALSE(m.setOrder(QStringLiteral("nope\" --")).ok());

    // Integers only; edits held until post, dropped on cancel.
    const int count = int(m.columnNames().indexOf(QStringLiteral("AVGCount")));
    // An integer column refuses a fraction and plain text; both setData calls fail and nothing is
    // stored.
    EXPECT_FALSE(m.setData(m.index(0, count), QStringLiteral("1.5")));
    EXPECT_FALSE(m.setData(m.index(0, count), QStringLiteral("x")));
    ASSERT_TRUE(m.setData(m.index(0, count), QStringLiteral("42")));
    ASSERT_TRUE(m.setData(m.index(0, job), QStringLiteral("NEW")));
    // cancel drops both pending edits; the job reads empty again because add stored rows without a
    // job.
    m.cancel();
    EXPECT_EQ(m.data(m.index(0, job)).toString(), QString());
    ASSERT_TRUE(m.setData(m.index(0, job), QStringLiteral("NEW")));
    const qint64 id0 = m.idAt(0);
    // Moving to another row posts the pending edit, which getRecord then reads back from the
    // database.
    ASSERT_TRUE(m.setCurrentRow(1).ok()); // leaving the row posts
    StoredRecord rec;
    ASSERT_TRUE(store.getRecord(DbTable::Mask, id0, rec).ok());
    EXPECT_EQ(rec.job.JobID, QStringLiteral("NEW"));

    // Another station changes the row: conflict 3 and a refresh.
    DatabaseStore other{QStringLiteral("W2")};
    ASSERT_TRUE(other.OpenTVDB(key, home.path()).ok());
    const qint64 id1 = m.idAt(1);
    // Reading row 1 loads its current values, which post later compares against after the other
    // station has changed the row.
    m.data(m.index(1, job));
    ASSERT_TRUE(other
                    .updateCell(DbTable::Mask, id1, QStringLiteral("JOBID"), QString(),
                                QStringLiteral("THEIRS"))
                    .ok());
    ASSERT_TRUE(m.setData(m.index(1, job), QStringLiteral("MINE")));
    // The model reports the conflict instead of overwriting, and the other station's value stays
    // in the database.
    EXPECT_EQ(m.post().code, DbError::RowChanged);
    ASSERT_TRUE(store.getRecord(DbTable::Mask, id1, rec).ok());
    EXPECT_EQ(rec.job.JobID, QStringLiteral("THEIRS"));

    // Delete; a row deleted meanwhile gives 4.
    ASSERT_TRUE(m.deleteRow(0).ok());
    EXPECT_EQ(m.rowCount(), 449);
    EXPECT_EQ(m.rowOfId(id0), -1);
    const qint64 gone = m.idAt(5);
    ASSERT_TRUE(other.deleteRow(DbTable::Mask, gone).ok());
    // A row the other station already deleted is reported as RowDeleted, yet the model still drops
    // it, which brings the count to 448.
    EXPECT_EQ(m.deleteRow(5).code, DbError::RowDeleted);
    EXPECT_EQ(m.rowCount(), 448);
}

// Skips the three-byte prefix the export starts with and splits on CR LF. The trailing CR LF
// leaves one empty element at the end.
QStringList splitLines(const QByteArray& all) {
    return QString::fromUtf8(all.mid(3)).split(QStringLiteral("\r\n"));
}

TEST_F(WindowModel, TextExportWritesEveryCellInGridOrder) {
    const qint64 b = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-02 10:00:00"), "00123", 12.345);
    // The older row gets the larger ID but is listed second in the ID list, so the file follows
    // the given order and not date order. Its job holds a tab, CR and LF.
    const qint64 a = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-01 09:08:07"), "a\tb\r\nc", 1.5);
    ASSERT_TRUE(store
                    .updateCell(DbTable::Mask, a, QStringLiteral("Info"), QString(),
                                QStringLiteral("1234567"))
                    .ok());
    const QString fn = home.path() + QStringLiteral("/out.txt");
    const QLocale loc(QLocale::C);
    ASSERT_TRUE(SaveToTxT(fn, store, DbTable::Mask, {b, a}, loc).ok());
    QFile f(fn);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    ASSERT_TRUE(all.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(all.endsWith("\r\n"));
    const QStringList lines = splitLines(all);
    // Each line ends in a tab, so splitting gives one empty field after the last column name, and
    // every data line has header.size() + 1 fields.
    ASSERT_EQ(lines.size(), 4); // header, two rows, the empty rest after the last CR LF
    QStringList header = lines[0].split(QLatin1Char('\t'));
    EXPECT_EQ(header.takeLast(), QString());
    EXPECT_EQ(header.first(), QStringLiteral("DateTime"));
    EXPECT_EQ(header.last(), QStringLiteral("Image"));
    EXPECT_FALSE(header.contains(QStringLiteral("ID")));
    auto cell = [&](int line, const char* col) {
        return lines[line].split(QLatin1Char('\t'))[header.indexOf(QString::fromLatin1(col))];
    };
    for (int line : {1, 2})
        EXPECT_EQ(lines[line].split(QLatin1Char('\t')).size(), header.size() + 1);
    // Values are written with two decimals, so 12.345 becomes 12.35 and 1.5 becomes 1.50, and the
    // job keeps its leading zeros as text.
    EXPECT_EQ(cell(1, "DOTAREA"), QStringLiteral("12.35"));
    EXPECT_EQ(cell(1, "JOBID"), QStringLiteral("00123"));
    EXPECT_EQ(cell(1, "AVGCount"), QStringLiteral("7"));
    EXPECT_EQ(cell(1, "Algorithm"), QStringLiteral("MASK DOT AREA"));
    EXPECT_EQ(cell(1, "Image"), QString());
    // Each of the tab, CR and LF in "a\tb\r\nc" becomes one space, so the cell cannot break the
    // column or line layout.
    EXPECT_EQ(cell(2, "JOBID"), QStringLiteral("a b  c"));
    EXPECT_EQ(cell(2, "Info"), QStringLiteral("1234567"));
    EXPECT_EQ(cell(2, "DOTAREA"), QStringLiteral("1.50"));
    const QDateTime dt = at("2026-05-01 09:08:07");
    // Date and time follow the locale passed in: short date format, one space, then long time
    // format.
    EXPECT_EQ(cell(2, "DateTime"), loc.toString(dt.date(), QLocale::ShortFormat) +
                                       QLatin1Char(' ') +
                                       loc.toString(dt.time(), QLocale::LongFormat));

    // A target that cannot be written keeps nothing half-written and says so.
    const QString locked = home.path() + QStringLiteral("/ro");
    QDir().mkpath(locked);
    QFile old(locked + QStringLiteral("/x.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The folder is made read-only while the old file in it stays readable.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool canStillWrite = QFileInfo(locked).isWritable(); // root ignores permissions
    // When running as root the folder stays writable, so this check is skipped.
    if (!canStillWrite) {
        EXPECT_FALSE(
            SaveToTxT(locked + QStringLiteral("/x.txt"), store, DbTable::Mask, {a}, loc).ok());
        QFile back(locked + QStringLiteral("/x.txt"));
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), QByteArray("old"));
    }
    // Write permission comes back so the temporary folder can be removed afterwards.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A folder that does not exist makes the export fail instead of creating folders.
    EXPECT_FALSE(SaveToTxT(home.path() + QStringLiteral("/no/such/dir/x.txt"), store, DbTable::Mask,
                           {a}, loc)
                     .ok());
}

} // namespace
} // namespace taviron

namespace taviron {
namespace {

TEST_F(WindowModel, StoredPictureLoadsIntoTheWorkbenchOrLeavesItIntact) {
    Plane pic = testing::testPicture(5);
    // The header is written into the picture before it is stored; loading it later is expected to
    // reset the workbench scale.
    SetTaviron(pic, TavironHeader{1234, 1, 300, -5, 4500000, 9000, 10});
    qint64 good = 0;
    ASSERT_TRUE(store
                    .addMessung(DbTable::Plate, at("2026-05-01 10:00:00"), pic, TMessung{},
                                QStringLiteral("/reports/x/R1.pdf"), {}, &good)
                    .ok());
    // This row holds only the few bytes add stores, which do not decode into a picture, so loading
    // it must fail.
    qint64 damaged = add(DbTable::Plate, MT_PLATEDOT, at("2026-05-01 10:00:00"));

    Workbench wb;
    wb.page = PG_LAMS;
    wb.ibmp = testing::testPicture(9);
    const Plane before = wb.ibmp;
    ImageFileOptions opt;
    opt.serialNo = "77";
    // A failed load leaves the workbench picture and scale as they were and returns a non-empty
    // message.
    StoredImageLoad r = loadStoredImage(wb, store, DbTable::Plate, damaged, opt);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_TRUE(wb.ibmp == before);
    EXPECT_DOUBLE_EQ(wb.units.PixelperInch, DefaultPixelperInch);

    r = loadStoredImage(wb, store, DbTable::Plate, good, opt);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.headerMatched);
    // The status is the file name of the report path stored with the row.
    EXPECT_EQ(r.status, QStringLiteral("R1.pdf"));
    Plane want = pic;
    // The loaded picture equals the stored one except for the corrected content marker.
    setContentMarker(want, CM_CORRECTED);
    EXPECT_TRUE(wb.ibmp == want);
    // Loading switches the workbench page from PG_LAMS to 1 and reports the change.
    EXPECT_EQ(wb.page, 1);
    EXPECT_TRUE(r.pageChanged);
    EXPECT_DOUBLE_EQ(wb.units.PixelperInch, 45000.0); // another device's scale
    // After loading, the display plane has full image width and the reference plane equals it.
    EXPECT_TRUE(wb.rbmp == wb.dbmp);
    EXPECT_EQ(wb.dbmp.width(), ImWidth);

    // An ID with no row fails as well and keeps the picture that was loaded before.
    EXPECT_FALSE(loadStoredImage(wb, store, DbTable::Plate, 999999, opt).ok);
    EXPECT_TRUE(wb.ibmp == want);
}

} // namespace
} // namespace taviron

#include <QProcess>
#include <QStandardPaths>

#include <functional>

#include "database/db_xlsx_export.h"

namespace taviron {
namespace {

// Runs unzip -p to print one member of the archive to stdout and waits up to 30 s. A missing
// member or a failed run gives whatever was printed, often nothing.
QByteArray unzipped(const QString& zip, const QString& member) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

TEST_F(WindowModel, SpreadsheetExportWritesTypedCellsAndGoesOnInANewSheet) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is missing";
    const qint64 a = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-01 09:08:07"), "=1+1", 12.345);
    const qint64 b = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-02 10:00:00"), "00123", 7);
    const qint64 c = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-03 10:00:00"), "J<&>", 8);
    const QString fn = home.path() + QStringLiteral("/out.xlsx");
    // The last argument limits each sheet to two data rows: a and b go on "LAMS", and c continues
    // on "LAMS 2".
    ASSERT_TRUE(SaveToXlsx(fn, store, DbTable::Mask, {a, b, c}, {}, 2).ok());
    const QByteArray book = unzipped(fn, QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(book.contains("name=\"LAMS\"")) << book.toStdString();
    EXPECT_TRUE(book.contains("name=\"LAMS 2\""));
    const QByteArray s1 = unzipped(fn, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray s2 = unzipped(fn, QStringLiteral("xl/worksheets/sheet2.xml"));
    // Header in row 1, texts as strings (never formulas), numbers as numbers.
    EXPECT_TRUE(s1.contains("DateTime"));
    // The formula-like job is stored as a string: there is no <f> formula element anywhere in the
    // sheet.
    EXPECT_TRUE(s1.contains("=1+1"));
    EXPECT_FALSE(s1.contains("<f>"));
    EXPECT_TRUE(s1.contains("00123"));
    EXPECT_TRUE(s1.contains("<v>12.35</v>"));
    EXPECT_TRUE(s1.contains("<v>7</v>")); // AVGCount
    // The date as a serial number: 2026-05-01 09:08:07.
    const double serial =
        double(QDate(1899, 12, 30).daysTo(QDate(2026, 5, 1))) + (9 * 3600 + 8 * 60 + 7) / 86400.0;
    EXPECT_TRUE(s1.contains("<v>" + QByteArray::number(serial, 'f', 8)))
        << s1.mid(s1.indexOf("<row r=\"2\""), 300).toStdString();
    // Markup characters are escaped in the sheet XML, and b's "00123" lives only on the first
    // sheet.
    EXPECT_TRUE(s2.contains("J&lt;&amp;&gt;"));
    EXPECT_FALSE(s2.contains("00123"));

    // A failure keeps the old file; another folder that does not exist writes nothing.
    EXPECT_FALSE(
        SaveToXlsx(home.path() + QStringLiteral("/no/x.xlsx"), store, DbTable::Mask, {a}).ok());
    QFile::remove(fn);
    // A folder at the target name makes the write fail without removing the folder.
    QDir().mkpath(fn); // a folder where the file should go
    EXPECT_FALSE(SaveToXlsx(fn, store, DbTable::Mask, {a}).ok());
    EXPECT_TRUE(QFileInfo(fn).isDir());
    // Only files are listed, so the DATABASE folder does not count; no temporary file may remain
    // in home.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList());
}

// Both exports write through the atomic writer: a link at the target (or at the name the old
// spreadsheet writer used for its temporary file) is replaced, the file it names is never
// written, and nothing is left beside the export.
TEST_F(WindowModel, ExportsReplaceALinkAtTheTargetAndNeverWriteTheFileItNames) {
    const qint64 a = add(DbTable::Mask, MT_LAMSDOT, at("2026-05-01 09:08:07"), "J", 12.5);
    QTemporaryDir outside;
    const struct {
        const char* name;
        std::function<DbError(const QString&)> save;
    } writers[] = {
        {"out.txt",
         [&](const QString& fn) { return SaveToTxT(fn, store, DbTable::Mask, {a}, QLocale::c()); }},
        {"out.xlsx", [&](const QString& fn) { return SaveToXlsx(fn, store, DbTable::Mask, {a}); }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const QString dir = home.path() + QStringLiteral("/links_") + QLatin1String(w.name);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString fn = dir + QLatin1Char('/') + QLatin1String(w.name);
        // The linked files live in another temporary folder, outside the export folder.
        const QString secret = outside.filePath(QLatin1String(w.name));
        const QString secretPart = secret + QStringLiteral(".part");
        for (const QString& s : {secret, secretPart}) {
            QFile f(s);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        ASSERT_TRUE(QFile::link(secret, fn));
        // A second link sits at the target name plus ".part".
        ASSERT_TRUE(QFile::link(secretPart, fn + QStringLiteral(".part")));

        const DbError e = w.save(fn);
        ASSERT_TRUE(e.ok()) << e.text.toStdString();
        EXPECT_FALSE(QFileInfo(fn).isSymLink());
        // More than the 4 bytes of "keep", so the target now holds the real export rather than the
        // linked file.
        EXPECT_GT(QFileInfo(fn).size(), 4);
        for (const QString& s : {secret, secretPart}) {
            QFile f(s);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("keep")) << s.toStdString();
        }
        // Only the export and the untouched link beside it.
        EXPECT_EQ(
            QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot),
            QStringList({QLatin1String(w.name), QLatin1String(w.name) + QStringLiteral(".part")}));
    }
}

} // namespace
} // namespace taviron
