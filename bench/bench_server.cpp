// The measurement server on localhost: "GetData" and "GetImg" round trips, ten clients
// pipelining commands, a slow reader beside pipelining clients, and the window's event-loop
// delay while they do.
//
// The server runs with its own event loop in a thread of its own (in the window case: the
// window's thread), the clients are blocking sockets.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#ifdef TAVIRON_BENCH_WINDOW
#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include "ui/main_window.h"
#include "ui/server_page.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "../tests/server/peer_client.h"
#include "files/image_files.h"
#include "server/measurement_server.h"

using namespace taviron;
using taviron::testing_server::Peer;

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "bench_server";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TAVIRON_BENCH_WINDOW
    new QApplication(argc, argv); // lives for the whole program
#else
    new QCoreApplication(argc, argv);
#endif
}

struct BenchHost : ServerHost {
    Plane dbmp{ImWidth, ImHeight};
    Plane view{ImWidth, ImHeight};
    Plane strip{260, 120};
    std::atomic<long> logLines{0};
    BenchHost() {
        for (int y = 0; y < ImHeight; ++y)
            for (int x = 0; x < ImWidth; ++x)
                dbmp.setGrey(x, y, uint8_t((x * 3 + y) & 0xFF));
    }
    std::string serverResultLine() override { return "D\t31.83%\t282.15L/cm\t90.00°\t116.66\t"; }
    const Plane& serverDisplayPlane() override { return dbmp; }
    Plane serverViewPicture() override { return view; }
    Plane serverStripPicture() override { return strip; }
    void serverShowInView(const Plane& p) override { view.assign(p); }
    void serverLog(const QString&) override { ++logLines; }
};

// A server with its own thread and event loop.
class ServerThread {
public:
    ServerThread() {
        ensureApp();
        std::promise<uint16_t> ready;
        auto port = ready.get_future();
        // A QThread: sockets need the event dispatcher it sets up.
        thread_.reset(QThread::create([this, &ready] {
            BenchHost host;
            MeasurementServer server(host);
            server.start({QStringLiteral("127.0.0.1"), 0, QString()});
            QEventLoop loop;
            QTimer stop;
            QObject::connect(&stop, &QTimer::timeout, &loop, [&] {
                if (done_) loop.quit();
            });
            stop.start(20);
            ready.set_value(server.listenPort());
            loop.exec();
        }));
        thread_->start();
        port_ = port.get();
    }
    ~ServerThread() {
        done_ = true;
        thread_->wait();
    }
    uint16_t port() const { return port_; }

private:
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> done_{false};
    uint16_t port_ = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_GetDataRoundTrip(benchmark::State& state) {
    ServerThread s;
    Peer p(s.port());
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        p.send("GetData\n");
        auto l = p.line();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!l) state.SkipWithError("no reply");
    }
    state.counters["median_ms"] = median(ms);
}
BENCHMARK(BM_GetDataRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

void BM_GetImgRoundTrip(benchmark::State& state) {
    ServerThread s;
    Peer p(s.port());
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        p.send("GetImg\n");
        auto im = p.image();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!im || im->bytes.size() != 3932214) state.SkipWithError("no picture");
    }
    state.counters["median_ms"] = median(ms);
}
BENCHMARK(BM_GetImgRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// The server's own part of a "GetImg": the smoothed copy of dbmp and its BMP stream.
void BM_GetImgServerSide(benchmark::State& state) {
    BenchHost host;
    for (auto _ : state) {
        const Plane I = streamImage(host.dbmp);
        benchmark::DoNotOptimize(encodeBmp(I).size());
    }
}
BENCHMARK(BM_GetImgServerSide)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten clients send n commands each at once; the three registered read their n replies.
bool flood(uint16_t port, int n) {
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 10; ++i) {
        peers.push_back(std::make_unique<Peer>(port));
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // keep the connection order
    }
    // A client registers with its first line: the first three do so before the flood.
    for (int i = 0; i < 3; ++i)
        if (!peers[size_t(i)]->send("GetData\n") || !peers[size_t(i)]->line(10000)) return false;
    std::string script;
    for (int i = 0; i < n; ++i)
        script += "GetData\n";
    std::atomic<int> lost{0};
    std::vector<std::thread> th;
    for (int i = 0; i < 10; ++i) {
        th.emplace_back([&, i] { peers[size_t(i)]->send(script); });
        if (i < 3)
            th.emplace_back([&, i] {
                for (int k = 0; k < n; ++k)
                    if (!peers[size_t(i)]->line(10000)) {
                        lost += n - k;
                        return;
                    }
            });
    }
    for (auto& t : th)
        t.join();
    return lost == 0;
}

void BM_TenClientsPipelined(benchmark::State& state) {
    for (auto _ : state) {
        ServerThread s;
        if (!flood(s.port(), 10000)) state.SkipWithError("replies lost");
    }
}
BENCHMARK(BM_TenClientsPipelined)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A slow reader beside pipelining clients: one registered client with a small receive buffer
// asks for three pictures and takes its bytes 16 KB at a time with a pause of 1 ms after each
// read; meanwhile two registered clients pipeline 10000 "GetData" each. The server must serve
// the two while the slow reader's replies wait for it. fast_ms: until both have their 10000
// replies; slow_ms: until the slow reader has its three pictures.
void BM_SlowReaderBesidePipelinedClients(benchmark::State& state) {
    constexpr int Lines = 10000, Pictures = 3;
    std::vector<double> fastMs, slowMs;
    for (auto _ : state) {
        ServerThread s;
        Peer slow(s.port(), "127.0.0.1", 8192);
        Peer a(s.port()), b(s.port());
        for (Peer* p : {&slow, &a, &b})
            if (!p->send("GetData\n") || !p->line(10000)) state.SkipWithError("no slot");
        slow.readSlowly(16 * 1024, std::chrono::milliseconds(1));
        std::string script;
        for (int i = 0; i < Lines; ++i)
            script += "GetData\n";
        QElapsedTimer t;
        t.start();
        std::atomic<bool> lost{false};
        std::thread slowThread([&] {
            std::string asks;
            for (int i = 0; i < Pictures; ++i)
                asks += "GetImg\n";
            slow.send(asks);
            for (int i = 0; i < Pictures; ++i) {
                const auto im = slow.image(20000);
                if (!im || im->bytes.size() != 3932214) lost = true;
            }
            slowMs.push_back(double(t.nsecsElapsed()) / 1e6);
        });
        std::vector<std::thread> fast;
        for (Peer* p : {&a, &b}) {
            fast.emplace_back([&, p] { p->send(script); });
            fast.emplace_back([&, p] {
                for (int k = 0; k < Lines; ++k)
                    if (!p->line(10000)) {
                        lost = true;
                        return;
                    }
            });
        }
        for (auto& th : fast)
            th.join();
        fastMs.push_back(double(t.nsecsElapsed()) / 1e6);
        slowThread.join();
        if (lost) state.SkipWithError("replies lost");
    }
    state.counters["fast_ms"] = median(fastMs);
    state.counters["slow_ms"] = median(slowMs);
}
BENCHMARK(BM_SlowReaderBesidePipelinedClients)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

#ifdef TAVIRON_BENCH_WINDOW
// The window serves the flood (its log on); a 5 ms timer of the window's loop measures how
// late it runs.
void BM_WindowLoopDelayDuringFlood(benchmark::State& state) {
    ensureApp();
    QTemporaryDir home;
    TFrmMain w(home.path());
    ServerPage* page = w.serverPage();
    page->settings = {QStringLiteral("127.0.0.1"), 0, home.filePath(QStringLiteral("TCPIP"))};
    page->TCPIPActivate->setChecked(true);
    page->TCPIPActivateClick();
    const uint16_t port = page->server().listenPort();
    double worst = 0;
    std::vector<double> delays;
    for (auto _ : state) {
        auto fut = std::async(std::launch::async, [port] { return flood(port, 10000); });
        QElapsedTimer t;
        t.start();
        qint64 last = 0;
        while (fut.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
            const qint64 now = t.nsecsElapsed();
            const double late = double(now - last) / 1e6 - 5.0;
            delays.push_back(late);
            worst = std::max(worst, late);
            last = now;
        }
        if (!fut.get()) state.SkipWithError("replies lost");
    }
    state.counters["max_delay_ms"] = worst;
    state.counters["median_delay_ms"] = median(delays);
}
BENCHMARK(BM_WindowLoopDelayDuringFlood)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
#endif

} // namespace
