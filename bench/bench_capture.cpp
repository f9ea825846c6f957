// The live view and the capture: the motion detector's feed, a whole live frame (motion,
// sharpness, readouts, display image) and an 18-step series from the unpaced simulated camera
// through the capture control, the sequence and the conversion.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/mman.h>

#include <cerrno>

#include "app/capture_convert.h"
#include "app/live_view.h"
#include "camera/capture_sequence.h"
#include "camera/motion_detect.h"
#include "camera/video_capture.h"

using namespace taviron;
using namespace taviron::camera;

namespace {

// Creates the application once and keeps it, because the capture series runs by pumping Qt events.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench_capture";
    static char* argv[] = {name, nullptr};
    static auto* a = new QCoreApplication(argc, argv);
    return *a;
}

// A textured frame shifted by dx pixels.
Plane frame(int dx) {
    // A checkerboard of 6-pixel squares at 60 or 180, plus a 0..6 ramp. For example, at x = 3, y =
    // 0 with dx = 3, (6 / 6) ^ 0 = 1, which gives 180 + 3 = 183. With dx = 0 the same pixel gives
    // 60 + 3 = 63.
    Plane p(FrameWidth, FrameHeight);
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x)
            p.setGrey(x, y, uint8_t(60 + ((((x + dx) / 6) ^ (y / 6)) & 1) * 120 + (x + y) % 7));
    return p;
}

void BM_MotionFeed(benchmark::State& st) {
    const Plane a = frame(0), b = frame(3);
    TMotionDetect_bmp m;
    m.initialize(a);
    bool flip = false;
    for (auto _ : st) {
        // Alternating the two frames means every feed differs from the one before by a 3-pixel
        // shift, so the detector always has motion to measure.
        m.feedFrame(flip ? a : b);
        flip = !flip;
        benchmark::DoNotOptimize(m.value);
    }
}
BENCHMARK(BM_MotionFeed)->Unit(benchmark::kMillisecond);

void BM_LiveFrame(benchmark::State& st) {
    const Plane a = frame(0), b = frame(3);
    TMotionDetect_bmp m;
    m.initialize(a);
    Workbench wb;
    Plane shown;
    bool flip = false;
    uint64_t n = 0;
    for (auto _ : st) {
        const Plane& f = flip ? a : b;
        flip = !flip;
        // The display copy is made before getImage draws into it, so the drawing never lands on
        // the source frames.
        shown.assign(f);
        m.feedFrame(f);
        m.getImage(shown, false);
        const LiveReadout r = liveFrame(wb, f, m.hasMotion, true, ++n);
        // the centre line of the display image
        for (int y = 0; y < shown.height(); ++y)
            for (int x = shown.width() / 2 - 1; x <= shown.width() / 2 + 1; ++x) {
                shown.at(x, y, 0) = 0;
                shown.at(x, y, 1) = 255;
                shown.at(x, y, 2) = 0;
            }
        benchmark::DoNotOptimize(r.panel0);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_LiveFrame)->Unit(benchmark::kMillisecond);

void BM_CaptureSeries(benchmark::State& st) {
    app();
    auto reg = std::make_shared<DeviceRegistry>(noDeviceOps(), 1);
    // An unpaced simulated camera without noise delivers frames as fast as they are requested, so
    // the timing covers the processing rather than a frame rate.
    auto sim = reg->simulated(0);
    sim->setPaced(false);
    sim->setNoise(false);
    sim->setScene(simSceneNames().front());
    TVideoCapture cap(reg);
    CameraControl control(cap);
    ControlledCamera cam(control);
    CaptureSequence seq(cam, &control.VideoStatus);
    QTemporaryDir home;
    Workbench wb;
    Plane combined;
    bool done = false;
    // Called when the series completes. It combines the frames, converts the result into the
    // workbench and sets done, which ends the event-pumping loop below.
    seq.Capture = [&] {
        CaptureInput in;
        seq.combine(combined, in.avgbr, in.minbr, in.maxbr);
        in.combined = &combined;
        in.frames = seq.bmpcount;
        in.homeDir = home.path().toStdString();
        convertCapture(wb, in);
        done = true;
    };
    // Forwards every grabbed frame to the sequence, which collects the series.
    cap.OnBitmapGrabbed = [&](const Plane& p, const FrameInfo& i) { seq.gCapBitmapGrabbed(p, i); };
    control.Refresh(14, 80, true, false);
    for (auto _ : st) {
        done = false;
        // Starts one 18-step series per iteration. Only the pumped events drive it to completion.
        seq.StartCapture(1, 18, 2, 80);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    cap.StopPreview();
}
BENCHMARK(BM_CaptureSeries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
