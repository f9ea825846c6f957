// Several writer processes on one SQLite file, and a writer killed in the middle of its work.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>

#include "database/database_store.h"
#include "db_fixture.h"

namespace taviron {
namespace {

class Writers : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureCoreApp();
        file = home.path() + QStringLiteral("/w.abs");
        ASSERT_TRUE(DatabaseStore::createEmptyFile(file).ok());
    }
    void start(QProcess& p, const QString& mark, int count, const char* size) {
        // DB_WRITER names the writer program at build time; it takes the database file, a mark, a
        // row count and "small" or "full".
        p.start(QStringLiteral(DB_WRITER),
                {file, mark, QString::number(count), QString::fromLatin1(size)});
        ASSERT_TRUE(p.waitForStarted());
    }
    // Returns the first column of every result row as text. A failing query is flagged in the
    // test, and an empty list comes back.
    QStringList column(DatabaseStore& s, const QString& sql) {
        QSqlQuery q(s.connection());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QTemporaryDir home;
    QString file;
};

// Each process writes 1000 rows whose jobs are "<mark>-<i>", so 2000 distinct jobs show that no
// row was lost or stored twice.
TEST_F(Writers, TwoProcessesStoreEveryRowOnce) {
    QProcess a, b;
    start(a, QStringLiteral("A"), 1000, "small");
    start(b, QStringLiteral("B"), 1000, "small");
    // Up to five minutes each, because the two writers contend for the file's write lock.
    ASSERT_TRUE(a.waitForFinished(300000));
    ASSERT_TRUE(b.waitForFinished(300000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    DatabaseStore s;
    ASSERT_TRUE(s.OpenTVDB(file, {}).ok());
    const QStringList jobs = column(s, QStringLiteral("SELECT \"JOBID\" FROM \"MASK\""));
    EXPECT_EQ(jobs.size(), 2000);
    const QSet<QString> unique(jobs.begin(), jobs.end());
    EXPECT_EQ(unique.size(), 2000);
    for (int i : {0, 500, 999}) {
        EXPECT_TRUE(unique.contains(QStringLiteral("A-%1").arg(i)));
        EXPECT_TRUE(unique.contains(QStringLiteral("B-%1").arg(i)));
    }
    EXPECT_EQ(column(s, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    // Both opened the new file at once: one backup row.
    EXPECT_EQ(column(s, QStringLiteral("SELECT COUNT(*) FROM \"BACKUP\"")), QStringList{"1"});
}

TEST_F(Writers, AKilledWriterLosesNoCommittedRowAndLeavesNoPartialRow) {
    QProcess w;
    start(w, QStringLiteral("K"), 1000, "full");
    QStringList committed;
    // The writer prints each ID only after its commit; reading stops after six IDs, or when the
    // process ends or stays silent for 60 s.
    while (committed.size() < 6 && w.state() == QProcess::Running) {
        if (!w.waitForReadyRead(60000)) break;
        while (w.canReadLine())
            committed << QString::fromLatin1(w.readLine()).trimmed();
    }
    ASSERT_GE(committed.size(), 6) << w.readAllStandardError().toStdString();
    ::kill(pid_t(w.processId()), SIGKILL);
    ASSERT_TRUE(w.waitForFinished(30000));
    // IDs already printed before the kill are still buffered and are read here.
    while (w.canReadLine())
        committed << QString::fromLatin1(w.readLine()).trimmed();
    committed.removeAll(QString());

    DatabaseStore s;
    const DbError e = s.OpenTVDB(file, {});
    ASSERT_TRUE(e.ok()) << e.text.toStdString();
    EXPECT_EQ(column(s, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    const QStringList rows =
        column(s, QStringLiteral("SELECT \"ID\" FROM \"MASK\" ORDER BY \"ID\""));
    const QStringList pictures =
        column(s, QStringLiteral("SELECT \"ID\" FROM \"MASK_IMAGE\" ORDER BY \"ID\""));
    // Every stored row has its picture row with the same ID, so no row is left half written.
    EXPECT_EQ(rows, pictures);
    for (const QString& id : committed)
        EXPECT_TRUE(rows.contains(id)) << id.toStdString();
    // At most one row more than printed: one that was committed just before the kill, before its
    // ID could be written out.
    EXPECT_LE(rows.size(), committed.size() + 1);
}

} // namespace
} // namespace taviron
