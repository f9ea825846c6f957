// Camera paths in real time: the one-frame handshake from the request to the frame on the window
// thread (against a plain copy of a frame), the copy with software mirror and flip, a still
// frame of the simulated camera with noise, and the large allocations per delivered frame.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "camera/video_capture.h"
#include "synth/synth_render.h"
#include "synth/synth_samples.h"

using namespace taviron;
using namespace taviron::camera;

namespace {

// Counts allocations of at least 1 MiB (1 << 20 bytes). The benchmarks read it before and after
// their loops and divide the difference by the iteration count to get allocations per frame.
std::atomic<long> bigAllocs{0}; // allocations of 1 MB and more

} // namespace

// Replaces the global allocator so the counter above sees every large allocation in the process,
// including those made on the capture and source threads. The default array forms forward here, so
// new[] buffers are counted too.
void* operator new(std::size_t n) {
    if (n >= (1u << 20)) ++bigAllocs;
    // malloc(0) may return null, but operator new must return a distinct non-null pointer, so a
    // zero-byte request asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory comes from malloc above, so both the plain and the sized delete must hand it back to
// free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Builds the application once and keeps it for the whole run, because the handshake benchmark
// delivers frames through Qt's event processing.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench_camera";
    static char* argv[] = {name, nullptr};
    static auto* a = new QCoreApplication(argc, argv);
    return *a;
}

// Each row holds FrameWidth * 3 bytes, three per pixel. The values wrap at 256: for example, x =
// 40, y = 0 gives 280, which is stored as 24.
Plane testFrame() {
    Plane p(FrameWidth, FrameHeight);
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth * 3; ++x)
            p.row(y)[x] = uint8_t(x * 7 + y);
    return p;
}

// A source that delivers a ready frame on its own thread as soon as one is requested: what
// remains of the time is the handshake itself.
class PushSource : public FrameSource {
public:
    std::string name() const override { return "push"; }
    std::vector<VideoMode> modes() const override { return {{0, FrameWidth, FrameHeight, 24}}; }
    int modeIndex() const override { return 0; }
    bool setMode(int, std::string&) override { return true; }
    Controls controls() const override { return {}; }
    void setShutterGain(int, int) override {}
    void setOrientation(bool, bool) override {}
    void setFrameRate(double) override {}
    void resetControls() override {}
    uint16_t model() const override { return 0; }
    // Starts the delivery thread. streaming() stays true from here until stop() has joined that
    // thread.
    bool start(FrameSink* sink, std::string&) override {
        sink_ = sink;
        stop_ = false;
        t_ = std::thread([this] { run(); });
        return true;
    }
    void stop() override {
        {
            std::lock_guard l(m_);
            stop_ = true;
        }
        cv_.notify_all();
        if (t_.joinable()) t_.join();
    }
    bool streaming() const override { return t_.joinable(); }
    // Each poke asks for one frame. Several pokes made before the thread wakes still produce only
    // one frame.
    void poke() override {
        {
            std::lock_guard l(m_);
            poked_ = true;
        }
        cv_.notify_all();
    }

private:
    // Waits until poked, then delivers the same prepared frame with a sequence number that starts
    // at 1. Stop is checked first, so a pending poke is dropped when stopping.
    void run() {
        const FrameView v{frame_.data(), frame_.stride(), FrameWidth, FrameHeight, 0, 0, false,
                          false};
        uint64_t seq = 0;
        for (;;) {
            std::unique_lock l(m_);
            cv_.wait(l, [this] { return stop_ || poked_; });
            if (stop_) return;
            poked_ = false;
            // The lock is released before the sink is called, so a poke during delivery is
            // recorded for the next round instead of waiting for it.
            l.unlock();
            sink_->frame(v, FrameInfo{++seq, 0, 14, 80, true});
        }
    }
    Plane frame_ = testFrame();
    FrameSink* sink_ = nullptr;
    std::thread t_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false, poked_ = false;
};

void BM_PlainCopy(benchmark::State& st) {
    const Plane src = testFrame();
    Plane dst(FrameWidth, FrameHeight);
    for (auto _ : st) {
        dst.assign(src);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandshakeDelivery(benchmark::State& st) {
    app();
    TVideoCapture cap(std::make_shared<DeviceRegistry>(systemDeviceOps(), 0));
    cap.useSource(std::make_shared<PushSource>(), "push");
    int got = 0;
    // Runs on the window thread. The benchmark counts calls to know when a requested frame has
    // arrived.
    cap.OnBitmapGrabbed = [&](const Plane& p, const FrameInfo&) {
        benchmark::DoNotOptimize(p.data());
        ++got;
    };
    cap.StartPreview(false);
    // Two warm-up frames fill both buffers of the handshake.
    for (int i = 0; i < 2; ++i) {
        const int n = got;
        cap.CaptureFrame();
        while (got == n)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Read after the warm-up, so the buffers allocated for the first frames are not counted. A
    // result of 0 means the delivered frames reuse buffers.
    const long allocs0 = bigAllocs;
    // Each iteration requests one frame and pumps events until it arrives, so the real time covers
    // the request, the cross-thread delivery and the callback.
    for (auto _ : st) {
        const int n = got;
        cap.CaptureFrame();
        while (got == n)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    st.counters["bigAllocsPerFrame"] =
        benchmark::Counter(double(bigAllocs - allocs0) / double(st.iterations()));
    cap.StopPreview();
}
BENCHMARK(BM_HandshakeDelivery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFrame(benchmark::State& st) {
    const Plane src = testFrame();
    // The argument turns on both the mirror flag and the flip flag together.
    const FrameView v{src.data(), src.stride(),     FrameWidth,      FrameHeight, 0,
                      0,          st.range(0) != 0, st.range(0) != 0};
    Plane dst(FrameWidth, FrameHeight);
    for (auto _ : st) {
        copyFrame(v, dst);
        benchmark::DoNotOptimize(dst.data());
    }
}
// 0: straight copy, 1: mirror and flip in the copy
BENCHMARK(BM_CopyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimStillFrameWithNoise(benchmark::State& st) {
    synth::Scene sc = synth::sampleSet().front().scene;
    sc.supersampling = 3;
    synth::FrameRenderer r(sc, synth::sampleCamera());
    Plane out;
    // A first frame outside the timed loop sizes out, so the loop measures steady-state frames
    // with their buffer already in place.
    r.shiftedFrame(out, 14, 80, 0, 0, 0);
    uint64_t k = 1;
    const long allocs0 = bigAllocs;
    for (auto _ : st) {
        // The last argument differs on every frame, starting at 1 after the priming call's 0.
        r.shiftedFrame(out, 14, 80, 0, 0, k++);
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["bigAllocsPerFrame"] =
        benchmark::Counter(double(bigAllocs - allocs0) / double(st.iterations()));
}
BENCHMARK(BM_SimStillFrameWithNoise)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
