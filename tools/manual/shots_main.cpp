// Takes the pictures of the user manual from the real windows in one language: the shipped sample
// images are loaded and measured as an operator would, and each window is grabbed into a PNG file.
// The windows run in a scratch program folder named like a user's ("operator/TAVIRON") with the
// images loaded by relative paths, so no build or temporary folder shows in the pictures.
// Usage: taviron-shots PROGRAM_FOLDER LANGUAGE OUTDIR   (run with QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

#include "app/view_model.h"
#include "camera/device_ops.h"
#include "camera/sim_source.h"
#include "camera/video_capture.h"
#include "ui/camera_video_widget.h"
#include "ui/database_window.h"
#include "ui/main_window.h"
#include "ui/page_calibration.h"
#include "ui/page_film.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"
#include "ui/preview_window.h"
#include "ui/program_assembly.h"
#include "ui/report_dialog.h"
#include "ui/settings_window.h"
#include "ui/stat_tab.h"

using namespace taviron;

namespace {

QString outDir;
int failures = 0;

void fail(const QString& why) {
    std::fprintf(stderr, "taviron-shots: %s\n", qPrintable(why));
    ++failures;
}

void settle(int ms = 200) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

void shoot(QWidget* w, const char* name) {
    w->show();
    settle();
    const QString file = outDir + u'/' + QLatin1String(name);
    if (!w->grab().save(file, "PNG")) fail(QStringLiteral("cannot write %1").arg(file));
}

// A copy of the files the windows need, in a folder named like a user's.
bool makeProgramFolder(const QString& from, const QString& to, const QString& language) {
    if (!QDir().mkpath(to + QStringLiteral("/LANGUAGE")) ||
        !QDir().mkpath(to + QStringLiteral("/Images")))
        return false;
    for (const QString& sub : {QStringLiteral("LANGUAGE"), QStringLiteral("Images")}) {
        const QDir src(from + u'/' + sub);
        for (const QString& f : src.entryList(QDir::Files))
            if (!f.endsWith(QLatin1String(".json")))
                QFile::copy(src.filePath(f), to + u'/' + sub + u'/' + f);
    }
    QFile ini(to + QStringLiteral("/TAVIRON.INI"));
    if (!ini.open(QIODevice::WriteOnly)) return false;
    ini.write("[TAVIRON]\r\nLanguage=" + language.toUtf8() + "\r\n");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: taviron-shots PROGRAM_FOLDER LANGUAGE OUTDIR\n");
        return 2;
    }
    const QString source = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString language = QString::fromLocal8Bit(argv[2]);
    outDir = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    if (!QDir().mkpath(outDir)) {
        fail(QStringLiteral("cannot create %1").arg(outDir));
        return 1;
    }
    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("operator/TAVIRON"));
    if (!scratch.isValid() || !makeProgramFolder(source, home, language)) {
        fail(QStringLiteral("cannot fill a program folder in %1").arg(scratch.path()));
        return 1;
    }
    // The file dialogs start in ".\Images": the status bar shows the image as "Images/...".
    QDir::setCurrent(home);

    // The program as main() assembles it, so the pictures show what an operator gets (the
    // report stores its record, the database window shows it).
    ProgramSetup setup;
    setup.homeDir = home;
    setup.devices = std::make_shared<camera::DeviceRegistry>(
        camera::noDeviceOps(), 1, std::make_shared<camera::SimRenderers>());
    setup.camera = std::string("sim");
    setup.connection = QStringLiteral("shots");
    Program program(setup);
    TFrmMain& main = *program.FrmMain;
    TFrmPreview& preview = *program.FrmPreview;
    TFrmSettings& settings = *program.FrmSettings;
    TPDFParam& reportDialog = *program.PDFParam;
    TTVDBFrm& database = *program.TVDBFrm;
    if (!program.start()) {
        fail(program.error());
        return 1;
    }
    main.showNormal();
    main.resize(1280, 800);
    if (main.lang.name() != language)
        fail(QStringLiteral("the language %1 is not in use").arg(language));

    struct Shot {
        const char* file;
        const char* sample;
        int tab;
        std::function<void()> act;
    };
    const Shot shots[] = {
        {"main-loaded.png", "LAMS_60Lcm_20pct.TVN", TAB_LAMS, nullptr},
        {"lams-dots.png", "LAMS_60Lcm_20pct.TVN", TAB_LAMS,
         [&] { main.lams->AnalyzeMaskbtn->click(); }},
        {"statistics.png", "LAMS_60Lcm_20pct.TVN", TAB_LAMS,
         [&] {
             main.lams->AnalyzeMaskbtn->click();
             main.lams->MaskPageControl->setCurrentWidget(main.lams->MaskStatTab);
             main.MaskStat->NewStat->click();
             main.MaskStat->StatPlus->click();
             main.lams->AnalyzeMaskbtn->click();
             main.lams->AnalyzeMaskbtn->click();
         }},
        {"lams-lines.png", "LAMS_Lines_100um_30um.TVN", TAB_LAMS,
         [&] { main.lams->AutoLine->click(); }},
        {"plate-dots.png", "Plate_54Lcm_40pct.TVN", TAB_PLATE,
         [&] { main.plate->AnalyzePlateBtn->click(); }},
        {"structure-cells.png", "Structure_Cells_18um_45deg.TVN", TAB_STRUCTURE,
         [&] { main.structure->AnalyzeStructurebtn->click(); }},
        {"film-dots.png", "Film_70Lcm_50pct.TVN", TAB_FILM,
         [&] { main.film->AnalyzeFilmbtn->click(); }},
        {"calibration.png", "Calibration_50Lcm_9.5pct.TVN", TAB_CALIBRATION,
         [&] { main.calibration->CalTargetbtn->click(); }},
    };
    for (const Shot& s : shots) {
        main.Analyzepages->setTabVisible(s.tab, true);
        main.Analyzepages->setCurrentIndex(s.tab);
        if (!main.LoadImageFile(QStringLiteral("Images/") + QLatin1String(s.sample)))
            fail(QStringLiteral("cannot load %1").arg(QLatin1String(s.sample)));
        main.Analyzepages->setCurrentIndex(s.tab);
        if (s.act) s.act();
        shoot(&main, s.file);
    }
    main.Analyzepages->setTabVisible(TAB_CALIBRATION, false);
    main.Analyzepages->setCurrentIndex(TAB_LAMS);

    // A measurement stored without a report, so the database window shows a row.
    main.LoadImageFile(QStringLiteral("Images/LAMS_60Lcm_20pct.TVN"));
    main.lams->AnalyzeMaskbtn->click();
    main.reportQuery = [](TPDFParam& d) {
        d.JobIDEdit->setText(QStringLiteral("4711"));
        d.PlateEdit->setText(QStringLiteral("P-12"));
        return int(TPDFParam::SaveToDB);
    };
    for (int i = 0; i < 3; ++i)
        main.ReportbtnClick();
    main.reportQuery = nullptr;

    reportDialog.setLanguage(&main.lang);
    reportDialog.JobIDEdit->setText(QStringLiteral("4711"));
    reportDialog.PlateEdit->setText(QStringLiteral("P-12"));
    shoot(&reportDialog, "report-dialog.png");
    reportDialog.hide();

    database.resize(1100, 700);
    database.FormActivate();
    database.selectPage(0);
    database.show();
    settle();
    database.AlgList->setCurrentIndex(2); // the stored dot area measurement
    database.DataPlotbtn->click();
    shoot(&database, "database.png");
    database.hide();

    settings.FormActivate();
    settings.Settingspages->setCurrentWidget(settings.Additionaltab);
    shoot(&settings, "settings-additional.png");
    settings.hide();

    // The camera settings with the simulated camera running.
    preview.show();
    preview.RefreshbtnClick();
    preview.DriverList->setCurrentRow(0);
    preview.ApplybtnClick();
    for (int i = 0; i < 50 && !preview.gCapView->hasPicture(); ++i)
        settle(100);
    shoot(&preview, "camera-settings.png");
    preview.hide();
    return failures ? 1 : 0;
}
