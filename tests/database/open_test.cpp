#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "config/config.h"
#include "database/database_store.h"
#include "db_fixture.h"

namespace taviron {
namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// Runs statements on a plain SQLite file, as another program would.
void sqliteScript(const QString& path, const QStringList& statements) {
    const QString name = QStringLiteral("script");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

class OpenFile : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureCoreApp();
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral("DATABASE"));
    }
    QString path(const char* name) const {
        return home.path() + QStringLiteral("/DATABASE/") + QString::fromUtf8(name);
    }
    qint64 count(DatabaseStore& s, const QString& table) {
        QSqlQuery q(s.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    QTemporaryDir home;
};

TEST_F(OpenFile, OnlyTheDefaultFileIsCreatedWhenMissing) {
    DatabaseStore s;
    const DbError missing = s.OpenTVDB(path("other.abs"), home.path());
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.text.contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(QFile::exists(path("other.abs")));
    EXPECT_FALSE(s.OpenTVDB(QStringLiteral("C:\\Data\\x.abs"), home.path()).ok());
    EXPECT_FALSE(s.isOpen());
    QDir(home.path()).rmdir(QStringLiteral("DATABASE"));
    ASSERT_TRUE(s.OpenTVDB(path("TAVIRON.abs"), home.path()).ok());
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.target().displayName(), QStringLiteral("TAVIRON.abs"));
    EXPECT_EQ(count(s, QStringLiteral("BACKUP")), 1);
}

TEST_F(OpenFile, OlderFileGainsFilmAndBackupWithItsRowsUntouched) {
    const QString old = path("old.abs");
    sqliteScript(
        old,
        {
            "CREATE TABLE \"MASK\" (\"ID\" INTEGER PRIMARY KEY, \"DateTime\" TEXT, \"Algorithm\" "
            "TEXT, \"DOTAREA\" TEXT)",
            "CREATE TABLE \"PLATE\" (\"ID\" INTEGER PRIMARY KEY, \"DateTime\" TEXT, \"Algorithm\" "
            "TEXT, \"DOTAREA\" TEXT, \"JOBID\" TEXT)",
            "CREATE TABLE \"SPLATE\" (\"ID\" INTEGER PRIMARY KEY, \"DateTime\" TEXT, \"Algorithm\" "
            "TEXT)",
            "INSERT INTO \"PLATE\" VALUES (7, '2020-01-01T00:00:00.000', 'PLATE DOT AREA', "
            "'42.00%', 'J7')",
            "INSERT INTO \"MASK\" VALUES (3, '2020-01-02T00:00:00.000', 'MASK DOT AREA', '10.00%')",
        });
    DatabaseStore a(QStringLiteral("A")), b(QStringLiteral("B"));
    ASSERT_TRUE(a.OpenTVDB(old, home.path()).ok());
    ASSERT_TRUE(b.OpenTVDB(old, home.path()).ok());
    EXPECT_EQ(count(a, QStringLiteral("FILM")), 0);
    EXPECT_EQ(count(a, QStringLiteral("BACKUP")), 1);
    StoredRecord r;
    ASSERT_TRUE(a.getRecord(DbTable::Plate, 7, r).ok());
    EXPECT_EQ(r.mess.aType, MT_PLATEDOT);
    EXPECT_DOUBLE_EQ(r.mess.DotArea, 42);
    EXPECT_EQ(r.job.JobID, QStringLiteral("J7"));
    EXPECT_EQ(r.dt, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    // New rows go in beside the old ones with every column.
    TMessung m;
    m.aType = MT_FILMDOT;
    qint64 id = 0;
    ASSERT_TRUE(
        b.AddFILMMessung(QDateTime::currentDateTime(), testing::testPicture(0), m, {}, {}, &id)
            .ok());
    ASSERT_TRUE(
        a.AddPLATEMessung(QDateTime::currentDateTime(), testing::testPicture(0), m, {}, {}, &id)
            .ok());
    EXPECT_EQ(id, 8);
    EXPECT_EQ(count(a, QStringLiteral("PLATE")), 2);
}

TEST_F(OpenFile, DamagedOrForeignFilesAreRefusedUnchangedAndThePreviousStaysOpen) {
    const QString good = path("good.abs");
    DatabaseStore s;
    ASSERT_TRUE(DatabaseStore::createEmptyFile(good).ok());
    ASSERT_TRUE(s.OpenTVDB(good, home.path()).ok());
    TMessung m;
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(s.addMessung(DbTable::Mask, QDateTime::currentDateTime(),
                                 Plane(ImWidth, ImHeight), m, {}, {})
                        .ok());
    s.close();
    const QByteArray goodBytes = fileBytes(good);
    ASSERT_TRUE(s.OpenTVDB(good, home.path()).ok());

    QByteArray random(20000, 0);
    QRandomGenerator gen(7);
    for (char& c : random)
        c = char(gen.bounded(256));
    QByteArray overwritten = goodBytes;
    // Page 2 onwards holds the tables' roots: wipe the first pages after the header page.
    for (qsizetype i = 4096; i < 4096 * 4 && i < overwritten.size(); ++i)
        overwritten[i] = char(0xA5);
    const QString foreign = path("foreign.abs");
    sqliteScript(foreign, {"CREATE TABLE notes (t TEXT)", "INSERT INTO notes VALUES ('x')"});
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"random.abs", random},
        {"empty.abs", QByteArray()},
        {"truncated.abs", goodBytes.left(goodBytes.size() / 2)},
        {"overwritten.abs", overwritten},
        {"foreign.abs", fileBytes(foreign)},
    };
    for (const auto& c : cases) {
        const QString p = path(c.name);
        writeBytes(p, c.bytes);
        const DbError e = s.OpenTVDB(p, home.path());
        EXPECT_FALSE(e.ok()) << c.name;
        EXPECT_FALSE(e.text.isEmpty()) << c.name;
        EXPECT_EQ(fileBytes(p), c.bytes) << c.name;
        EXPECT_TRUE(s.isOpen()) << c.name;
        EXPECT_EQ(s.target().path, good) << c.name;
        EXPECT_EQ(count(s, QStringLiteral("MASK")), 40) << c.name;
    }
}

// The checks a careless set-up meets: a FIFO (or device) named as the database is refused at
// once, without blocking; a read-only file says so and leaves no -wal or -shm file beside it.
TEST_F(OpenFile, SpecialAndReadOnlyFilesAreRefusedAtOnceLeavingNothing) {
    const QString fifo = path("fifo.abs");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    DatabaseStore s;
    DbError e = s.OpenTVDB(fifo, home.path());
    EXPECT_TRUE(e.text.contains(QStringLiteral("not a regular file (a FIFO)")))
        << e.text.toStdString();
    e = s.OpenTVDB(QStringLiteral("/dev/zero"), home.path());
    EXPECT_TRUE(e.text.contains(QStringLiteral("(a device)"))) << e.text.toStdString();

    const QString ro = path("ro.abs");
    ASSERT_TRUE(DatabaseStore::createEmptyFile(ro).ok());
    {
        DatabaseStore w; // a file already in WAL mode, as the program leaves it
        ASSERT_TRUE(w.OpenTVDB(ro, home.path()).ok());
    }
    QFile::remove(ro + QStringLiteral("-wal"));
    QFile::remove(ro + QStringLiteral("-shm"));
    ASSERT_EQ(::chmod(QFile::encodeName(ro).constData(), 0444), 0);
    // root writes any file: the check runs as an ordinary user then, in a child process.
    auto check = [&]() -> int {
        DatabaseStore r;
        const DbError err = r.OpenTVDB(ro, home.path());
        if (!err.text.contains(QStringLiteral("read-only"))) return 1;
        if (r.isOpen()) return 2;
        if (QFileInfo::exists(ro + QStringLiteral("-wal")) ||
            QFileInfo::exists(ro + QStringLiteral("-shm")))
            return 3;
        return 0;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
        return;
    }
    ::chmod(QFile::encodeName(home.path()).constData(), 0755);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
        ::_exit(check());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DbTarget, PasswordsNeverAppearInMessages) {
    const char* const values[] = {
        "postgresql://op:s3cr%t@db.local/meas",
        "postgresql://op:s3cr@t@bad host/meas",
        "postgres://op:s3cr:t@db.local/",
        "  postgresql://:s3crt@[::1/meas",
    };
    for (const char* v : values) {
        SCOPED_TRACE(v);
        DbTarget t;
        QString error;
        EXPECT_FALSE(parseDbTarget(QString::fromUtf8(v), t, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(QStringLiteral("s3cr"))) << error.toStdString();
        const QString masked = maskedDbValue(QString::fromUtf8(v));
        EXPECT_FALSE(masked.contains(QStringLiteral("s3cr"))) << masked.toStdString();
        EXPECT_TRUE(masked.contains(QStringLiteral(":***@"))) << masked.toStdString();
    }
    for (const char* v : {"postgresql://op@db.local:5433/meas", "/data/x:y@z.abs"})
        EXPECT_EQ(maskedDbValue(QString::fromUtf8(v)), QString::fromUtf8(v));
}

TEST(DbTarget, KeyValuesPickTheEngine) {
    const struct {
        const char* value;
        bool ok;
        DbEngine engine;
        const char* display;
    } cases[] = {
        {"/data/x.abs", true, DbEngine::Sqlite, "x.abs"},
        {"postgresql://db.local:5433/meas?user=op&sslmode=require", true, DbEngine::Postgres,
         "db.local/meas"},
        {"postgresql://db.local/meas", true, DbEngine::Postgres, "db.local/meas"},
        {"postgresql://op:secret@db.local/meas", false, DbEngine::Postgres, ""},
        {"postgresql://db.local/", false, DbEngine::Postgres, ""},
        {"", false, DbEngine::Sqlite, ""},
    };
    for (const auto& c : cases) {
        DbTarget t;
        QString error;
        EXPECT_EQ(parseDbTarget(QString::fromUtf8(c.value), t, error), c.ok) << c.value;
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(t.engine, c.engine) << c.value;
        EXPECT_EQ(t.displayName(), QString::fromUtf8(c.display)) << c.value;
    }
    // The key's value reaches the store unchanged for a server, in the program folder for a
    // bare file name.
    Config cfg;
    cfg.DATABASE = QStringLiteral("postgresql://h:5433/d?user=op");
    EXPECT_EQ(cfg.databasePath(QStringLiteral("/home")), cfg.DATABASE);
    cfg.DATABASE = QStringLiteral("x.abs");
    EXPECT_EQ(cfg.databasePath(QStringLiteral("/home")), QStringLiteral("/home/DATABASE/x.abs"));
    DbTarget t;
    QString error;
    ASSERT_TRUE(
        parseDbTarget(QStringLiteral("postgresql://h:5433/d?user=op&sslmode=require"), t, error));
    EXPECT_EQ(t.port, 5433);
    EXPECT_EQ(t.user, QStringLiteral("op"));
    EXPECT_EQ(t.sslmode, QStringLiteral("require"));
}

} // namespace
} // namespace taviron
