#pragma once
// Databases for the store tests: a fresh SQLite file, or a fresh database on a PostgreSQL server
// started for the test program (when its programs and Qt's driver are present).

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "database/db_error.h"
#include "imaging/plane.h"

namespace taviron::testing {

// Qt's SQL drivers are plugins, loaded only with an application object.
inline void ensureCoreApp() {
    static int argc = 1;
    static char name[] = "test_database";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A PostgreSQL server in a temporary folder, run as "nobody" (the server refuses root), with
// trust authentication on a free loopback port and its socket in the folder. Started once per
// test program; stopped at exit even after failures.
class PgServer {
public:
    // The running server, or nullptr with the reason in skipReason().
    static PgServer* instance();
    static const std::string& skipReason();
    // A new empty database; its key value ("postgresql://...").
    QString newDatabase();
    ~PgServer();

private:
    bool start();
    std::unique_ptr<QTemporaryDir> dir_;
    QString bin_;
    int port_ = 0;
    int counter_ = 0;
    bool running_ = false;
};

// A camera-size working picture with a pattern that depends on seed.
inline Plane testPicture(int seed) {
    Plane p(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            const uint32_t v = uint32_t((x * 7 + y * 13 + seed * 101) % 10001);
            p.setValue(x, y, v);
        }
    return p;
}

} // namespace taviron::testing
