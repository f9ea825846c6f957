// Pictures of every window of the program as the screen shows it, for looking at layouts at a
// given screen size: start it under a virtual X server, e.g.
//   xvfb-run -s "-screen 0 1366x768x24" taviron-window-shots PROGRAM_FOLDER OUTDIR
// The windows are made as the program makes them, filled with the shipped sample images.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>

#include <cstdio>

#include "app/view_model.h"
#include "ui/camera_video_widget.h"
#include "ui/database_window.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/preview_window.h"
#include "ui/program_assembly.h"
#include "ui/report_dialog.h"
#include "ui/report_viewer.h"
#include "ui/settings_window.h"

using namespace taviron;

namespace {

QString outDir;
int failures = 0;

// Lets the window lay out and paint, and the camera deliver its first frames.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(25);
    }
}

// The window as it stands on the screen (frame, children and all).
void shoot(QWidget* w, const char* name) {
    w->show();
    w->raise();
    settle();
    const QRect r = w->frameGeometry();
    const QPixmap p = w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    const QString file = outDir + u'/' + QLatin1String(name) + QStringLiteral(".png");
    if (p.isNull() || !p.save(file)) {
        std::fprintf(stderr, "taviron-window-shots: cannot write %s\n", qPrintable(file));
        ++failures;
    }
}

// The whole screen: shows what of a window lies outside it.
void shootScreen(const char* name) {
    settle();
    const QPixmap p = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = outDir + u'/' + QLatin1String(name) + QStringLiteral(".png");
    if (p.isNull() || !p.save(file)) {
        std::fprintf(stderr, "taviron-window-shots: cannot write %s\n", qPrintable(file));
        ++failures;
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: taviron-window-shots PROGRAM_FOLDER OUTDIR\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    outDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);

    // The program as main() assembles it: the same windows, stores and connections.
    ProgramSetup setup;
    setup.homeDir = home;
    Program program(setup);
    TFrmMain& main = *program.FrmMain;
    TFrmPreview& preview = *program.FrmPreview;
    TFrmSettings& settings = *program.FrmSettings;
    TPDFParam& reportDialog = *program.PDFParam;
    TTVDBFrm& database = *program.TVDBFrm;
    // As the program starts: shown at the size it chooses for this screen.
    if (!program.start()) {
        std::fprintf(stderr, "taviron-window-shots: %s\n", qPrintable(program.error()));
        return 1;
    }
    const QString images = home + QStringLiteral("/Images/");
    main.LoadImageFile(images + QStringLiteral("LAMS_60Lcm_20pct.TVN"));
    main.lams->AnalyzeMaskbtn->click();
    shootScreen("main-first-start");
    main.showMaximized();
    struct Page {
        const char* name;
        const char* sample;
        int tab;
        QPushButton* button;
    };
    const Page pages[] = {
        {"main-lams", "LAMS_60Lcm_20pct.TVN", TAB_LAMS, main.lams->AnalyzeMaskbtn},
        {"main-plate", "Plate_54Lcm_40pct.TVN", TAB_PLATE, main.plate->AnalyzePlateBtn},
        {"main-structure", "Structure_Cells_18um_45deg.TVN", TAB_STRUCTURE, nullptr},
        {"main-film", "Film_70Lcm_50pct.TVN", TAB_FILM, nullptr},
        {"main-calibration", "Calibration_50Lcm_9.5pct.TVN", TAB_CALIBRATION, nullptr},
    };
    for (const Page& p : pages) {
        main.LoadImageFile(images + QLatin1String(p.sample));
        main.Analyzepages->setTabVisible(p.tab, true);
        main.Analyzepages->setCurrentIndex(p.tab);
        if (p.button) p.button->click();
        shoot(&main, p.name);
    }
    main.Analyzepages->setCurrentIndex(TAB_LAMS);

    // The camera settings as an operator uses them: list the cameras, pick the first, apply.
    preview.show();
    preview.RefreshbtnClick();
    preview.DriverList->setCurrentRow(0);
    preview.ApplybtnClick();
    for (int i = 0; i < 100 && !preview.gCapView->hasPicture(); ++i)
        settle();
    shoot(&preview, "camera-settings");
    preview.hide();

    // The live view of a sample that moves under the camera: the motion warning. Applying the
    // camera settings started the camera's own live view; Preview (F2) while a live view runs
    // stops it, so it is stopped first and Preview starts the main window's, as an operator
    // pressing F2 twice would.
    preview.SimMoveCheck->setChecked(true);
    main.Analyzepages->setCurrentIndex(TAB_LAMS);
    if (main.liveView) main.RefreshbtnClick();
    main.RefreshbtnClick();
    for (int i = 0; i < 100 && !main.ismoving; ++i)
        settle();
    shoot(&main, "main-live-moving");
    if (!main.ismoving) {
        std::fprintf(stderr, "taviron-window-shots: no motion warning in the live view\n");
        ++failures;
    }
    main.seq->stop();
    preview.SimMoveCheck->setChecked(false);
    for (int t = 0; t < settings.Settingspages->count(); ++t) {
        settings.Settingspages->setCurrentIndex(t);
        shoot(&settings, qPrintable(QStringLiteral("settings-%1").arg(t + 1)));
    }
    settings.hide();
    shoot(&reportDialog, "report-dialog");
    reportDialog.hide();
    database.selectPage(TAB_LAMS);
    shoot(&database, "database");
    database.hide();
    const QStringList reports =
        QDir(home + QStringLiteral("/Reports")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    if (!reports.isEmpty()) {
        TReportViewer viewer;
        viewer.resize(900, 700);
        viewer.openReport(home + QStringLiteral("/Reports/") + reports.first());
        settle();
        shoot(&viewer, "report-viewer");
    }
    return failures ? 1 : 0;
}
