// The main window's live view and capture on the simulated camera: Preview shows live frames,
// Capture takes and converts a series, refusals and a stalled camera.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <sys/mman.h>

#include <cerrno>

#include "ui/main_window.h"
#include "ui/preview_window.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::camera;
using namespace taviron::testing_ui;

namespace {

class NoCameras : public DeviceOps {
public:
    int open(const std::string&, int) override { return errno = ENOENT, -1; }
    int close(int) override { return 0; }
    int ioctl(int, unsigned long, void*) override { return errno = ENOTTY, -1; }
    void* mmap(size_t, int, int, int, int64_t) override { return MAP_FAILED; }
    int munmap(void*, size_t) override { return 0; }
    int poll(pollfd*, nfds_t, int) override { return 0; }
    std::vector<std::string> nodes() override { return {}; }
    std::string readText(const std::string&) override { return {}; }
    int64_t nowUs() override { return 0; }
};

bool waitFor(const std::function<bool()>& pred, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

struct Rig {
    TempHome home;
    std::shared_ptr<DeviceRegistry> reg;
    std::unique_ptr<TFrmPreview> preview;
    std::unique_ptr<TFrmMain> w;
    Rig() {
        app();
        static auto renderers = std::make_shared<SimRenderers>();
        reg = std::make_shared<DeviceRegistry>(std::make_shared<NoCameras>(), 1, renderers);
        reg->simulated(0)->setNoise(false);
        reg->simulated(0)->setPaced(false);
        reg->simulated(0)->setScene("Blank");
        preview = std::make_unique<TFrmPreview>(reg);
        preview->showBox = [](const QString&, const QString&) {};
        w = std::make_unique<TFrmMain>(home.path());
        w->setPreviewWindow(preview.get());
        EXPECT_TRUE(w->FirstActivation());
    }
    int status() const { return preview->control.VideoStatus; }
};

TEST(Ui_Capture, CaptureWithoutPreviewIsRefused) {
    Rig r;
    r.w->CapturebtnClick();
    EXPECT_EQ(r.status(), 0);
    EXPECT_FALSE(r.w->ImgCaptured);
    EXPECT_TRUE(r.w->status(8).isEmpty());
}

TEST(Ui_Capture, PreviewThenCaptureConvertsTheSeries) {
    Rig r;
    r.w->RefreshbtnClick();
    ASSERT_TRUE(waitFor([&] { return r.w->status(0).startsWith('#'); }));
    EXPECT_TRUE(r.w->liveView);
    EXPECT_EQ(r.status(), 2);

    r.w->CapturebtnClick();
    EXPECT_GE(r.status(), 5);
    EXPECT_FALSE(r.w->liveView);
    // A second request while the series runs changes nothing.
    const int s = r.status();
    r.w->CapturebtnClick();
    EXPECT_LE(r.status(), s);
    ASSERT_TRUE(waitFor([&] { return r.w->ImgCaptured; }));
    EXPECT_EQ(r.status(), 0);
    EXPECT_TRUE(r.w->status(8).endsWith("ms"));
    EXPECT_EQ(r.w->seq->bmpcount, 18);
    const QString log = r.preview->Memo1->toPlainText();
    EXPECT_TRUE(log.startsWith("0:1:")) << log.toStdString();
    EXPECT_TRUE(log.contains("17:18:")) << log.toStdString();
}

TEST(Ui_Capture, StalledCameraAbandonsTheSeries) {
    Rig r;
    r.preview->gCap.setStallTimeout(300);
    r.w->RefreshbtnClick();
    ASSERT_TRUE(waitFor([&] { return r.status() == 2; }));
    const Plane before = r.w->wb.ibmp;
    r.reg->simulated(0)->stallAfter(3);
    r.w->CapturebtnClick();
    ASSERT_TRUE(waitFor([&] { return r.status() == 0; }, 10000));
    EXPECT_FALSE(r.w->ImgCaptured);
    EXPECT_EQ(r.w->wb.ibmp, before);
}

} // namespace

namespace {

TEST(Ui_Capture, UnplugMidSequenceResetsAndPreviewRunsAfterReplug) {
    Rig r;
    r.w->RefreshbtnClick();
    ASSERT_TRUE(waitFor([&] { return r.status() == 2; }));
    r.w->CapturebtnClick();
    ASSERT_GE(r.status(), 5);
    r.reg->simulated(0)->unplug();
    ASSERT_TRUE(waitFor([&] { return r.preview->control.DriverStatus == 0; }, 10000));
    EXPECT_EQ(r.status(), 0);
    EXPECT_FALSE(r.w->liveView);
    EXPECT_FALSE(r.w->ImgCaptured);
    r.reg->simulated(0)->replug();
    r.w->RefreshbtnClick();
    ASSERT_TRUE(waitFor([&] { return r.status() == 2; }, 10000));
    EXPECT_TRUE(r.preview->gCap.Previewing());
}

} // namespace
