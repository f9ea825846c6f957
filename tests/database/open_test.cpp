#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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
