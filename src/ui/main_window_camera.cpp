// The main window's camera controls: the hidden Device / Video command, the Camera page's shutter
// and gain bars and the camera brightness bar BRBar.

#include <QAction>
#include <QLabel>
#include <QSlider>

#include <algorithm>

#include "camera/shutter.h"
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
    // A simulated picture is marked where the operator looks first.
    w->simulatedChanged = [this](bool sim) {
        setStatus(0, sim ? QString::fromUtf8(camera::SimulatedCameraName) : QString());
    };
    setupCapture();
}

void TFrmMain::Video1Click() {
    if (!FrmPreview) return;
    FrmPreview->show();
    FrmPreview->raise();
}

void TFrmMain::ShowCameraLabels() {
    const int it = camera->ITBar->value();
    camera->ITLabel->setText(QString::number(it) + QLatin1Char(':') +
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
