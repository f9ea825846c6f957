#pragma once
// The TCP measurement server: network clients read the current result line and pictures and
// have pictures saved, one text command per line.
//
// Event driven on the owner's thread (QTcpServer/QTcpSocket), so every command runs between
// the owner's own operations and sees one consistent image and record. Three clients register
// in the slots of MyContext in connection order; up to seven more connections are only
// logged; an eleventh is refused. Lines wait while the host is busy, while a client has more
// than 16 MB of replies unread, and a line longer than 64 KiB is dropped.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/plane.h"
#include "server/server_host.h"

class QTcpServer;
class QTcpSocket;

namespace taviron {

constexpr int NUMCON = 3;                           // client slots
constexpr int MaxConnections = 10;                  // open connections at once, registered or not
constexpr int MaxClientText = 255;                  // characters kept of an IP, name or user text
constexpr int MaxLogLine = 300;                     // characters kept of a log line
constexpr int MaxLogLines = 5000;                   // lines kept by a log
constexpr qsizetype MaxLineBytes = 65536;           // longest request line (without its LF)
constexpr qint64 MaxUnsentBytes = qint64(16) << 20; // replies waiting before reading stops
constexpr quint16 DefaultServerPort = 50000;
inline constexpr char StreamFileName[] = "TAVIRONSTREAM.bmp";

class ServerConnection;

// One client slot.
struct TMyContext {
    ServerConnection* aContext = nullptr; // nothing = free
    QString aIP;
    QString aNetworkname;
    QString aUser;
    QString aLocalUser;
};

// Where and how the server listens.
struct ServerSettings {
    QString bind;                     // empty: all local addresses
    quint16 port = DefaultServerPort; // 0: a free port
    QString saveRoot;                 // folder the save commands write into (and below)
};

class MeasurementServer : public QObject {
public:
    explicit MeasurementServer(ServerHost& host, QObject* parent = nullptr);
    // Closes every connection without telling the host.
    ~MeasurementServer() override;

    // Listens as the settings say; a server already listening moves to the new address and
    // keeps its clients. False with the reason (address, port and why) in error.
    bool start(const ServerSettings& settings, QString* error = nullptr);
    // Stops listening and closes every connection (DisconnectAllClients).
    void stop();
    bool isActive() const;
    QHostAddress listenAddress() const;
    quint16 listenPort() const;
    // "ADDR:PORT" listened on ("0.0.0.0" for all addresses); empty when not active.
    QString listenText() const;
    const ServerSettings& settings() const { return settings_; }

    // The host is no longer busy: the lines that waited run now, in order.
    void resume();

    // --- the client table
    std::array<TMyContext, NUMCON + 1> MyContext;
    int ContextIndex = 0; // occupied slots
    int LastContext = 0;  // slot of the last command, or -1
    int connectionCount() const { return int(connections_.size()); }
    // "NC" when not active, "TCPIP-con" when a slot holds a connected client, else "TCPIP".
    QString stateText() const;

    // Sets slot i to the connection with all texts empty.
    void ClearContext(int i, ServerConnection* context);

private:
    friend class ServerConnection;
    void onNewConnection();
    void onDisconnected(ServerConnection* c);
    void schedule(ServerConnection* c);
    void pump();
    void process(ServerConnection* c);
    void handleLine(ServerConnection* c, const QByteArray& raw);
    void runCommand(ServerConnection* c, const QString& s);
    void sendLine(ServerConnection* c, const QByteArray& text);
    void TCPIPCopyImage(ServerConnection* c, const Plane& abmp);
    // False with the reason in saveError_ (logged, and answered to the peer).
    bool savePicture(const Plane& abmp, const QString& folderText);
    void saveFailed(ServerConnection* c);
    QString saveError_;
    int slotOf(const ServerConnection* c) const;
    void log(const QString& text);
    void tableChanged();
    void closeAll(bool tellHost);

    ServerHost& host_;
    ServerSettings settings_;
    std::unique_ptr<QTcpServer> listener_;
    std::vector<std::unique_ptr<ServerConnection>> connections_;
    QString lastState_;
    bool posted_ = false; // a turn of pump() is queued
};

// A command line without its line end, as text: UTF-8 (invalid bytes become U+FFFD).
QString decodeLine(const QByteArray& raw);
// The text cut to n characters (a surrogate pair is never split).
QString cutText(const QString& s, int n);
// A peer address as shown: IPv4 dotted (also when it arrives as "::ffff:a.b.c.d").
QString peerText(const QHostAddress& a);
// The "IMAGE:[" + m + "]" + n line (without its CR LF).
QByteArray imageLine(const std::string& m, size_t n);
// The picture a "GetImg" sends: a copy of dbmp smoothed twice.
Plane streamImage(const Plane& dbmp);

// First non-loopback IPv4 address of an interface that is up, else "127.0.0.1".
QString GetIPAddress();

} // namespace taviron
