#pragma once
// The program as main() assembles it, for the window tests: a fresh program folder, the
// simulated camera (fast: no noise, a frame as soon as one is wanted), the messages collected.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <functional>
#include <memory>
#include <string>

#include "app/result_labels.h"
#include "camera/video_capture.h"
#include "ui/main_window.h"
#include "ui/preview_window.h"
#include "ui/program_assembly.h"
#include "ui_fixture.h"

namespace taviron::testing_ui {

inline bool waitFor(const std::function<bool()>& pred, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// One simulated camera that renders quickly; the scenes' renderers are shared by all tests.
inline std::shared_ptr<camera::DeviceRegistry> fastSimulatedCamera() {
    static auto renderers = std::make_shared<camera::SimRenderers>();
    auto reg = std::make_shared<camera::DeviceRegistry>(camera::noDeviceOps(), 1, renderers);
    reg->simulated(0)->setNoise(false);
    reg->simulated(0)->setPaced(false);
    return reg;
}

struct ProgramRig {
    TempHome home;
    std::shared_ptr<camera::DeviceRegistry> reg = fastSimulatedCamera();
    std::unique_ptr<Program> p;
    TFrmMain* w = nullptr;
    ShownMessages shown;

    // Builds the program; `ini` is written as TAVIRON.INI first when not empty. Questions are
    // answered Yes, the camera's message boxes only collected.
    explicit ProgramRig(const QByteArray& ini = {}) {
        app();
        if (!ini.isEmpty()) home.writeFile(QStringLiteral("TAVIRON.INI"), ini);
    }
    void build() {
        ProgramSetup s;
        s.homeDir = home.path();
        s.devices = reg;
        p = std::make_unique<Program>(s);
        w = p->FrmMain.get();
        w->questionQuery = [](const QString&, const QString&) { return true; };
        p->FrmPreview->showBox = [](const QString&, const QString&) {};
    }
    int videoStatus() const { return p->FrmPreview->control.VideoStatus; }
    QString text(const char* label) const {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(label));
        return l ? l->text() : QStringLiteral("(no label %1)").arg(QLatin1String(label));
    }
};

// The network result line built from the labels a window shows.
inline std::string windowResultLine(const QWidget& w, MType type) {
    ResultLabels shown;
    for (std::string_view field : resultLineFields(type))
        while (!field.empty()) {
            const size_t plus = field.find('+');
            const std::string name(field.substr(0, plus));
            if (auto* l = w.findChild<QLabel*>(QString::fromStdString(name)))
                shown.set(name, l->text().toStdString());
            field = plus == std::string_view::npos ? std::string_view{} : field.substr(plus + 1);
        }
    return GetMessString(type, shown);
}

} // namespace taviron::testing_ui
