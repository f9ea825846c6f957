#pragma once
// A network client as a peer program would speak to the measurement server: blocking POSIX
// sockets, meant to run in its own thread while the test's thread runs the server's event loop.

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace taviron::testing_server {

class Peer {
public:
    // receiveBuffer > 0: the socket's receive buffer in bytes (a slow reader's small window).
    explicit Peer(uint16_t port, const char* host = "127.0.0.1", int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, host, &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Peer() { close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return connected_; }
    // Sends no more (half-close); replies can still be read.
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool send(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (w <= 0) return false;
            done += size_t(w);
        }
        return true;
    }

    // One reply line without its CR LF; nullopt on timeout or close. A line must end in CR LF.
    std::optional<std::string> line(int timeoutMs = 5000) {
        for (;;) {
            const size_t lf = buf_.find('\n');
            if (lf != std::string::npos) {
                std::string l = buf_.substr(0, lf);
                buf_.erase(0, lf + 1);
                if (l.empty() || l.back() != '\r') return "<no CR before LF>" + l;
                l.pop_back();
                return l;
            }
            if (!fill(timeoutMs)) return std::nullopt;
        }
    }

    struct Image {
        std::string head; // the "IMAGE:[...]n" line
        std::vector<uint8_t> bytes;
    };
    // An image message: the line, then as many bytes as the number after the last "]" says.
    std::optional<Image> image(int timeoutMs = 10000) {
        Image im;
        std::optional<std::string> l = line(timeoutMs);
        if (!l) return std::nullopt;
        im.head = *l;
        const size_t br = l->rfind(']');
        if (l->rfind("IMAGE:[", 0) != 0 || br == std::string::npos) return im;
        const size_t n = std::stoul(l->substr(br + 1));
        while (buf_.size() < n)
            if (!fill(timeoutMs)) return std::nullopt;
        im.bytes.assign(buf_.begin(), buf_.begin() + long(n));
        buf_.erase(0, n);
        return im;
    }

    // Reads at most chunk bytes at a time and pauses after each read: a slow reader.
    void readSlowly(size_t chunk, std::chrono::microseconds pause) {
        chunk_ = std::clamp<size_t>(chunk, 1, 65536);
        pause_ = pause;
    }

    // True when nothing arrives within ms (and the connection is still open).
    bool quietFor(int ms) { return buf_.empty() && !fill(ms); }
    // True when the server closed the connection within ms.
    bool closedWithin(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char c;
        return ::recv(fd_, &c, 1, MSG_PEEK) == 0;
    }

private:
    bool fill(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char tmp[65536];
        const ssize_t r = ::recv(fd_, tmp, chunk_, 0);
        if (r <= 0) return false;
        buf_.append(tmp, size_t(r));
        if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    std::string buf_;
    size_t chunk_ = 65536;
    std::chrono::microseconds pause_{0};
};

// Runs f in its own thread while this thread runs the event loop; returns f's result.
template <typename F> auto whileServing(F&& f) {
    auto fut = std::async(std::launch::async, std::forward<F>(f));
    while (fut.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return fut.get();
}

// Runs the event loop until pred holds or ms pass; returns pred().
template <typename P> bool spinUntil(P&& pred, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return pred();
}

// Runs the event loop for ms.
inline void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace taviron::testing_server
