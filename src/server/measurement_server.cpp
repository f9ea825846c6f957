#include "server/measurement_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

#include "files/image_files.h"
#include "imaging/sharpness.h"

namespace taviron {

// One open connection, registered or not. The socket is a plain descriptor watched by two
// notifiers, so that an end of file from the peer only ends the reading: the replies of the
// lines already received are still written.
class ServerConnection {
public:
    int fd = -1;
    std::unique_ptr<QSocketNotifier> reader, writer;
    std::unique_ptr<QTimer> idle; // closes the connection when no line came in time
    QString ip;
    LineSplitter lines;
    std::deque<QByteArray> out; // replies not yet taken by the kernel
    qsizetype outPos = 0;       // bytes of out.front() already sent
    qint64 outBytes = 0;        // bytes waiting in out
    bool eof = false;           // the peer sends no more
    bool spoke = false;         // a complete line arrived
    bool triedSlot = false;     // its first line asked for a slot (given or not)
    bool want = false;          // may have lines to run
    bool draining = false;      // waits until its replies drain below the limit
    bool dead = false;          // closed; dropped at the next safe point

    ~ServerConnection() { closeSocket(); }
    void closeSocket() {
        if (reader) reader->setEnabled(false);
        if (writer) writer->setEnabled(false);
        reader.reset();
        writer.reset();
        if (idle) idle->stop();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

namespace {

constexpr qsizetype ReadBufferBytes = 256 * 1024; // bytes buffered ahead of the lines
constexpr qsizetype ReadChunk = 64 * 1024;
constexpr int LinesPerTurn = 32;               // lines of one connection before the next one's turn
constexpr qint64 TurnMillis = 10;              // work done before the event loop gets its turn
constexpr qsizetype CoalesceBytes = 64 * 1024; // replies gathered before they are sent

// Keep-alive probes after 30 s of silence, every 10 s, 3 unanswered end the connection, so a
// peer that vanished without closing frees its slot.
void keepAlive(int fd) {
    const int on = 1, idle = 30, interval = 10, count = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

QHostAddress peerAddress(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return {};
    return QHostAddress(reinterpret_cast<const sockaddr*>(&a));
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

// Hands every accepted descriptor to the server instead of wrapping it in a QTcpSocket.
class Listener : public QTcpServer {
public:
    explicit Listener(std::function<void(qintptr)> accepted) : accepted_(std::move(accepted)) {}

protected:
    void incomingConnection(qintptr fd) override { accepted_(fd); }

private:
    std::function<void(qintptr)> accepted_;
};

} // namespace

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
    // The save root is opened first: a root that is no folder stops the start with its reason.
    SaveRoot root;
    if (!settings.saveRoot.isEmpty() && !root.open(settings.saveRoot, error)) return false;
    if (listener_ && listener_->isListening() && listener_->serverAddress() == addr &&
        (settings.port == 0 || listener_->serverPort() == settings.port)) {
        settings_ = settings;
        saveRoot_ = std::move(root);
        return true;
    }
    auto l = std::make_unique<Listener>([this](qintptr fd) { onNewConnection(fd); });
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
    listener_ = std::move(l); // a previous listener closes; its clients stay
    settings_ = settings;
    saveRoot_ = std::move(root);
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
        if (c && !c->dead) return QStringLiteral("TCPIP-con");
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

void MeasurementServer::onNewConnection(qintptr socketFd) {
    const int fd = int(socketFd);
    const QString ip = peerText(peerAddress(fd));
    if (int(connections_.size()) >= MaxConnections) {
        log(QStringLiteral("Refused: ") + ip);
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    keepAlive(fd);

    auto conn = std::make_unique<ServerConnection>();
    ServerConnection* c = conn.get();
    c->fd = fd;
    c->ip = ip;
    c->reader = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    c->writer = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    c->writer->setEnabled(false);
    connect(c->reader.get(), &QSocketNotifier::activated, this, [this, c] { onReadable(c); });
    connect(c->writer.get(), &QSocketNotifier::activated, this, [this, c] { flush(c); });
    c->idle = std::make_unique<QTimer>();
    c->idle->setSingleShot(true);
    connect(c->idle.get(), &QTimer::timeout, this, [this, c] { onIdle(c); });
    c->idle->start(std::max(1, settings_.idleMillis));
    connections_.push_back(std::move(conn));

    log(QStringLiteral("Connected: ") + ip);
    LastContext = ContextIndex;
    tableChanged();
}

bool MeasurementServer::registerSlot(ServerConnection* c) {
    c->triedSlot = true;
    if (ContextIndex >= NUMCON) return false;
    ClearContext(ContextIndex, c);
    MyContext[size_t(ContextIndex)].aIP = cutText(c->ip, MaxClientText);
    ++ContextIndex;
    if (ContextIndex == NUMCON) {
        log(QStringLiteral("Maximum Clients connected!"));
        host_.serverNotice(QStringLiteral("Maximum Clients connected!"));
    }
    return true;
}

void MeasurementServer::onReadable(ServerConnection* c) {
    if (c->dead) return;
    char chunk[ReadChunk];
    for (;;) {
        if (c->lines.buffered() >= ReadBufferBytes) {
            c->reader->setEnabled(false); // process() turns it on again
            break;
        }
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            if (!c->spoke && std::memchr(chunk, '\n', size_t(n))) {
                c->spoke = true;
                c->idle->stop();
            }
            c->lines.feed(chunk, qsizetype(n));
            if (n < qsizetype(sizeof chunk)) break;
            continue;
        }
        if (n == 0) {
            // The peer sends no more; what it sent is still answered.
            c->eof = true;
            c->reader->setEnabled(false);
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        drop(c, QStringLiteral("Disconnected: "));
        return;
    }
    schedule(c);
}

void MeasurementServer::write(ServerConnection* c, QByteArray bytes) {
    if (c->dead || bytes.isEmpty()) return;
    c->outBytes += bytes.size();
    // Short replies gather into one piece, sent after the turn (one system call for many
    // lines); pictures go out at once.
    if (!c->out.empty() && bytes.size() < CoalesceBytes && c->out.back().size() < CoalesceBytes)
        c->out.back().append(bytes);
    else
        c->out.push_back(std::move(bytes));
    if (c->outBytes >= CoalesceBytes) flush(c);
}

void MeasurementServer::flush(ServerConnection* c) {
    if (c->dead) return;
    while (!c->out.empty()) {
        const QByteArray& b = c->out.front();
        const ssize_t n =
            ::send(c->fd, b.constData() + c->outPos, size_t(b.size() - c->outPos), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            drop(c, QStringLiteral("Disconnected: "));
            return;
        }
        c->outPos += n;
        c->outBytes -= n;
        if (c->outPos == b.size()) {
            c->out.pop_front();
            c->outPos = 0;
        }
    }
    c->writer->setEnabled(!c->out.empty());
    if (c->draining && c->outBytes <= MaxUnsentBytes) {
        c->draining = false;
        schedule(c);
    }
    finishIfDone(c);
}

void MeasurementServer::finishIfDone(ServerConnection* c) {
    // The peer has stopped sending, every line it sent has run and its replies are out: close.
    // (want is cleared only when no complete line is left.)
    if (c->dead || !c->eof || !c->out.empty() || c->want || c->draining) return;
    ::shutdown(c->fd, SHUT_WR);
    drop(c, QStringLiteral("Disconnected: "));
}

void MeasurementServer::onIdle(ServerConnection* c) {
    if (c->dead || c->spoke) return;
    log(QStringLiteral("Closed for idling (no request within %1 ms): ").arg(settings_.idleMillis) +
        c->ip);
    drop(c, QStringLiteral("Disconnected: "));
}

void MeasurementServer::drop(ServerConnection* c, const QString& why) {
    if (c->dead) return;
    c->dead = true;
    log(why + c->ip);
    const int j = slotOf(c);
    if (j >= 0) {
        for (int k = j; k < NUMCON - 1; ++k)
            MyContext[size_t(k)] = MyContext[size_t(k + 1)];
        ClearContext(NUMCON - 1, nullptr);
        --ContextIndex;
        LastContext = -1;
    }
    // The notifiers may be the ones whose signal runs now: they stop watching the descriptor
    // before it closes and are deleted later.
    for (std::unique_ptr<QSocketNotifier>* n : {&c->reader, &c->writer})
        if (*n) {
            (*n)->setEnabled(false);
            n->release()->deleteLater();
        }
    c->closeSocket();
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
        if (tellHost) log(QStringLiteral("Disconnected: ") + c->ip);
        c->closeSocket();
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
    while (more && t.elapsed() < TurnMillis && !host_.serverBusy()) {
        more = false;
        // Connections may come and go while lines run; walk a snapshot of raw pointers and
        // skip those that were dropped.
        for (ServerConnection* c : snapshot()) {
            if (!owns(c) || c->dead || !c->want) continue;
            process(c);
            if (host_.serverBusy()) break;
            if (c->want && !c->dead) more = true;
        }
    }
    // The replies of the turn go out together: one send per connection and turn, so a peer
    // that pipelines is woken once per turn rather than once per handful of lines.
    for (ServerConnection* c : snapshot())
        if (owns(c) && !c->dead && !c->out.empty()) flush(c);
    if (more && !host_.serverBusy()) {
        for (auto& c : connections_)
            if (c->want && !c->dead) {
                schedule(c.get());
                break;
            }
    }
}

bool MeasurementServer::owns(const ServerConnection* c) const {
    return std::any_of(connections_.begin(), connections_.end(),
                       [c](const auto& p) { return p.get() == c; });
}

std::vector<ServerConnection*> MeasurementServer::snapshot() const {
    std::vector<ServerConnection*> snap;
    snap.reserve(connections_.size());
    for (const auto& c : connections_)
        snap.push_back(c.get());
    return snap;
}

void MeasurementServer::process(ServerConnection* c) {
    for (int lines = 0; lines < LinesPerTurn;) {
        if (c->dead || host_.serverBusy()) return;
        if (c->outBytes > MaxUnsentBytes) {
            c->want = false;
            c->draining = true; // flush() brings it back
            return;
        }
        QByteArray raw;
        const LineSplitter::Next next = c->lines.next(raw);
        if (next == LineSplitter::Next::None) {
            c->want = false;
            // Room again for what the peer sends.
            if (!c->eof && c->reader && !c->reader->isEnabled() &&
                c->lines.buffered() < ReadBufferBytes) {
                c->reader->setEnabled(true);
                onReadable(c);
                if (c->dead) return;
                if (c->want) continue;
            }
            finishIfDone(c);
            return;
        }
        if (next == LineSplitter::Next::TooLong) {
            log(QStringLiteral("Line too long"));
            continue;
        }
        ++lines;
        handleLine(c, raw);
    }
}

void MeasurementServer::handleLine(ServerConnection* c, const QByteArray& raw) {
    const QString s = decodeLine(raw);
    log(QStringLiteral("Message: ") + s);
    // A connection asks for a slot with its first line; one that finds none stays unregistered.
    if (!c->triedSlot) registerSlot(c);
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
    QByteArray l = text;
    l.append("\r\n", 2);
    write(c, std::move(l));
}

void MeasurementServer::TCPIPCopyImage(ServerConnection* c, const Plane& abmp) {
    if (c->dead) return;
    const std::vector<uint8_t> stream = encodeBmp(abmp);
    QByteArray head = imageLine(host_.serverResultLine(), stream.size());
    head.append("\r\n", 2);
    write(c, std::move(head));
    write(c, QByteArray(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size())));
}

bool MeasurementServer::savePicture(const Plane& abmp, const QString& folderText) {
    QString reason;
    if (!saveRoot_.save(folderText, StreamFileName, encodeBmp(abmp), &reason)) {
        saveError_ = reason;
        log(QStringLiteral("Save failed: ") + reason);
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
    const ServerCommand cmd = parseCommand(s);
    auto saveMessOk = [&] { sendLine(c, wrapped("SaveMessOK:[", host_.serverResultLine())); };

    switch (cmd.word) {
    case CommandWord::Networkname:
        k.aNetworkname = cutText(cmd.text, MaxClientText);
        break;
    case CommandWord::User:
        k.aUser = cutText(cmd.text, MaxClientText);
        break;
    case CommandWord::LocalUser:
        k.aLocalUser = cutText(cmd.text, MaxClientText);
        break;
    case CommandWord::GetData:
        sendLine(c, wrapped("DATA:[", host_.serverResultLine()));
        break;
    case CommandWord::GetImg: {
        const Plane I = streamImage(host_.serverDisplayPlane());
        host_.serverShowInView(I);
        TCPIPCopyImage(c, I);
        break;
    }
    case CommandWord::SaveImg: {
        const Plane I = streamImage(host_.serverDisplayPlane());
        if (!savePicture(I, cmd.text)) return saveFailed(c);
        host_.serverShowInView(I);
        TCPIPCopyImage(c, I);
        saveMessOk();
        break;
    }
    case CommandWord::GetGraph:
        TCPIPCopyImage(c, host_.serverStripPicture());
        break;
    case CommandWord::SaveGraph: {
        const Plane g = host_.serverStripPicture();
        if (!savePicture(g, cmd.text)) return saveFailed(c);
        TCPIPCopyImage(c, g);
        break;
    }
    case CommandWord::GetMess:
        TCPIPCopyImage(c, host_.serverViewPicture());
        saveMessOk();
        break;
    case CommandWord::SaveMess:
        if (!savePicture(host_.serverViewPicture(), cmd.text)) return saveFailed(c);
        saveMessOk();
        break;
    case CommandWord::None:
        break;
    }
}

} // namespace taviron
