// What attackers and careless clients tried: folders swapped for links during saves, clients
// that half-close after their commands, idle connections that hold the slots.

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "files/image_files.h"
#include "server_fixture.h"

using namespace taviron;
using namespace taviron::testing_server;
namespace fs = std::filesystem;

namespace {

// Tests for saves under a root folder and for connections the server must end by itself. One
// thread swaps a folder with a link to a place outside the root, using renameat2 with
// RENAME_EXCHANGE, while SaveRoot::save writes into that folder; afterwards no file may lie
// outside and no temporary file may be left. Other tests check that a root which is a plain file
// stops start, that a client which half-closes gets every reply before the server closes, and that
// silent or half-line connections are closed without holding a registered context.
int exchangeNames(int dir, const char* a, const char* b) {
    return ::renameat2(dir, a, dir, b, RENAME_EXCHANGE);
}

// Every file below dir (links not followed).
std::vector<fs::path> filesBelow(const fs::path& dir) {
    std::vector<fs::path> v;
    // recursive_directory_iterator does not follow directory links by default, so a link such as
    // "swap" shows up here as an entry and is not descended into.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory() || e.is_symlink()) v.push_back(e.path());
    return v;
}

TEST(Server_SaveRoot, aFolderSwappedForALinkDuringSavesNeverSendsAFileOutside) {
    QTemporaryDir tmp;
    const fs::path base = tmp.path().toStdString();
    const fs::path root = base / "root", outside = base / "outside";
    fs::create_directories(root / "sub");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, root / "swap");

    SaveRoot saveRoot;
    ASSERT_TRUE(saveRoot.open(QString::fromStdString(root.string())));
    const std::vector<uint8_t> bytes = encodeBmp(gradient(32, 16, 4));
    // The root's descriptor lets renameat2 swap the two names relative to the root in a single
    // call.
    const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(rootFd, 0);

    // One thread exchanges the folder "sub" and the link "swap" as fast as it can while saves
    // into "sub" run, for about a second.
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    // Each successful exchange counts once; the two names flip between being a folder and being a
    // link, so a save into "sub" may meet either.
    std::thread swapper([&] {
        while (!stop)
            if (exchangeNames(rootFd, "sub", "swap") == 0) ++swaps;
    });
    int saved = 0, refused = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < end) {
        QString why;
        if (saveRoot.save(QStringLiteral("sub"), StreamFileName, bytes, &why))
            ++saved;
        else
            ++refused;
    }
    stop = true;
    swapper.join();
    // Put "sub" back into place, whatever the last exchange left.
    if (fs::is_symlink(root / "sub")) exchangeNames(rootFd, "sub", "swap");
    ::close(rootFd);

    // More than 100 swaps shows the race really ran while saves were going on.
    EXPECT_GT(swaps.load(), 100);
    EXPECT_GT(saved, 0);
    EXPECT_TRUE(filesBelow(outside).empty()) << filesBelow(outside).front();
    for (const fs::path& p : filesBelow(root)) {
        // Every regular file under the root must carry the stream file name, and none may be a
        // leftover temporary name from an interrupted save.
        EXPECT_FALSE(isAtomicTempName(p.filename().string())) << p; // no orphan temporary file
        if (!fs::is_symlink(p)) {
            EXPECT_EQ(p.filename(), StreamFileName) << p;
        }
    }
}

TEST(Server_SaveRoot, aRootThatIsNoFolderStopsTheStart) {
    app();
    QTemporaryDir tmp;
    const QString plain = tmp.filePath(QStringLiteral("plain"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    StubHost host;
    MeasurementServer server(host);
    QString err;
    // The third start value is a plain file, so start must fail, leave the server inactive and put
    // both the path and "not a folder" into the error.
    EXPECT_FALSE(server.start({QStringLiteral("127.0.0.1"), 0, plain}, &err));
    EXPECT_FALSE(server.isActive());
    EXPECT_TRUE(err.contains(plain) && err.contains(QStringLiteral("not a folder")))
        << err.toStdString();
}

// --- half-closed clients --------------------------------------------------------------------

TEST_F(ServerTest, aClientThatStopsSendingGetsEveryReplyThenTheServerCloses) {
    struct Mix {
        const char* name;
        std::string lines;
        int dataLines, images, okLines;
    };
    auto times = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    // The expected counts follow from the commands: in "saves and pictures" GetMess and SaveImg
    // each give an image plus an OK line, GetGraph an image, SaveMess an OK line, so 3 images and
    // 3 OKs; in the last case only the line ended by CR LF is answered.
    const Mix mixes[] = {
        {"five GetData", times("GetData\n", 5), 5, 0, 0},
        {"GetData and GetImg", times("GetData\nGetImg\n", 25), 25, 25, 0},
        {"saves and pictures", "User:x\nSaveMess sub\nGetMess\nSaveImg  sub\nGetGraph\n", 0, 3, 3},
        {"last line without LF", "GetData\r\nGetData", 1, 0, 0},
    };
    for (const Mix& m : mixes) {
        SCOPED_TRACE(m.name);
        auto peers = connect(1);
        Peer& p = *peers[0];
        ASSERT_TRUE(p.send(m.lines));
        // A half-close: the server sees end of input after these lines but must still answer all
        // of them.
        p.shutdownWrite();
        struct Got {
            int data = 0, images = 0, ok = 0, other = 0;
            bool closed = false;
        };
        const Got got = whileServing([&] {
            Got g;
            const std::string data = "DATA:[" + host.result + "]";
            const std::string ok = "SaveMessOK:[" + host.result + "]";
            const int expected = m.dataLines + m.images + m.okLines;
            while (g.data + g.images + g.ok + g.other < expected) {
                // An image message starts with its line; read it whole.
                auto im = p.image(10000);
                if (!im) break;
                if (im->head == data)
                    ++g.data;
                else if (im->head == ok)
                    ++g.ok;
                else if (im->head.rfind("IMAGE:[", 0) == 0 && !im->bytes.empty())
                    ++g.images;
                else
                    ++g.other;
            }
            // After the last reply the server has to close the connection on its own, as the
            // client sends nothing more.
            g.closed = p.closedWithin(3000);
            return g;
        });
        EXPECT_EQ(got.data, m.dataLines);
        EXPECT_EQ(got.images, m.images);
        EXPECT_EQ(got.ok, m.okLines);
        EXPECT_EQ(got.other, 0);
        EXPECT_TRUE(got.closed);
        ASSERT_TRUE(spinUntil([&] { return server->connectionCount() == 0; }));
        // After the close, ContextIndex falls back to 0.
        EXPECT_EQ(server->ContextIndex, 0);
    }
}

// --- idle connections -----------------------------------------------------------------------

TEST_F(ServerTest, idleConnectionsAreClosedAndNeverTakeTheSlots) {
    QString err;
    // The server is started again here with a fourth value of 200; the later 400 ms wait is taken
    // as past this limit.
    ASSERT_TRUE(server->start({QStringLiteral("127.0.0.1"), 0, root, 200}, &err))
        << err.toStdString();
    auto idle = connect(3);
    // Half a line with no line end counts as no command, so this client is closed as idle like the
    // three silent ones.
    Peer partial(port); // sends half a line and no more
    ASSERT_TRUE(partial.send("GetDa"));
    ASSERT_TRUE(spinUntil([&] { return server->connectionCount() == 4; }));
    // A fourth client is served at once: the silent three hold no slot.
    auto user = connect(1);
    ASSERT_TRUE(user[0]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return user[0]->line(); }), "DATA:[" + host.result + "]");
    // Only the client that sent a command took a context; the four silent connections did not.
    EXPECT_EQ(server->ContextIndex, 1);

    for (auto& p : idle)
        EXPECT_TRUE(whileServing([&] { return p->closedWithin(3000); }));
    EXPECT_TRUE(whileServing([&] { return partial.closedWithin(3000); }));
    EXPECT_TRUE(host.logged(QStringLiteral("Closed for idling")));
    ASSERT_TRUE(spinUntil([&] { return server->connectionCount() == 1; }));

    // The client that spoke stays, long past the limit.
    spinFor(400);
    ASSERT_TRUE(user[0]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return user[0]->line(); }), "DATA:[" + host.result + "]");
}

} // namespace
