// The main window's live view and capture on the simulated camera: Preview shows live frames,
// Capture takes and converts a series, refusals and a stalled camera.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <sys/mman.h>

#include <cerrno>

#include "camera/motion_detect.h"
#include "program_fixture.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/preview_window.h"

using namespace taviron;
using namespace taviron::camera;
using namespace taviron::testing_ui;

namespace {

struct Rig {
    TempHome home;
    std::shared_ptr<DeviceRegistry> reg;
    std::unique_ptr<TFrmPreview> preview;
    std::unique_ptr<TFrmMain> w;
    Rig() {
        app();
        static auto renderers = std::make_shared<SimRenderers>();
        reg = std::make_shared<DeviceRegistry>(noDeviceOps(), 1, renderers);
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

namespace {

// Red pixels of the motion warning in the top left corner of the visible part of the picture.
int warningPixels(TFrmMain& w) {
    const QImage& img = w.AnalyseImage->image();
    const int x0 = w.ImageScroll->horizontalScrollBar()->value();
    const int y0 = w.ImageScroll->verticalScrollBar()->value();
    int n = 0;
    for (int y = y0 + 5; y < y0 + 30 && y < img.height(); ++y)
        for (int x = x0 + 5; x < x0 + 200 && x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return n;
}

TEST(Ui_Capture, StalledSeriesShowsTheMessageAndKeepsTheZeroFiles) {
    Rig r;
    ShownMessages shown;
    r.preview->gCap.setStallTimeout(300);
    r.w->RefreshbtnClick();
    ASSERT_TRUE(waitFor([&] { return r.status() == 2; }));
    r.reg->simulated(0)->stallAfter(4);
    // ZERO after its question (answered no without a screen): the page's series as zero image.
    r.w->wb.isZeroImg = true;
    r.w->StartCapture();
    ASSERT_TRUE(waitFor([&] { return shown.contains("No picture from the camera for"); }, 10000));
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(r.w->MainProgress->value(), 0);
    EXPECT_FALSE(QFile::exists(r.home.path() + "/BGLAMS.nbr"));
    EXPECT_FALSE(r.w->ImgCaptured);
}

// The live view of a moving sample warns while it moves and for the detection time after it
// began; a still sample shows no warning.
TEST(Ui_Capture, MovingSampleRaisesTheWarningAndStillOneDoesNot) {
    Rig r;
    int64_t ms = 1000;
    r.w->motion = TMotionDetect_bmp([&] { return ms; });
    TFrmMain* w = r.w.get();
    r.w->motion.onGetImage = [w](Plane& b) { w->motionGetImage(b); };
    SimulatedSource& sim = *r.reg->simulated(0);
    sim.setScene("LAMS_60Lcm_20pct");
    r.w->resize(1400, 900); // the view is narrower than the frame and starts centred on it
    r.w->RefreshbtnClick();
    ASSERT_TRUE(waitFor([&] { return r.w->liveFrames >= 5; }));
    EXPECT_FALSE(r.w->ismoving);
    EXPECT_FALSE(r.w->motion.hasMotion);
    EXPECT_EQ(warningPixels(*r.w), 0);

    ASSERT_GT(r.w->ImageScroll->horizontalScrollBar()->value(), 100);
    sim.setMoving(true);
    const uint64_t start = r.w->liveFrames;
    ASSERT_TRUE(waitFor([&] { return r.w->ismoving; }));
    EXPECT_LE(r.w->liveFrames - start, 3u);
    EXPECT_GT(warningPixels(*r.w), 50);

    // Still again: the warning stays until a second (the live view's detection time) has passed.
    sim.setMoving(false);
    const uint64_t still = r.w->liveFrames;
    ASSERT_TRUE(waitFor([&] { return r.w->liveFrames >= still + 5; }));
    EXPECT_TRUE(r.w->ismoving);
    ms += 999; // just before the second is over
    const uint64_t late = r.w->liveFrames;
    ASSERT_TRUE(waitFor([&] { return r.w->liveFrames >= late + 3; }));
    EXPECT_TRUE(r.w->ismoving);
    ms += 2;
    ASSERT_TRUE(waitFor([&] { return !r.w->ismoving; }));
    const uint64_t quiet = r.w->liveFrames;
    ASSERT_TRUE(waitFor([&] { return r.w->liveFrames >= quiet + 2; }));
    EXPECT_EQ(warningPixels(*r.w), 0);
}

// Closing the main window while a slow series runs ends the event loop at once; the windows
// then go without waiting for the camera and nothing is converted.
TEST(Ui_Capture, QuittingMidSequenceExitsAtOnce) {
    auto r = std::make_unique<Rig>();
    SimulatedSource& sim = *r->reg->simulated(0);
    sim.setPaced(true); // frames at the camera's pace
    // Long exposures and five frames a step: the series takes several seconds.
    r->w->wb.values.Imgseq[PG_LAMS] = {0, 8};
    r->w->wb.values.WaitImg = 5;
    r->w->RefreshbtnClick();
    ASSERT_TRUE(waitFor([&] { return r->status() == 2; }));
    r->w->CapturebtnClick();
    ASSERT_GE(r->status(), 5);
    ASSERT_TRUE(waitFor([&] { return r->w->seq->bmpcount >= 1; }));
    QElapsedTimer t;
    t.start();
    QTimer::singleShot(0, r->w.get(), [&] { r->w->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_GE(r->status(), 5); // left in the middle of the series
    EXPECT_FALSE(r->w->ImgCaptured);
    t.restart();
    r->preview.reset(); // in the program's order: the camera window goes first
    r->w.reset();
    EXPECT_LT(t.elapsed(), 2000);
    waitFor([] { return false; }, 100); // nothing posted by the ended stream may arrive now
}

TEST(Ui_Capture, ShowSharpShowsTheFocusReadoutAtPreview) {
    for (bool on : {false, true}) {
        Rig r;
        r.w->wb.values.ShowSharp = on;
        r.w->Varianzlabel->show();
        r.w->RefreshbtnClick();
        EXPECT_EQ(!r.w->Varianzlabel->isHidden(), on);
        EXPECT_TRUE(r.w->VarDiffLabel->isHidden());
        r.w->Varianzlabel->hide();
        r.w->CrystalImgClick();
        EXPECT_FALSE(r.w->Varianzlabel->isHidden());
    }
}

} // namespace
