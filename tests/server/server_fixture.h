/*
 * Sets up server tests with one shared QCoreApplication, a picture generator that gives fixed,
 * repeatable output, a host stub that records what it is told, and a fixture that starts a
 * MeasurementServer on 127.0.0.1. The server reads its answers from StubHost's fields and reports
 * logs, state texts, notices and shown pictures back into its vectors, so a test can set fields
 * before a request and check the records after it. SetUp must create the application before the
 * server and asks for port 0, so the system picks a free port, which listenPort then reports. The
 * server is declared after the host and is reset in TearDown, so it is gone before the host it
 * refers to.
 */
#pragma once
// A stub host and a running server on a free localhost port.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/plane.h"
#include "peer_client.h"
#include "server/measurement_server.h"

namespace taviron::testing_server {

inline QCoreApplication& app() {
    // The arguments are static because QCoreApplication keeps references to argc and argv, which
    // must stay valid as long as the application exists.
    static int argc = 1;
    static char name[] = "test_server";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv); // lives for the whole program
    return *a;
}

// A gradient picture so that smoothing and row order show.
inline Plane gradient(int w, int h, int seed) {
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For x=1, y=2, seed=1 the first channel is 7+6+1=14, the second (1^2)+1=4, and the
            // third is 0 for columns 0-3 and 200 for columns 4-7, repeating every 8 columns. The &
            // 0xFF and the uint8_t casts wrap larger sums.
            p.at(x, y, 0) = uint8_t((x * 7 + y * 3 + seed) & 0xFF);
            p.at(x, y, 1) = uint8_t((x ^ y) + seed);
            p.at(x, y, 2) = uint8_t(((x / 4) % 2) * 200);
        }
    return p;
}

struct StubHost : ServerHost {
    // Tests expect a GetData reply of "DATA:[" + result + "]", so changing this text changes every
    // such expectation.
    std::string result = "A\t12.5\t48.0\t";
    Plane dbmp = gradient(ImWidth, ImHeight, 1);
    Plane view = gradient(64, 48, 2);
    Plane strip = gradient(260, 120, 3);
    bool busy = false;
    int shown = 0;
    Plane lastShown;
    std::vector<QString> logs;
    std::vector<QString> states;
    std::vector<QString> notices;

    std::string serverResultLine() override { return result; }
    // Returned by reference, so the plane must be a member that outlives the call and not a
    // temporary.
    const Plane& serverDisplayPlane() override { return dbmp; }
    Plane serverViewPicture() override { return view; }
    Plane serverStripPicture() override { return strip; }
    // Besides counting and keeping the picture, the stub replaces view, so a later
    // serverViewPicture returns the picture shown last.
    void serverShowInView(const Plane& p) override {
        ++shown;
        lastShown = p;
        view = p;
    }
    bool serverBusy() override { return busy; }
    void serverLog(const QString& l) override { logs.push_back(l); }
    void serverStateChanged(const QString& s) override { states.push_back(s); }
    void serverNotice(const QString& t) override { notices.push_back(t); }

    bool logged(const QString& start) const {
        for (const QString& l : logs)
            if (l.startsWith(start)) return true;
        return false;
    }
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(tmp.isValid());
        root = tmp.filePath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/sub"));
        server = std::make_unique<MeasurementServer>(host);
        QString err;
        // Port 0 lets the system choose the port. Root already contains a sub folder, so tests can
        // use a nested path.
        ASSERT_TRUE(server->start({QStringLiteral("127.0.0.1"), 0, root}, &err))
            << err.toStdString();
        port = server->listenPort();
    }
    void TearDown() override { server.reset(); }

    // Connects n peers and waits until the server has taken them.
    std::vector<std::unique_ptr<Peer>> connect(int n) {
        std::vector<std::unique_ptr<Peer>> v;
        const int before = server->connectionCount();
        for (int i = 0; i < n; ++i) {
            v.push_back(std::make_unique<Peer>(port));
            // Waiting for each peer before opening the next keeps the count check exact. EXPECT
            // rather than ASSERT still returns every peer when one is not taken in time.
            EXPECT_TRUE(spinUntil([&] { return server->connectionCount() == before + i + 1; }));
        }
        return v;
    }

    QTemporaryDir tmp;
    QString root;
    StubHost host;
    std::unique_ptr<MeasurementServer> server;
    uint16_t port = 0;
};

} // namespace taviron::testing_server
