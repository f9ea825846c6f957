// The protocol as a peer speaks it: command words, replies, image messages, saving.

#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include "files/image_files.h"
#include "server_fixture.h"

using namespace taviron;
using namespace taviron::testing_server;

namespace {

// Tests of the line protocol as a peer sees it. Each test connects Peer objects to the fixture's
// server, sends lines and reads replies in a thread started by whileServing while the test thread
// runs the event loop. They cover which command words are recognised, the BMP image message and
// its row padding, when the result line is read, saves into folders below the root and refusals
// outside it, replacing a link at the file name, dropping overlong lines, holding lines while the
// host is busy, cutting names to 255 characters, and the text helpers. Reply lists what a peer
// reads after one line.
enum Reply { None, Data, Image, ImageOk, Ok };

struct Case {
    const char* line;
    Reply reply;
};

// What a peer reads after one line; then a "GetData" marks the end, so a line with no reply
// shows as the marker coming first.
TEST_F(ServerTest, commandWordsAtTheLineStartAreRecognisedCaseSensitively) {
    // Recognition is by prefix at the line start and case-sensitive: "GetDataX" answers like
    // GetData, while a leading space, lower case or an inner space gives nothing.
    const Case cases[] = {
        {"GetData", Data},         {"GetDataX", Data},
        {" GetData", None},        {"getdata", None},
        {"xGetData", None},        {"GetImg", Image},
        {"GetImgPlease", Image},   {"GetGraph", Image},
        {"GetMess", ImageOk},      {"SaveMess sub", Ok},
        {"SaveImg  sub", ImageOk}, {"SaveGraphsub", Image},
        {"Networkname:PC1", None}, {"User:anna", None},
        {"LocalUser:bob", None},   {"", None},
        {"GETIMG", None},          {"Get Data", None},
    };
    auto peers = connect(1);
    Peer& p = *peers[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line is followed by a GetData marker, so a line without a reply shows up as the
        // marker's DATA line coming first.
        ASSERT_TRUE(p.send(std::string(c.line) + "\r\nGetData\n"));
        const std::string data = "DATA:[" + host.result + "]";
        const bool ok = whileServing([&] {
            if (c.reply == Image || c.reply == ImageOk) {
                auto im = p.image();
                // The head must end in the byte count that actually followed, here compared with
                // the number of bytes read.
                if (!im ||
                    im->head != "IMAGE:[" + host.result + "]" + std::to_string(im->bytes.size()))
                    return false;
            }
            if (c.reply == ImageOk || c.reply == Ok)
                if (p.line() != "SaveMessOK:[" + host.result + "]") return false;
            if (c.reply == Data && p.line() != data) return false;
            return p.line() == data; // the marker
        });
        EXPECT_TRUE(ok);
    }
}

// 3932214 = 54 header bytes + 1280 × 1024 × 3 bytes of 24-bit pixels; the checks read the BMP
// header's size at 2, pixel offset at 10, width at 18, height at 22 and bit depth at 28.
TEST_F(ServerTest, imageMessageIsTheSmoothedDisplayPlaneAsBmp) {
    auto peers = connect(1);
    ASSERT_TRUE(peers[0]->send("GetImg\n"));
    auto im = whileServing([&] { return peers[0]->image(); });
    ASSERT_TRUE(im);
    EXPECT_EQ(im->head, "IMAGE:[" + host.result + "]3932214");
    ASSERT_EQ(im->bytes.size(), 3932214u);
    const uint8_t* b = im->bytes.data();
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b + 2), 3932214u);
    EXPECT_EQ(le32(b + 10), 54u);
    EXPECT_EQ(le32(b + 18), 1280u);
    EXPECT_EQ(le32(b + 22), 1024u);
    EXPECT_EQ(b[28], 24);
    // Pixels: dbmp smoothed twice, bottom row first; and that picture is shown in the view.
    const Plane expect = streamImage(host.dbmp);
    EXPECT_NE(expect, host.dbmp);
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(host.lastShown, expect);
    Plane back;
    ASSERT_TRUE(decodeBmp(b, im->bytes.size(), back).ok);
    EXPECT_EQ(back, expect);
}

TEST_F(ServerTest, oddWidthPicturesHavePaddedRows) {
    // 263 × 3 = 789 bytes, rounded up to a multiple of 4 = 792, so the file is 54 + 792 × 5 = 4014
    // bytes.
    host.strip = gradient(263, 5, 9); // 789 bytes a row, padded to 792
    auto peers = connect(1);
    ASSERT_TRUE(peers[0]->send("GetGraph\n"));
    auto im = whileServing([&] { return peers[0]->image(); });
    ASSERT_TRUE(im);
    EXPECT_EQ(im->bytes.size(), 54u + 792u * 5u);
    Plane back;
    ASSERT_TRUE(decodeBmp(im->bytes.data(), im->bytes.size(), back).ok);
    EXPECT_EQ(back, host.strip);
}

// The result is read when the reply is written, so changing host.result between commands changes
// the next reply.
TEST_F(ServerTest, resultLineIsTakenWhenTheReplyIsWritten) {
    auto peers = connect(1);
    host.result = "A\tfirst\t";
    ASSERT_TRUE(peers[0]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return peers[0]->line(); }), "DATA:[A\tfirst\t]");
    host.result = "Fµm\t2\t"; // UTF-8 passes as it is
    ASSERT_TRUE(peers[0]->send("GetData\n"));
    EXPECT_EQ(whileServing([&] { return peers[0]->line(); }), "DATA:[Fµm\t2\t]");
}

// --- saving ---------------------------------------------------------------------------------

TEST_F(ServerTest, saveCommandsWriteIntoFoldersOfTheRoot) {
    struct SaveCase {
        const char* line;
        const char* folder; // below the root
        Reply reply;
    };
    // Backslashes, a trailing separator and an empty name all resolve inside the root; the empty
    // name means the root itself.
    const SaveCase cases[] = {
        {"SaveMess sub", "sub", Ok},
        {"SaveMess\\sub\\", "sub", Ok},
        {"SaveImg  sub", "sub", ImageOk},
        {"SaveGraphsub", "sub", Image},
        {"SaveMess ", "", Ok}, // the root itself
    };
    auto peers = connect(1);
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.line);
        const QString fn =
            root + u'/' + QLatin1String(c.folder) + QStringLiteral("/TAVIRONSTREAM.bmp");
        QFile::remove(fn);
        ASSERT_TRUE(peers[0]->send(std::string(c.line) + "\n"));
        const bool ok = whileServing([&] {
            if (c.reply == Image || c.reply == ImageOk)
                if (!peers[0]->image()) return false;
            if (c.reply == Ok || c.reply == ImageOk)
                return peers[0]->line() == "SaveMessOK:[" + host.result + "]";
            return true;
        });
        EXPECT_TRUE(ok);
        Plane saved;
        ASSERT_TRUE(LoadBmpFile(saved, fn.toStdString()).ok);
        // Which plane lands in the file depends on the command: SaveImg the last shown picture,
        // SaveGraph the strip, SaveMess the view.
        const Plane& expect = QByteArray(c.line).startsWith("SaveImg")     ? host.lastShown
                              : QByteArray(c.line).startsWith("SaveGraph") ? host.strip
                                                                           : host.view;
        EXPECT_EQ(saved, expect);
    }
    // An absolute folder inside the root is taken as well.
    QFile::remove(root + QStringLiteral("/sub/TAVIRONSTREAM.bmp"));
    ASSERT_TRUE(peers[0]->send("SaveMess " + (root + QStringLiteral("/sub")).toStdString() + "\n"));
    EXPECT_EQ(whileServing([&] { return peers[0]->line(); }), "SaveMessOK:[" + host.result + "]");
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/sub/TAVIRONSTREAM.bmp")));
}

// Parent steps, absolute outside paths, a link "away" that points outside, a missing folder, a
// drive path and a control byte must all be refused.
TEST_F(ServerTest, foldersOutsideTheRootAreRefusedWithAnErrorReply) {
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/away")));
    const std::string cases[] = {
        "SaveMess ..",          "SaveMess sub/../..",
        "SaveMess ..\\outside", "SaveMess " + outside.toStdString(),
        "SaveMess away",        "SaveMess missing",
        "SaveMess C:\\Temp",    std::string("SaveMess sub\x01x"),
        "SaveImg  ../outside",  "SaveGraph../outside",
    };
    auto peers = connect(1);
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        host.logs.clear();
        ASSERT_TRUE(peers[0]->send(c + "\nGetData\n"));
        // The refused save answers with its reason and nothing else (no image, no "SaveMessOK"),
        // then the marker's reply follows.
        const std::string error =
            whileServing([&] { return peers[0]->line(); }).value_or(std::string());
        ASSERT_FALSE(error.empty());
        EXPECT_EQ(error.rfind("SaveError:[", 0), 0u) << error;
        EXPECT_EQ(error.back(), ']');
        // The control byte of the folder name must not be echoed in the error reply.
        EXPECT_EQ(error.find('\x01'), std::string::npos);
        EXPECT_EQ(whileServing([&] { return peers[0]->line(); }), "DATA:[" + host.result + "]");
        EXPECT_TRUE(host.logged(QStringLiteral("Save failed: ")));
        // A refused SaveImg shows no picture in the view.
        EXPECT_EQ(host.shown, 0);
    }
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("TAVIRONSTREAM.bmp"))));
}

// A link standing at the file's name is replaced by a real file; the file it pointed to keeps its
// content.
TEST_F(ServerTest, aLinkNamedLikeTheFileIsReplacedNotWrittenThrough) {
    const QString target = tmp.filePath(QStringLiteral("precious.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString fn = root + QStringLiteral("/sub/TAVIRONSTREAM.bmp");
    ASSERT_TRUE(QFile::link(target, fn));
    auto peers = connect(1);
    ASSERT_TRUE(peers[0]->send("SaveMess sub\n"));
    EXPECT_EQ(whileServing([&] { return peers[0]->line(); }), "SaveMessOK:[" + host.result + "]");
    EXPECT_FALSE(QFileInfo(fn).isSymLink());
    Plane saved;
    EXPECT_TRUE(LoadBmpFile(saved, fn.toStdString()).ok);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

// --- lines ----------------------------------------------------------------------------------

TEST_F(ServerTest, overlongLinesAreDroppedUpToTheirLineEnd) {
    auto peers = connect(1);
    std::string big = "GetData" + std::string(70000, 'x');
    // The long line in pieces, a line of exactly the limit, then a normal command.
    std::string exact = "GetData" + std::string(size_t(MaxLineBytes) - 7, 'y');
    ASSERT_TRUE(peers[0]->send(big.substr(0, 30000)));
    // The event loop runs between the two halves, so the server has to keep dropping across
    // separate reads until the line end.
    spinFor(20);
    // The limit counts the line without its end: CR LF after a line of the limit is fine.
    ASSERT_TRUE(peers[0]->send(big.substr(30000) + "\n" + exact + "\r\nGetDataZ\n"));
    const auto replies = whileServing([&] {
        std::vector<std::string> v;
        while (auto l = peers[0]->line(500))
            v.push_back(*l);
        return v;
    });
    // Only the line of exactly the limit and GetDataZ are answered.
    ASSERT_EQ(replies.size(), 2u); // exact and GetDataZ, not the long one
    EXPECT_TRUE(host.logged(QStringLiteral("Line too long")));
    for (const QString& l : host.logs)
        EXPECT_LE(l.size(), MaxLogLine);
}

// While the host is busy, lines wait unparsed; after resume they run in order and both replies
// take the result current at that time.
TEST_F(ServerTest, linesWaitWhileTheHostIsBusyAndRunInOrderAfter) {
    auto peers = connect(1);
    host.busy = true;
    host.result = "A\tbusy\t";
    ASSERT_TRUE(peers[0]->send("GetData\nNetworkname:late\nGetData\n"));
    EXPECT_TRUE(whileServing([&] { return peers[0]->quietFor(150); }));
    // Networkname is not applied while lines are held; after resume it is.
    EXPECT_EQ(server->MyContext[0].aNetworkname, QString());
    host.busy = false;
    host.result = "A\tdone\t";
    server->resume();
    const auto two = whileServing([&] { return std::pair{peers[0]->line(), peers[0]->line()}; });
    EXPECT_EQ(two.first, "DATA:[A\tdone\t]");
    EXPECT_EQ(two.second, "DATA:[A\tdone\t]");
    EXPECT_EQ(server->MyContext[0].aNetworkname, QStringLiteral("late"));
}

// Networkname is cut to 255 characters; invalid UTF-8 becomes U+FFFD, the NUL byte stays in, and a
// valid three-byte sequence becomes one character.
TEST_F(ServerTest, namesAreCutAndInvalidBytesKeptAsReplacementCharacters) {
    auto peers = connect(1);
    const std::string longName(300, 'n');
    const std::string user("User:\xff\xfe\0z\n", 10);
    ASSERT_TRUE(peers[0]->send("Networkname:" + longName + "\n" + user +
                               "LocalUser:\xe2\x82\xac\nGetData\n"));
    ASSERT_TRUE(whileServing([&] { return peers[0]->line().has_value(); }));
    const TMyContext& k = server->MyContext[0];
    EXPECT_EQ(k.aNetworkname, QString(255, u'n'));
    EXPECT_EQ(k.aUser, QString::fromUtf8(QByteArray("\xff\xfe\0z", 4)));
    EXPECT_TRUE(k.aUser.contains(QChar(0xFFFD)));
    EXPECT_EQ(k.aLocalUser, QString(QChar(0x20AC)));
    EXPECT_EQ(server->LastContext, 0);
}

TEST(Server_Texts, cutKeepsSurrogatePairsWhole) {
    // 254 'a', then a four-byte UTF-8 character (two UTF-16 units), then 'b' makes 257 units;
    // cutting at 255 would split the pair, so only the 254 'a' are kept.
    const QString s = QString(254, u'a') + QString::fromUtf8("\xf0\x9f\x98\x80") + u'b';
    EXPECT_EQ(cutText(s, 255), QString(254, u'a'));
    EXPECT_EQ(cutText(QStringLiteral("abc"), 255), QStringLiteral("abc"));
    // An IPv4-mapped IPv6 address is shown in its IPv4 form; a plain IPv6 address stays as it is.
    EXPECT_EQ(peerText(QHostAddress(QStringLiteral("::ffff:192.168.1.7"))),
              QStringLiteral("192.168.1.7"));
    EXPECT_EQ(peerText(QHostAddress(QStringLiteral("fe80::1"))), QStringLiteral("fe80::1"));
    EXPECT_EQ(imageLine("A\t1\t", 3932214), QByteArray("IMAGE:[A\t1\t]3932214"));
}

} // namespace
