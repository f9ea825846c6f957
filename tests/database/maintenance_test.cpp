#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "config/profile.h"
#include "database/database_store.h"
#include "config/service_password.h"
#include "database/db_maintenance.h"
#include "db_fixture.h"

namespace taviron {
namespace {

const QString Password = QStringLiteral("kavo7tmsz");

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ensureCoreApp();
        QDir(home.path()).mkpath(QStringLiteral("DATABASE"));
        file = home.path() + QStringLiteral("/DATABASE/m.abs");
        ASSERT_TRUE(DatabaseStore::createEmptyFile(file).ok());
        ASSERT_TRUE(store.OpenTVDB(file, home.path()).ok());
        TMessung m;
        m.aType = MT_LAMSDOT;
        for (int i = 0; i < 6; ++i) {
            m.DotArea = i;
            ASSERT_TRUE(store
                            .AddLAMSMessung(QDateTime::currentDateTime(), Plane(ImWidth, ImHeight),
                                            m, {}, {})
                            .ok());
        }
        digest = dbPasswordDigest(Profile(home.path() + QStringLiteral("/TAVIRON.INI")));
    }
    MaintenanceOutcome run(const QString& password, const QString& connections) {
        return CompressDB(store, file, home.path(), digest, true, password, true, connections);
    }
    qint64 rows() {
        QSqlQuery q(store.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"MASK\"")));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    QTemporaryDir home;
    QString file, digest;
    DatabaseStore store;
};

TEST_F(Maintenance, PasswordAndConnections) {
    EXPECT_EQ(digest,
              QString::fromLatin1(
                  QCryptographicHash::hash("kavo7tmsz", QCryptographicHash::Sha256).toHex()));
    const struct {
        const char* password;
        const char* connections;
        bool ran;
        int n;
        bool message;
    } cases[] = {
        {"wrong", "10", false, 0, false},       {"", "10", false, 0, false},
        {"kavo7tmsz", "", false, 0, false},     {"kavo7tmsz", "abc", false, 0, true},
        {"kavo7tmsz", "0", true, 1, false},     {"kavo7tmsz", "600", true, 1, false},
        {"kavo7tmsz", "-3", true, 1, false},    {"kavo7tmsz", "500", true, 500, false},
        {"kavo7tmsz", " 12 ", true, 12, false},
    };
    for (const auto& c : cases) {
        const MaintenanceOutcome o =
            run(QString::fromUtf8(c.password), QString::fromUtf8(c.connections));
        EXPECT_EQ(o.ran, c.ran) << c.password << " " << c.connections;
        EXPECT_EQ(o.message.isEmpty(), !c.message)
            << c.connections << ": " << o.message.toStdString();
        if (c.ran) EXPECT_EQ(o.connections, c.n) << c.connections;
        EXPECT_FALSE(o.log.contains(Password));
        EXPECT_TRUE(store.isOpen());
    }
    // A digest in the configuration replaces the built-in password; the file holds no clear text.
    Profile cf(home.path() + QStringLiteral("/TAVIRON.INI"));
    ASSERT_TRUE(cf.writeString(
        u"SERVICE", u"DBPASSWORD",
        QString::fromLatin1(QCryptographicHash::hash("new", QCryptographicHash::Sha256).toHex())));
    EXPECT_TRUE(passwordMatches(QStringLiteral("new"), dbPasswordDigest(cf)));
    EXPECT_FALSE(passwordMatches(Password, dbPasswordDigest(cf)));
}

TEST_F(Maintenance, CompactionKeepsRowsAndSetsThePageSize) {
    const MaintenanceOutcome o = run(Password, QStringLiteral("10"));
    ASSERT_TRUE(o.ran);
    EXPECT_TRUE(o.message.isEmpty()) << o.message.toStdString();
    EXPECT_TRUE(o.log.contains(QStringLiteral("page size 8192"))) << o.log.toStdString();
    EXPECT_FALSE(o.repaired);
    EXPECT_EQ(rows(), 6);
}

TEST_F(Maintenance, BusyCompactionChangesNothingAndRepairsNothing) {
    DatabaseStore other(QStringLiteral("other"));
    ASSERT_TRUE(other.OpenTVDB(file, home.path()).ok());
    QSqlQuery lock(other.connection());
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    store.busyTimeoutMs = 200;
    const MaintenanceOutcome o = run(Password, QStringLiteral("10"));
    EXPECT_TRUE(o.ran);
    EXPECT_FALSE(o.message.isEmpty());
    EXPECT_FALSE(o.repaired);
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/DATABASE"))
                  .entryList({"*damaged*"}, QDir::Files)
                  .size(),
              0);
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(rows(), 6);
}

TEST_F(Maintenance, DamagedFileIsRepairedAndTheDamagedCopyKept) {
    // Wipe the page of the time index: every row stays readable, the integrity check fails.
    int root = 0, pageSize = 0;
    {
        QSqlQuery q(store.connection());
        ASSERT_TRUE(q.exec(QStringLiteral(
                        "SELECT rootpage FROM sqlite_master WHERE name = 'MASK_DateTime'")) &&
                    q.next());
        root = q.value(0).toInt();
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_size")) && q.next());
        pageSize = q.value(0).toInt();
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    }
    store.close();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(root - 1) * pageSize));
        f.write(QByteArray(pageSize, char(0x5A)));
    }
    ASSERT_TRUE(store.OpenTVDB(file, home.path()).ok());
    const MaintenanceOutcome o = run(Password, QStringLiteral("10"));
    ASSERT_TRUE(o.ran);
    EXPECT_TRUE(o.repaired) << o.log.toStdString() << o.message.toStdString();
    EXPECT_TRUE(o.log.contains(QStringLiteral("MASK: 6 rows copied, 0 skipped")))
        << o.log.toStdString();
    EXPECT_TRUE(QFile::exists(o.damagedCopy));
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(rows(), 6);
    QSqlQuery q(store.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
    QDateTime dt;
    Plane pic;
    TMessung m;
    TJobDesc job;
    QString pdf;
    EXPECT_TRUE(store.GetLAMSMessung(3, dt, pic, m, job, pdf).ok());
    EXPECT_DOUBLE_EQ(m.DotArea, 2);
}

} // namespace
} // namespace taviron
