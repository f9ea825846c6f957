#pragma once
// The program's windows built as the program builds them, and a walk over every text an operator
// reads in them: window titles, labels, buttons, group boxes, tabs, menus and their actions,
// table headers. Shared by the language walk and the manual's check of named controls.

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>

#include <map>
#include <memory>
#include <vector>

#include "camera/device_ops.h"
#include "camera/sim_source.h"
#include "camera/video_capture.h"
#include "database/database_store.h"
#include "ui/about_window.h"
#include "ui/connect_window.h"
#include "ui/database_window.h"
#include "ui/fft_window.h"
#include "ui/main_window.h"
#include "ui/preview_window.h"
#include "ui/program_assembly.h"
#include "ui/report_dialog.h"
#include "ui/report_viewer.h"
#include "ui/settings_window.h"
#include "ui/shell_windows.h"

namespace taviron::testing_ui {

// The assembled program, as main() builds it, in a program folder whose configuration names the
// language; the windows are opened once, as an operator would, so each takes its texts.
struct ProgramWindows {
    std::unique_ptr<Program> program;
    TFrmMain* main = nullptr;
    TFrmPreview* preview = nullptr;
    TFrmConnect* connect = nullptr;
    TFrmSettings* settings = nullptr;
    TAboutFrm* about = nullptr;
    TFFTForm* fft = nullptr;
    TPDFParam* report = nullptr;
    TFrmHelp* help = nullptr;
    TTVDBFrm* database = nullptr;
    TReportViewer* viewer = nullptr; // made by the main window when a report is shown
    QString error;

    ProgramWindows(const QString& home, const QString& connection) {
        ProgramSetup s;
        s.homeDir = home;
        s.devices = std::make_shared<camera::DeviceRegistry>(
            camera::noDeviceOps(), 1, std::make_shared<camera::SimRenderers>());
        s.connection = connection;
        program = std::make_unique<Program>(s);
        main = program->FrmMain.get();
        preview = program->FrmPreview.get();
        connect = program->FrmConnect.get();
        settings = program->FrmSettings.get();
        about = program->AboutFrm.get();
        fft = program->FFTForm.get();
        report = program->PDFParam.get();
        help = program->FrmHelp.get();
        database = program->TVDBFrm.get();
        viewer = new TReportViewer(main);
        if (!program->start()) error = program->error();
        // What each window does when it is opened.
        settings->FormActivate();
        database->FormActivate();
        report->SetLanguage();
    }

    std::vector<QWidget*> windows() const {
        return {main, preview, connect, settings, about, fft, report, help, database};
    }
};

// One text an operator reads, with the place it is shown.
struct ShownText {
    QString window; // object name of the window
    QString kind;   // "title", "label", "button", "group", "tab", "menu", "action", "header"
    QString text;
};

namespace detail {
inline void textsOf(QObject* o, const QString& key, const QString& win,
                    std::map<QString, ShownText>& out) {
    auto put = [&](const QString& k, const char* kind, const QString& t) {
        if (!t.trimmed().isEmpty()) out[k] = ShownText{win, QString::fromLatin1(kind), t};
    };
    if (auto* l = qobject_cast<QLabel*>(o)) {
        put(key, "label", l->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        put(key, "button", b->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        put(key, "group", g->title());
    } else if (auto* t = qobject_cast<QTabWidget*>(o)) {
        for (int i = 0; i < t->count(); ++i)
            put(key + QStringLiteral("#tab%1").arg(i), "tab", t->tabText(i));
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        put(key, "menu", m->title());
        int i = 0;
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->menu())
                put(key + QStringLiteral("#act%1").arg(i++), "action", a->text());
    } else if (auto* tw = qobject_cast<QTableWidget*>(o)) {
        for (int c = 0; c < tw->columnCount(); ++c)
            if (const QTableWidgetItem* h = tw->horizontalHeaderItem(c))
                put(key + QStringLiteral("#col%1").arg(c), "header", h->text());
    }
}

inline void walk(QObject* o, const QString& path, const QString& win,
                 std::map<QString, ShownText>& out) {
    int i = 0;
    for (QObject* ch : o->children()) {
        const QString name =
            ch->objectName().isEmpty()
                ? QString::fromLatin1(ch->metaObject()->className()) + QString::number(i)
                : ch->objectName();
        ++i;
        auto* w = qobject_cast<QWidget*>(ch);
        // Other windows are walked on their own; menus are pop-ups of this one.
        if (w && w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
        const QString key = path + u'/' + name;
        textsOf(ch, key, win, out);
        walk(ch, key, win, out);
    }
}
} // namespace detail

// Every text of the windows, keyed by the place (window, path of object names and positions).
inline std::map<QString, ShownText> shownTexts(const std::vector<QWidget*>& windows) {
    std::map<QString, ShownText> out;
    for (QWidget* w : windows) {
        const QString win = w->objectName();
        if (!w->windowTitle().isEmpty())
            out[win + QStringLiteral("#title")] =
                ShownText{win, QStringLiteral("title"), w->windowTitle()};
        detail::walk(w, win, win, out);
    }
    return out;
}

} // namespace taviron::testing_ui
