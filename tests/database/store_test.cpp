/*
 * Runs the database store against SQLite and PostgreSQL with the same test bodies. Each test
 * starts with station "A" opened on a fresh database, which is either a new empty file or a new
 * database on a shared PostgreSQL server. When no server is available the PostgreSQL run is
 * skipped. The tests cover storing and reading records, pictures and jobs; filtering, sorting and
 * streaming; the conflict codes seen when a second station works on the same rows; the single
 * backup row; damaged pictures; compaction; and listeners and foreign databases.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "database/database_store.h"
#include "database/db_dialect.h"
#include "database/db_maintenance.h"
#include "db_fixture.h"

namespace taviron {
namespace {

using testing::PgServer;

// The behaviour both engines share runs once on each.
class Store : public ::testing::TestWithParam<DbEngine> {
protected:
    // The core application must exist before any Qt SQL connection is made. The DATABASE
    // subdirectory is created first, as the file for the SQLite run is placed inside it.
    void SetUp() override {
        testing::ensureCoreApp();
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("DATABASE"));
        if (GetParam() == DbEngine::Postgres) {
            PgServer* server = PgServer::instance();
            // GTEST_SKIP inside SetUp also skips the test body, so no PostgreSQL test runs without
            // a server.
            if (!server) GTEST_SKIP() << PgServer::skipReason();
            // For PostgreSQL the key names a new database on the server, and for SQLite it is the
            // file path. OpenTVDB takes either form.
            key = server->newDatabase();
        } else {
            key = home.path() + QStringLiteral("/DATABASE/test.abs");
            ASSERT_TRUE(DatabaseStore::createEmptyFile(key).ok());
        }
        const DbError e = a.OpenTVDB(key, home.path());
        ASSERT_TRUE(e.ok()) << e.text.toStdString();
    }

    // A second station on the same database.
    void openSecond(DatabaseStore& s) {
        // The same key and home under a different station name give the two-station setting that
        // the conflict and listener tests need.
        const DbError e = s.OpenTVDB(key, home.path());
        ASSERT_TRUE(e.ok()) << e.text.toStdString();
    }

    // Stores a record with the blank full-size plane `small`. On failure it records a non-fatal
    // error and returns 0, because id keeps its initial value.
    qint64 store(DbTable t, const TMessung& m, const TJobDesc& job = {},
                 const QDateTime& dt = QDateTime::currentDateTime()) {
        qint64 id = 0;
        const DbError e = a.addMessung(t, dt, small, m, {}, job, &id);
        EXPECT_TRUE(e.ok()) << e.text.toStdString();
        return id;
    }

    // The table name is quoted, so mixed-case names such as "MASK_IMAGE" are matched exactly. The
    // result is -1 when the query yields no row.
    qint64 count(const QString& table) {
        QSqlQuery q(a.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)))
            << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    QTemporaryDir home;
    QString key;
    DatabaseStore a{QStringLiteral("A")};
    // A blank plane of the standard image size. Tests that do not care about the picture use it.
    Plane small{ImWidth, ImHeight};
};

TEST_P(Store, EachKindStoresAndReadsBackRecordPictureAndJob) {
    const Plane pic = testing::testPicture(3);
    // The time carries milliseconds, and the read-back must equal it exactly in each table.
    const QDateTime dt = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.089"),
                                               QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The job ID holds quotes and SQL, and the product text holds a non-ASCII letter. The empty
    // operator checks that an empty field stays empty.
    const TJobDesc job{QStringLiteral("x' OR 1=1; DROP TABLE \"MASK\"; --"),
                       QStringLiteral("Plätte"), QString(), QStringLiteral("ok")};
    TMessung m;
    m.aType = MT_FILMDOT;
    m.DotArea = 12.3456;
    m.LCM = 60;
    m.DSTol = 10.5;
    m.CountAvg = 5;
    for (DbTable t : {DbTable::Mask, DbTable::Plate, DbTable::Splate, DbTable::Film}) {
        qint64 id = 0;
        ASSERT_TRUE(a.addMessung(t, dt, pic, m, QStringLiteral("/r/x.pdf"), job, &id).ok());
        QDateTime dtBack;
        Plane back;
        TMessung mb;
        TJobDesc jb;
        QString fn;
        const DbError e = a.getMessung(t, id, dtBack, back, mb, jb, fn);
        ASSERT_TRUE(e.ok()) << e.text.toStdString();
        EXPECT_EQ(dtBack, dt);
        EXPECT_TRUE(back == pic);
        EXPECT_EQ(jb, job);
        EXPECT_EQ(fn, QStringLiteral("/r/x.pdf"));
        EXPECT_EQ(mb.aType, MT_FILMDOT);
        // The Splate table stores DotArea in its Structure column, with a unit chosen by type, so
        // only the other tables are checked against the plain percent value.
        if (t != DbTable::Splate) {
            EXPECT_DOUBLE_EQ(mb.DotArea, 12.35);
            EXPECT_DOUBLE_EQ(mb.DSTol, 10); // rounded half to even
        }
        // CountAvg has a column only in the mask table. Every other table gives back 0.
        EXPECT_EQ(mb.CountAvg, t == DbTable::Mask ? 5 : 0);
    }
    // The loop wrote one record to each of the four tables, so MASK holds exactly one row.
    EXPECT_EQ(count(QStringLiteral("MASK")), 1);
    // The job text is found literally.
    DbFilter f;
    // Filtering by the full job text, quotes included, finds that one row. The text is therefore
    // matched as a value and not spliced into the query.
    f.job = job.JobID;
    std::vector<qint64> ids;
    ASSERT_TRUE(a.listIds(DbTable::Mask, f, {}, false, ids).ok());
    EXPECT_EQ(ids.size(), 1u);
}

TEST_P(Store, FilterSelectsByDateJobPatternTypeAndTime) {
    const QDateTime base = QDateTime::fromString(QStringLiteral("2026-05-01T12:00:00.000"),
                                                 QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    TMessung dot, line;
    dot.aType = MT_PLATEDOT;
    line.aType = MT_PLATELINE;
    // The four records are r1 at base with J100, r2 one day later with J200, r3 forty days later
    // with no job, and r4 one millisecond after base with K1. IDs grow in insert order, and that
    // order is the order listIds returns when no sort column is given.
    const qint64 r1 = store(DbTable::Plate, dot, {QStringLiteral("J100"), {}, {}, {}}, base);
    const qint64 r2 =
        store(DbTable::Plate, line, {QStringLiteral("J200"), {}, {}, {}}, base.addDays(1));
    const qint64 r3 = store(DbTable::Plate, dot, {}, base.addDays(40));
    const qint64 r4 =
        store(DbTable::Plate, line, {QStringLiteral("K1"), {}, {}, {}}, base.addMSecs(1));
    struct Case {
        const char* what;
        DbFilter f;
        std::vector<qint64> want;
    };
    DbFilter month;
    month.from = base;
    month.to = base.addDays(30);
    DbFilter j1 = month;
    // The lower-case pattern "j1%" still matches "J100", so the job match ignores case. The month
    // range also applies, and only r1 passes.
    j1.job = QStringLiteral("j1%");
    DbFilter all;
    all.job = QStringLiteral("%");
    DbFilter types;
    types.types = {QStringLiteral("PLATE LINE WIDTH")};
    DbFilter after;
    // after is exclusive. r1 lies exactly at base and is left out.
    after.after = base;
    const Case cases[] = {
        {"month", month, {r1, r2, r4}},
        {"job pattern", j1, {r1}},
        {"% matches empty job", all, {r1, r2, r3, r4}},
        {"one type", types, {r2, r4}},
        {"after a time", after, {r2, r3, r4}},
    };
    for (const Case& c : cases) {
        std::vector<qint64> ids;
        const DbError e = a.listIds(DbTable::Plate, c.f, {}, false, ids);
        ASSERT_TRUE(e.ok()) << c.what << ": " << e.text.toStdString();
        EXPECT_EQ(ids, c.want) << c.what;
    }
    // Streaming gives the chosen columns oldest first.
    QStringList jobs;
    ASSERT_TRUE(a.streamRows(DbTable::Plate, {}, {QStringLiteral("JOBID")}, [&](const auto& row) {
                     jobs << row[0].toString();
                     return true;
                 }).ok());
    // Rows stream in time order, not ID order. r4 comes second because it is only 1 ms after r1,
    // and r3, the newest, comes last with its empty job.
    EXPECT_EQ(jobs, (QStringList{"J100", "K1", "J200", ""}));
    DbFilter three;
    three.types = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    std::vector<qint64> ids;
    // A filter with three type names is refused as a whole instead of being cut short.
    EXPECT_FALSE(a.listIds(DbTable::Plate, three, {}, false, ids).ok());
}

TEST_P(Store, ValueColumnsSortByNumberAndUnknownColumnsAreRefused) {
    TMessung m;
    m.aType = MT_PLATEDOT;
    std::vector<qint64> byArea;
    // The values are stored as text ("100.00%", "9.50%", "50.00%"), which would sort as 100, 50,
    // 9.5. Sorting by DOTAREA must instead give 9.5, 50, 100, the numeric order.
    for (double v : {100.0, 9.5, 50.0}) {
        m.DotArea = v;
        byArea.push_back(store(DbTable::Plate, m));
    }
    std::vector<qint64> ids;
    ASSERT_TRUE(a.CreateIndex(DbTable::Plate, QStringLiteral("DOTAREA")).ok());
    EXPECT_TRUE(a.IndexExists(DbTable::Plate, QStringLiteral("DOTAREA")));
    // An index belongs to one table, so creating it on PLATE does not make it exist on MASK.
    EXPECT_FALSE(a.IndexExists(DbTable::Mask, QStringLiteral("DOTAREA")));
    ASSERT_TRUE(a.listIds(DbTable::Plate, {}, QStringLiteral("DOTAREA"), false, ids).ok());
    EXPECT_EQ(ids, (std::vector<qint64>{byArea[1], byArea[2], byArea[0]}));
    ASSERT_TRUE(a.listIds(DbTable::Plate, {}, QStringLiteral("DOTAREA"), true, ids).ok());
    EXPECT_EQ(ids, (std::vector<qint64>{byArea[0], byArea[2], byArea[1]}));
    // The refused names are one with SQL appended, a column of the mask table only, and the
    // picture column, which lives in the image table.
    for (const char* bad : {"DOTAREA; DROP TABLE \"PLATE\"", "AVGCount", "Image", ""}) {
        if (!*bad) continue;
        EXPECT_FALSE(a.listIds(DbTable::Plate, {}, QString::fromUtf8(bad), false, ids).ok()) << bad;
        EXPECT_FALSE(a.CreateIndex(DbTable::Plate, QString::fromUtf8(bad)).ok()) << bad;
    }
    std::vector<std::vector<QVariant>> rows;
    // Rows come back in the order of the IDs asked for (50 before 100), not in stored order.
    ASSERT_TRUE(
        a.readRows(DbTable::Plate, {byArea[2], byArea[0]}, {QStringLiteral("DOTAREA")}, rows).ok());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("50.00%"));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("100.00%"));
    EXPECT_EQ(count(QStringLiteral("PLATE")), 3);
}

TEST_P(Store, ConflictsOfTwoStationsGiveTheirCodes) {
    DatabaseStore b{QStringLiteral("B")};
    openSecond(b);
    TMessung m;
    m.aType = MT_LAMSDOT;
    const qint64 id = store(DbTable::Mask, m, {QStringLiteral("old"), {}, {}, {}});
    const qint64 id2 = store(DbTable::Mask, m, {QStringLiteral("old"), {}, {}, {}});
    const QString col = QStringLiteral("JOBID");
    // B changes the row A shows: A's post is refused as changed.
    ASSERT_TRUE(
        b.updateCell(DbTable::Mask, id, col, QStringLiteral("old"), QStringLiteral("b")).ok());
    EXPECT_EQ(a.updateCell(DbTable::Mask, id, col, QStringLiteral("old"), QStringLiteral("a")).code,
              DbError::RowChanged);
    // B deletes it: A's post and delete are refused as deleted.
    ASSERT_TRUE(b.deleteRow(DbTable::Mask, id).ok());
    EXPECT_EQ(a.updateCell(DbTable::Mask, id, col, QStringLiteral("b"), QStringLiteral("a")).code,
              DbError::RowDeleted);
    EXPECT_EQ(a.deleteRow(DbTable::Mask, id).code, DbError::RowDeleted);
    // Deleting the row also removed its picture row, leaving only the picture of id2.
    EXPECT_EQ(count(QStringLiteral("MASK_IMAGE")), 1);
    // B holds a write lock past A's waiting time.
    a.busyTimeoutMs = 200;
    // The shorter busy timeout is applied by opening again, which keeps the lock wait in this test
    // short.
    ASSERT_TRUE(a.OpenTVDB(key, home.path()).ok());
    QSqlQuery lock(b.connection());
    // The engine's own statement for starting a write transaction is used, and the update that
    // follows holds the lock on id2 until the ROLLBACK.
    ASSERT_TRUE(lock.exec(QString::fromLatin1(dialectOf(GetParam()).beginWrite)));
    ASSERT_TRUE(
        lock.exec(QStringLiteral("UPDATE \"MASK\" SET \"Info\" = 'b' WHERE \"ID\" = %1").arg(id2)));
    EXPECT_EQ(
        a.updateCell(DbTable::Mask, id2, QStringLiteral("Info"), QString(), QStringLiteral("a"))
            .code,
        DbError::RecordLocked);
    // After the rollback, Info of id2 is still empty, so the expected old value QString() matches
    // and A's post goes through.
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    EXPECT_TRUE(
        a.updateCell(DbTable::Mask, id2, QStringLiteral("Info"), QString(), QStringLiteral("a"))
            .ok());
}

TEST_P(Store, BackupRowIsAddedOnceAndKeepsItsSettings) {
    DatabaseStore b{QStringLiteral("B")};
    openSecond(b);
    // Opening a second station finds the existing backup row and adds no second one.
    EXPECT_EQ(count(QStringLiteral("BACKUP")), 1);
    BackupRow r;
    ASSERT_TRUE(a.readBackup(r).ok());
    // A new backup row points at the home path in native separators, with Time 0 and unset dates.
    EXPECT_EQ(r.DIR, QDir::toNativeSeparators(home.path()));
    EXPECT_EQ(r.Time, 0);
    r.Time = 7;
    r.Mask = QDateTime::fromString(QStringLiteral("2026-01-02T03:04:05.006"),
                                   QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    ASSERT_TRUE(a.writeBackup(r).ok());
    BackupRow back;
    ASSERT_TRUE(b.readBackup(back).ok());
    EXPECT_EQ(back.Time, 7);
    EXPECT_EQ(back.Mask, r.Mask);
    // Dates never written stay invalid when they are read back.
    EXPECT_FALSE(back.Film.isValid());
}

TEST_P(Store, DamagedOrWrongSizePictureIsAnErrorAndLeavesThePlane) {
    TMessung m;
    qint64 odd = 0;
    // A 10 by 10 plane is stored without complaint. Only reading it back is refused for its wrong
    // size.
    ASSERT_TRUE(
        a.addMessung(DbTable::Plate, QDateTime::currentDateTime(), Plane(10, 10), m, {}, {}, &odd)
            .ok());
    const qint64 bad = store(DbTable::Plate, m);
    const qint64 gone = store(DbTable::Plate, m);
    QSqlQuery q(a.connection());
    // dbRun binds the list in order to the placeholders. The picture of `bad` is replaced by bytes
    // that start like a PNG file but hold no picture.
    ASSERT_TRUE(dbRun(q,
                      QStringLiteral("UPDATE \"PLATE_IMAGE\" SET \"Image\" = ? WHERE \"ID\" = ?"),
                      {QByteArray("\x89PNG\r\n\x1a\nnot really"), bad}));
    ASSERT_TRUE(dbRun(q, QStringLiteral("DELETE FROM \"PLATE_IMAGE\" WHERE \"ID\" = ?"), {gone}));
    // The four cases are a wrong-size picture, an unreadable picture, a missing picture row and a
    // missing record. Each one must fail and leave the caller's plane exactly as it was.
    for (qint64 id : {odd, bad, gone, qint64(999999)}) {
        Plane keep = testing::testPicture(1);
        const Plane before = keep;
        QDateTime dt;
        TMessung mb;
        TJobDesc jb;
        QString fn;
        EXPECT_FALSE(a.getMessung(DbTable::Plate, id, dt, keep, mb, jb, fn).ok()) << id;
        EXPECT_TRUE(keep == before) << id;
    }
}

TEST_P(Store, MaintenanceCompactsAndOpensAgain) {
    TMessung m;
    store(DbTable::Film, m);
    // The digest passed in is the hex SHA-256 of the same text passed later in the call, so the
    // two agree.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash("kavo7tmsz", QCryptographicHash::Sha256).toHex());
    const MaintenanceOutcome o =
        CompressDB(a, key, home.path(), digest, true, QStringLiteral("kavo7tmsz"), true, "10");
    EXPECT_TRUE(o.ran);
    EXPECT_TRUE(o.message.isEmpty()) << o.message.toStdString();
    EXPECT_TRUE(o.log.contains(QStringLiteral("Compaction finished"))) << o.log.toStdString();
    // After maintenance the store is open again and still holds the one FILM row.
    ASSERT_TRUE(a.isOpen());
    EXPECT_EQ(count(QStringLiteral("FILM")), 1);
}

TEST_P(Store, ListenersHearEveryOpeningAndAForeignDatabaseIsRefused) {
    DatabaseStore b{QStringLiteral("B")};
    int heard = 0;
    // A listener is called once for each successful opening, even when the same database is opened
    // again.
    b.addListener([&] { ++heard; });
    openSecond(b);
    openSecond(b);
    EXPECT_EQ(heard, 2);
    if (GetParam() != DbEngine::Postgres) return; // foreign files: see the opening tests
    const QString foreign = PgServer::instance()->newDatabase();
    DatabaseStore c{QStringLiteral("C")};
    // A database with no tables is set up as a new store. Dropping MASK afterwards makes it a
    // database the store no longer accepts.
    ASSERT_TRUE(c.OpenTVDB(foreign, {}).ok()); // an empty database becomes ours
    QSqlQuery q(c.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE \"MASK\"")));
    c.close();
    // The refused opening leaves B on its earlier database, without calling the listener and
    // without changing its target.
    EXPECT_FALSE(b.OpenTVDB(foreign, {}).ok());
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(b.isOpen());
    EXPECT_EQ(b.target().name, a.target().name);
}

INSTANTIATE_TEST_SUITE_P(Engines, Store, ::testing::Values(DbEngine::Sqlite, DbEngine::Postgres),
                         [](const auto& info) {
                             return info.param == DbEngine::Sqlite ? std::string("sqlite")
                                                                   : std::string("postgresql");
                         });

} // namespace
} // namespace taviron
