// Bad input and load: three registered and seven other clients flood the server with commands,
// garbage, NUL bytes, invalid UTF-8 and 1 MB lines; one client leaves in the middle of a
// picture. Every registered client gets every reply in order, the others get none.

#include <atomic>
#include <random>
#include <thread>

#include "server_fixture.h"

using namespace taviron;
using namespace taviron::testing_server;

namespace {

// The request stream of one client and the replies a registered client must get for it.
struct Script {
    std::string bytes;
    std::vector<char> replies; // 'D' a DATA line, 'I' an image message
};

Script makeScript(unsigned seed, int commands) {
    std::mt19937 rng(seed);
    Script s;
    const std::string junk[] = {"getdata\n",
                                " GetData\n",
                                std::string("Get\0Data\n", 9),
                                "\xff\xfe\xfd\n",
                                "GetDat\n",
                                "\r\n",
                                "\n",
                                "User:\xc3\x28\n",
                                "Networkname:x\n",
                                std::string("LocalUser:\0\0\0\n", 14)};
    for (int i = 0; i < commands; ++i) {
        const unsigned r = rng() % 100;
        if (r < 55) {
            s.bytes += (r % 2) ? "GetData\n" : "GetData\r\n";
            s.replies.push_back('D');
        } else if (r < 57) {
            s.bytes += "GetGraph\n";
            s.replies.push_back('I');
        } else if (r == 57 && i % 7 == 0) {
            s.bytes += std::string(1 << 20, 'G') + "\n"; // a 1 MB line: dropped
        } else {
            s.bytes += junk[rng() % std::size(junk)];
        }
    }
    return s;
}

// Sends the script in pieces of random size while another thread reads.
void sendInPieces(Peer& p, const std::string& bytes, unsigned seed) {
    std::mt19937 rng(seed);
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = std::min(bytes.size() - at, size_t(1 + rng() % 9000));
        if (!p.send(std::string_view(bytes).substr(at, n))) return;
        at += n;
    }
}

TEST_F(ServerTest, floodOfCommandsAndGarbageFromTenClients) {
    host.strip = gradient(33, 7, 5);
    // The scripts (megabytes) are made before the clients connect: on a busy machine making
    // them could outlast the idle limit of the clients that have not spoken yet.
    const int registeredCommands = 20000, otherCommands = 6000;
    std::vector<Script> scripts;
    for (int i = 0; i < 10; ++i)
        scripts.push_back(makeScript(unsigned(i + 1), i < 3 ? registeredCommands : otherCommands));
    auto peers = connect(10);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(peers[size_t(i)]->send("User:u\n"));
    ASSERT_TRUE(spinUntil([&] { return server->ContextIndex == 3; }));

    const std::string data = "DATA:[" + host.result + "]";
    const std::string image = "IMAGE:[" + host.result + "]";
    std::atomic<int> wrong{0}, answeredOthers{0};
    whileServing([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 10; ++i) {
            threads.emplace_back(
                [&, i] { sendInPieces(*peers[size_t(i)], scripts[size_t(i)].bytes, unsigned(i)); });
            if (i >= 3) continue;
            threads.emplace_back([&, i] {
                for (char kind : scripts[size_t(i)].replies) {
                    if (kind == 'D') {
                        if (peers[size_t(i)]->line(20000) != data) ++wrong;
                    } else {
                        auto im = peers[size_t(i)]->image(20000);
                        if (!im || im->head.rfind(image, 0) != 0 ||
                            im->bytes.size() != 54 + 100 * 7)
                            ++wrong;
                    }
                }
            });
        }
        for (auto& t : threads)
            t.join();
        for (int i = 3; i < 10; ++i)
            if (!peers[size_t(i)]->quietFor(50)) ++answeredOthers;
        return 0;
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(answeredOthers.load(), 0);
    EXPECT_TRUE(host.logged(QStringLiteral("Line too long")));
    for (const QString& l : host.logs)
        ASSERT_LE(l.size(), MaxLogLine);

    // A registered client leaves in the middle of a picture; the next one takes its place.
    ASSERT_TRUE(peers[0]->send("GetImg\nGetImg\n"));
    whileServing([&] { return peers[0]->line(); });
    peers[0]->close();
    ASSERT_TRUE(spinUntil([&] { return server->ContextIndex == 2; }));
    peers[9]->close();
    ASSERT_TRUE(spinUntil([&] { return server->connectionCount() == 8; }));
    auto next = connect(1);
    ASSERT_TRUE(next[0]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return next[0]->line(); }), data);
    EXPECT_EQ(server->ContextIndex, 3);
}

} // namespace
