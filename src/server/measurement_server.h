#pragma once
// The TCP measurement server: network clients read the current result line and pictures and
// have pictures saved, one text command per line.
//
// Event driven on the owner's thread (QTcpServer accepts, socket notifiers read and write
// the connections), so every command runs between
// the owner's own operations and sees one consistent image and record. Three clients register
// in the slots of MyContext in the order of their first request line (a connection that sends
// nothing takes no slot, and one that has sent no complete line within the idle limit is
// closed); up to seven more connections are only logged; an eleventh is refused. Lines wait
// while the host is busy, while a client has more than 16 MB of replies unread, and a line
// longer than 64 KiB is dropped. A client that stops sending (end of file on its side) still
// gets the replies of every line it sent; then the server closes the connection.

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
#include "server/save_folder.h"
#include "server/server_host.h"
#include "server/server_protocol.h"

class QTcpServer;

namespace taviron {

constexpr int NUMCON = 3;                           // client slots
constexpr int MaxConnections = 10;                  // open connections at once, registered or not
constexpr int MaxClientText = 255;                  // characters kept of an IP, name or user text
constexpr int MaxLogLine = 300;                     // characters kept of a log line
constexpr int MaxLogLines = 5000;                   // lines kept by a log
constexpr qint64 MaxUnsentBytes = qint64(16) << 20; // replies waiting before reading stops
constexpr quint16 DefaultServerPort = 50000;
constexpr int DefaultIdleMillis = 10000; // a connection's time to send its first line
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
    QString bind;                       // empty: all local addresses
    quint16 port = DefaultServerPort;   // 0: a free port
    QString saveRoot;                   // folder the save commands write into (and below)
    int idleMillis = DefaultIdleMillis; // a connection without a complete line by then is closed
};

class MeasurementServer : public QObject {
public:
    explicit MeasurementServer(ServerHost& host, QObject* parent = nullptr);
    // Closes every connection without telling the host.
    ~MeasurementServer() override;

    // Listens as the settings say; a server already listening moves to the new address and
    // keeps its clients. The save root is opened (made when missing) here. False with the
    // reason (address, port and why, or the save root and why) in error.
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
    void onNewConnection(qintptr fd);
    void onReadable(ServerConnection* c);
    void flush(ServerConnection* c);
    void onIdle(ServerConnection* c);
    void finishIfDone(ServerConnection* c);
    void drop(ServerConnection* c, const QString& why);
    bool registerSlot(ServerConnection* c);
    void schedule(ServerConnection* c);
    void pump();
    // The connections as raw pointers (a turn walks them while some may be dropped).
    std::vector<ServerConnection*> snapshot() const;
    bool owns(const ServerConnection* c) const;
    void process(ServerConnection* c);
    void handleLine(ServerConnection* c, const QByteArray& raw);
    void runCommand(ServerConnection* c, const QString& s);
    void sendLine(ServerConnection* c, const QByteArray& text);
    void TCPIPCopyImage(ServerConnection* c, const Plane& abmp);
    // False with the reason in saveError_ (logged, and answered to the peer).
    bool savePicture(const Plane& abmp, const QString& folderText);
    void write(ServerConnection* c, QByteArray bytes);
    void saveFailed(ServerConnection* c);
    QString saveError_;
    int slotOf(const ServerConnection* c) const;
    void log(const QString& text);
    void tableChanged();
    void closeAll(bool tellHost);

    ServerHost& host_;
    ServerSettings settings_;
    SaveRoot saveRoot_;
    std::unique_ptr<QTcpServer> listener_;
    std::vector<std::unique_ptr<ServerConnection>> connections_;
    QString lastState_;
    bool posted_ = false; // a turn of pump() is queued
};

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
