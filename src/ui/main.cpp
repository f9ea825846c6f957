// The program taviron: program folder, second-instance warning, the windows in their order, the
// first activation, and the event loop.

#include <QApplication>
#include <QLockFile>
#include <QMessageBox>

#include <cstdio>

#include "app/view_startup.h"
#include "config/program_folder.h"
#include "database/database_store.h"
#include "ui/about_window.h"
#include "ui/connect_window.h"
#include "ui/database_window.h"
#include "ui/fft_window.h"
#include "ui/main_window.h"
#include "ui/report_dialog.h"
#include "ui/preview_window.h"
#include "ui/settings_window.h"
#include "ui/shell_windows.h"

using namespace taviron;

namespace {
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

// A message box, or one line on stderr where no screen can show it.
void tell(const QString& caption, const QString& text, bool critical) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    if (headless()) return;
    if (critical)
        QMessageBox::critical(nullptr, caption, text);
    else
        QMessageBox::warning(nullptr, caption, text);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVIRON"));
    QApplication::setOrganizationName(QStringLiteral("TAVIRON"));
    QApplication::setApplicationVersion(QStringLiteral(TAVIRON_VERSION));

    const HomeDirChoice home = findHomeDir(QApplication::arguments());
    if (!home.ok()) {
        tell(QStringLiteral("TAVIRON"), home.error, true);
        return 1;
    }

    // A second instance is only warned; it runs on.
    QLockFile lock(instanceLockFile(home.dir));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) tell(QStringLiteral("WARNING"), alreadyRunningText(), false);

    // The measurement database, shared by the windows; opened at the first activation.
    DatabaseStore DBStore;
    // The windows in their fixed order.
    TFrmMain FrmMain(home.dir);
    FrmMain.setDatabaseStore(&DBStore);
    TFrmPreview FrmPreview;
    TFrmConnect FrmConnect(&FrmMain);
    TFrmSettings FrmSettings(&FrmMain);
    TAboutFrm AboutFrm(&FrmMain);
    TFFTForm FFTForm;
    TPDFParam PDFParam; // the report generator CalRepFrm is a model object of FrmMain
    ShellWindow FrmHelp("FrmHelp", QStringLiteral("TAVIRON HELP"));
    TTVDBFrm TVDBFrm(DBStore, &FrmMain);
    TMyMessageFrm MyMessageFrm;
    FrmMain.setConnectWindow(&FrmConnect);
    FrmMain.setAboutWindow(&AboutFrm);
    FrmMain.setFFTWindow(&FFTForm);
    FrmMain.setDatabaseWindow(&TVDBFrm);
    FrmMain.setSettingsWindow(&FrmSettings);
    FrmSettings.setMessageWindow(&MyMessageFrm);
    FrmMain.setReportDialog(&PDFParam);
    FrmMain.setPreviewWindow(&FrmPreview);

    FrmMain.show();
    if (!FrmMain.FirstActivation()) {
        tell(QStringLiteral("TAVIRON"), FrmMain.lastError(), true);
        return 1;
    }
    return app.exec();
}
