// The network server in the window: started from the configuration, the switch, the table,
// the log, status panel 7, pictures shown by commands, busy analyses, and exit with clients.

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>

#include "../server/peer_client.h"
#include "server/measurement_server.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/server_page.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;
using namespace taviron::testing_server;

namespace {

// Builds a main window in a new temporary program folder whose configuration file holds only the
// given text, then runs the first activation, which starts the server or leaves it off according
// to the TCPIP keys.
struct ServedWindow {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    explicit ServedWindow(const QByteArray& ini) {
        app();
        home.writeFile(QStringLiteral("TAVIRON.INI"), ini);
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    }
    ServerPage& page() { return *w->serverPage(); }
    MeasurementServer& server() { return page().server(); }
    // The port the server actually listens on, so tests configured with TCPIPPORT=0 connect to
    // whatever port it was given.
    uint16_t port() { return server().listenPort(); }
};

// Server on, bound to the loopback address, with port 0 so each window listens on its own free
// port and tests do not collide.
const QByteArray On = "[TAVIRON]\nTCPIP=1\nTCPIPBIND=127.0.0.1\nTCPIPPORT=0\n";

TEST(Ui_Server, keyStartsTheServerAtActivationAndTheBoxSwitchesIt) {
    ServedWindow off("[TAVIRON]\nTCPIP=0\nTCPIPBIND=127.0.0.1\nTCPIPPORT=0\n");
    EXPECT_FALSE(off.server().isActive());
    EXPECT_FALSE(off.page().TCPIPActivate->isChecked());
    EXPECT_EQ(off.w->status(7), QStringLiteral("NC"));

    ServedWindow s(On);
    EXPECT_TRUE(s.server().isActive());
    EXPECT_TRUE(s.page().TCPIPActivate->isChecked());
    // Started from the key alone: the server runs although its page has never been shown.
    EXPECT_FALSE(s.page().isVisible());
    EXPECT_EQ(s.w->status(7), QStringLiteral("TCPIP"));
    EXPECT_TRUE(QFileInfo(s.home.path() + QStringLiteral("/TCPIP")).isDir()); // the save root

    // Each click on the box switches the server, and status panel 7 follows it between "NC" and
    // "TCPIP".
    s.page().TCPIPActivate->click(); // off
    EXPECT_FALSE(s.server().isActive());
    EXPECT_EQ(s.w->status(7), QStringLiteral("NC"));
    s.page().TCPIPActivate->click(); // on again
    EXPECT_TRUE(s.server().isActive());
    EXPECT_EQ(s.w->status(7), QStringLiteral("TCPIP"));
    // The test button fills the address label and the listen label; the latter names the bind
    // address with the port really in use.
    s.page().TCPIPTest->click();
    EXPECT_FALSE(s.page().IPAddressLabel->text().isEmpty());
    EXPECT_TRUE(
        s.page().ListenLabel->text().contains(QStringLiteral("127.0.0.1:%1").arg(s.port())));
}

TEST(Ui_Server, aFailedListenClearsTheBox) {
    // A bind address that cannot be listened on here: the server stays off and the box is cleared,
    // but the listen label still names the address and port that were tried.
    ServedWindow s("[TAVIRON]\nTCPIP=1\nTCPIPBIND=192.0.2.1\nTCPIPPORT=50000\n");
    EXPECT_FALSE(s.server().isActive());
    EXPECT_FALSE(s.page().TCPIPActivate->isChecked());
    EXPECT_EQ(s.w->status(7), QStringLiteral("NC"));
    EXPECT_TRUE(s.page().ListenLabel->text().contains(QStringLiteral("192.0.2.1:50000")));
}

TEST(Ui_Server, tableLogAndPanelFollowTheClients) {
    ServedWindow s(On);
    Peer a(s.port()), b(s.port());
    ASSERT_TRUE(a.send("Networkname:<b>PC1</b>\nUser:anna\n"));
    ASSERT_TRUE(b.send("LocalUser:bob\n"));
    QTableWidget* g = s.page().ConnectionsGrid;
    // The table is filled from server events, so the event loop is run until both rows show what
    // the clients sent.
    ASSERT_TRUE(spinUntil([&] {
        return g->item(1, 2)->text() == QStringLiteral("anna") &&
               g->item(2, 3)->text() == QStringLiteral("bob");
    }));
    // Row 0 is the header and leaves ten client rows; here the first client lands in row 1 and the
    // second in row 2.
    EXPECT_EQ(g->rowCount(), 11);
    EXPECT_EQ(g->columnCount(), 4);
    EXPECT_EQ(g->columnWidth(0), 109);
    EXPECT_EQ(g->rowHeight(0), 18);
    const QStringList head = {"IP-Address", "Network Name", "User Login", "Local User"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(g->item(0, c)->text(), head[c]);
    EXPECT_EQ(g->item(1, 0)->text(), QStringLiteral("127.0.0.1"));
    // The network name is kept as sent, markup included, and is not rendered.
    EXPECT_EQ(g->item(1, 1)->text(), QStringLiteral("<b>PC1</b>")); // plain text, as sent
    // The current row is the server's LastContext shifted by one for the header row.
    EXPECT_EQ(g->currentRow(), s.server().LastContext + 1);
    EXPECT_EQ(s.w->status(7), QStringLiteral("TCPIP-con"));
    ASSERT_TRUE(spinUntil([&] {
        return s.page().TCPIPMemo->toPlainText().contains(QStringLiteral("Message: LocalUser:bob"));
    }));
    EXPECT_TRUE(s.page().TCPIPMemo->toPlainText().contains(QStringLiteral("Connected: 127.0.0.1")));

    // When the first client leaves, the rows close up: the second client's entry moves to row 1
    // and row 2 is emptied.
    a.close();
    ASSERT_TRUE(spinUntil([&] { return g->item(1, 3)->text() == QStringLiteral("bob"); }));
    EXPECT_EQ(g->item(2, 0)->text(), QString());
    b.close();
    ASSERT_TRUE(spinUntil([&] { return s.w->status(7) == QStringLiteral("TCPIP"); }));
}

TEST(Ui_Server, theLogKeepsItsLastLines) {
    ServedWindow s("[TAVIRON]\n");
    for (int i = 0; i < 6000; ++i)
        s.page().addLog(QStringLiteral("line %1").arg(i));
    ASSERT_TRUE(spinUntil([&] { return s.page().TCPIPMemo->blockCount() == 5000; }));
    EXPECT_EQ(s.page().TCPIPMemo->document()->firstBlock().text(), QStringLiteral("line 1000"));
    EXPECT_EQ(s.page().TCPIPMemo->document()->lastBlock().text(), QStringLiteral("line 5999"));
}

TEST(Ui_Server, getImgShowsTheSmoothedPictureAndBusyAnalysesHoldCommands) {
    ServedWindow s(On);
    const QImage before = s.w->AnalyseImage->image();
    Peer a(s.port());
    ASSERT_TRUE(a.send("GetImg\n"));
    // whileServing runs the event loop while the peer waits for the image reply.
    auto im = whileServing([&] { return a.image(); });
    ASSERT_TRUE(im);
    EXPECT_EQ(im->bytes.size(), 3932214u);
    EXPECT_NE(s.w->AnalyseImage->image(), before);
    // The window shows the same picture that was streamed, the work buffer's dbmp passed through
    // streamImage and planeToImage.
    EXPECT_EQ(s.w->AnalyseImage->image(), planeToImage(streamImage(s.w->wb.dbmp)));

    // While the window is busy, GetData gets no answer for 150 ms; it is held, not dropped, and
    // the DATA reply arrives once busy is cleared.
    s.w->busy(true);
    ASSERT_TRUE(a.send("GetData\n"));
    EXPECT_TRUE(whileServing([&] { return a.quietFor(150); }));
    s.w->busy(false);
    EXPECT_EQ(whileServing([&] { return a.line(); }), "DATA:[" + s.w->serverResultLine() + "]");
}

TEST(Ui_Server, closingTheWindowWithClientsConnectedClosesThem) {
    ServedWindow s(On);
    Peer a(s.port()), b(s.port());
    ASSERT_TRUE(spinUntil([&] { return s.server().connectionCount() == 2; }));
    // Destroying the window with two clients connected must close each connection within 2000 ms.
    s.w.reset();
    EXPECT_TRUE(a.closedWithin(2000));
    EXPECT_TRUE(b.closedWithin(2000));
}

} // namespace
