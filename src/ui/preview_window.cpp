/*
 * Builds the camera settings window and the two-camera chooser, and wires both to the capture
 * objects. TFrmPreview routes capture callbacks from gCap and control into its log memo, message
 * boxes and replaceable hooks. These callbacks cover frames, device loss, messages and log lines.
 * It also keeps the simulated-camera controls in step with the active source. Camera operations
 * pass straight through to control, while the buttons drive gCap: Refresh lists devices, picking a
 * device loads its formats, and Apply initialises the camera and starts the preview. TSVDriverFrm
 * test-starts two devices side by side and lets the operator click one when the test does not
 * settle on a single device.
 */
#include "ui/preview_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "camera/shutter.h"
#include "config/language_ids.h"
#include "ui/camera_video_widget.h"

namespace taviron {

using namespace camera;

namespace {
// Qt's offscreen and minimal platforms have no screen for a dialog; showBox uses this to skip the
// modal box there.
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Texts of the MESSAGES section when no language file is at hand.
QString defaultMessage(int n) {
    // Only numbers 1, 2 and 4 have built-in text; any other number gives an empty string, which
    // message still logs and shows.
    switch (n) {
    case 1:
        return QStringLiteral("The camera is not available.");
    case 2:
        return QStringLiteral("The camera is running, but its driver controls are not available.");
    case 4:
        return QStringLiteral("The video device has been disconnected.");
    default:
        return QString();
    }
}
} // namespace

// Falls back to the design text both when no cameraCaption hook is set and when the hook returns
// an empty string for this offset.
QString TFrmPreview::caption(int offset, const char* design) const {
    const QString t = cameraCaption ? cameraCaption(offset) : QString();
    return t.isEmpty() ? QString::fromUtf8(design) : t;
}

// --- driver selection --------------------------------------------------------------------------

TSVDriverFrm::TSVDriverFrm(std::shared_ptr<DeviceRegistry> devices, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("SVDriverFrm"));
    setWindowTitle(QStringLiteral("Select TAVIRON Video Driver"));
    // Both captures share the same device registry, so the two previews draw on one device list.
    VCap1 = std::make_unique<TVideoCapture>(devices);
    VCap2 = std::make_unique<TVideoCapture>(devices);
    auto* h = new QHBoxLayout(this);
    View1 = new VideoView(*VCap1, QSize(160, 128), this);
    View2 = new VideoView(*VCap2, QSize(160, 128), this);
    View1->setObjectName(QStringLiteral("VCap1"));
    View2->setObjectName(QStringLiteral("VCap2"));
    h->addWidget(View1);
    h->addWidget(View2);
    VCap1->OnFrameRendered = [this] { View1->frameRendered(); };
    VCap2->OnFrameRendered = [this] { View2->frameRendered(); };
    // Clicking a picture records its index and closes the dialog with accept(), which ends exec()
    // in chooseDriver.
    View1->clicked = [this] {
        selected = 0;
        accept();
    };
    View2->clicked = [this] {
        selected = 1;
        accept();
    };
}

TSVDriverFrm::~TSVDriverFrm() {
    // Stopping both previews here releases the devices even when the dialog closes without a
    // choice.
    StopPreviews();
}

void TSVDriverFrm::StopPreviews() {
    VCap1->StopPreview();
    VCap2->StopPreview();
}

void TSVDriverFrm::StartPreview(const std::string& s1, const std::string& s2) {
    selected = -1;
    // Each device is tested on a copy of its current graph. The source is set and bitmaps enabled
    // with preview off, and TestPreview checks delivery. Only then is preview switched on, and the
    // device counts as working only if that final RestoreGraph also succeeds.
    auto test = [](TVideoCapture& c, const std::string& name) {
        TGraphConfig g;
        c.SaveGraph(g);
        g.VCapSource = g.ACapSource = name;
        g.WantPreview = false;
        g.WantBitmaps = true;
        c.RestoreGraph(g);
        if (!c.TestPreview()) return false;
        g.WantPreview = true;
        return c.RestoreGraph(g);
    };
    if (test(*VCap1, s1)) selected = 0;
    // selected ends as 0 when only the first works and 1 when only the second works. It ends as -1
    // when both work (the 0 is turned back into -1) or when neither does.
    if (test(*VCap2, s2)) selected = selected == -1 ? 1 : -1;
}

// --- camera settings window ------------------------------------------------------------------

TFrmPreview::TFrmPreview(std::shared_ptr<DeviceRegistry> devices, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinMaxButtonsHint),
      gCap(devices ? devices : std::make_shared<DeviceRegistry>()), control(gCap),
      devices_(gCap.registryShared()) {
    setObjectName(QStringLiteral("FrmPreview"));
    setWindowTitle(QStringLiteral("Camera Settings"));

    auto* v = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    v->addLayout(top);
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    DriverList = new QListWidget(this);
    DriverList->setObjectName(QStringLiteral("DriverList"));
    RVList = new QListWidget(this);
    RVList->setObjectName(QStringLiteral("RVList"));
    DriverList->setMaximumHeight(90);
    RVList->setMaximumHeight(90);
    ShutterCombo = new QComboBox(this);
    ShutterCombo->setObjectName(QStringLiteral("ShutterCombo"));
    // Entries are indented by four spaces; the combo index, not the text, is what InitCam and
    // SetShutterSpeed receive as the shutter value.
    for (const char* t : ITStrings)
        ShutterCombo->addItem(QStringLiteral("    ") + QLatin1String(t));
    ShutterCombo->setCurrentIndex(5); // "    1/30 second"
    GainEdit = new QSpinBox(this);
    GainEdit->setObjectName(QStringLiteral("GainEdit"));
    GainEdit->setRange(0, 127);
    GainEdit->setValue(32);
    Mirror = new QCheckBox(QStringLiteral("Mirror"), this);
    Mirror->setObjectName(QStringLiteral("Mirror"));
    Flip = new QCheckBox(QStringLiteral("Flip"), this);
    Flip->setObjectName(QStringLiteral("Flip"));
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Refreshbtn = button("Refreshbtn", QStringLiteral("Refresh"));
    Applybtn = button("Applybtn", QStringLiteral("Apply"));
    OKBtn = button("OKBtn", QStringLiteral("OK"));
    RESET = button("RESET", QStringLiteral("RESET"));
    GetModelbtn = button("GetModelbtn", QStringLiteral("GetModel"));

    top->addWidget(label("DriverLabel", QStringLiteral("Video Source:")), 0, 0);
    top->addWidget(DriverList, 1, 0, 3, 1);
    top->addWidget(label("RVLabel", QStringLiteral("Image Resolution")), 0, 1);
    top->addWidget(RVList, 1, 1, 3, 1);
    top->addWidget(label("ShutterLabel", QStringLiteral("Shutter")), 0, 2);
    top->addWidget(ShutterCombo, 1, 2);
    top->addWidget(label("GainLabel", QStringLiteral("Gain")), 0, 3);
    top->addWidget(GainEdit, 1, 3);
    top->addWidget(Mirror, 2, 2);
    top->addWidget(Flip, 2, 3);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {Refreshbtn, Applybtn, OKBtn, RESET, GetModelbtn})
        buttons->addWidget(b);
    top->addLayout(buttons, 0, 4, 4, 1);

    // The simulated camera's own settings, shown while it is in use.
    SimLabel = label("SimLabel", QString::fromUtf8(SimulatedCameraName));
    SimSceneCombo = new QComboBox(this);
    SimSceneCombo->setObjectName(QStringLiteral("SimSceneCombo"));
    for (const std::string& n : simSceneNames())
        SimSceneCombo->addItem(qs(n));
    SimMoveCheck = new QCheckBox(QStringLiteral("Move sample"), this);
    SimMoveCheck->setObjectName(QStringLiteral("SimMoveCheck"));
    top->addWidget(SimLabel, 3, 2);
    top->addWidget(SimSceneCombo, 3, 3);
    top->addWidget(SimMoveCheck, 4, 3);
    // The simulated-camera controls stay hidden until deviceChanged finds a simulated source in
    // use.
    SimLabel->hide();
    SimSceneCombo->hide();
    SimMoveCheck->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(110);
    v->addWidget(Memo1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    // The view is created without a parent; setWidget hands it to the scroll area, which owns it
    // from then on.
    gCapView = new VideoView(gCap, QSize(FrameWidth, FrameHeight));
    gCapView->setObjectName(QStringLiteral("gCap"));
    // markText calls caption each time, so a cameraCaption hook set after construction still takes
    // effect.
    gCapView->markText = [this] { return caption(lang::frmcamera::Simulated, SimulatedCameraName); };
    scroll->setWidget(gCapView);
    v->addWidget(scroll, 1);
    resize(900, 700);

    // --- behaviour
    connect(Refreshbtn, &QPushButton::clicked, this, [this] { RefreshbtnClick(); });
    connect(Applybtn, &QPushButton::clicked, this, [this] { ApplybtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(RESET, &QPushButton::clicked, this, [this] { RESETClick(); });
    connect(GetModelbtn, &QPushButton::clicked, this, [this] { GetModelbtnClick(); });
    connect(DriverList, &QListWidget::currentRowChanged, this, [this](int r) {
        // Clearing the list emits currentRowChanged with -1; the guard keeps DriverListClick from
        // running with no selection.
        if (r >= 0) DriverListClick();
    });
    connect(SimSceneCombo, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        // Scene and movement changes reach the source only while the simulated camera is in use;
        // otherwise they stay in the widgets, and deviceChanged pushes the movement flag once the
        // simulated camera is taken.
        if (SimulatedSource* s = simInUse()) s->setScene(t.toStdString());
    });
    connect(SimMoveCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (SimulatedSource* s = simInUse()) s->setMoving(on);
    });

    gCap.OnFrameRendered = [this] { gCapView->frameRendered(); };
    // Each grabbed bitmap first ends any wait cursor, then goes to the gCapBitmapGrabbed hook if
    // one is set.
    gCap.OnBitmapGrabbed = [this](const Plane& p, const FrameInfo& i) {
        firstFrame();
        if (gCapBitmapGrabbed) gCapBitmapGrabbed(p, i);
    };
    // On device loss the simulated controls are refreshed before the hook runs; without a
    // gCapDeviceLost hook the operator gets message 4.
    gCap.OnDeviceLost = [this] {
        log(QStringLiteral("The camera was disconnected; the preview is stopped."));
        deviceChanged();
        if (gCapDeviceLost)
            gCapDeviceLost();
        else
            message(4);
    };
    gCap.OnChangeDevice = [this] { deviceChanged(); };
    gCap.OnMessage = [this](const std::string& caption, const std::string& text) {
        if (showBox) showBox(qs(caption), qs(text));
    };
    gCap.OnLog = [this](const std::string& s) { log(qs(s)); };
    // The default always writes caption and text to stderr and adds a modal critical box only on a
    // platform with a screen, so runs without a display do not block.
    showBox = [this](const QString& caption, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        if (!headless()) QMessageBox::critical(this, caption, text);
    };
    // The dialog runs modally only when StartPreview did not settle on one device; closing it
    // without a click leaves selected at -1, which maps to 1, as 1 itself does.
    chooseDriver = [this](const std::string& a, const std::string& b) {
        TSVDriverFrm f(devices_, this);
        f.StartPreview(a, b);
        if (f.selected < 0) f.exec();
        const int sel = f.selected == 0 ? 0 : 1;
        f.StopPreviews();
        return sel;
    };
    control.chooseDriver = [this](const std::string& a, const std::string& b) {
        const int sel = chooseDriver(a, b);
        // The hourglass until the chosen camera's first frame, at most 3 s; the window thread
        // goes on meanwhile.
        if (!waiting_) {
            waiting_ = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            QTimer::singleShot(3000, this, [this] { firstFrame(); });
        }
        return sel;
    };
    control.showMessage = [this](int n) { message(n); };
    control.log = [this](const std::string& s) { log(qs(s)); };
    // Arguments are read only when a QCoreApplication exists; getenv yields a null pointer when
    // TAVIRON_CAMERA is unset.
    const QStringList args =
        QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    std::vector<std::string> a;
    for (const QString& s : args)
        a.push_back(s.toStdString());
    control.preferred = cameraChoiceFrom(a, std::getenv("TAVIRON_CAMERA"));
}

TFrmPreview::~TFrmPreview() {
    // A window destroyed while still waiting pops its pushed wait cursor, so the cursor does not
    // outlive the window.
    if (waiting_) QApplication::restoreOverrideCursor();
    gCap.StopPreview();
}

void TFrmPreview::log(const QString& line) {
    // Each line gets a local time prefix in hours, minutes and seconds followed by a space.
    Memo1->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss ")) +
                           line);
}

void TFrmPreview::message(int n) {
    // The language hook's text wins and the built-in text is the fallback; the result is both
    // logged and shown under the caption TAVIRON.
    QString t = messageText ? messageText(n) : QString();
    if (t.isEmpty()) t = defaultMessage(n);
    log(t);
    if (showBox) showBox(QStringLiteral("TAVIRON"), t);
}

void TFrmPreview::firstFrame() {
    // Called by the first grabbed bitmap and by the 3 s timer; the flag makes every call after the
    // first do nothing.
    if (!waiting_) return;
    waiting_ = false;
    QApplication::restoreOverrideCursor();
}

SimulatedSource* TFrmPreview::simInUse() const {
    if (!gCap.simulatedInUse()) return nullptr;
    // Returns null when the simulated camera is not in use or the current source is not a
    // SimulatedSource.
    return dynamic_cast<SimulatedSource*>(gCap.source());
}

void TFrmPreview::deviceChanged() {
    SimulatedSource* s = simInUse();
    const bool sim = s != nullptr;
    SimLabel->setVisible(sim);
    SimSceneCombo->setVisible(sim);
    SimMoveCheck->setVisible(sim);
    if (sim) {
        // The blocker stops setCurrentText from firing currentTextChanged, which would otherwise
        // send the scene straight back to the source.
        const QSignalBlocker b(SimSceneCombo);
        SimSceneCombo->setCurrentText(qs(s->scene()));
        s->setMoving(SimMoveCheck->isChecked());
    }
    // wasSim_ limits the log line and simulatedChanged to real transitions, so repeated calls with
    // the same source notify nothing.
    if (sim != wasSim_) {
        wasSim_ = sim;
        if (sim && !control.simulatedReason().empty())
            log(QStringLiteral("Simulated camera in use: ") + qs(control.simulatedReason()) +
                QStringLiteral("."));
        if (simulatedChanged) simulatedChanged(sim);
    }
    gCapView->update();
}

// --- camera control --------------------------------------------------------------------------

int TFrmPreview::InitCam(int drvIndex, const QString& s, int RVIndex, int Shutter, int gain,
                         bool Mirror, bool Flip) {
    return control.InitCam(drvIndex, s.toStdString(), RVIndex, Shutter, gain, Mirror, Flip);
}
void TFrmPreview::Refresh(int shutter, int gain, bool Mirror, bool Flip) {
    // A refresh may change the device, so the simulated controls are brought in line afterwards.
    control.Refresh(shutter, gain, Mirror, Flip);
    deviceChanged();
}
void TFrmPreview::SetShutterSpeed(int shutter, int gain, bool Mirror, bool Flip) {
    control.SetShutterSpeed(shutter, gain, Mirror, Flip);
}
void TFrmPreview::SetShutterGain(int shutter, int gain) {
    control.SetShutterGain(shutter, gain);
}
void TFrmPreview::ResetCam() {
    control.ResetCam();
}
quint16 TFrmPreview::GetModel() {
    return control.GetModel();
}

// --- buttons ---------------------------------------------------------------------------------

void TFrmPreview::RefreshbtnClick() {
    // Clearing WantPreview here means a later DriverListClick restores the graph with preview off,
    // since it copies gCap.WantPreview.
    if (gCap.Previewing()) {
        gCap.StopPreview();
        gCap.WantPreview = false;
    }
    const auto names = gCap.GetVideoDevicesList(true);
    control.gbCaptured = false;
    // With no devices the previous lists stay as they were and the operator is told no driver is
    // installed.
    if (names.empty()) {
        if (showBox)
            showBox(QStringLiteral("TAVIRON"),
                    caption(lang::frmcamera::NoDriver, "NO VIDEO DRIVER INSTALLED!"));
        return;
    }
    RVList->clear();
    const QSignalBlocker b(DriverList);
    DriverList->clear();
    // The list shows the simulated camera in the operator's language; the entry keeps the
    // device's name, which the configuration and the registry know it by.
    for (const std::string& n : names) {
        auto* item = new QListWidgetItem(
            n == SimulatedCameraName ? caption(lang::frmcamera::Simulated, SimulatedCameraName)
                                     : qs(n),
            DriverList);
        item->setData(Qt::UserRole, qs(n));
    }
}

void TFrmPreview::DriverListClick() {
    QListWidgetItem* it = DriverList->currentItem();
    if (!it) return;
    // The device name comes from UserRole, not the shown text, since the simulated entry shows a
    // translated caption.
    const std::string name = it->data(Qt::UserRole).toString().toStdString();
    control.graphConfig.VCapSource = control.graphConfig.ACapSource = name;
    control.camera = name;
    // The current mode is read before switching source, so the new device is asked for the same
    // format.
    const VideoMode before = gCap.VCapMode();
    control.graphConfig.VCapMode = before;
    control.graphConfig.WantBitmaps = true;
    control.graphConfig.WantPreview = gCap.WantPreview;
    gCap.RestoreGraph(control.graphConfig);
    RVList->clear();
    int sel = 0;
    for (int i = 0; i < gCap.VCapModeCount(); ++i) {
        RVList->addItem(qs(modeString(gCap.VCapModes(i))));
        // Selects a row whose mode equals the previous one, or row 0 if none does; for example, if
        // only mode 2 matches, row 2 is selected.
        if (isEqualModes(gCap.VCapModes(i), before) && sel == 0) sel = i;
    }
    if (RVList->count() > 0) RVList->setCurrentRow(sel);
}

void TFrmPreview::ApplybtnClick() {
    if (!gCap.Init()) return;
    control.MyDrvIndex = DriverList->currentRow();
    if (control.MyDrvIndex >= 0) {
        // No resolution chosen: the current format is kept.
        const int status =
            InitCam(control.MyDrvIndex, DriverList->currentItem()->data(Qt::UserRole).toString(),
                    RVList->currentRow(), ShutterCombo->currentIndex(), GainEdit->value(),
                    Mirror->isChecked(), Flip->isChecked());
        // Only status 1 from InitCam is reported, as message 2.
        if (status == 1) message(2);
    }
    // Shutter, gain, mirror and flip are sent even when no driver row is selected. VideoStatus 1
    // is set before CaptureFrame, so gCapBitmapGrabbed can tell what that frame is for.
    SetShutterSpeed(ShutterCombo->currentIndex(), GainEdit->value(), Mirror->isChecked(),
                    Flip->isChecked());
    control.VideoStatus = 1;
    if (!gCap.Previewing()) gCap.StartPreview(true);
    gCap.CaptureFrame();
    deviceChanged();
}

void TFrmPreview::OKBtnClick() {
    hide();
}

void TFrmPreview::RESETClick() {
    ResetCam();
}

void TFrmPreview::GetModelbtnClick() {
    if (showBox) showBox(windowTitle(), QStringLiteral("Model : %1").arg(unsigned(GetModel())));
}

void TFrmPreview::closeEvent(QCloseEvent* e) {
    // The window has no close box; should it be closed anyway, it stops the preview and hides.
    gCap.StopPreview();
    // Ignoring the event keeps Qt from closing the widget, so gCap and its hooks stay usable when
    // the window is shown again.
    e->ignore();
    hide();
}

} // namespace taviron
