// The operator's odd orders on the assembled program: commands that cannot run say why, nothing
// is lost and no figure of an earlier image stays beside a new one. Also the command line of the
// program.

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "camera/video_capture.h"
#include "config/language_ids.h"
#include "program_fixture.h"
#include "synth/synth_files.h"
#include "synth/synth_samples.h"
#include "ui/database_window.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/preview_window.h"
#include "ui/program_assembly.h"
#include "ui/report_dialog.h"
#include "ui/shell_windows.h"
#include "ui/window_messages.h"

using namespace taviron;
using namespace taviron::camera;
using namespace taviron::testing_ui;

namespace {

// The assembled program with the simulated camera on a mask, started.
struct Started : ProgramRig {
    // The scene is set before build() so the simulated camera shows the mask from its first frame.
    // EXPECT_TRUE lets the test go on after a failed start, with the program's error text printed.
    Started() {
        reg->simulated(0)->setScene("LAMS_60Lcm_20pct");
        build();
        EXPECT_TRUE(p->start()) << p->error().toStdString();
    }
    // Looks a window message up in the window's own language object, so the checks follow whatever
    // language the program started with.
    QString said(WindowText t) const { return windowText(&w->lang, t); }
    void startPreview() {
        w->Preview1->trigger();
        // Video status 2 with at least one counted live frame is what the tests treat as a running
        // preview. An ASSERT inside this void helper only leaves the helper, so the calling test
        // carries on after a failure.
        ASSERT_TRUE(waitFor([&] { return videoStatus() == 2 && w->liveFrames > 0; }));
    }
    // A measured mask loaded from a file.
    void measuredMask() {
        // writeMaskTvn puts a synthetic mask file into the temporary home folder.
        ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(home.path())));
        w->Analyze1->trigger();
        // The mask dot type shows the analysis produced a figure that later steps can compare
        // against.
        ASSERT_EQ(w->wb.MESSTYPE, MT_LAMSDOT);
    }
};

TEST(Ui_OddOrders, CommandsWithoutAnImageSayWhy) {
    Started s;
    TFrmMain& w = *s.w;
    // Analyze and report without any image.
    w.Analyze1->trigger();
    // shown collects every message box the program raised. The type staying MT_NONE and the area
    // label keeping its placeholder show that nothing was measured.
    EXPECT_TRUE(s.shown.contains(s.said(WindowText::NoImage)));
    EXPECT_EQ(w.wb.MESSTYPE, MT_NONE);
    EXPECT_EQ(s.text("MaskDotAreaRes"), "---%");
    s.shown.clear();
    // The report refusal is matched as literal text, not through said().
    w.Reportbtn->click();
    EXPECT_TRUE(s.shown.contains("There is no image to report"));
    // Capture without the preview: no camera runs.
    s.shown.clear();
    // Capture needs a running preview: an empty status field 8 and ImgCaptured still false show
    // that no capture began.
    w.Capture1->trigger();
    EXPECT_TRUE(s.shown.contains("Start the preview (F2)"));
    EXPECT_TRUE(w.status(8).isEmpty());
    EXPECT_FALSE(w.ImgCaptured);
    // F2 twice: the live view stops; its last frame is no image to measure.
    s.startPreview();
    EXPECT_TRUE(w.Refreshbtn->isChecked());
    // A second trigger of the same action toggles the preview off, which resets the video status,
    // the refresh button and the sharpness panel.
    w.Preview1->trigger();
    EXPECT_EQ(s.videoStatus(), 0);
    EXPECT_FALSE(w.liveView);
    EXPECT_FALSE(w.Refreshbtn->isChecked());
    EXPECT_TRUE(w.SharpPanel->isHidden());
    const uint64_t frames = w.liveFrames;
    // The predicate never holds, so this only pumps events for 150 ms; the frame counter must not
    // move in that time.
    waitFor([] { return false; }, 150);
    EXPECT_EQ(w.liveFrames, frames);
    s.shown.clear();
    // The last live frame left in the view is not taken as an image, so Analyze still gives the
    // no-image message.
    w.Analyze1->trigger();
    EXPECT_TRUE(s.shown.contains(s.said(WindowText::NoImage)));
    // The database window's commands without a chosen row.
    TTVDBFrm& db = *s.p->TVDBFrm;
    w.OpenDBbtn->click();
    db.Reportbtn->click();
    // With no row chosen, both commands set lastMessage. It is cleared between them so the second
    // check cannot pass on the first message.
    EXPECT_EQ(db.lastMessage, s.said(WindowText::NoRowChosen));
    db.lastMessage.clear();
    db.UploadImg->click();
    EXPECT_EQ(db.lastMessage, s.said(WindowText::NoRowChosen));
}

TEST(Ui_OddOrders, LoadingDuringACaptureAbandonsItAndKeepsTheFile) {
    Started s;
    TFrmMain& w = *s.w;
    // A slow series: long exposures, several frames a step.
    s.reg->simulated(0)->setPaced(true);
    // The mask page's series settings and the wait value are raised so that the capture is still
    // running when the file arrives.
    w.wb.values.Imgseq[PG_LAMS] = {0, 8};
    w.wb.values.WaitImg = 5;
    s.startPreview();
    w.Capture1->trigger();
    // A video status of 5 or more is taken here as a capture in progress.
    ASSERT_GE(s.videoStatus(), 5);
    const QString fn = writeMaskTvn(s.home.path());
    // Loading a file while capturing must abandon the capture. The message, status 0 and an
    // emptied progress gauge show this.
    ASSERT_TRUE(w.LoadImageFile(fn));
    EXPECT_TRUE(s.shown.contains(s.said(WindowText::CaptureStoppedByLoad)));
    EXPECT_EQ(s.videoStatus(), 0);
    EXPECT_EQ(w.MainProgress->value(), 0);
    // The loaded plane is copied, then events are pumped for 400 ms while the camera goes on
    // sending. An equal plane proves no late frame was combined into it.
    const Plane loaded = w.wb.ibmp;
    waitFor([] { return false; }, 400); // frames still arrive from the camera
    EXPECT_EQ(w.wb.ibmp, loaded);       // no combination replaced the file
    EXPECT_TRUE(w.status(8).isEmpty());
    // The loaded file counts as a captured image, so the analysis runs on it.
    EXPECT_TRUE(w.ImgCaptured);
    w.Analyze1->trigger();
    EXPECT_EQ(w.wb.MESSTYPE, MT_LAMSDOT);
}

TEST(Ui_OddOrders, AFileThatDoesNotLoadKeepsTheImageAndItsResult) {
    Started s;
    TFrmMain& w = *s.w;
    s.measuredMask();
    const QString area = s.text("MaskDotAreaRes");
    const Plane before = w.wb.ibmp;
    const QString bad = s.home.path() + "/broken.TVN";
    // The file has the image extension but holds plain text. A failed load must leave the image,
    // the measurement type and the shown figure untouched.
    s.home.writeFile("broken.TVN", "not a picture");
    EXPECT_FALSE(w.LoadImageFile(bad));
    EXPECT_EQ(w.wb.ibmp, before);
    EXPECT_EQ(w.wb.MESSTYPE, MT_LAMSDOT);
    EXPECT_EQ(s.text("MaskDotAreaRes"), area);
    // A good file: the old figure goes.
    ASSERT_TRUE(w.LoadImageFile(writeMaskTvn(s.home.path(), 14, 4.0, 1)));
    EXPECT_EQ(s.text("MaskDotAreaRes"), "---%");
    EXPECT_EQ(w.wb.MESSTYPE, MT_NONE);
}

TEST(Ui_OddOrders, PullingTheCameraMidSeriesKeepsTheImage) {
    Started s;
    TFrmMain& w = *s.w;
    s.measuredMask();
    const Plane before = w.wb.ibmp;
    s.startPreview();
    w.Capture1->trigger();
    ASSERT_GE(s.videoStatus(), 5);
    // The device disappears mid-series. The test waits up to 10 s for the driver status to reach
    // 0, then expects the camera-not-available message from the language's message table.
    s.reg->simulated(0)->unplug();
    ASSERT_TRUE(waitFor([&] { return s.p->FrmPreview->control.DriverStatus == 0; }, 10000));
    EXPECT_TRUE(s.shown.contains(w.lang.GetMessageString(lang::msg::CameraNotAvailable)));
    EXPECT_EQ(s.videoStatus(), 0);
    EXPECT_FALSE(w.Refreshbtn->isChecked());
    EXPECT_EQ(w.wb.ibmp, before);
    EXPECT_EQ(s.text("MaskDotAreaRes"), "---%"); // the capture command cleared the figure
    // Puts the simulated device back before the rig is destroyed.
    s.reg->simulated(0)->replug();
}

TEST(Ui_OddOrders, HelpWithoutAUsableManualSaysWhich) {
    Started s;
    TFrmMain& w = *s.w;
    const QString manual = s.home.path() + "/TAVIRON Manual English.pdf";
    // The first pass has no manual file; the second has a file that begins like a PDF but is
    // broken. Both must name the expected path and leave the help window hidden.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present) s.home.writeFile("TAVIRON Manual English.pdf", "%PDF-1.4 broken");
        s.shown.clear();
        w.Help1->trigger();
        EXPECT_TRUE(s.shown.contains(s.said(WindowText::ManualMissing).arg(manual)));
        EXPECT_FALSE(s.p->FrmHelp->isVisible());
    }
}

TEST(Ui_OddOrders, ClosingTheDatabaseWindowMidExportWritesTheWholeFile) {
    Started s;
    TFrmMain& w = *s.w;
    s.measuredMask();
    // Every report answers "store only", so each click adds a database row without a PDF.
    w.reportQuery = [](TPDFParam&) { return int(TPDFParam::SaveToDB); };
    for (int i = 0; i < 3; ++i)
        w.Reportbtn->click();
    TTVDBFrm& db = *s.p->TVDBFrm;
    w.OpenDBbtn->click();
    ASSERT_EQ(db.gridModel(DbTable::Mask).rowCount(), 3);
    bool closed = false;
    // The first step of the gauge comes before the file is committed.
    QObject::connect(db.DBProgress, &QProgressBar::valueChanged, &db, [&](int v) {
        if (v > 0 && !closed) {
            closed = true;
            db.close();
        }
    });
    const QString fn = s.home.path() + "/rows.txt";
    // Replacing the file query avoids a dialog. Three header lines in the written file show the
    // export finished all rows despite the close.
    db.saveFileQuery = [fn] { return fn; };
    db.StatSavebtn->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(db.isVisible());
    QFile f(fn);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("MASK DOT AREA"), 3);
}

TEST(Ui_ProgramArgs, OptionsOfTheCommandLine) {
    const struct {
        QStringList args;
        bool help, version;
        const char* home;
        const char* camera;
        bool error;
    } cases[] = {
        {{"taviron"}, false, false, "", "", false},
        {{"taviron", "--help"}, true, false, "", "", false},
        {{"taviron", "-h"}, true, false, "", "", false},
        {{"taviron", "--version"}, false, true, "", "", false},
        {{"taviron", "--home", "/x y", "--camera", "sim"}, false, false, "/x y", "sim", false},
        {{"taviron", "--home=/x", "--camera=Cam 1"}, false, false, "/x", "Cam 1", false},
        {{"taviron", "-platform", "offscreen"}, false, false, "", "", false},
        {{"taviron", "--home"}, false, false, "", "", true},
        {{"taviron", "--camera="}, false, false, "", "", true},
    };
    // Both "--opt value" and "--opt=value" forms must be read. A Qt option such as -platform
    // passes without error. Only a missing or empty value sets the error text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramArgs a = parseProgramArgs(c.args);
        EXPECT_EQ(a.help, c.help);
        EXPECT_EQ(a.version, c.version);
        EXPECT_EQ(a.home, QString::fromUtf8(c.home));
        EXPECT_EQ(a.camera, QString::fromUtf8(c.camera));
        EXPECT_EQ(!a.error.isEmpty(), c.error);
    }
}

// taviron --help prints the usage and ends at once, also where no screen could show a window.
TEST(Ui_ProgramArgs, HelpAndVersionNeedNoScreen) {
    // TAVIRON_HOME_OUT is a build-time macro for the output folder. Without the executable the
    // test is skipped rather than failed.
    const QString exe = QStringLiteral(TAVIRON_HOME_OUT "/taviron");
    if (!QFile::exists(exe)) GTEST_SKIP() << "the program is not built";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables and no platform override, any attempt to open a window would fail.
    // So --help and --version must finish before the GUI starts.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const char* opt : {"--help", "--version", "--home"}) {
        SCOPED_TRACE(opt);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {QString::fromLatin1(opt)});
        ASSERT_TRUE(p.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (QLatin1String(opt) == QLatin1String("--help")) {
            EXPECT_EQ(p.exitCode(), 0);
            EXPECT_TRUE(out.startsWith("Usage: taviron")) << out.toStdString();
        } else if (QLatin1String(opt) == QLatin1String("--version")) {
            EXPECT_EQ(p.exitCode(), 0);
            EXPECT_TRUE(out.startsWith("taviron ")) << out.toStdString();
        } else {
            // A missing value must end with exit code 2 and the reason on standard error.
            EXPECT_EQ(p.exitCode(), 2);
            EXPECT_TRUE(err.contains("--home needs a value")) << err.toStdString();
        }
    }
}

} // namespace
