// The database window's model over 100 000 rows: the grid's reset (ordered ID list), one page of
// 200 rows, a plot (query and series points), the text export and the spreadsheet export.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "database/database_store.h"
#include "database/db_window_model.h"
#include "database/db_xlsx_export.h"

namespace taviron {
namespace {

// Creates the Qt application object only when none exists yet. argc and argv are static because
// QCoreApplication keeps references to them, so they must outlive the object.
void ensureApp() {
    static int argc = 1;
    static char name[] = "bench_database_window";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// 100 000 plate dot area rows over one year, written in one transaction.
struct Filled {
    // QTemporaryDir replaces the XXXXXX with a unique name and by default removes the folder with
    // everything in it when the fixture is destroyed.
    QTemporaryDir dir{QCoreApplication::applicationDirPath() + QStringLiteral("/dbwin-XXXXXX")};
    DatabaseStore store{QStringLiteral("bench_window")};
    // Stays false unless opening, every insert and the commit all succeed; each benchmark checks
    // it and skips.
    bool ok = false;
    Filled() {
        const QString file = dir.path() + QStringLiteral("/w.abs");
        DatabaseStore::createEmptyFile(file);
        // A truthy result from OpenTVDB ends the fill here with ok still false.
        if (store.OpenTVDB(file, {})) return;
        QSqlQuery q(store.connection());
        // One open transaction around all 100 000 inserts, closed by the COMMIT at the end of the
        // constructor.
        q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Prepared once and re-executed per row. Only DateTime, JOBID and DOTAREA are bound; every
        // other column is a literal.
        q.prepare(QStringLiteral(
            "INSERT INTO \"PLATE\" (\"DateTime\", \"Algorithm\", \"JOBID\", \"Plate\", "
            "\"Operator\", \"Info\", \"PDF\", \"DOTAREA\", \"LCM\", \"EdgeFaktor\", \"Diameter\", "
            "\"SizeTol\") VALUES (?, 'PLATE DOT AREA', ?, 'P1', 'Op', '', '', ?, '60.00', "
            "'112.00', '25.00\u00B5m', 10)"));
        // Rows are 315 s apart, so the last row (i = 99 999) lies 31 499 685 s after the start,
        // about 364.6 days, still inside 2026.
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
        // A fixed seed gives the same job IDs and areas on every run.
        QRandomGenerator gen(5);
        for (int i = 0; i < 100000; ++i) {
            q.addBindValue(dateTimeText(start.addSecs(qint64(i) * 315)));
            // A zero-padded five-digit number, e.g. 42 gives "J00042"; IDs may repeat.
            q.addBindValue(QStringLiteral("J%1").arg(gen.bounded(100000), 5, 10, QLatin1Char('0')));
            // bounded(10000)/100.0 spans 0.00..99.99, e.g. 4567 gives "45.67%".
            q.addBindValue(QStringLiteral("%1%").arg(gen.bounded(10000) / 100.0, 0, 'f', 2));
            if (!q.exec()) return;
        }
        ok = QSqlQuery(store.connection()).exec(QStringLiteral("COMMIT"));
    }
};

// The function-local static fills the database once, on the first call, for all benchmarks.
// ensureApp must come first because the fixture's folder uses applicationDirPath.
Filled& db() {
    ensureApp();
    static Filled f;
    return f;
}

void BM_GridResetOver100kRows(benchmark::State& state) {
    if (!db().ok) return state.SkipWithError("filling failed");
    // Each benchmark builds its own model over the shared store.
    DbGridModel m(db().store, DbTable::Plate);
    for (auto _ : state) {
        // Only the refresh is timed; rowCount is consumed so the result is used.
        m.refresh();
        benchmark::DoNotOptimize(m.rowCount());
    }
    state.counters["rows"] = m.rowCount();
}
BENCHMARK(BM_GridResetOver100kRows)->Unit(benchmark::kMillisecond);

void BM_GridOnePageOf200Rows(benchmark::State& state) {
    if (!db().ok) return state.SkipWithError("filling failed");
    DbGridModel m(db().store, DbTable::Plate);
    // Refreshed once outside the loop, so the loop times page loads alone.
    m.refresh();
    int page = 0;
    for (auto _ : state) {
        // A page not in the cache each time.
        page = (page + 37) % (m.rowCount() / DbGridModel::PageSize);
        // Asking for column 3 of a page's first row forces that page to be fetched.
        benchmark::DoNotOptimize(m.data(m.index(page * DbGridModel::PageSize, 3)));
    }
}
BENCHMARK(BM_GridOnePageOf200Rows)->Unit(benchmark::kMillisecond);

void BM_PlotOf100kRows(benchmark::State& state) {
    if (!db().ok) return state.SkipWithError("filling failed");
    DbWindowCriteria c;
    // An end date of 2027-12-31 covers every row written for 2026.
    c.to = QDate(2027, 12, 31);
    const DbFilter f = makeDbFilter(c, {QStringLiteral("PLATE DOT AREA")});
    size_t n = 0;
    for (auto _ : state) {
        PlotData d;
        plotData(
            db().store, DbTable::Plate, f, PlotRoutine::PlateData, QStringLiteral("PLATE DOT AREA"),
            true, 0, [](int) { return QString(); }, d);
        // Read after each call; the counter reports the last count.
        n = d.series[0].points.size();
    }
    state.counters["points"] = double(n);
}
BENCHMARK(BM_PlotOf100kRows)->Unit(benchmark::kMillisecond);

void BM_TextExportOf100kRows(benchmark::State& state) {
    if (!db().ok) return state.SkipWithError("filling failed");
    DbGridModel m(db().store, DbTable::Plate);
    m.refresh();
    // Inside the temporary folder, so the export is removed with it.
    const QString fn = db().dir.path() + QStringLiteral("/out.txt");
    for (auto _ : state)
        if (SaveToTxT(fn, db().store, DbTable::Plate, m.ids(), QLocale::c()))
            return state.SkipWithError("export failed");
}
BENCHMARK(BM_TextExportOf100kRows)->Unit(benchmark::kMillisecond);

void BM_XlsxExportOf100kRows(benchmark::State& state) {
    if (!db().ok) return state.SkipWithError("filling failed");
    DbGridModel m(db().store, DbTable::Plate);
    m.refresh();
    const QString fn = db().dir.path() + QStringLiteral("/out.xlsx");
    for (auto _ : state)
        if (SaveToXlsx(fn, db().store, DbTable::Plate, m.ids()))
            return state.SkipWithError("export failed");
    // ru_maxrss is the peak of the whole process so far, including the fill and earlier
    // benchmarks. On Linux it is in kilobytes, so /1024 gives MB.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["max_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}
// Fixed at two iterations.
BENCHMARK(BM_XlsxExportOf100kRows)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace taviron
