// The queries of the exports on both engines: rows by a list of IDs in its order, the streamed
// text export against the export by IDs, and the backup's transaction (one station at a time,
// steps undone alone).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "database/database_store.h"
#include "database/db_text_export.h"
#include "database/db_window_model.h"
#include "db_fixture.h"

namespace taviron {
namespace {

using testing::PgServer;

class ExportQueries : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override {
        testing::ensureCoreApp();
        ASSERT_TRUE(home.isValid());
        if (GetParam() == DbEngine::Postgres) {
            PgServer* server = PgServer::instance();
            if (!server) GTEST_SKIP() << PgServer::skipReason();
            key = server->newDatabase();
        } else {
            key = home.path() + QStringLiteral("/e.abs");
            ASSERT_TRUE(DatabaseStore::createEmptyFile(key).ok());
        }
        const DbError e = a.OpenTVDB(key, home.path());
        ASSERT_TRUE(e.ok()) << e.text.toStdString();
    }

    qint64 add(const QDateTime& dt, const QString& job) {
        TMessung m;
        m.aType = MT_PLATEDOT;
        m.DotArea = 10;
        qint64 id = 0;
        EXPECT_TRUE(a.addEncoded(DbTable::Plate, dt, QByteArray("\x89PNG", 4), m, {},
                                 {job, QStringLiteral("P"), QStringLiteral("Op"), {}}, &id)
                        .ok());
        return id;
    }

    QTemporaryDir home;
    QString key;
    DatabaseStore a{QStringLiteral("EA")};
};

TEST_P(ExportQueries, RowsOfAnIdListComeInItsOrder) {
    const QDateTime t0(QDate(2026, 6, 1), QTime(8, 0));
    std::vector<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(add(t0.addSecs(i), QStringLiteral("J%1").arg(i)));
    const std::vector<qint64> order{ids[3], ids[0], ids[4] + 1000, ids[2]};
    QStringList jobs;
    std::vector<qint64> got;
    ASSERT_TRUE(a.streamIdList(DbTable::Plate, order, {QStringLiteral("JOBID")},
                               [&](const std::vector<QVariant>& r) {
                                   got.push_back(r[0].toLongLong());
                                   jobs << r[1].toString();
                                   return true;
                               })
                    .ok());
    EXPECT_EQ(jobs, QStringList({"J3", "J0", "J2"})); // the missing row is left out

    // The streamed export of a filter writes what the export of its IDs writes.
    DbFilter f;
    f.after = t0.addSecs(1);
    std::vector<qint64> newer;
    ASSERT_TRUE(a.listIds(DbTable::Plate, f, QStringLiteral("DateTime"), false, newer).ok());
    ASSERT_EQ(newer.size(), 3u);
    const QString fn = home.path() + QStringLiteral("/ids.txt");
    ASSERT_TRUE(SaveToTxT(fn, a, DbTable::Plate, newer, QLocale::c()).ok());
    QFile byIds(fn);
    ASSERT_TRUE(byIds.open(QIODevice::ReadOnly));
    QBuffer streamed;
    streamed.open(QIODevice::WriteOnly);
    TxtExportCount n;
    ASSERT_TRUE(SaveToTxT(streamed, a, DbTable::Plate, f, QLocale::c(), &n).ok());
    EXPECT_EQ(streamed.data(), byIds.readAll());
    EXPECT_EQ(n.newest, t0.addSecs(4));
}

TEST_P(ExportQueries, BackupTransactionTakesTurnsAndUndoesOneStep) {
    DatabaseStore b{QStringLiteral("EB")};
    ASSERT_TRUE(b.OpenTVDB(key, home.path()).ok());
    BackupRow row;
    ASSERT_TRUE(a.beginBackup(row, 1000).ok());
    // Another station waits for the lock and gives up after its time.
    BackupRow other;
    EXPECT_FALSE(b.beginBackup(other, 200).ok());

    const QDateTime t(QDate(2026, 6, 1), QTime(8, 0, 0, 250));
    ASSERT_TRUE(a.markBackupStep().ok());
    row.Mask = t;
    ASSERT_TRUE(a.writeBackup(row).ok());
    ASSERT_TRUE(a.markBackupStep().ok());
    BackupRow undone = row;
    undone.Plate = t;
    ASSERT_TRUE(a.writeBackup(undone).ok());
    a.undoBackupStep();
    ASSERT_TRUE(a.endBackup().ok());

    ASSERT_TRUE(b.beginBackup(other, 1000).ok());
    EXPECT_EQ(other.Mask, t);
    EXPECT_FALSE(other.Plate.isValid());
    b.abortBackup();
}

INSTANTIATE_TEST_SUITE_P(Engines, ExportQueries,
                         ::testing::Values(DbEngine::Sqlite, DbEngine::Postgres),
                         [](const auto& info) {
                             return info.param == DbEngine::Sqlite ? "Sqlite" : "Postgres";
                         });

} // namespace
} // namespace taviron
