// taviron-cli measure --store: records go into the database with picture and job data, a failed
// file is named, and two processes store into one new file side by side.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>

#include <filesystem>
#include <map>
#include <sstream>

#include "../files/files_test_util.h"
#include "cli/measure.h"
#include "cli_pictures.h"
#include "database/database_store.h"
#include "files/image_files.h"

namespace taviron {
namespace {

using testing::ScratchDir;

void ensureCoreApp() {
    static int argc = 1;
    static char name[] = "test_cli";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// "ID", "JOBID", "Operator", "DOTAREA" of every MASK row.
std::vector<std::vector<QVariant>> maskRows(const std::filesystem::path& db) {
    DatabaseStore s(QStringLiteral("check"));
    const DbError e = s.OpenTVDB(QString::fromStdString(db.string()), {});
    EXPECT_TRUE(e.ok()) << e.text.toStdString();
    std::vector<std::vector<QVariant>> rows;
    EXPECT_TRUE(s.streamRows(DbTable::Mask, {}, {"ID", "JOBID", "Operator", "DOTAREA"},
                             [&](const std::vector<QVariant>& r) {
                                 rows.push_back(r);
                                 return true;
                             })
                    .ok());
    return rows;
}

class Cli_MeasureStore : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApp(); }
    ScratchDir dir;
    std::filesystem::path home = TAVIRON_HOME_OUT;
};

TEST_F(Cli_MeasureStore, StoresEachMeasuredFileWithPictureAndJobAndNamesFailures) {
    const auto a = dir / "a.png", b = dir / "b.png", db = dir / "m.abs";
    const Plane pa = testing::dotLattice(60, 18, 220, 30);
    ASSERT_TRUE(SaveBmpAsPNG(pa, a).ok);
    ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(50, 20, 220, 30), b).ok);
    std::ostringstream out, err;
    const int rc = cli::runMeasure({"--run", "AnalyzeMaskbtn", "--store", "--database", db.string(),
                                    "--job", "J1' OR 1=1 --", "--operator", "Ann", a.string(),
                                    (dir / "missing.png").string(), b.string()},
                                   home, out, err);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.str().find("missing.png"), std::string::npos) << err.str();
    const auto rows = maskRows(db);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) {
        EXPECT_EQ(r[1].toString(), QStringLiteral("J1' OR 1=1 --"));
        EXPECT_EQ(r[2].toString(), QStringLiteral("Ann"));
    }
    EXPECT_NE(rows[0][3].toString(), rows[1][3].toString());
    // The picture is the working plane the measurement ran on.
    DatabaseStore s(QStringLiteral("pic"));
    ASSERT_TRUE(s.OpenTVDB(QString::fromStdString(db.string()), {}).ok());
    QDateTime dt;
    Plane back;
    TMessung m;
    TJobDesc job;
    QString pdf;
    ASSERT_TRUE(s.GetLAMSMessung(rows[0][0].toLongLong(), dt, back, m, job, pdf).ok());
    EXPECT_EQ(back.width(), ImWidth);
    EXPECT_EQ(m.aType, MT_LAMSDOT);
    EXPECT_TRUE(pdf.isEmpty());
}

TEST_F(Cli_MeasureStore, UsageErrorsOfTheStoreOptions) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--run", "AnalyzeMaskbtn", "--job", "J", "x.png"},
          {"--run", "AnalyzeMaskbtn", "--store", "x.png", "--database"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(cli::runMeasure(args, home, out, err), 2) << args[2];
        EXPECT_FALSE(err.str().empty());
    }
}

TEST_F(Cli_MeasureStore, AFifoOrAPasswordInTheDatabaseIsRefusedAtOnceAndNeverShown) {
    const auto a = dir / "a.png";
    ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(60, 18, 220, 30), a).ok);
    const auto fifo = dir / "fifo.abs";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string database;
        const char* says;
    } cases[] = {
        {fifo.string(), "not a regular file (a FIFO)"},
        {"postgresql://op:s3cret@bad host/meas", "***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        std::ostringstream out, err;
        EXPECT_EQ(cli::runMeasure(
                      {"--run", "AnalyzeMaskbtn", "--store", "--database", c.database, a.string()},
                      home, out, err),
                  1);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("not stored"), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find("s3cret"), std::string::npos) << err.str();
    }
}

// Each row is stored as soon as it is measured: a batch still running has rows in the database.
TEST_F(Cli_MeasureStore, RowsAreStoredWhileTheBatchRuns) {
    QStringList args{"--home",         QString::fromStdString(home.string()),
                     "measure",        "--run",
                     "AnalyzeMaskbtn", "--store",
                     "--database",     QString::fromStdString((dir / "live.abs").string())};
    for (int i = 0; i < 60; ++i) {
        const auto f = dir / ("f" + std::to_string(i) + ".png");
        if (i < 2)
            ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(40 + i, 14, 220, 30), f).ok);
        else
            std::filesystem::copy_file(dir / ("f" + std::to_string(i % 2) + ".png"), f);
        args << QString::fromStdString(f.string());
    }
    QProcess p;
    p.start(QString::fromStdString((home / "taviron-cli").string()), args);
    ASSERT_TRUE(p.waitForStarted());
    size_t seenWhileRunning = 0;
    while (p.state() != QProcess::NotRunning && seenWhileRunning == 0) {
        p.waitForFinished(100);
        if (p.state() == QProcess::NotRunning) break;
        if (std::filesystem::exists(dir / "live.abs")) {
            DatabaseStore s(QStringLiteral("peek"));
            if (s.OpenTVDB(QString::fromStdString((dir / "live.abs").string()), {}).ok()) {
                QSqlQuery q(s.connection());
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM MASK")) && q.next())
                    seenWhileRunning = size_t(q.value(0).toLongLong());
            }
        }
    }
    p.kill(); // a writer stopped in the middle keeps what it stored
    p.waitForFinished();
    EXPECT_GT(seenWhileRunning, 0u);
    EXPECT_GE(maskRows(dir / "live.abs").size(), seenWhileRunning);
}

TEST_F(Cli_MeasureStore, TwoProcessesStoreIntoOneNewFile) {
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
        const auto f = dir / ("f" + std::to_string(i) + ".png");
        ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(40 + i, 12 + 0.3 * i, 220, 30), f).ok);
        files.push_back(f.string());
    }
    const auto db = dir / "shared.abs";
    QStringList args{"--home",         QString::fromStdString(home.string()),
                     "measure",        "--run",
                     "AnalyzeMaskbtn", "--store",
                     "--database",     QString::fromStdString(db.string())};
    for (const auto& f : files)
        args << QString::fromStdString(f);
    const QString cli = QString::fromStdString((home / "taviron-cli").string());
    QProcess p1, p2;
    p1.start(cli, args);
    p2.start(cli, args);
    ASSERT_TRUE(p1.waitForFinished(300000));
    ASSERT_TRUE(p2.waitForFinished(300000));
    EXPECT_EQ(p1.exitCode(), 0) << p1.readAllStandardError().toStdString();
    EXPECT_EQ(p2.exitCode(), 0) << p2.readAllStandardError().toStdString();
    const auto rows = maskRows(db);
    EXPECT_EQ(rows.size(), 40u);
    std::map<QString, int> seen;
    for (const auto& r : rows)
        ++seen[r[3].toString()];
    for (const auto& [value, n] : seen)
        EXPECT_EQ(n % 2, 0) << value.toStdString();
}

} // namespace
} // namespace taviron
