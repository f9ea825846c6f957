// The main window's live view and capture: the Preview (F2) and Capture (F3) commands, the
// capture sequence behind the camera settings window's frame handler, the conversion of the
// combined series, the live frame with its readouts and motion warning, a lost or stalled camera.

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

#include "app/capture_convert.h"
#include "app/config_apply.h"
#include "app/live_view.h"
#include "app/value_text.h"
#include "app/view_model.h"
#include "camera/shutter.h"
#include "config/language_ids.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_calibration.h"
#include "ui/page_camera.h"
#include "ui/page_structure.h"
#include "ui/preview_window.h"
#include "ui/window_messages.h"

namespace taviron {

namespace {

// The configuration section that holds the preview shutter (PREVIT), the preview gain (PREVGAIN)
// and the brightness bar position (BRBAR).
constexpr char16_t SecCal[] = u"TAVIRONCAL";

// The capture's own texts, in English when the language file lacks the section.
QString cameraText(const Language& lang, int n) {
    // English fallback indexed by the message number n, so n must lie within these six entries.
    // Entry 0 is empty.
    static const char* const english[] = {
        "",
        "The camera is not running. Start the preview (F2), then capture.",
        "No picture from the camera for %1 s: the capture was stopped. Check the camera and "
        "capture again.",
        "No picture from the camera",
        "The captured image is black; nothing was stored. Check the light and the camera.",
        "A zero image needs an exposure series of at least two frames.",
    };
    // The language file's text is used only when its section exists and the entry is not empty;
    // otherwise the English entry is returned.
    if (lang.hasSection(QString::fromLatin1(lang::CAMERA))) {
        const QString t = lang.text(QString::fromLatin1(lang::CAMERA), n);
        if (!t.isEmpty()) return t;
    }
    return QString::fromLatin1(english[n]);
}

QColor rgb(uint32_t c) {
    // Unpacks 0xRRGGBB, for example 0xFF8000 gives (255, 128, 0); the top byte is ignored.
    return QColor(int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF);
}

// A plane's pixels as a QImage (no copy; the plane outlives the image).
QImage wrap(Plane& p) {
    // The stride is passed so that padded rows are read correctly. Drawing on the returned image
    // writes into the plane itself, which is how the motion warning and the centre line end up in
    // the frame.
    return QImage(p.data(), p.width(), p.height(), qsizetype(p.stride()), QImage::Format_BGR888);
}

} // namespace

// Runs only once: it returns when there is no preview window or when the sequence already exists.
// The controlled camera is built on the preview's control first, because the sequence is built on
// top of it.
void TFrmMain::setupCapture() {
    if (!FrmPreview || seq) return;
    seqCam = std::make_unique<taviron::camera::ControlledCamera>(FrmPreview->control);
    seqCam->onClearLog = [this] {
        if (FrmPreview) FrmPreview->Memo1->clear();
    };
    seqCam->onLog = [this](const std::string& l) {
        if (FrmPreview) FrmPreview->Memo1->appendPlainText(QString::fromStdString(l));
    };
    // The value is clamped to 0–100 before it reaches the progress bar.
    seqCam->onProgress = [this](int p) { MainProgress->setValue(std::clamp(p, 0, 100)); };
    seqCam->onProgressColour = [this](uint32_t c) {
        MainProgress->setStyleSheet(
            QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(rgb(c).name()));
    };
    // The sequence reads the preview control's VideoStatus through this pointer, so both see the
    // same camera state.
    seq = std::make_unique<taviron::camera::CaptureSequence>(*seqCam,
                                                             &FrmPreview->control.VideoStatus);
    seq->PreviewImage = [this](const Plane& p) { PreviewImage(p); };
    seq->Capture = [this] { Capture(); };
    // A handler set before (a tool watching the frames) still sees every frame.
    auto before = FrmPreview->gCapBitmapGrabbed;
    FrmPreview->gCapBitmapGrabbed = [this, before](const Plane& p,
                                                   const taviron::camera::FrameInfo& i) {
        // After each frame the button follows the sequence: statuses 1 and 2 count as live, and
        // setLiveView runs only when that changes.
        if (before) before(p, i);
        seq->gCapBitmapGrabbed(p, i);
        const bool live = seq->VideoStatus == 1 || seq->VideoStatus == 2;
        if (live != liveView) setLiveView(live);
    };
    FrmPreview->gCapDeviceLost = [this] { gCapDeviceLost(); };
    FrmPreview->gCap.OnStalled = [this] { CaptureStalled(); };
    motion.onGetImage = [this](Plane& bmp) { motionGetImage(bmp); };
    // Preview (F2) starts the live view and, while it runs, stops it; the button stays down
    // while the live view runs.
    Refreshbtn->setCheckable(true);
    connect(Refreshbtn, &QToolButton::clicked, this, [this] { RefreshbtnClick(); });
    connect(Preview1, &QAction::triggered, this, [this] { RefreshbtnClick(); });
    connect(Capturebtn, &QToolButton::clicked, this, [this] { CapturebtnClick(); });
    connect(Capture1, &QAction::triggered, this, [this] { CapturebtnClick(); });
}

// Keeps the liveView flag and the Preview button's checked state in step.
void TFrmMain::setLiveView(bool on) {
    liveView = on;
    Refreshbtn->setChecked(on);
}

// Returns whether a capture was running; the progress bar is reset only in that case. The
// sharpness and brightness readouts are hidden in every case.
bool TFrmMain::stopLiveView() {
    const bool capturing = seq && seq->busy();
    if (seq) seq->stop();
    if (capturing) MainProgress->setValue(0);
    setLiveView(false);
    for (QWidget* w : {static_cast<QWidget*>(SharpPanel), static_cast<QWidget*>(BRBar),
                       static_cast<QWidget*>(BRBarLabel), static_cast<QWidget*>(BRShape)})
        w->hide();
    return capturing;
}

void TFrmMain::RefreshbtnClick() {
    // A click on a checkable button has already checked it, so it is unchecked again when there is
    // nothing to preview.
    if (!FrmPreview || !seq) {
        Refreshbtn->setChecked(false);
        return;
    }
    // Preview while the live view runs stops it; the last frame stays on screen, but it is no
    // image to measure.
    if (seq->VideoStatus == 1 || seq->VideoStatus == 2) {
        stopLiveView();
        return;
    }
    SetDisplayBarPosition();
    QScrollBar* h = ImageScroll->horizontalScrollBar();
    // Centres the horizontal scroll. For example, maximum 600, page step 800 and viewport 700 give
    // (600 + 800 − 700 + 20) / 2 = 360.
    h->setValue((h->maximum() + h->pageStep() - ImageScroll->viewport()->width() + 20) / 2);
    wb.MESSTYPE = MT_NONE;
    wb.Maxsharp = 0;
    VarDiffLabel->hide();
    Varianzlabel->hide();
    // Missing keys give shutter 14, gain 100 and brightness bar 0.
    int shutter = cf.readInt(SecCal, u"PREVIT", 14);
    int gain = cf.readInt(SecCal, u"PREVGAIN", 100);
    BRBar->setValue(cf.readInt(SecCal, u"BRBAR", 0));
    const int page = activePage();
    static const char16_t* const sharpKeys[] = {u"SHARPLAMS", u"SHARPPLATE", u"SHARPSTRUCT",
                                                u"SHARPFILM"};
    static const char16_t* const brKeys[] = {u"BRLAMS", u"BRPLATE", u"BRSTRUCT", u"BRFILM"};
    // The page value indexes both four-entry key tables directly. A stored brightness is applied
    // only when that page has a positive sharpness reference.
    if (page >= PG_LAMS && page <= PG_FILM) {
        wb.SharpRef = cf.readInt(u"TAVIRON", sharpKeys[page], 0);
        if (wb.SharpRef > 0) BRBar->setValue(cf.readInt(u"TAVIRON", brKeys[page], 0));
    }
    wb.MyMess = TMessung{};
    setStatus(8, QString()); // the last capture's time says nothing about the live picture
    MainProgress->setValue(0);
    // A grey frame with a black border replaces the last picture until live frames arrive.
    QImage blank(ImWidth, ImHeight, QImage::Format_RGB888);
    blank.fill(QColor(192, 192, 192));
    {
        QPainter pt(&blank);
        pt.setPen(Qt::black);
        pt.drawRect(0, 0, ImWidth - 1, ImHeight - 1);
    }
    AnalyseImage->showImage(blank);
    // The calibration is loaded before the shutter is chosen, so wb.values.GGain is current for
    // the other pages.
    LoadCal(cf, wb.units, wb.values);
    // On these pages the shutter is PREVIT minus the brightness bar, for example 14 − 3 = 11, with
    // the configured gain. Other pages use the Camera page's shutter bar and GGain. Both values
    // are clamped before use.
    if (page >= PG_LAMS && page <= PG_CALIBRATION) {
        shutter -= BRBar->value();
    } else {
        shutter = camera->ITBar->value();
        gain = wb.values.GGain;
    }
    FrmPreview->Refresh(taviron::camera::clampShutter(shutter), taviron::camera::clampGain(gain),
                        true, false);
    // Without a camera nothing streams: the message was shown, the live view stays off.
    const bool streaming = FrmPreview->gCap.Previewing();
    if (streaming)
        seq->startLive();
    else
        seq->stop();
    ZoomOn = 1;
    wb.isDens = false;
    Densitybtn->setChecked(false);
    OldMark = QPoint(-1, -1);
    StartPos = QPoint(-1, -1);
    endManualAndLineModes();
    SharpPanel->setStyleSheet(QString());
    for (QWidget* w : {static_cast<QWidget*>(SharpPanel), static_cast<QWidget*>(BRBar),
                       static_cast<QWidget*>(BRBarLabel), static_cast<QWidget*>(BRShape)})
        w->show();
    ShowEmpty();
    ImgCaptured = false;
    // The next frame re-initialises the motion detector instead of being compared with an old
    // frame.
    initmotion = true;
    liveFrames = 0;
    setLiveView(streaming);
    if (wb.values.ShowSharp) CrystalImgClick();
}

void TFrmMain::CrystalImgClick() {
    Varianzlabel->show();
}

// Resets the measurement state and hides the live readouts. StartTime is recorded here so that
// Capture can report the elapsed time.
void TFrmMain::CapturebtnClick() {
    wb.MESSTYPE = MT_NONE;
    wb.MyMess = TMessung{};
    wb.isZeroImg = false;
    wb.isDens = false;
    Densitybtn->setChecked(false);
    for (QWidget* w : {static_cast<QWidget*>(SharpPanel), static_cast<QWidget*>(BRBar),
                       static_cast<QWidget*>(BRBarLabel), static_cast<QWidget*>(BRShape)})
        w->hide();
    ShowEmpty();
    SetDisplayBarPosition();
    StartTime = taviron::camera::captureTicks();
    StartCapture();
}

void TFrmMain::StartCapture() {
    if (!FrmPreview || !seq) return;
    // A running sequence keeps its shutter: the request is refused before anything changes.
    if (seq->busy()) return;
    if (!FrmPreview->gCap.Previewing()) {
        message("TAVIRON", cameraText(lang, lang::camera::NotRunning).toStdString());
        return;
    }
    endManualAndLineModes();
    const int GGain = camera->GainBar->value();
    const int page = activePage();
    // The range depends on the page, the image sequence setting, the shutter bar and the image
    // count. The first shutter is set on the camera before the sequence starts.
    const ShutterRange range =
        captureRange(page, wb.values.Imgseq, camera->ITBar->value(), camera->NumImgs->value());
    const int first = range.first, last = range.last;
    seq->GGain = GGain;
    FrmPreview->SetShutterGain(first, GGain);
    ZoomOn = 1;
    // The live view is marked off only when the sequence really started.
    if (seq->StartCapture(first, last, wb.values.WaitImg, GGain) ==
        taviron::camera::StartResult::Started)
        setLiveView(false);
}

// Runs when the sequence calls back at the end of a capture. It combines the frames into
// capturedImg together with the average, minimum and maximum brightness, then hands everything to
// convertCapture.
void TFrmMain::Capture() {
    busy(true);
    CaptureInput in;
    seq->combine(capturedImg, in.avgbr, in.minbr, in.maxbr);
    in.combined = &capturedImg;
    in.frames = seq->bmpcount;
    in.elapsedMs = taviron::camera::captureTicks() - StartTime;
    in.homeDir = HomeDir.toStdString();
    in.serialNo = SerialNo.toStdString();
    in.gamma = GetVal(structure->GammaEdit->text().toStdString());
    wb.page = activePage();
    const CaptureResult r = convertCapture(wb, in);
    setStatus(8, r.panel8);
    structure->GammaEdit->setText(structGammaText(r.gamma));
    if (r.zeroCaption) ZeroTRBtn->setText(*r.zeroCaption);
    Densitybtn->setChecked(false);
    // Only a stored image redraws the histogram and view and sets progress to 100.
    if (r.taken) {
        DrawHist();
        SetDisplayBarPosition();
        ZoomOn = 1;
        UpdateImage();
        MainProgress->setValue(100);
    }
    // The busy state ends before the messages are shown.
    busy(false);
    // Both zero-image brightness kinds share one text. Unreadable and write-failure messages show
    // the detail returned by convertCapture.
    for (const auto& [kind, detail] : r.messages) {
        QString text;
        switch (kind) {
        case CaptureMessage::ZeroTooDark:
        case CaptureMessage::ZeroMissing:
            text = lang.messagePlain(lang::msg::ZeroImageTooDark);
            break;
        case CaptureMessage::Black:
            text = cameraText(lang, lang::camera::BlackCapture);
            break;
        case CaptureMessage::ZeroNeedsSeries:
            text = cameraText(lang, lang::camera::ZeroNeedsSeries);
            break;
        case CaptureMessage::ZeroUnreadable:
        case CaptureMessage::ZeroWriteFailed:
            text = QString::fromStdString(detail);
            break;
        }
        message("TAVIRON", text.toStdString());
    }
    // ImgCaptured is what CalTargetbtnClick later checks. It and the sound follow only a stored
    // image.
    if (r.taken) {
        PlayMySound(QStringLiteral("OK"));
        ImgCaptured = true;
    }
    // The live view is marked off whether or not an image was stored.
    setLiveView(false);
}

// Draws the warning in place through wrap. It sets ismoving, which PreviewImage passes to
// liveFrame.
void TFrmMain::motionGetImage(Plane& bmp) {
    ismoving = false;
    if (!motion.hasMotion) return;
    QImage img = wrap(bmp);
    QPainter pt(&img);
    QFont f = pt.font();
    f.setBold(true);
    f.setPointSize(14);
    pt.setFont(f);
    pt.setPen(Qt::red);
    // At (5, 5) of what the operator sees: the live view (shown 1:1) starts centred on the
    // frame, which is wider than the view on most screens, so the frame's own corner would be out
    // of sight.
    const int x = std::clamp(5 + ImageScroll->horizontalScrollBar()->value(), 5,
                             std::max(5, bmp.width() - 200));
    const int y = std::clamp(5 + ImageScroll->verticalScrollBar()->value(), 5,
                             std::max(5, bmp.height() - 30));
    // The ascent is added because drawText takes the baseline, so the top of the text sits at y.
    pt.drawText(QPoint(x, y + QFontMetrics(f).ascent()),
                windowText(&lang, WindowText::SampleMoving));
    ismoving = true;
}

void TFrmMain::PreviewImage(const Plane& abmp) {
    ++liveFrames;
    const int page = activePage();
    // On the visible calibration page the frame is scaled into 640×512 with red centre lines at
    // 320 and 256. The method returns before the motion detector and liveFrame see the frame.
    if (page == PG_CALIBRATION && Analyzepages->currentWidget() == calibration) {
        const CalibrationReadout c = calibrationFrame(wb, abmp);
        calibration->Sharplabel->setText(c.sharp);
        calibration->BRLabel->setText(c.brightness);
        QImage pic(ImWidth, ImHeight, QImage::Format_RGB888);
        pic.fill(QColor(192, 192, 192));
        QPainter pt(&pic);
        liveImg.assign(abmp);
        pt.drawImage(QRect(0, 0, 640, 512), wrap(liveImg));
        pt.setPen(Qt::red);
        pt.drawLine(320, 0, 320, 512);
        pt.drawLine(0, 256, 640, 256);
        pt.end();
        AnalyseImage->showImage(pic);
        setStatus(0, c.panel0);
        setStatus(1, c.panel1);
        setStatus(2, c.panel2);
        return;
    }
    liveImg.assign(abmp);
    // The first frame after Preview sets up the detector with a detection time of 1 s. Later
    // frames are fed to it, and liveImg, the image that is shown next, is handed to
    // motion.getImage.
    if (initmotion) {
        motion.initialize(abmp);
        motion.setDetectionSecs(1);
        initmotion = false;
    } else {
        motion.feedFrame(abmp);
        motion.getImage(liveImg, false);
    }
    // ismoving is the value set by the last motionGetImage call.
    const LiveReadout r = liveFrame(wb, abmp, ismoving, Varianzlabel->isVisible(), liveFrames);
    BRBarLabel->setText(QString::number(BRBar->value()));
    // Any exposure light other than red or green is shown yellow.
    const QColor light = r.exposure == ExposureLight::Red     ? QColor(Qt::red)
                         : r.exposure == ExposureLight::Green ? QColor(Qt::green)
                                                              : QColor(Qt::yellow);
    BRShape->setStyleSheet(QStringLiteral("background-color: %1;").arg(light.name()));
    // A grey readout only greys the variance label; the texts and the panel colour keep their
    // previous values.
    if (r.grey) {
        Varianzlabel->setStyleSheet(QStringLiteral("color: grey;"));
    } else {
        Varianzlabel->setStyleSheet(QStringLiteral("color: black;"));
        if (r.varianz) Varianzlabel->setText(*r.varianz);
        if (r.varDiff) {
            VarDiffLabel->setText(*r.varDiff);
            VarDiffLabel->setVisible(Varianzlabel->isVisible());
        } else {
            VarDiffLabel->hide();
        }
        SharpPanel->setStyleSheet(
            r.panelColour ? QStringLiteral("QFrame#SharpPanel { background-color: %1; }")
                                .arg(rgb(*r.panelColour).name())
                          : QString());
    }
    // The three-pixel green centre line is drawn into liveImg itself. The copy gives the view an
    // image that does not point into the plane.
    QImage img = wrap(liveImg);
    {
        QPainter pt(&img);
        pt.setPen(QPen(QColor(0, 255, 0), 3));
        pt.drawLine(img.width() / 2, 0, img.width() / 2, img.height());
    }
    AnalyseImage->showImage(img.copy());
    setStatus(0, r.panel0);
    setStatus(1, r.panel1);
    setStatus(2, r.panel2);
}

// With DriverStatus at or below 0 only the message is shown. Otherwise the preview is stopped, the
// camera selection is cleared with indices of −1 and status 0, the sequence is stopped and the
// progress bar is reset.
void TFrmMain::gCapDeviceLost() {
    if (!FrmPreview) return;
    taviron::camera::CameraControl& c = FrmPreview->control;
    setLiveView(false);
    if (c.DriverStatus <= 0) {
        message("TAVIRON", lang.GetMessageString(lang::msg::VideoDeviceLost).toStdString());
        return;
    }
    if (FrmPreview->gCap.Previewing()) FrmPreview->gCap.StopPreview();
    FrmPreview->gCap.WantPreview = false;
    c.camera.clear();
    c.MyDrvIndex = -1;
    c.MyRvIndex = -1;
    c.DriverStatus = 0;
    if (seq) seq->stop();
    MainProgress->setValue(0);
    message("TAVIRON", lang.GetMessageString(lang::msg::CameraNotAvailable).toStdString());
}

void TFrmMain::CaptureStalled() {
    if (!seq) return;
    if (seq->stalled()) {
        setLiveView(false);
        // The timeout in milliseconds is rounded up to whole seconds: 2500 ms gives 3, and 0 ms
        // still gives 1.
        const int secs = std::max(1, (FrmPreview->gCap.stallTimeout() + 999) / 1000);
        message("TAVIRON", cameraText(lang, lang::camera::Stalled).arg(secs).toStdString());
    } else if (seq->VideoStatus == 1 || seq->VideoStatus == 2) {
        setStatus(0, cameraText(lang, lang::camera::NoPicture));
    }
}

// Plays HomeDir/name.wav and does nothing when the file is missing. It tries paplay, then aplay
// with -q, using the first one found. The player is started detached, so nothing waits for it, and
// no sound plays when neither player is found.
void TFrmMain::PlayMySound(const QString& name) {
    const QString file = HomeDir + QLatin1Char('/') + name + QStringLiteral(".wav");
    if (!QFileInfo::exists(file)) return;
    for (const char* player : {"paplay", "aplay"}) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (exe.isEmpty()) continue;
        QStringList args;
        if (QLatin1String(player) == QLatin1String("aplay")) args << QStringLiteral("-q");
        args << file;
        QProcess::startDetached(exe, args);
        return;
    }
}

} // namespace taviron
