// The capture sequence on the simulated camera, from the first frame to the converted image: a
// zero image and a capture compared with the renderer's own series, control latency, dropped,
// corrupt and missing frames.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "analysis/analysis_context.h"
#include "app/capture_convert.h"
#include "app/progress.h"
#include "app/zero_images.h"
#include "camera/capture_sequence.h"
#include "camera_fixture.h"
#include "measure/mask_measure.h"
#include "synth/synth_render.h"

using namespace taviron;
using namespace taviron::camera;
using namespace taviron::camera::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* LamsScene = "LAMS_60Lcm_20pct";

std::shared_ptr<SimRenderers> renderers() {
    static auto r = std::make_shared<SimRenderers>();
    return r;
}

// The frames the simulated camera shows for shutter indexes first..last at a gain, mirrored as
// the live view asks for them, straight from the scene's renderer.
std::vector<Plane> mirroredSeries(const std::string& scene, int first, int last, int gain) {
    auto sr = renderers()->get(scene, false);
    std::lock_guard l(sr->m);
    std::vector<Plane> out;
    for (int s = first; s <= last; ++s) {
        Plane f;
        sr->r->shiftedFrame(f, s, gain, 0, 0, 0, scene == "Blank");
        Plane m(f.width(), f.height());
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                for (int c = 0; c < 3; ++c)
                    m.at(f.width() - 1 - x, y, c) = f.at(x, y, c);
        out.push_back(std::move(m));
    }
    return out;
}

std::string fileBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The window's road without the window: the camera control previews the simulated camera
// (mirrored, as the Preview command asks), the sequence takes the page's series, the conversion
// turns it into the workbench's planes.
class SimSequence : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(home.isValid());
        reg = std::make_shared<DeviceRegistry>(noDeviceOps(), 1, renderers());
        sim()->setNoise(false);
        sim()->setPaced(false);
        cap = std::make_unique<TVideoCapture>(reg);
        control = std::make_unique<CameraControl>(*cap);
        cam = std::make_unique<ControlledCamera>(*control);
        cam->onLog = [this](const std::string& l) { log.push_back(l); };
        cam->onClearLog = [this] { log.clear(); };
        seq = std::make_unique<CaptureSequence>(*cam, &control->VideoStatus);
        seq->Capture = [this] {
            CaptureInput in;
            seq->combine(combined, in.avgbr, in.minbr, in.maxbr);
            raw = combined;
            setContentMarker(raw, CM_RAW); // as the conversion marks it
            in.combined = &combined;
            in.frames = seq->bmpcount;
            in.homeDir = homeDir();
            result = convertCapture(wb, in);
            ++completions;
        };
        cap->OnBitmapGrabbed = [this](const Plane& p, const FrameInfo& i) {
            lastSequence = i.sequence;
            seq->gCapBitmapGrabbed(p, i);
        };
        cap->OnStalled = [this] { stalls += seq->stalled(); };
        // Rendering a scene for the first time takes a while on a busy machine; only the stall
        // test wants the watchdog soon.
        cap->setStallTimeout(30000);
    }
    void TearDown() override { cap->StopPreview(); }

    SimulatedSource* sim() { return reg->simulated(0).get(); }
    fs::path homeDir() const { return home.path().toStdString(); }

    // Preview as the Preview command starts it, until the live view runs.
    bool preview(const std::string& scene) {
        sim()->setScene(scene);
        control->preferred = "sim";
        control->Refresh(14, 100, true, false);
        return waitUntil([&] { return control->VideoStatus == 2; }, 20000);
    }
    // One Capture (or ZERO) on the LAMS page; true when it came to an end.
    bool take(int wait, bool zero = false) {
        wb.page = PG_LAMS;
        wb.isZeroImg = zero;
        const ShutterRange r = captureRange(PG_LAMS, wb.values.Imgseq, 13, 9);
        seq->GGain = 80;
        control->SetShutterGain(r.first, seq->GGain);
        const int before = completions;
        if (seq->StartCapture(r.first, r.last, wait, seq->GGain) != StartResult::Started)
            return false;
        return waitUntil([&] { return completions > before || stalls > 0; }, 60000) &&
               completions > before;
    }
    bool logSays(const std::string& what) const {
        for (const auto& l : log)
            if (l.find(what) != std::string::npos) return true;
        return false;
    }

    QTemporaryDir home;
    std::shared_ptr<DeviceRegistry> reg;
    std::unique_ptr<TVideoCapture> cap;
    std::unique_ptr<CameraControl> control;
    std::unique_ptr<ControlledCamera> cam;
    std::unique_ptr<CaptureSequence> seq;
    std::vector<std::string> log;
    Workbench wb;
    Plane combined, raw;
    CaptureResult result;
    int completions = 0, stalls = 0;
    uint64_t lastSequence = 0;
};

// ZERO on the bare substrate, then a capture of a LAMS screen: the stored planes are exactly
// the renderer's series, combined and corrected as the capture does, and the mask measures the
// scene's dot area.
TEST_F(SimSequence, ZeroThenCaptureIsTheRenderersCombinedSeries) {
    ASSERT_TRUE(preview("Blank"));
    ASSERT_TRUE(take(2, true));
    ASSERT_TRUE(result.zeroWritten);
    const Plane zero = synth::combineSeries(mirroredSeries("Blank", 1, 18, 80), 1, nullptr, true);
    Plane stored;
    ASSERT_TRUE(LoadZeroImage(homeDir(), PG_LAMS, stored).result.ok);
    EXPECT_TRUE(stored == zero);
    EXPECT_FALSE(logSays("not settled"));

    const Plane expected =
        synth::combineSeries(mirroredSeries(LamsScene, 1, 18, 80), 1, nullptr, true);
    sim()->setScene(LamsScene);
    ASSERT_TRUE(take(2));
    ASSERT_TRUE(result.taken);
    EXPECT_EQ(seq->bmpcount, 18);
    EXPECT_TRUE(raw == expected);
    // The corrected plane; row 0 holds its maximum, minimum and marker, the first nine pixels of
    // the bottom row the image header.
    const Plane corrected = synth::zeroCorrect(expected, zero);
    int differ = 0;
    for (int y = 1; y < ImHeight; ++y)
        for (int x = y == ImHeight - 1 ? 9 : 0; x < ImWidth; ++x)
            differ += wb.ibmp.value(x, y) != corrected.value(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(contentMarker(wb.ibmp), CM_CORRECTED);

    auto ctx = std::make_unique<AnalysisContext>();
    MaskParams params;
    MaskView view;
    NullProgress sink;
    AnalyzeMaskbtnClick(wb, *ctx, params, view, sink);
    auto sr = renderers()->get(LamsScene, false);
    EXPECT_NEAR(wb.MyMess.DotArea, sr->r->truth().dotArea, 1.0);
}

// Controls that take effect a frame late: with wait 2 the stored frames carry the previous
// exposure and the log says so, with wait 3 every stored frame is settled.
TEST_F(SimSequence, ControlLatencyIsLoggedUntilTheWaitCoversIt) {
    sim()->setLatency(1);
    ASSERT_TRUE(preview("Blank"));
    ASSERT_TRUE(take(2));
    EXPECT_TRUE(logSays(": frame not settled, raise Wait"));
    ASSERT_TRUE(take(3));
    EXPECT_FALSE(logSays("not settled"));
    EXPECT_EQ(seq->bmpcount, 18);
}

// A frame lost on the way or a corrupt one is never stored: the series waits for the next frame
// and comes out as without the fault.
TEST_F(SimSequence, DroppedAndCorruptFramesLeaveTheSeriesWhole) {
    ASSERT_TRUE(preview(LamsScene));
    sim()->dropFrame(lastSequence + 4);
    sim()->corruptFrame(lastSequence + 9);
    const uint64_t droppedBefore = cap->FramesDropped();
    ASSERT_TRUE(take(2));
    EXPECT_EQ(cap->FramesDropped(), droppedBefore + 2);
    EXPECT_EQ(seq->bmpcount, 18);
    EXPECT_TRUE(raw ==
                synth::combineSeries(mirroredSeries(LamsScene, 1, 18, 80), 1, nullptr, true));
}

// A camera that stops sending in the middle of a series: the series is abandoned soon, the
// workbench and the zero files stay as they were.
TEST_F(SimSequence, StalledCameraAbandonsTheSeriesAndKeepsEverything) {
    ASSERT_TRUE(SaveZeroImages(homeDir(), synth::combineSeries(mirroredSeries("Blank", 1, 18, 80),
                                                               1, nullptr, true))
                    .ok);
    const std::string zeroBefore = fileBytes(zeroImageFile(homeDir(), PG_LAMS));
    ASSERT_TRUE(preview(LamsScene));
    cap->setStallTimeout(300);
    wb.ibmp.fill(7);
    const Plane before = wb.ibmp;
    sim()->stallAfter(lastSequence + 5);
    for (bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "ZERO" : "Capture");
        stalls = 0;
        EXPECT_FALSE(take(2, zero));
        EXPECT_EQ(stalls, 1);
        EXPECT_EQ(control->VideoStatus, 0);
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(wb.ibmp == before);
        EXPECT_EQ(fileBytes(zeroImageFile(homeDir(), PG_LAMS)), zeroBefore);
        // The next Capture is accepted again (and stalls again).
    }
}

} // namespace
