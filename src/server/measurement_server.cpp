#include "server/measurement_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "files/image_files.h"
#include "imaging/sharpness.h"
#include "server/save_folder.h"

namespace taviron {

// One open connection, registered or not.
class ServerConnection {
public:
    QTcpSocket* socket = nullptr; // owned; deleted when the connection is dropped
    QString ip;
    QByteArray buf;          // received bytes not yet taken as lines
    qsizetype pos = 0;       // start of the unread part of buf
    bool discarding = false; // dropping a line that was too long, up to its LF
    bool want = false;       // may have lines to run
    bool draining = false;   // waits until its replies drain below the limit
    bool dead = false;       // disconnected; dropped at the next safe point
};

namespace {

constexpr qint64 ReadBufferBytes = 256 * 1024; // socket bytes buffered ahead of the lines
constexpr qsizetype ReadChunk = 64 * 1024;
constexpr int LinesPerTurn = 32;  // lines of one connection before the next one's turn
constexpr qint64 TurnMillis = 10; // work done before the event loop gets its turn

// Keep-alive probes after 30 s of silence, every 10 s, 3 unanswered end the connection, so a
// peer that vanished without closing frees its slot.
void keepAlive(QTcpSocket* s) {
    s->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const qintptr fd = s->socketDescriptor();
    if (fd < 0) return;
    const int idle = 30, interval = 10, count = 3;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// Control characters of a peer's text shown as U+FFFD, so the log stays one line per entry.
QString plainText(QString s) {
    for (QChar& ch : s)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) ch = QChar(0xFFFD);
    return s;
}

QString addressText(const QHostAddress& a, quint16 port) {
    QString host;
    if (a == QHostAddress::Any || a == QHostAddress::AnyIPv6 || a == QHostAddress::AnyIPv4)
        host = QStringLiteral("0.0.0.0");
    else if (a.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + a.toString() + u']';
    else
        host = a.toString();
    return host + u':' + QString::number(port);
}

} // namespace

QString decodeLine(const QByteArray& raw) {
    return QString::fromUtf8(raw);
}

QString cutText(const QString& s, int n) {
    if (s.size() <= n) return s;
    qsizetype k = n;
    if (k > 0 && s[k - 1].isHighSurrogate()) --k;
    return s.left(k);
}

QString peerText(const QHostAddress& a) {
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    if (v4) return QHostAddress(ip4).toString();
    return a.toString();
}

QByteArray imageLine(const std::string& m, size_t n) {
    QByteArray l("IMAGE:[");
    l.append(m.data(), qsizetype(m.size()));
    l.append(']');
    l.append(QByteArray::number(qulonglong(n)));
    return l;
}

Plane streamImage(const Plane& dbmp) {
    Plane I;
    I.assign(dbmp);
    DrawSharp(I);
    DrawSharp(I);
    return I;
}

QString GetIPAddress() {
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        const auto f = ni.flags();
        if (!(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning) ||
            (f & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : ni.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

// --- the server -----------------------------------------------------------------------------

MeasurementServer::MeasurementServer(ServerHost& host, QObject* parent)
    : QObject(parent), host_(host), lastState_(QStringLiteral("NC")) {}

MeasurementServer::~MeasurementServer() {
    listener_.reset();
    closeAll(false);
}

bool MeasurementServer::start(const ServerSettings& settings, QString* error) {
    QHostAddress addr(QHostAddress::Any);
    if (!settings.bind.trimmed().isEmpty()) {
        addr = QHostAddress(settings.bind.trimmed());
        if (addr.isNull()) {
            if (error)
                *error = QStringLiteral("Cannot listen on %1:%2: not an IP address")
                             .arg(settings.bind)
                             .arg(settings.port);
            return false;
        }
    }
    if (listener_ && listener_->isListening() && listener_->serverAddress() == addr &&
        (settings.port == 0 || listener_->serverPort() == settings.port)) {
        settings_ = settings;
        return true;
    }
    auto l = std::make_unique<QTcpServer>();
    l->setMaxPendingConnections(MaxConnections + 20);
    bool ok = l->listen(addr, settings.port);
    if (!ok && listener_) {
        // The old listener may hold the port (another address, same port): free it first.
        listener_.reset();
        ok = l->listen(addr, settings.port);
    }
    if (!ok) {
        tableChanged();
        if (error)
            *error = QStringLiteral("Cannot listen on %1: %2")
                         .arg(addressText(addr, settings.port), l->errorString());
        return false;
    }
    connect(l.get(), &QTcpServer::newConnection, this, &MeasurementServer::onNewConnection);
    listener_ = std::move(l); // a previous listener closes; its clients stay
    settings_ = settings;
    if (!settings_.saveRoot.isEmpty()) QDir().mkpath(settings_.saveRoot);
    tableChanged();
    return true;
}

void MeasurementServer::stop() {
    listener_.reset();
    closeAll(true);
    tableChanged();
}

bool MeasurementServer::isActive() const {
    return listener_ && listener_->isListening();
}

QHostAddress MeasurementServer::listenAddress() const {
    return isActive() ? listener_->serverAddress() : QHostAddress();
}

quint16 MeasurementServer::listenPort() const {
    return isActive() ? listener_->serverPort() : 0;
}

QString MeasurementServer::listenText() const {
    return isActive() ? addressText(listener_->serverAddress(), listener_->serverPort())
                      : QString();
}

QString MeasurementServer::stateText() const {
    if (!isActive()) return QStringLiteral("NC");
    for (int i = 0; i < NUMCON; ++i) {
        const ServerConnection* c = MyContext[size_t(i)].aContext;
        if (c && !c->dead && c->socket->state() == QAbstractSocket::ConnectedState)
            return QStringLiteral("TCPIP-con");
    }
    return QStringLiteral("TCPIP");
}

void MeasurementServer::ClearContext(int i, ServerConnection* context) {
    if (i < 0 || i > NUMCON) return;
    MyContext[size_t(i)] = TMyContext{};
    MyContext[size_t(i)].aContext = context;
}

int MeasurementServer::slotOf(const ServerConnection* c) const {
    for (int j = 0; j < NUMCON; ++j)
        if (MyContext[size_t(j)].aContext == c) return j;
    return -1;
}

void MeasurementServer::log(const QString& text) {
    host_.serverLog(cutText(plainText(text), MaxLogLine));
}

void MeasurementServer::tableChanged() {
    host_.serverTableChanged();
    const QString s = stateText();
    if (s != lastState_) {
        lastState_ = s;
        host_.serverStateChanged(s);
    }
}

void MeasurementServer::onNewConnection() {
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* sock = listener_->nextPendingConnection();
        if (!sock) break;
        sock->setParent(nullptr); // the connection outlives a change of the listener
        const QString ip = peerText(sock->peerAddress());
        if (int(connections_.size()) >= MaxConnections) {
            log(QStringLiteral("Refused: ") + ip);
            sock->abort();
            delete sock;
            continue;
        }
        auto conn = std::make_unique<ServerConnection>();
        ServerConnection* c = conn.get();
        c->socket = sock;
        c->ip = ip;
        sock->setReadBufferSize(ReadBufferBytes);
        keepAlive(sock);
        connections_.push_back(std::move(conn));
        connect(sock, &QTcpSocket::readyRead, this, [this, c] { schedule(c); });
        connect(sock, &QTcpSocket::bytesWritten, this, [this, c] {
            if (c->draining && c->socket->bytesToWrite() <= MaxUnsentBytes) {
                c->draining = false;
                schedule(c);
            }
        });
        connect(sock, &QTcpSocket::disconnected, this, [this, c] { onDisconnected(c); });

        log(QStringLiteral("Connected: ") + ip);
        if (ContextIndex < NUMCON) {
            ClearContext(ContextIndex, c);
            MyContext[size_t(ContextIndex)].aIP = cutText(ip, MaxClientText);
            ++ContextIndex;
            if (ContextIndex == NUMCON) {
                log(QStringLiteral("Maximum Clients connected!"));
                host_.serverNotice(QStringLiteral("Maximum Clients connected!"));
            }
        }
        LastContext = ContextIndex;
        tableChanged();
        schedule(c);
    }
}

void MeasurementServer::onDisconnected(ServerConnection* c) {
    if (c->dead) return;
    c->dead = true;
    log(QStringLiteral("Disconnected: ") + c->ip);
    const int j = slotOf(c);
    if (j >= 0) {
        for (int k = j; k < NUMCON - 1; ++k)
            MyContext[size_t(k)] = MyContext[size_t(k + 1)];
        ClearContext(NUMCON - 1, nullptr);
        --ContextIndex;
        LastContext = -1;
    }
    disconnect(c->socket, nullptr, this, nullptr);
    c->socket->deleteLater(); // we may be inside one of its signals
    c->socket = nullptr;
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [c](const auto& p) { return p.get() == c; });
    if (it != connections_.end()) {
        // Kept until the running turn (if any) has let go of it.
        std::shared_ptr<ServerConnection> keep(std::move(*it));
        connections_.erase(it);
        QMetaObject::invokeMethod(
            this, [keep] {}, Qt::QueuedConnection);
    }
    tableChanged();
}

void MeasurementServer::closeAll(bool tellHost) {
    std::vector<std::unique_ptr<ServerConnection>> all;
    all.swap(connections_);
    for (auto& c : all) {
        c->dead = true;
        disconnect(c->socket, nullptr, this, nullptr);
        if (tellHost) log(QStringLiteral("Disconnected: ") + c->ip);
        c->socket->abort();
        delete c->socket;
        c->socket = nullptr;
    }
    for (TMyContext& k : MyContext)
        k = TMyContext{};
    ContextIndex = 0;
    LastContext = -1;
}

void MeasurementServer::resume() {
    for (auto& c : connections_)
        c->want = true;
    if (!connections_.empty()) schedule(connections_.front().get());
}

void MeasurementServer::schedule(ServerConnection* c) {
    c->want = true;
    if (posted_) return;
    posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            posted_ = false;
            pump();
        },
        Qt::QueuedConnection);
}

void MeasurementServer::pump() {
    if (host_.serverBusy()) return; // resume() brings it back
    QElapsedTimer t;
    t.start();
    bool more = true;
    while (more && t.elapsed() < TurnMillis) {
        more = false;
        // Connections may come and go while lines run; walk a snapshot of raw pointers and
        // skip those that were dropped.
        std::vector<ServerConnection*> snap;
        snap.reserve(connections_.size());
        for (auto& c : connections_)
            snap.push_back(c.get());
        for (ServerConnection* c : snap) {
            const bool alive = std::any_of(connections_.begin(), connections_.end(),
                                           [c](const auto& p) { return p.get() == c; });
            if (!alive || c->dead || !c->want) continue;
            process(c);
            if (host_.serverBusy()) return;
            if (c->want && !c->dead) more = true;
        }
    }
    if (more) {
        for (auto& c : connections_)
            if (c->want && !c->dead) {
                schedule(c.get());
                break;
            }
    }
}

void MeasurementServer::process(ServerConnection* c) {
    for (int lines = 0; lines < LinesPerTurn;) {
        if (c->dead || host_.serverBusy()) return;
        if (c->socket->bytesToWrite() > MaxUnsentBytes) {
            c->want = false;
            c->draining = true; // bytesWritten brings it back
            return;
        }
        const qsizetype lf = c->buf.indexOf('\n', c->pos);
        if (lf < 0) {
            if (c->pos > 0) {
                c->buf.remove(0, c->pos);
                c->pos = 0;
            }
            const qint64 avail = c->socket->bytesAvailable();
            if (avail <= 0) {
                c->want = false;
                return;
            }
            if (c->discarding) {
                const QByteArray chunk = c->socket->read(std::min<qint64>(avail, ReadChunk));
                const qsizetype end = chunk.indexOf('\n');
                if (end >= 0) {
                    c->discarding = false;
                    c->buf = chunk.mid(end + 1);
                }
                continue;
            }
            const qint64 room = MaxLineBytes + 1 - c->buf.size();
            c->buf.append(c->socket->read(std::min<qint64>({avail, room, ReadChunk})));
            if (c->buf.size() > MaxLineBytes && c->buf.indexOf('\n') < 0) {
                log(QStringLiteral("Line too long"));
                c->buf.clear();
                c->discarding = true;
            }
            continue;
        }
        qsizetype len = lf - c->pos;
        if (len > 0 && c->buf[lf - 1] == '\r') --len;
        const QByteArray raw = c->buf.mid(c->pos, len);
        c->pos = lf + 1;
        ++lines;
        handleLine(c, raw);
    }
}

void MeasurementServer::handleLine(ServerConnection* c, const QByteArray& raw) {
    const QString s = decodeLine(raw);
    log(QStringLiteral("Message: ") + s);
    const int j = slotOf(c);
    if (j < 0) {
        LastContext = -1;
        tableChanged();
        return;
    }
    LastContext = j;
    runCommand(c, s);
    tableChanged();
}

void MeasurementServer::sendLine(ServerConnection* c, const QByteArray& text) {
    if (c->dead) return;
    QByteArray l = text;
    l.append("\r\n", 2);
    c->socket->write(l);
}

void MeasurementServer::TCPIPCopyImage(ServerConnection* c, const Plane& abmp) {
    if (c->dead) return;
    const std::vector<uint8_t> stream = encodeBmp(abmp);
    QByteArray head = imageLine(host_.serverResultLine(), stream.size());
    head.append("\r\n", 2);
    c->socket->write(head);
    c->socket->write(reinterpret_cast<const char*>(stream.data()), qint64(stream.size()));
}

bool MeasurementServer::savePicture(const Plane& abmp, const QString& folderText) {
    const SaveFolder f = resolveSaveFolder(settings_.saveRoot, folderText);
    if (!f.ok) {
        saveError_ = f.reason;
        log(QStringLiteral("Save failed: ") + f.reason);
        return false;
    }
    const QString fn = f.folder + u'/' + QLatin1String(StreamFileName);
    const IoResult r = SaveBmpFile(abmp, fn.toStdString());
    if (!r.ok) {
        saveError_ = QString::fromStdString(r.message);
        log(QStringLiteral("Save failed: ") + saveError_);
        return false;
    }
    return true;
}

// A save that failed is answered with "SaveError:[reason]", so the client need not wait for its
// time-out; control characters of the reason (it may quote the peer's folder) become blanks.
void MeasurementServer::saveFailed(ServerConnection* c) {
    QString why = saveError_;
    for (QChar& ch : why)
        if (ch.category() == QChar::Other_Control) ch = u' ';
    QByteArray l("SaveError:[");
    l.append(why.toUtf8());
    l.append(']');
    sendLine(c, l);
}

namespace {
QByteArray wrapped(const char* word, const std::string& m) {
    QByteArray l(word);
    l.append(m.data(), qsizetype(m.size()));
    l.append(']');
    return l;
}
} // namespace

void MeasurementServer::runCommand(ServerConnection* c, const QString& s) {
    TMyContext& k = MyContext[size_t(LastContext)];
    auto folder = [&s] { return s.mid(9); };
    auto saveMessOk = [&] { sendLine(c, wrapped("SaveMessOK:[", host_.serverResultLine())); };

    if (s.startsWith(QLatin1String("Networkname:"))) {
        k.aNetworkname = cutText(s.mid(12), MaxClientText);
    } else if (s.startsWith(QLatin1String("User:"))) {
        k.aUser = cutText(s.mid(5), MaxClientText);
    } else if (s.startsWith(QLatin1String("LocalUser:"))) {
        k.aLocalUser = cutText(s.mid(10), MaxClientText);
    } else if (s.startsWith(QLatin1String("GetData"))) {
        sendLine(c, wrapped("DATA:[", host_.serverResultLine()));
    } else if (s.startsWith(QLatin1String("GetImg"))) {
        const Plane I = streamImage(host_.serverDisplayPlane());
        host_.serverShowInView(I);
        TCPIPCopyImage(c, I);
    } else if (s.startsWith(QLatin1String("SaveImg"))) {
        const Plane I = streamImage(host_.serverDisplayPlane());
        if (!savePicture(I, folder())) return saveFailed(c);
        host_.serverShowInView(I);
        TCPIPCopyImage(c, I);
        saveMessOk();
    } else if (s.startsWith(QLatin1String("GetGraph"))) {
        TCPIPCopyImage(c, host_.serverStripPicture());
    } else if (s.startsWith(QLatin1String("SaveGraph"))) {
        const Plane g = host_.serverStripPicture();
        if (!savePicture(g, folder())) return saveFailed(c);
        TCPIPCopyImage(c, g);
    } else if (s.startsWith(QLatin1String("GetMess"))) {
        TCPIPCopyImage(c, host_.serverViewPicture());
        saveMessOk();
    } else if (s.startsWith(QLatin1String("SaveMess"))) {
        if (!savePicture(host_.serverViewPicture(), folder())) return saveFailed(c);
        saveMessOk();
    }
}

} // namespace taviron
