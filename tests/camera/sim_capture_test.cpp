// The capture control on the simulated camera: the one-frame handshake, exposure, orientation,
// control latency, stopping, unplugging and the stall watchdog.

#include <gtest/gtest.h>

#include <QThread>

#include <sys/mman.h>

#include <cerrno>

#include <chrono>
#include <thread>

#include "camera/camera_control.h"
#include "camera/shutter.h"
#include "camera/video_capture.h"
#include "camera_fixture.h"
#include "imaging/combine.h"

using namespace taviron;
using namespace taviron::camera;
using namespace taviron::camera::test;

namespace {

// Filled by OnBitmapGrabbed; onWindowThread starts true and is ANDed on each frame, so a single
// hand-over off the window thread leaves it false.
struct Grab {
    int count = 0;
    Plane last;
    FrameInfo info;
    bool onWindowThread = true;
};

class SimCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // A QCoreApplication must exist before the capture objects and the event loop are used.
        app();
        // The scenes are rendered once for all the tests.
        static auto renderers = std::make_shared<SimRenderers>();
        // The renderers are a function-local static, built on the first SetUp and shared by every
        // later registry; the 2 matches the two simulated cameras that the listing test expects.
        reg = std::make_shared<DeviceRegistry>(noDeviceOps(), 2, renderers);
        cap = std::make_unique<TVideoCapture>(reg);
        cap->OnBitmapGrabbed = [this](const Plane& p, const FrameInfo& i) {
            ++grab.count;
            grab.last.assign(p);
            grab.info = i;
            grab.onWindowThread &=
                QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        cap->OnMessage = [this](const std::string&, const std::string& t) {
            messages.push_back(t);
        };
        // Without noise, repeated renders match pixel for pixel, which the mirror test relies on;
        // tests that time frames switch pacing back on themselves.
        sim()->setNoise(false);
        sim()->setPaced(false);
    }
    SimulatedSource* sim(int i = 0) { return reg->simulated(i).get(); }
    // Refreshes the device list, picks entry i by its listed name and restores a graph that wants
    // both bitmaps and preview; it returns false when the camera cannot be opened, as while it is
    // unplugged.
    bool open(int i = 0) {
        TGraphConfig c;
        cap->GetVideoDevicesList(true);
        c.VCapSource = cap->devices()[size_t(i)].DeviceNameInList;
        c.WantBitmaps = c.WantPreview = true;
        return cap->RestoreGraph(c);
    }
    // Arms one frame and waits for it.
    bool grabOne() {
        // The count before arming; grabOne is false when the arm is refused or no new frame comes
        // within 10 s.
        const int n = grab.count;
        if (!cap->CaptureFrame()) return false;
        return waitUntil([&] { return grab.count > n; }, 10000);
    }
    // Samples every fourth pixel in both directions; for 1280 x 1024 that is 320 x 256 = 81920
    // samples, the same number the divisor uses.
    double mean(const Plane& p) {
        double s = 0;
        for (int y = 0; y < p.height(); y += 4)
            for (int x = 0; x < p.width(); x += 4)
                s += p.grey(x, y);
        return s / ((p.height() / 4) * (p.width() / 4));
    }

    std::shared_ptr<DeviceRegistry> reg;
    std::unique_ptr<TVideoCapture> cap;
    Grab grab;
    std::vector<std::string> messages;
};

TEST_F(SimCapture, ListsSimulatedCamerasAfterRealOnesWithTheSuffixRule) {
    cap->GetVideoDevicesList(true);
    ASSERT_EQ(cap->devices().size(), 2u);
    // The second camera of the same name is listed with the suffix (2).
    EXPECT_EQ(cap->devices()[0].DeviceNameInList, "Simulated camera");
    EXPECT_EQ(cap->devices()[1].DeviceNameInList, "Simulated camera (2)");
    ASSERT_TRUE(open(1));
    EXPECT_EQ(cap->VCapName(), "Simulated camera (2)");
    EXPECT_EQ(modeString(cap->VCapMode()), "1280x1024x24b (RGB24)");
}

TEST_F(SimCapture, FramesAreMadeOffTheWindowThreadAndHandedOverOnIt) {
    struct Sink : FrameSink {
        std::atomic<int> n{0};
        std::atomic<bool> offThread{true};
        std::thread::id main = std::this_thread::get_id();
        void frame(const FrameView&, const FrameInfo&) override {
            // Stays true only if no frame was delivered on the test's own thread.
            offThread = offThread && std::this_thread::get_id() != main;
            ++n;
        }
        void fault(SourceFault, const std::string&) override {}
    } sink;
    std::string err;
    sim()->setPaced(true);
    // The source is started directly with a local sink, without TVideoCapture, so it has to be
    // stopped while the sink is still in scope.
    ASSERT_TRUE(sim()->start(&sink, err));
    const bool got = waitUntil([&] { return sink.n >= 2; }, 10000);
    sim()->stop(); // before the sink goes
    ASSERT_TRUE(got);
    EXPECT_TRUE(sink.offThread);

    // Through TVideoCapture the same kind of frame reaches OnBitmapGrabbed on the window thread.
    ASSERT_TRUE(open());
    ASSERT_TRUE(grabOne());
    EXPECT_TRUE(grab.onWindowThread);
    EXPECT_EQ(grab.last.width(), 1280);
    EXPECT_EQ(grab.last.height(), 1024);
}

TEST_F(SimCapture, ArmingTwiceGivesOneFrameAndNotPreviewingGivesNone) {
    EXPECT_FALSE(cap->CaptureFrame()); // nothing open
    ASSERT_TRUE(open());
    sim()->setPaced(true);
    // Two arms before the first frame arrives count as one request; the spin gives a second frame
    // time to appear if one would.
    EXPECT_TRUE(cap->CaptureFrame());
    EXPECT_TRUE(cap->CaptureFrame());
    ASSERT_TRUE(waitUntil([&] { return grab.count > 0; }));
    spin(300);
    EXPECT_EQ(grab.count, 1);

    // Once preview has stopped, arming is refused and no frame follows.
    cap->StopPreview();
    EXPECT_FALSE(cap->CaptureFrame());
    spin(200);
    EXPECT_EQ(grab.count, 1);
}

TEST_F(SimCapture, ExposureFollowsTheShutterTable) {
    sim()->setScene("Blank");
    ASSERT_TRUE(open());
    sim()->setShutterGain(14, 80);
    ASSERT_TRUE(grabOne());
    const double m14 = mean(grab.last);
    sim()->setShutterGain(13, 80);
    ASSERT_TRUE(grabOne());
    EXPECT_EQ(grab.info.shutter, 13);
    const double m13 = mean(grab.last);
    // Guards against a frame too dark for the ratio to mean anything.
    ASSERT_GT(m14, 50);
    // The brightness ratio of shutter 13 to shutter 14 must match the inverse ratio of their IMBR
    // entries within 0.01.
    EXPECT_NEAR(m13 / m14, IMBR[14] / IMBR[13], 0.01);
    // Gain scales linearly as well.
    sim()->setShutterGain(14, 40);
    ASSERT_TRUE(grabOne());
    // Halving the gain from 80 to 40 must halve the mean.
    EXPECT_NEAR(mean(grab.last) / m14, 0.5, 0.01);
}

TEST_F(SimCapture, MirrorAndFlipTurnTheRender) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(grabOne());
    const Plane plain = grab.last;
    struct Case {
        bool mirror, flip;
    };
    for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        sim()->setOrientation(c.mirror, c.flip);
        ASSERT_TRUE(grabOne());
        int diff = 0, moved = 0;
        // Every seventh pixel is checked against the plain render read at the turned position;
        // with mirror only, for example, (0, 0) must equal plain (1279, 0).
        for (int y = 0; y < 1024; y += 7)
            for (int x = 0; x < 1280; x += 7) {
                const int sx = c.mirror ? 1279 - x : x, sy = c.flip ? 1023 - y : y;
                diff += grab.last.grey(x, y) != plain.grey(sx, sy);
                moved += grab.last.grey(x, y) != plain.grey(x, y);
            }
        EXPECT_EQ(diff, 0) << c.mirror << c.flip;
        EXPECT_GT(moved, 100) << "the scene must not be symmetric";
    }
}

TEST_F(SimCapture, ControlLatencyMarksFramesUnsettled) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(grabOne());
    EXPECT_TRUE(grab.info.settled);
    // From here on the controls take effect one frame late, so the next frame is not settled.
    sim()->setLatency(1);
    sim()->setShutterGain(10, 80);
    ASSERT_TRUE(grabOne());
    EXPECT_FALSE(grab.info.settled);
    EXPECT_EQ(grab.info.shutter, 14); // still taken with the old exposure
    ASSERT_TRUE(grabOne());
    EXPECT_TRUE(grab.info.settled);
    EXPECT_EQ(grab.info.shutter, 10);
}

TEST_F(SimCapture, StopAndDestructionDoNotWaitOutASlowFrame) {
    sim()->setPaced(true);
    cap->UseFrameRate = true;
    // At 2 frames per second a paced frame is due every 500 ms, so an armed frame is still pending
    // when stopping, and both stop and destruction must return within 250 ms.
    cap->setFrameRate(2);
    ASSERT_TRUE(open());
    ASSERT_TRUE(grabOne()); // the first frame comes at once, the next one 500 ms later
    cap->CaptureFrame();
    auto t0 = std::chrono::steady_clock::now();
    cap->StopPreview();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));

    ASSERT_TRUE(cap->StartPreview(true));
    spin(50);
    cap->CaptureFrame();
    t0 = std::chrono::steady_clock::now();
    cap.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
    spin(100); // nothing posted by the ended stream may arrive now
}

TEST_F(SimCapture, UnplugTellsOnceAndTheNextStartReopens) {
    int lost = 0;
    cap->OnDeviceLost = [&] { ++lost; };
    ASSERT_TRUE(open());
    ASSERT_TRUE(grabOne());
    cap->CaptureFrame();
    sim()->unplug();
    // The loss is reported from the armed stream; the spin that follows catches any repeated
    // report.
    ASSERT_TRUE(waitUntil([&] { return lost > 0; }));
    spin(200);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(cap->Previewing());
    EXPECT_EQ(cap->source(), nullptr); // released, no automatic restart
    EXPECT_FALSE(open());              // still unplugged: a message, no stream
    EXPECT_FALSE(messages.empty());
    sim()->replug();
    ASSERT_TRUE(open());
    EXPECT_TRUE(grabOne());
}

TEST_F(SimCapture, LostAndBadFramesAreCountedAndTheRequestStands) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(grabOne());
    const uint64_t seq = grab.info.sequence;
    // One frame is dropped and the next one corrupted; the armed request survives both, so the
    // frame delivered is sequence + 3 and both count as dropped.
    sim()->dropFrame(seq + 1);
    sim()->corruptFrame(seq + 2);
    ASSERT_TRUE(grabOne());
    EXPECT_EQ(grab.info.sequence, seq + 3);
    EXPECT_EQ(cap->FramesDropped(), 2u);
}

TEST_F(SimCapture, AnOverdueFrameRaisesTheStallEvent) {
    int stalls = 0;
    cap->OnStalled = [&] { ++stalls; };
    // Once the camera stops producing after this sequence number, the armed frame becomes overdue
    // after 200 ms and OnStalled fires while no further frame is grabbed.
    cap->setStallTimeout(200);
    ASSERT_TRUE(open());
    ASSERT_TRUE(grabOne());
    sim()->stallAfter(grab.info.sequence);
    cap->CaptureFrame();
    ASSERT_TRUE(waitUntil([&] { return stalls > 0; }, 2000));
    EXPECT_EQ(grab.count, 1);
}

TEST(FrameRate, OutOfRangeValuesStore25) {
    app();
    TVideoCapture cap(std::make_shared<DeviceRegistry>(noDeviceOps(), 0));
    // 0.5 and 60 lie outside the accepted rates and store 25; 1 and 50 are kept as given.
    for (auto [in, out] : {std::pair{0.5, 25.0}, {60.0, 25.0}, {1.0, 1.0}, {50.0, 50.0}}) {
        cap.setFrameRate(in);
        EXPECT_EQ(cap.FrameRate(), out) << in;
    }
}

TEST(ShutterTable, RatesTextsAndExposures) {
    // Shutters 0, 1 and 2 give 2, 4 and 7 frames per second; shutters 3 and 18 both give 15.
    for (auto [s, fps] : {std::pair{0, 2}, {1, 4}, {2, 7}, {3, 15}, {18, 15}})
        EXPECT_EQ(shutterFrameRate(s), fps) << s;
    EXPECT_STREQ(ITStrings[13], "1/750 second");
    EXPECT_EQ(shutterExposure100us(14), 10);  // 1/1000 s
    EXPECT_EQ(shutterExposure100us(0), 5000); // 1/2 s
    // 1/4000 s and 1/5000 s cannot be told apart in 100 µs steps.
    EXPECT_EQ(shutterExposure100us(17), shutterExposure100us(18));
}

TEST(GraphConfigText, RoundTripAndDefaults) {
    TGraphConfig c;
    // A source name with a comma and quotes must survive the round trip, as must the two raw bytes
    // of VCompState.
    c.VCapSource = c.ACapSource = "USB, \"Cam\" 2";
    c.VCapMode = {0x33524742, 1280, 1024, 24};
    c.WantBitmaps = c.WantPreview = true;
    c.VCompState = std::string("\x01\xAB", 2);
    const std::string t = c.toText();
    // WantCapture, left false, is written as 0; WantPreview, set true, must not be.
    EXPECT_NE(t.find("WantCapture=0"), std::string::npos);
    EXPECT_EQ(t.find("WantPreview=0"), std::string::npos);
    const TGraphConfig r = TGraphConfig::fromText(t);
    EXPECT_EQ(r.VCapSource, c.VCapSource);
    EXPECT_TRUE(isEqualModes(r.VCapMode, c.VCapMode));
    EXPECT_EQ(r.VCompState, c.VCompState);
    EXPECT_FALSE(r.WantCapture);
    EXPECT_TRUE(r.WantPreview);

    // Missing or unreadable values take the reading defaults.
    const TGraphConfig d =
        TGraphConfig::fromText("PixelFormat=9,DVResolution=x,TempCaptureFileName=");
    EXPECT_TRUE(d.WantCapture);
    EXPECT_EQ(d.PixelFormat, 6);
    EXPECT_EQ(d.DVResolution, 1);
    EXPECT_EQ(d.TempCaptureFileName, "captemp.avi");
    EXPECT_EQ(d.CaptureFileName, "capture.avi");
    // Hexadecimal text stops at the first bad pair.
    const TGraphConfig h = TGraphConfig::fromText("VCapModeMediaSubType=4247zz33");
    // The pairs 42 and 47 are read before zz stops the parse, and the first pair lands in the low
    // byte: 0x42 + 0x47 * 256 = 0x4742.
    EXPECT_EQ(h.VCapMode.fourcc, 0x4742u);
}

// The camera choice: candidates, the simulated camera when no real one is there, the chooser
// for two candidates.
TEST_F(SimCapture, RefreshTakesTheSimulatedCameraWhenNoneIsConnected) {
    CameraControl cc(*cap);
    std::vector<std::pair<std::string, std::string>> asked;
    // Returning 1 picks the second candidate.
    cc.chooseDriver = [&](const std::string& a, const std::string& b) {
        asked.emplace_back(a, b);
        return 1;
    };
    std::vector<int> shown;
    cc.showMessage = [&](int n) { shown.push_back(n); };
    cc.Refresh(14, 100, false, false);
    ASSERT_EQ(asked.size(), 1u); // two simulated cameras: the operator chooses
    EXPECT_EQ(asked[0].second, "Simulated camera (2)");
    EXPECT_EQ(cc.camera, "Simulated camera (2)");
    EXPECT_EQ(cc.DriverStatus, 2);
    EXPECT_TRUE(cc.simulatedInUse());
    EXPECT_EQ(cc.simulatedReason(), "no camera is connected");
    // Falling back to a simulated camera calls showMessage with nothing.
    EXPECT_TRUE(shown.empty());
    // Refresh also starts the preview, so frames arrive and VideoStatus becomes 1.
    EXPECT_TRUE(waitUntil([&] { return grab.count > 0; }));
    EXPECT_EQ(cc.VideoStatus, 1);

    // Asked for by name: no chooser.
    cap->StopPreview();
    // A preferred name that matches a candidate is taken without calling chooseDriver.
    cc.preferred = "Simulated camera";
    cc.Refresh(14, 100, false, false);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(cc.camera, "Simulated camera");
}

TEST(CameraChoice, CommandLineBeforeEnvironment) {
    // --camera, given as a separate argument or with =, wins over the environment value passed
    // second; without it the environment value is used, and an empty string when that is null.
    EXPECT_EQ(cameraChoiceFrom({"taviron", "--camera", "sim"}, "X"), "sim");
    EXPECT_EQ(cameraChoiceFrom({"taviron", "--camera=USB Cam"}, nullptr), "USB Cam");
    EXPECT_EQ(cameraChoiceFrom({"taviron"}, "sim"), "sim");
    EXPECT_EQ(cameraChoiceFrom({"taviron"}, nullptr), "");
}

} // namespace
