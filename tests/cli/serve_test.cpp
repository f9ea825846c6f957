// taviron-cli serve end to end: a peer reads the result line, a picture and saves one; the
// signals end it cleanly; usage and listen errors.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "../files/files_test_util.h"
#include "../server/peer_client.h"
#include "app/result_labels.h"
#include "cli/serve_command.h"
#include "cli_pictures.h"
#include "files/image_files.h"

namespace taviron {
namespace {

using testing::ScratchDir;
using testing_server::Peer;

const QString Cli = QStringLiteral(TAVIRON_HOME_OUT "/taviron-cli");

// A running "taviron-cli serve" with its port.
struct Served {
    QProcess p;
    uint16_t port = 0;
    explicit Served(const QStringList& args) {
        p.start(Cli, QStringList{QStringLiteral("--home"), QStringLiteral(TAVIRON_HOME_OUT),
                                 QStringLiteral("serve"), QStringLiteral("--listen"),
                                 QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                 QStringLiteral("0")} +
                         args);
        if (!p.waitForStarted(5000)) return;
        while (!p.canReadLine() && p.waitForReadyRead(20000)) {
        }
        const QString l = QString::fromUtf8(p.readLine()).trimmed();
        if (l.startsWith(QLatin1String("Listening on 127.0.0.1:")))
            port = uint16_t(l.section(u':', -1).toUInt());
    }
    int end(int sig) {
        ::kill(pid_t(p.processId()), sig);
        if (!p.waitForFinished(10000)) return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    ~Served() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

std::string measureLine(const std::filesystem::path& file) {
    QProcess m;
    m.start(Cli, {QStringLiteral("--home"), QStringLiteral(TAVIRON_HOME_OUT),
                  QStringLiteral("measure"), QStringLiteral("--run"),
                  QStringLiteral("AnalyzeMaskbtn"), QString::fromStdString(file.string())});
    m.waitForFinished(60000);
    std::string out = m.readAllStandardOutput().toStdString();
    if (!out.empty() && out.back() == '\n') out.pop_back(); // the line keeps its final tab
    return out;
}

TEST(Cli_Serve, servesTheMeasurementOfAFileUntilSignalled) {
    ScratchDir dir;
    const std::filesystem::path screen = dir / "screen.png";
    ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(60, 18, 220, 30), screen).ok);
    const std::filesystem::path root = dir / "root";
    std::filesystem::create_directories(root / "jobs");
    const std::string expect = measureLine(screen);
    ASSERT_EQ(expect.rfind("D\t", 0), 0u) << expect;

    Served s({QStringLiteral("--run"), QStringLiteral("AnalyzeMaskbtn"),
              QStringLiteral("--save-root"), QString::fromStdString(root.string()),
              QString::fromStdString(screen.string())});
    ASSERT_NE(s.port, 0) << s.p.readAllStandardError().toStdString();
    Peer a(s.port), b(s.port);
    ASSERT_TRUE(a.connected() && b.connected());
    ASSERT_TRUE(a.send("GetData\r\nGetImg\nSaveMess jobs\n"));
    EXPECT_EQ(a.line(), "DATA:[" + expect + "]");
    auto im = a.image();
    ASSERT_TRUE(im);
    EXPECT_EQ(im->head, "IMAGE:[" + expect + "]3932214");
    EXPECT_EQ(im->bytes.size(), 3932214u);
    EXPECT_EQ(a.line(), "SaveMessOK:[" + expect + "]");
    // The saved picture is the one GetImg showed.
    Plane saved, sent;
    ASSERT_TRUE(LoadBmpFile(saved, root / "jobs" / "TAVIRONSTREAM.bmp").ok);
    ASSERT_TRUE(decodeBmp(im->bytes.data(), im->bytes.size(), sent).ok);
    EXPECT_EQ(saved, sent);

    EXPECT_EQ(s.end(SIGTERM), 0);
    EXPECT_TRUE(a.closedWithin(2000));
    EXPECT_TRUE(b.closedWithin(2000));
}

TEST(Cli_Serve, withoutAFileTheEmptyRecordIsServed) {
    Served s({QStringLiteral("--log")});
    ASSERT_NE(s.port, 0) << s.p.readAllStandardError().toStdString();
    Peer a(s.port);
    ASSERT_TRUE(a.send("GetData\n"));
    EXPECT_EQ(a.line(), "DATA:[" + GetMessString(MT_NONE, ResultLabels{}) + "]");
    EXPECT_EQ(s.end(SIGINT), 0);
    const QString log = QString::fromUtf8(s.p.readAllStandardError());
    EXPECT_TRUE(log.contains(QStringLiteral("Connected: 127.0.0.1"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Message: GetData")));
}

TEST(Cli_Serve, usageAndListenErrors) {
    for (const std::vector<std::string>& a : {std::vector<std::string>{"--port", "70000"},
                                              {"--port"},
                                              {"--page", "Moon"},
                                              {"--run", "NoSuchButton", "x.png"},
                                              {"--run", "LineBtn", "x.png"},
                                              {"--run", "AnalyzeMaskbtn"},
                                              {"a.png", "b.png"},
                                              {"--idle-limit", "0"},
                                              {"--bogus"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(cli::runServe(a, TAVIRON_HOME_OUT, out, err), 2) << a[0];
        EXPECT_FALSE(err.str().empty());
    }
    std::ostringstream out, err;
    EXPECT_EQ(cli::runServe({"--help"}, TAVIRON_HOME_OUT, out, err), 0);
    EXPECT_NE(out.str().find("--save-root"), std::string::npos);

    // A listen that fails names the address and ends with 1; so does a missing file.
    QProcess p;
    p.start(Cli, {QStringLiteral("--home"), QStringLiteral(TAVIRON_HOME_OUT),
                  QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("192.0.2.1"),
                  QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("192.0.2.1:0"));
    p.start(Cli, {QStringLiteral("--home"), QStringLiteral(TAVIRON_HOME_OUT),
                  QStringLiteral("serve"), QStringLiteral("/no/such/file.png")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    // A save root that is a plain file is named at the start, before any client comes.
    QTemporaryDir tmp;
    const QString plain = tmp.filePath(QStringLiteral("plain"));
    QFile(plain).open(QIODevice::WriteOnly);
    p.start(Cli,
            {QStringLiteral("--home"), QStringLiteral(TAVIRON_HOME_OUT), QStringLiteral("serve"),
             QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
             QStringLiteral("0"), QStringLiteral("--save-root"), plain});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QByteArray why = p.readAllStandardError();
    EXPECT_TRUE(why.contains("not a folder")) << why.toStdString();
}

} // namespace
} // namespace taviron
