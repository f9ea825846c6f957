// Client slots, connection limits, state texts and the server's lifetime.

#include "server_fixture.h"

using namespace taviron;
using namespace taviron::testing_server;

namespace {

// Which peer holds each slot: the index of the peer in 'peers', -1 for an empty slot.
std::vector<int> slotOwners(MeasurementServer& s, const std::vector<QString>& names) {
    std::vector<int> v;
    for (int i = 0; i < NUMCON + 1; ++i) {
        const TMyContext& k = s.MyContext[size_t(i)];
        int owner = -1;
        if (k.aContext)
            for (size_t n = 0; n < names.size(); ++n)
                if (k.aNetworkname == names[n]) owner = int(n);
        v.push_back(k.aContext && owner < 0 ? -2 : owner);
    }
    return v;
}

TEST_F(ServerTest, threeClientsRegisterInOrderAndTheRestAreOnlyLogged) {
    EXPECT_EQ(server->stateText(), QStringLiteral("TCPIP"));
    auto peers = connect(4);
    // Connecting takes no slot: a client registers with its first line.
    EXPECT_EQ(server->ContextIndex, 0);
    EXPECT_EQ(server->stateText(), QStringLiteral("TCPIP"));
    EXPECT_TRUE(host.logged(QStringLiteral("Connected: 127.0.0.1")));

    std::vector<QString> names;
    for (int i = 0; i < 4; ++i) {
        names.push_back(QStringLiteral("pc%1").arg(i));
        ASSERT_TRUE(peers[size_t(i)]->send("Networkname:" + names.back().toStdString() + "\n"));
        ASSERT_TRUE(spinUntil([&] { return host.logged("Message: Networkname:" + names.back()); }));
    }
    EXPECT_EQ(server->ContextIndex, 3);
    EXPECT_EQ(server->LastContext, -1); // the fourth spoke last, without a slot
    EXPECT_EQ(server->stateText(), QStringLiteral("TCPIP-con"));
    EXPECT_EQ(host.notices, std::vector<QString>{QStringLiteral("Maximum Clients connected!")});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server->MyContext[size_t(i)].aIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(server->MyContext[3].aContext, nullptr);

    // The fourth is logged, never answered.
    ASSERT_TRUE(peers[3]->send("GetData\n"));
    EXPECT_TRUE(spinUntil([&] { return host.logged(QStringLiteral("Message: GetData")); }));
    EXPECT_TRUE(whileServing([&] { return peers[3]->quietFor(100); }));
    EXPECT_EQ(server->LastContext, -1);
    EXPECT_EQ(slotOwners(*server, names), (std::vector<int>{0, 1, 2, -1}));

    // The first leaves: the others move up, the last slot empties.
    peers[0]->close();
    ASSERT_TRUE(spinUntil([&] { return server->ContextIndex == 2; }));
    EXPECT_TRUE(host.logged(QStringLiteral("Disconnected: 127.0.0.1")));
    EXPECT_EQ(server->LastContext, -1);
    EXPECT_EQ(slotOwners(*server, names), (std::vector<int>{1, 2, -1, -1}));

    // A new connection takes the freed place at the end; the fourth stays unregistered.
    auto late = connect(1);
    names.push_back(QStringLiteral("late"));
    ASSERT_TRUE(late[0]->send("Networkname:late\n"));
    ASSERT_TRUE(spinUntil([&] { return server->MyContext[2].aNetworkname == names.back(); }));
    EXPECT_EQ(slotOwners(*server, names), (std::vector<int>{1, 2, 4, -1}));
    ASSERT_TRUE(peers[3]->send("GetData\n"));
    EXPECT_TRUE(whileServing([&] { return peers[3]->quietFor(100); }));
    ASSERT_TRUE(late[0]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return late[0]->line(); }), "DATA:[" + host.result + "]");
}

TEST_F(ServerTest, theEleventhConnectionIsRefusedAndClosed) {
    auto peers = connect(10);
    Peer eleventh(port);
    ASSERT_TRUE(eleventh.connected());
    EXPECT_TRUE(whileServing([&] { return eleventh.closedWithin(3000); }));
    EXPECT_TRUE(host.logged(QStringLiteral("Refused: 127.0.0.1")));
    EXPECT_EQ(server->connectionCount(), 10);
    // A place freed by an unregistered connection is open again.
    peers[9]->close();
    ASSERT_TRUE(spinUntil([&] { return server->connectionCount() == 9; }));
    auto again = connect(1);
    EXPECT_EQ(server->connectionCount(), 10);
}

TEST_F(ServerTest, startingAgainKeepsClientsAndStoppingClosesThem) {
    auto peers = connect(2);
    for (auto& p : peers)
        ASSERT_TRUE(p->send("User:u\n"));
    ASSERT_TRUE(spinUntil([&] { return server->ContextIndex == 2; }));
    QString err;
    ASSERT_TRUE(server->start({QStringLiteral("127.0.0.1"), 0, root}, &err)) << err.toStdString();
    EXPECT_EQ(server->connectionCount(), 2);
    EXPECT_EQ(server->ContextIndex, 2);
    ASSERT_TRUE(peers[1]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return peers[1]->line(); }), "DATA:[" + host.result + "]");
    // All addresses on the same port: the old listener gives the port up, the clients stay.
    ASSERT_TRUE(server->start({QString(), port, root}, &err)) << err.toStdString();
    EXPECT_EQ(server->listenPort(), port);
    EXPECT_EQ(server->connectionCount(), 2);
    ASSERT_TRUE(peers[0]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return peers[0]->line(); }), "DATA:[" + host.result + "]");

    server->stop();
    EXPECT_FALSE(server->isActive());
    EXPECT_EQ(server->stateText(), QStringLiteral("NC"));
    EXPECT_EQ(host.states.back(), QStringLiteral("NC"));
    EXPECT_EQ(server->connectionCount(), 0);
    EXPECT_EQ(server->ContextIndex, 0);
    for (auto& p : peers)
        EXPECT_TRUE(whileServing([&] { return p->closedWithin(3000); }));
    Peer refused(port);
    EXPECT_FALSE(refused.connected());
}

TEST_F(ServerTest, destroyingTheServerClosesEveryConnection) {
    auto peers = connect(4);
    server.reset();
    for (auto& p : peers)
        EXPECT_TRUE(p->closedWithin(3000));
}

TEST_F(ServerTest, aFailedListenNamesAddressPortAndReason) {
    StubHost other;
    MeasurementServer second(other);
    QString err;
    EXPECT_FALSE(second.start({QStringLiteral("127.0.0.1"), port, root}, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << err.toStdString();
    EXPECT_FALSE(second.isActive());
    EXPECT_FALSE(second.start({QStringLiteral("no.such.address"), 0, root}, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("no.such.address"))) << err.toStdString();
    EXPECT_EQ(second.stateText(), QStringLiteral("NC"));
}

TEST_F(ServerTest, clientsThatNeverReadStopBeingReadNotTheServer) {
    auto peers = connect(2);
    // 10 pictures requested (39 MB), none read: the server stops taking this client's lines once
    // 16 MB wait, and still answers the other client at once.
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "GetImg\n";
    ASSERT_TRUE(peers[0]->send(many));
    spinFor(300);
    EXPECT_LT(host.shown, 10);
    ASSERT_TRUE(peers[1]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return peers[1]->line(); }), "DATA:[" + host.result + "]");
    // Reading drains the replies and the rest of the lines run.
    const int got = whileServing([&] {
        int n = 0;
        while (n < 10 && peers[0]->image())
            ++n;
        return n;
    });
    EXPECT_EQ(got, 10);
    EXPECT_EQ(host.shown, 10);
}

} // namespace
