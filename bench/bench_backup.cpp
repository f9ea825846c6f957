// The daily backup: 100 000 new rows over the four tables (aim: under 2 s), a database of about
// 1 GB whose rows carry 500 KB pictures (aim: under 50 MB of peak memory growth; the pictures are
// never read), and the text export of 100 000 rows in an order that is not the table's.
//
// The 1 GB database is made in the benchmark's temporary folder at the first run; its size in MB
// can be lowered with TAVIRON_BENCH_BACKUP_MB on a slow disk (the counter "db_MB" says what was
// measured).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "database/database_store.h"
#include "database/db_window_model.h"
#include "settings/backup.h"

namespace taviron {
namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "bench_backup";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Resident memory now and its peak since the last reset, in kB (Linux).
long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(f, line))
        if (line.rfind(k, 0) == 0) return std::atol(line.c_str() + k.size());
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Rows of the tables in one transaction each; `picture` bytes in each row's picture.
bool fill(DatabaseStore& store, const std::vector<DbTable>& tables, int rowsPerTable,
          qsizetype picture) {
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    QRandomGenerator gen(7);
    QByteArray png(picture, '\0');
    for (DbTable t : tables) {
        // The first value column of the table varies from row to row, the others are fixed.
        QString varied;
        for (const ColumnDef& c : tableColumns(t))
            if (c.kind == ColumnKind::Value && varied.isEmpty()) varied = c.name;
        QStringList names;
        QVariantList values;
        TMessung m;
        m.aType = t == DbTable::Mask ? MT_LAMSDOT : MT_PLATEDOT;
        for (const auto& [name, value] : recordColumns(
                 t, m, QStringLiteral("/r/x.pdf"),
                 {QStringLiteral("J1"), QStringLiteral("P1"), QStringLiteral("Op"), {}})) {
            if (name == varied) continue;
            names << QLatin1Char('"') + name + QLatin1Char('"');
            values << value;
        }
        QSqlQuery q(store.connection());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) return false;
        q.prepare(QStringLiteral("INSERT INTO \"%1\" (\"DateTime\", \"%2\", %3) VALUES (?, ?, %4)")
                      .arg(tableName(t), varied, names.join(", "),
                           QStringList(qsizetype(names.size()), QStringLiteral("?")).join(", ")));
        QSqlQuery img(store.connection());
        img.prepare(QStringLiteral("INSERT INTO \"%1\" (\"ID\", \"Image\") VALUES (?, ?)")
                        .arg(imageTableName(t)));
        for (int i = 0; i < rowsPerTable; ++i) {
            q.addBindValue(dateTimeText(start.addMSecs(qint64(i) * 315'123)));
            q.addBindValue(QStringLiteral("%1%").arg(gen.bounded(10000) / 100.0, 0, 'f', 2));
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (!q.exec()) return false;
            if (picture > 0) {
                // Different bytes per row, so no page is shared.
                for (qsizetype k = 0; k < png.size(); k += 4096)
                    png[k] = char(gen.generate());
                img.addBindValue(q.lastInsertId());
                img.addBindValue(png);
                if (!img.exec()) return false;
            }
        }
        if (!QSqlQuery(store.connection()).exec(QStringLiteral("COMMIT"))) return false;
    }
    return true;
}

struct Db {
    QTemporaryDir dir;
    DatabaseStore store;
    QString out;
    bool ok = false;
    Db(const QString& name, int rowsPerTable, qsizetype picture,
       const std::vector<DbTable>& tables = {DbTable::Mask, DbTable::Plate, DbTable::Splate,
                                             DbTable::Film})
        : dir(QCoreApplication::applicationDirPath() + QStringLiteral("/backup-XXXXXX")),
          store(name) {
        const QString file = dir.path() + QStringLiteral("/b.abs");
        out = dir.path() + QStringLiteral("/out");
        QDir().mkpath(out);
        DatabaseStore::createEmptyFile(file);
        if (store.OpenTVDB(file, dir.path())) return;
        ok = fill(store, tables, rowsPerTable, picture);
    }
    // The backup row back to "nothing exported yet", the written files removed.
    void reset() {
        BackupRow r;
        store.readBackup(r);
        r.DIR = out;
        r.Mask = r.Plate = r.Structure = r.Film = QDateTime();
        store.writeBackup(r);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    }
    double fileMb() const {
        return double(QFileInfo(dir.path() + QStringLiteral("/b.abs")).size()) / (1 << 20);
    }
};

void BM_BackupOf100kNewRowsOverFourTables(benchmark::State& state) {
    ensureApp();
    static Db db(QStringLiteral("bench_backup_rows"), 25000, 0);
    if (!db.ok) return state.SkipWithError("filling failed");
    qint64 files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
        const BackupResult r = PerformBackup(db.store, BackupOptions{});
        if (r.status != BackupResult::Done) return state.SkipWithError("backup failed");
        files = r.files.size();
    }
    state.counters["rows"] = 100000;
    state.counters["files"] = double(files);
}
BENCHMARK(BM_BackupOf100kNewRowsOverFourTables)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BackupOfLargeDatabaseWithPictures(benchmark::State& state) {
    ensureApp();
    const char* env = std::getenv("TAVIRON_BENCH_BACKUP_MB");
    const int mb = env ? std::max(8, std::atoi(env)) : 1024;
    constexpr qsizetype Picture = 500 * 1024;
    static Db db(QStringLiteral("bench_backup_large"), mb * 1024 / 500 / 4, Picture);
    if (!db.ok) return state.SkipWithError("filling failed");
    long growthKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        const long before = statusKb("VmRSS");
        resetPeak();
        state.ResumeTiming();
        const BackupResult r = PerformBackup(db.store, BackupOptions{});
        if (r.status != BackupResult::Done) return state.SkipWithError("backup failed");
        growthKb = std::max(growthKb, statusKb("VmHWM") - before);
    }
    state.counters["db_MB"] = db.fileMb();
    state.counters["peak_growth_MB"] = double(growthKb) / 1024.0;
}
BENCHMARK(BM_BackupOfLargeDatabaseWithPictures)->Unit(benchmark::kMillisecond)->Iterations(2);

// 100 000 plate rows, 315.123 s apart.
Db& plates() {
    static Db db(QStringLiteral("bench_backup_plates"), 100000, 0, {DbTable::Plate});
    return db;
}

// The database window's export in an order of its own (sorted by a value): rows are read in
// short ID lists instead of ranges.
void BM_TextExportOf100kRowsSortedByValue(benchmark::State& state) {
    ensureApp();
    Db& big = plates();
    if (!big.ok) return state.SkipWithError("filling failed");
    std::vector<qint64> ids;
    big.store.listIds(DbTable::Plate, {}, QStringLiteral("DOTAREA"), false, ids);
    const QString fn = big.out + QStringLiteral("/sorted.txt");
    for (auto _ : state)
        if (SaveToTxT(fn, big.store, DbTable::Plate, ids, QLocale::c()))
            return state.SkipWithError("export failed");
    state.counters["rows"] = double(ids.size());
}
BENCHMARK(BM_TextExportOf100kRowsSortedByValue)->Unit(benchmark::kMillisecond);

// The grid's own order, with times on different seconds of the day (stored measurements are).
void BM_TextExportOf100kRowsDistinctTimes(benchmark::State& state) {
    ensureApp();
    Db& big = plates();
    if (!big.ok) return state.SkipWithError("filling failed");
    std::vector<qint64> ids;
    big.store.listIds(DbTable::Plate, {}, {}, false, ids);
    const QString fn = big.out + QStringLiteral("/grid.txt");
    for (auto _ : state)
        if (SaveToTxT(fn, big.store, DbTable::Plate, ids, QLocale::c()))
            return state.SkipWithError("export failed");
    state.counters["rows"] = double(ids.size());
}
BENCHMARK(BM_TextExportOf100kRowsDistinctTimes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace taviron
