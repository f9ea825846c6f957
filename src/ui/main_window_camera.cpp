// The main window's camera controls: the hidden Device / Video command, the Camera page's shutter
// and gain bars and the camera brightness bar BRBar.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>

#include <algorithm>

#include "camera/shutter.h"
#include "config/language_ids.h"
#include "ui/main_window.h"
#include "ui/page_camera.h"
#include "ui/preview_window.h"
#include "ui/window_texts.h"

namespace taviron {

namespace {
constexpr char16_t SecCal[] = u"TAVIRONCAL";
}

void TFrmMain::setPreviewWindow(TFrmPreview* w) {
    FrmPreview = w;
    if (!w) return;
    connect(Video1, &QAction::triggered, this, [this] { Video1Click(); });
    connect(camera->ITBar, &QSlider::valueChanged, this, [this] { ITBarChange(); });
    connect(camera->GainBar, &QSlider::valueChanged, this, [this] { ITBarChange(); });
    connect(BRBar, &QSlider::valueChanged, this, [this] { BRBarChange(); });
    w->messageText = [this](int n) { return lang.GetMessageString(n); };
    w->cameraCaption = [this](int n) { return uiText(lang, lang::FRMCAMERA, n, QString()); };
    // A simulated picture is marked in the status bar in a panel of its own, so that the live
    // view's frame counter and the ruler in panel 0 never hide it.
    if (!SimCameraMark) {
        SimCameraMark = new QLabel(QString::fromUtf8(camera::SimulatedCameraName), statusBar());
        SimCameraMark->setObjectName(QStringLiteral("SimCameraMark"));
        SimCameraMark->setFrameShape(QFrame::Panel);
        SimCameraMark->setFrameShadow(QFrame::Sunken);
        SimCameraMark->setStyleSheet(
            QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
        statusBar()->addPermanentWidget(SimCameraMark);
        SimCameraMark->hide();
    }
    w->simulatedChanged = [this](bool sim) {
        SimCameraMark->setVisible(sim);
        showVideoItem();
    };
    // The shortcut of a hidden action does not fire: the action stays visible on the window
    // and is put into the menu only where it belongs.
    Video1->setVisible(true);
    showVideoItem();
    setupCapture();
}

void TFrmMain::showVideoItem() {
    const bool sim = FrmPreview && FrmPreview->control.simulatedInUse();
    const bool inMenu = Device1->actions().contains(Video1);
    if ((cfg.showCamera() || sim) && FrmPreview) {
        if (!inMenu) Device1->insertAction(Connect1, Video1);
    } else if (inMenu) {
        Device1->removeAction(Video1);
    }
}

void TFrmMain::Video1Click() {
    if (!FrmPreview) return;
    FrmPreview->show();
    FrmPreview->raise();
}

void TFrmMain::ShowCameraLabels() {
    const int it = camera->ITBar->value();
    camera->ITLabel->setText(
        QString::number(it) + QLatin1Char(':') +
        shutterText(lang, camera::ITStrings[size_t(camera::clampShutter(it))]));
    camera->Gainlabel->setText(QString::number(camera->GainBar->value()));
}

void TFrmMain::ITBarChange() {
    if (FrmPreview) FrmPreview->SetShutterGain(camera->ITBar->value(), camera->GainBar->value());
    ShowCameraLabels();
}

void TFrmMain::BRBarChange() {
    // A higher bar means a longer exposure; the index is kept inside the shutter table.
    const int previt = cf.readInt(SecCal, u"PREVIT", 14);
    const int prevgain = cf.readInt(SecCal, u"PREVGAIN", 100);
    const int pos = BRBar->value();
    if (FrmPreview)
        FrmPreview->SetShutterSpeed(camera::clampShutter(previt - pos), camera::clampGain(prevgain),
                                    true, false);
    writeConfigInt("BRBAR", pos);
    wb.Maxsharp = 0;
    BRBarLabel->setText(QString::number(pos));
}

} // namespace taviron
