// The main window as host of the network server: what the commands read (result line, planes,
// pictures), the picture they show, and where the log, the client table and the state go.

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>

#include <cstring>

#include "app/result_labels.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_structure.h"
#include "ui/server_page.h"
#include "ui/ui_builders.h"

namespace taviron {

namespace {
// A picture as a 24-bit plane (byte 0 blue, 1 green, 2 red).
Plane imageToPlane(const QImage& img) {
    Plane p;
    if (img.isNull()) return p;
    const QImage c = img.convertToFormat(QImage::Format_BGR888);
    p.resize(c.width(), c.height());
    for (int y = 0; y < c.height(); ++y)
        std::memcpy(p.row(y), c.constScanLine(y), size_t(c.width()) * 3);
    return p;
}

bool onScreen() {
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}
} // namespace

ServerPage* TFrmMain::serverPage() {
    if (!serverPage_) {
        serverPage_ = new ServerPage(*this);
        serverPage_->lang = &lang;
    }
    return serverPage_;
}

void TFrmMain::startServerFromConfig() {
    ServerPage* page = serverPage();
    page->settings.bind = cfg.TCPIPBIND;
    page->settings.port = quint16(std::clamp(cfg.TCPIPPORT, 0, 65535));
    page->settings.saveRoot = cfg.serverSaveRoot(HomeDir);
    page->settings.idleMillis = cfg.TCPIPIDLE;
    QDir().mkpath(page->settings.saveRoot);
    setStatus(7, page->server().stateText());
    if (cfg.TCPIP != 1) return;
    page->TCPIPActivate->setChecked(true);
    page->TCPIPActivateClick();
}

std::string TFrmMain::serverResultLine() {
    return GetMessString(wb);
}

const Plane& TFrmMain::serverDisplayPlane() {
    return wb.dbmp;
}

Plane TFrmMain::serverViewPicture() {
    return imageToPlane(AnalyseImage->image());
}

Plane TFrmMain::serverStripPicture() {
    Plane p = imageToPlane(structure->StripImage->image());
    if (p.empty()) {
        // Before any structure measurement: white, of the control's size.
        p.resize(structure->StripImage->width(), structure->StripImage->height());
        p.fill(255);
    }
    return p;
}

void TFrmMain::serverShowInView(const Plane& picture) {
    DrawZoomed(picture);
}

void TFrmMain::serverLog(const QString& line) {
    if (serverPage_) serverPage_->addLog(line);
}

void TFrmMain::serverTableChanged() {
    if (serverPage_) serverPage_->scheduleRedraw();
}

void TFrmMain::serverStateChanged(const QString& state) {
    setStatus(7, state);
}

void TFrmMain::serverNotice(const QString& text) {
    // Never modal, one at a time: any peer can cause it.
    if (!onScreen() || serverNotice_) return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("TAVIRON"), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    serverNotice_ = box;
    box->show();
}

} // namespace taviron
