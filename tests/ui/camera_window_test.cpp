// The camera settings window and the main window's camera controls, on simulated cameras.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <sys/mman.h>

#include <cerrno>

#include "camera/shutter.h"
#include "ui/camera_video_widget.h"
#include "ui/main_window.h"
#include "ui/page_camera.h"
#include "ui/preview_window.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::camera;
using namespace taviron::testing_ui;

namespace {

// The function-local static gives every fixture in the file one shared set of simulated renderers.
std::shared_ptr<SimRenderers> renderers() {
    static auto r = std::make_shared<SimRenderers>();
    return r;
}

// Pumps events in slices of up to 5 ms until the predicate holds or `ms` has passed. The final
// re-check counts a success that lands just at the timeout.
bool waitUntil(const std::function<bool()>& pred, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// The simulated cameras run without noise on the blank scene, so mean brightness depends only on
// exposure and gain. Message boxes are collected in `boxes`, and every grabbed frame is counted
// and copied into `last`.
struct Preview {
    std::shared_ptr<DeviceRegistry> reg;
    std::unique_ptr<TFrmPreview> w;
    std::vector<QString> boxes;
    int grabs = 0;
    Plane last;
    explicit Preview(int sims) {
        app();
        reg = std::make_shared<DeviceRegistry>(noDeviceOps(), sims, renderers());
        for (int i = 0; i < sims; ++i) {
            reg->simulated(i)->setNoise(false);
            reg->simulated(i)->setScene("Blank");
        }
        w = std::make_unique<TFrmPreview>(reg);
        w->showBox = [this](const QString&, const QString& t) { boxes.push_back(t); };
        w->gCapBitmapGrabbed = [this](const Plane& p, const FrameInfo&) {
            ++grabs;
            last.assign(p);
        };
    }
    bool grab() {
        const int n = grabs;
        // Succeeds only if the capture request is accepted and a frame newer than the count taken
        // before it arrives.
        return w->gCap.CaptureFrame() && waitUntil([&] { return grabs > n; });
    }
    // Samples every 8th pixel in both directions. For 1280×1024 that is 160 × 128 = 20 480
    // samples, which matches the divisor because both sizes divide by 8.
    double mean() const {
        double s = 0;
        for (int y = 0; y < last.height(); y += 8)
            for (int x = 0; x < last.width(); x += 8)
                s += last.grey(x, y);
        return s / ((last.height() / 8) * (last.width() / 8));
    }
};

} // namespace

TEST(Ui_CameraSettings, listsTheSimulatedCameraAndApplyChangesTheBrightness) {
    Preview p(1);
    EXPECT_EQ(p.w->windowTitle(), "Camera Settings");
    EXPECT_FALSE(p.w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(p.w->ShutterCombo->currentText(), "    1/30 second");
    EXPECT_EQ(p.w->ShutterCombo->count(), 19);

    p.w->RefreshbtnClick();
    ASSERT_EQ(p.w->DriverList->count(), 1);
    EXPECT_EQ(p.w->DriverList->item(0)->text(), "Simulated camera");
    p.w->DriverList->setCurrentRow(0);
    ASSERT_EQ(p.w->RVList->count(), 1);
    EXPECT_EQ(p.w->RVList->item(0)->text(), "1280x1024x24b (RGB24)");

    p.w->ShutterCombo->setCurrentIndex(14);
    p.w->GainEdit->setValue(40);
    p.w->ApplybtnClick();
    EXPECT_EQ(p.w->control.DriverStatus, 2);
    ASSERT_TRUE(p.grab());
    ASSERT_TRUE(p.grab()); // the frame after the settings took effect
    const double dark = p.mean();
    p.w->ShutterCombo->setCurrentIndex(13);
    p.w->GainEdit->setValue(80);
    p.w->ApplybtnClick();
    ASSERT_TRUE(p.grab());
    ASSERT_TRUE(p.grab());
    // Doubling the gain from 40 to 80 contributes the factor 2. Moving the shutter from index 14
    // to 13 contributes IMBR[14] / IMBR[13]; the product is the expected brightness ratio, within
    // 0.05.
    EXPECT_NEAR(p.mean() / dark, 2 * IMBR[14] / IMBR[13], 0.05);

    // The simulated camera's own settings are offered while it is in use.
    EXPECT_TRUE(p.w->SimSceneCombo->isVisibleTo(p.w.get()));
    EXPECT_EQ(p.w->SimMoveCheck->text(), "Move sample");
    EXPECT_EQ(p.w->SimSceneCombo->itemText(p.w->SimSceneCombo->count() - 1), "Blank");

    p.w->GetModelbtnClick();
    ASSERT_FALSE(p.boxes.empty());
    EXPECT_EQ(p.boxes.back(), "Model : 0");

    p.w->show();
    p.w->OKBtnClick();
    EXPECT_FALSE(p.w->isVisible());
}

TEST(Ui_CameraSettings, twoSimulatedCamerasAreChosenInTheSelectionWindow) {
    Preview p(2);
    bool shown = false;
    // The zero-delay timer runs inside the modal loop that Refresh starts. It waits for the dialog
    // and clicks the second camera's view. If no modal dialog appears, `shown` stays false and the
    // test fails.
    QTimer::singleShot(0, [&] {
        // The selection window is modal: both cameras work, the operator picks the second.
        waitUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        auto* f = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!f) return;
        shown = f->windowTitle() == "Select TAVIRON Video Driver";
        auto* v2 = f->findChild<VideoView*>(QStringLiteral("VCap2"));
        if (v2 && v2->clicked) v2->clicked();
    });
    p.w->Refresh(14, 100, false, false);
    EXPECT_TRUE(shown);
    EXPECT_EQ(p.w->control.camera, "Simulated camera (2)");
    EXPECT_TRUE(p.w->gCap.Previewing());
    EXPECT_TRUE(p.grab());
    // With only simulated cameras, the log records that no real camera is connected.
    EXPECT_TRUE(p.w->Memo1->toPlainText().contains("no camera is connected"));
}

TEST(Ui_CameraSettings, mainWindowBarsDriveTheCamera) {
    TempHome home;
    // The labels do not echo these values directly: PREVIT=14 shows position 13 and PREVGAIN=100
    // shows gain 80.
    home.writeFile(QStringLiteral("TAVIRON.INI"), "[TAVIRONCAL]\nPREVIT=14\nPREVGAIN=100\n");
    Preview p(1);
    TFrmMain w(home.path());
    w.setPreviewWindow(p.w.get());
    ASSERT_TRUE(w.FirstActivation());
    EXPECT_EQ(w.camera->ITLabel->text(), "13:1/750 second");
    EXPECT_EQ(w.camera->Gainlabel->text(), "80");
    EXPECT_EQ(w.camera->GainBar->minimum(), 35);

    p.w->Refresh(14, 100, false, false);
    ASSERT_TRUE(p.w->gCap.Previewing());
    // The mark has a panel of its own: the frame counter of panel 0 cannot hide it.
    ASSERT_NE(w.SimCameraMark, nullptr);
    EXPECT_FALSE(w.SimCameraMark->isHidden());
    EXPECT_EQ(w.SimCameraMark->text(), "Simulated camera");

    w.camera->ITBar->setValue(10);
    EXPECT_EQ(w.camera->ITLabel->text(), "10:1/200 second");
    ASSERT_TRUE(p.grab());
    ASSERT_TRUE(p.grab());
    EXPECT_EQ(p.w->gCap.source()->simulated(), true);

    // BRBar: PREVIT - position, clamped into the table; the position is stored.
    struct Case {
        int bar, shutter;
    };
    // The shutter is PREVIT minus the bar: 14 − 6 = 8, 14 − 0 = 14 and 14 − (−4) = 18. The last
    // case lands on the final entry of the 19-entry table.
    for (Case c : {Case{6, 8}, Case{0, 14}, Case{-4, 18}}) {
        w.BRBar->setValue(c.bar);
        ASSERT_EQ(w.BRBar->value(), c.bar);
        // Frames already being taken when the bar moved still have the old exposure (on a
        // loaded machine more than one may be queued); a later one has the new one.
        int shutter = -1;
        // Replaces the fixture's grab hook to read the shutter reported with each frame, then
        // captures up to five frames until the new one appears.
        p.w->gCapBitmapGrabbed = [&](const Plane&, const FrameInfo& i) { shutter = i.shutter; };
        for (int k = 0; k < 5 && shutter != c.shutter; ++k) {
            shutter = -1;
            p.w->gCap.CaptureFrame();
            ASSERT_TRUE(waitUntil([&] { return shutter >= 0; })) << c.bar;
        }
        EXPECT_EQ(shutter, c.shutter) << c.bar;
        EXPECT_EQ(w.BRBarLabel->text(), QString::number(c.bar));
    }
    // The default 99 can never be a bar position, so reading −4 proves the last position was
    // stored.
    EXPECT_EQ(w.cf.readInt(u"TAVIRONCAL", u"BRBAR", 99), -4);
    w.Video1Click();
    EXPECT_TRUE(p.w->isVisible());
}

// A picture of the settings window with the simulated camera's live view, written where
// TAVIRON_CAMERA_SCREENSHOT points.
TEST(Ui_Screenshot, cameraSettingsWithSimulatedCamera) {
    const QByteArray out = qgetenv("TAVIRON_CAMERA_SCREENSHOT");
    // Runs only on request, since it writes a file to the path in the variable.
    if (out.isEmpty()) GTEST_SKIP() << "TAVIRON_CAMERA_SCREENSHOT not set";
    Preview p(1);
    // Noise and the first named scene give a realistic picture instead of the blank test scene.
    p.reg->simulated(0)->setNoise(true);
    p.reg->simulated(0)->setScene(simSceneNames().front());
    p.w->resize(1200, 900);
    p.w->show();
    p.w->RefreshbtnClick();
    p.w->DriverList->setCurrentRow(0);
    p.w->ShutterCombo->setCurrentIndex(14);
    p.w->GainEdit->setValue(80);
    p.w->ApplybtnClick();
    ASSERT_TRUE(p.grab());
    // Waits until the live view has drawn a frame, so the saved picture is not empty.
    ASSERT_TRUE(waitUntil([&] { return p.w->gCapView->hasPicture(); }));
    QApplication::processEvents();
    EXPECT_TRUE(p.w->grab().save(QString::fromLocal8Bit(out)));
}
