#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "db_fixture.h"

namespace taviron::testing {

namespace {

std::string& reason() {
    static std::string r;
    return r;
}

QString findBin() {
    QString fromPath = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
    if (!fromPath.isEmpty()) return QFileInfo(fromPath).absolutePath();
    const QDir base(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v :
         base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        if (QFile::exists(base.filePath(v + QStringLiteral("/bin/pg_ctl"))))
            return base.filePath(v + QStringLiteral("/bin"));
    return {};
}

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Runs a server program, as "nobody" when we are root.
bool runPg(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    if (geteuid() == 0) {
        p.setProgram(QStringLiteral("runuser"));
        p.setArguments(QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                   QStringLiteral("--"), program} +
                       args);
    } else {
        p.setProgram(program);
        p.setArguments(args);
    }
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

const std::string& PgServer::skipReason() {
    return reason();
}

PgServer* PgServer::instance() {
    static std::unique_ptr<PgServer> server = [] {
        ensureCoreApp();
        auto s = std::make_unique<PgServer>();
        if (!s->start()) s.reset();
        return s;
    }();
    return server.get();
}

bool PgServer::start() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        reason() = "PostgreSQL tests skipped: Qt's QPSQL driver is not installed";
        return false;
    }
    bin_ = findBin();
    if (bin_.isEmpty()) {
        reason() = "PostgreSQL tests skipped: initdb and pg_ctl not found";
        return false;
    }
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/taviron-pg-XXXXXX"));
    if (!dir_->isValid()) {
        reason() = "PostgreSQL tests skipped: no temporary folder";
        return false;
    }
    const QString root = dir_->path();
    if (geteuid() == 0) {
        // The server runs as nobody and must own its folder.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("nobody"), root});
    }
    QFile::setPermissions(root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString data = root + QStringLiteral("/data");
    QString out;
    if (!runPg(bin_ + QStringLiteral("/initdb"),
               {QStringLiteral("-D"), data, QStringLiteral("-A"), QStringLiteral("trust"),
                QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--no-sync")},
               &out)) {
        reason() = "PostgreSQL tests skipped: initdb failed: " + out.toStdString();
        return false;
    }
    port_ = freePort();
    const QString opts = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                        "-c full_page_writes=off -c synchronous_commit=off")
                             .arg(port_)
                             .arg(root);
    if (!runPg(bin_ + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), data, QStringLiteral("-o"), opts, QStringLiteral("-l"),
                root + QStringLiteral("/log"), QStringLiteral("-w"), QStringLiteral("start")},
               &out)) {
        reason() = "PostgreSQL tests skipped: the server did not start: " + out.toStdString();
        return false;
    }
    running_ = true;
    return true;
}

PgServer::~PgServer() {
    if (running_)
        runPg(bin_ + QStringLiteral("/pg_ctl"),
              {QStringLiteral("-D"), dir_->path() + QStringLiteral("/data"), QStringLiteral("-m"),
               QStringLiteral("immediate"), QStringLiteral("stop")});
}

QString PgServer::newDatabase() {
    const QString name = QStringLiteral("t%1_%2")
                             .arg(++counter_)
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QString conn = QStringLiteral("pg_admin_") + name;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port_);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return QStringLiteral("postgresql://127.0.0.1:%1/%2?user=postgres").arg(port_).arg(name);
}

} // namespace taviron::testing
