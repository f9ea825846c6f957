// Measurement database: storing one row with a camera-size picture into a WAL file on disk
// (checkpoints included), the PNG encoding apart, and a window filter over 100 000 rows.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

#include "database/database_store.h"
#include "files/image_files.h"

namespace taviron {
namespace {

// Creates an application only when none exists yet, so several benchmarks can call it.
void ensureApp() {
    static int argc = 1;
    static char name[] = "bench_database";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A microscope-like picture: a dot lattice with sensor noise (about 1-2 MB of PNG).
const Plane& picture() {
    // Built once on first use. remainder gives each pixel's offset from the nearest multiple of
    // 24, in the range -12 to 12. Pixels within radius 8 of a lattice point (squared distance <
    // 64) are dark, at 40; the rest are 200; noise of -4 to +4 is added. For example, x = y = 3
    // gives 3.5² + 3.5² = 24.5, which is dark, while x = 12 gives an offset of -11.5, which is
    // light.
    static const Plane p = [] {
        Plane img(ImWidth, ImHeight);
        QRandomGenerator gen(1);
        for (int y = 0; y < ImHeight; ++y)
            for (int x = 0; x < ImWidth; ++x) {
                const double dx = std::remainder(x + 0.5, 24.0), dy = std::remainder(y + 0.5, 24.0);
                const int base = dx * dx + dy * dy < 64 ? 40 : 200;
                img.setGrey(x, y, uint8_t(base + int(gen.bounded(9)) - 4));
            }
        return img;
    }();
    return p;
}

QByteArray encoded() {
    std::vector<uint8_t> png;
    encodePng(picture(), png);
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

// Folder on disk (not a memory file system) beside the benchmark program.
QString diskFolder() {
    return QCoreApplication::applicationDirPath();
}

void BM_EncodePicturePng(benchmark::State& state) {
    std::vector<uint8_t> png;
    for (auto _ : state) {
        encodePng(picture(), png);
        benchmark::DoNotOptimize(png.data());
    }
    // png is reused across iterations, so this is the size of the last encoding.
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_EncodePicturePng)->Unit(benchmark::kMillisecond);

void BM_StoreRowWithPicture(benchmark::State& state) {
    ensureApp();
    // dir is declared before store, so the store is destroyed before the temporary folder is
    // removed.
    QTemporaryDir dir(diskFolder() + QStringLiteral("/dbbench-XXXXXX"));
    const QString file = dir.path() + QStringLiteral("/b.abs");
    DatabaseStore::createEmptyFile(file);
    DatabaseStore store(QStringLiteral("bench_store"));
    // A true result here means the open failed. The same holds for addEncoded below.
    if (store.OpenTVDB(file, {})) {
        state.SkipWithError("database did not open");
        return;
    }
    // Encoded once outside the loop, so only the store is timed. The encoding has its own
    // benchmark.
    const QByteArray png = encoded();
    TMessung m;
    m.aType = MT_PLATEDOT;
    m.DotArea = 12.3456;
    const TJobDesc job{QStringLiteral("J1234"), QStringLiteral("P"), QStringLiteral("Op"), {}};
    for (auto _ : state) {
        if (store.addEncoded(DbTable::Plate, QDateTime::currentDateTime(), png, m, {}, job)) {
            state.SkipWithError("store failed");
            break;
        }
    }
    state.counters["png_bytes"] = double(png.size());
}
// Registered twice: once timed for at least 2 s, and once for exactly 500 stores under its own
// name.
BENCHMARK(BM_StoreRowWithPicture)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StoreRowWithPicture)
    ->Name("BM_Store500RowsWithPictures")
    ->Iterations(500)
    ->Unit(benchmark::kMillisecond);

// 100 000 rows over one year, jobs "J0..." to "J9...", four types.
struct FilledDb {
    QTemporaryDir dir{diskFolder() + QStringLiteral("/dbbench-XXXXXX")};
    DatabaseStore store{QStringLiteral("bench_filter")};
    QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    bool ok = false;
    // All rows go in one immediate transaction. ok becomes true only when every insert and the
    // commit succeed; an early return leaves it false.
    FilledDb() {
        ensureApp();
        const QString file = dir.path() + QStringLiteral("/f.abs");
        DatabaseStore::createEmptyFile(file);
        if (store.OpenTVDB(file, {})) return;
        QSqlQuery q(store.connection());
        q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        q.prepare(QStringLiteral(
            "INSERT INTO \"PLATE\" (\"DateTime\", \"Algorithm\", \"JOBID\", \"Operator\", "
            "\"DOTAREA\", \"LCM\", \"Diameter\") VALUES (?, ?, ?, 'Op', ?, '60.00', '25.00µm')"));
        const char* types[] = {"PLATE DOT AREA", "PLATE LINE WIDTH", "PLATE PIXEL", "PLATE BURL"};
        QRandomGenerator gen(5);
        for (int i = 0; i < 100000; ++i) {
            // Rows are 315 s apart, so the 100 000 rows span 31 500 000 s, about 365 days.
            q.addBindValue(dateTimeText(start.addSecs(qint64(i) * 315)));
            q.addBindValue(QString::fromLatin1(types[i % 4]));
            // Job numbers are five digits, padded with zeros, from J00000 to J99999.
            q.addBindValue(QStringLiteral("J%1").arg(gen.bounded(100000), 5, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("%1%").arg(gen.bounded(10000) / 100.0, 0, 'f', 2));
            if (!q.exec()) return;
        }
        ok = QSqlQuery(store.connection()).exec(QStringLiteral("COMMIT"));
    }
};

void BM_FilterMonthJobTypeOver100kRows(benchmark::State& state) {
    // Filled on the first run and shared by all later runs of this benchmark.
    static FilledDb db;
    if (!db.ok) {
        state.SkipWithError("filling failed");
        return;
    }
    DbFilter f;
    // Three to four months after the start is April, which holds about 30 * 86400 / 315 ≈ 8 229
    // rows. Types cycle with i % 4, so about a quarter of them are dot-area rows.
    f.from = db.start.addMonths(3);
    f.to = db.start.addMonths(4);
    f.job = QStringLiteral("J1%");
    f.types = {QStringLiteral("PLATE DOT AREA")};
    const QStringList cols{"DateTime", "Algorithm", "JOBID",   "Operator",
                           "DOTAREA",  "LCM",       "Diameter"};
    size_t matches = 0;
    for (auto _ : state) {
        std::vector<qint64> ids;
        std::vector<std::vector<QVariant>> rows;
        // Each iteration both lists the matching IDs ordered by time and reads their seven
        // columns, so the timing covers the whole window fill.
        db.store.listIds(DbTable::Plate, f, QStringLiteral("DateTime"), false, ids);
        db.store.readRows(DbTable::Plate, ids, cols, rows);
        matches = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["matches"] = double(matches);
}
BENCHMARK(BM_FilterMonthJobTypeOver100kRows)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace taviron
