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
#include "ui/report_dialog.h"
#include "ui/report_viewer.h"
#include "ui/settings_window.h"
#include "ui/shell_windows.h"

namespace taviron::testing_ui {

// The windows in the program's order, wired as the program wires them, in a program folder
// whose configuration names `language`.
struct ProgramWindows {
    DatabaseStore store;
    std::unique_ptr<TFrmMain> main;
    std::unique_ptr<TFrmPreview> preview;
    std::unique_ptr<TFrmConnect> connect;
    std::unique_ptr<TFrmSettings> settings;
    std::unique_ptr<TAboutFrm> about;
    std::unique_ptr<TFFTForm> fft;
    std::unique_ptr<TPDFParam> report;
    std::unique_ptr<ShellWindow> help;
    std::unique_ptr<TTVDBFrm> database;
    std::unique_ptr<TMyMessageFrm> messageWindow;
    TReportViewer* viewer = nullptr; // made by the main window when a report is shown
    QString error;

    ProgramWindows(const QString& home, const QString& connection) : store(connection) {
        auto renderers = std::make_shared<camera::SimRenderers>();
        auto devices =
            std::make_shared<camera::DeviceRegistry>(camera::noDeviceOps(), 1, renderers);
        main = std::make_unique<TFrmMain>(home);
        main->setDatabaseStore(&store);
        preview = std::make_unique<TFrmPreview>(devices);
        connect = std::make_unique<TFrmConnect>(main.get());
        settings = std::make_unique<TFrmSettings>(main.get());
        about = std::make_unique<TAboutFrm>(main.get());
        fft = std::make_unique<TFFTForm>();
        report = std::make_unique<TPDFParam>();
        help = std::make_unique<ShellWindow>("FrmHelp", QStringLiteral("TAVIRON HELP"));
        database = std::make_unique<TTVDBFrm>(store, main.get());
        messageWindow = std::make_unique<TMyMessageFrm>();
        main->setConnectWindow(connect.get());
        main->setAboutWindow(about.get());
        main->setFFTWindow(fft.get());
        main->setDatabaseWindow(database.get());
        main->setSettingsWindow(settings.get());
        settings->setMessageWindow(messageWindow.get());
        main->setReportDialog(report.get());
        main->setPreviewWindow(preview.get());
        viewer = new TReportViewer(main.get());
        if (!main->FirstActivation()) error = main->lastError();
        // What each window does when it is opened.
        settings->FormActivate();
        database->FormActivate();
        report->SetLanguage();
    }
    ~ProgramWindows() {
        // The dialogs that are children of the main window go first.
        database.reset();
        about.reset();
        settings.reset();
        connect.reset();
    }

    std::vector<QWidget*> windows() const {
        return {main.get(), preview.get(), connect.get(), settings.get(), about.get(),
                fft.get(),  report.get(),  help.get(),    database.get()};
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
