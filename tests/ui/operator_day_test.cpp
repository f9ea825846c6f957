// An operator's day on the program as main() assembles it, with the simulated camera and a fresh
// program folder: the camera settings, the zero image, preview, capture, analysis, statistics,
// report, database window, exports, a file loaded during the preview, the manual, the language
// switch and a network client. A second day runs on a PostgreSQL database when one can be
// started. Each step checks what the operator sees.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/result_labels.h"
#include "camera/sim_source.h"
#include "camera/video_capture.h"
#include "config/language_ids.h"
#include "database/database_store.h"
#include "db_fixture.h"
#include "program_fixture.h"
#include "synth/synth_files.h"
#include "synth/synth_samples.h"
#include "ui/database_window.h"
#include "ui/fit_zoom_view.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/preview_window.h"
#include "ui/program_assembly.h"
#include "ui/report_dialog.h"
#include "ui/server_page.h"
#include "ui/shell_windows.h"
#include "ui/stat_tab.h"
#include "ui/window_messages.h"

using namespace taviron;
using namespace taviron::camera;
using namespace taviron::testing_ui;

namespace {

// A manual of n pages (the program shows whatever PDF the program folder holds).
void writeManual(const QString& fn, int pages) {
    QPdfWriter pdf(fn);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&pdf);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) pdf.newPage();
        QFont f = p.font();
        f.setPointSize(28);
        p.setFont(f);
        p.drawText(QPointF(600, 1600), QStringLiteral("TAVIRON Manual, page %1").arg(i + 1));
    }
}

// A sample file as the program folder's "Images" holds them.
QString writeSample(const QString& folder, const std::string& name) {
    for (const synth::SampleSpec& s : synth::sampleSet())
        if (s.name == name) {
            synth::Exposure ex;
            ex.series = false;
            ex.idealNoise = 1.0;
            const synth::SynthImage img =
                synth::makeImage(s.scene, synth::sampleCamera(), ex, s.page);
            const QString fn = folder + QLatin1Char('/') + QString::fromStdString(name) + ".TVN";
            EXPECT_TRUE(synth::writeTvn(img, fn.toStdString()).ok);
            return fn;
        }
    ADD_FAILURE() << "no sample " << name;
    return {};
}

double number(const QString& text) {
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
    return t.toDouble();
}

// One line from a network client of the program's server.
struct Client {
    QTcpSocket s;
    explicit Client(quint16 port) {
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        EXPECT_TRUE(waitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 5000));
    }
    std::string ask(const QByteArray& line) {
        s.write(line);
        if (!waitFor([&] { return s.canReadLine(); }, 10000)) return {};
        QByteArray r = s.readLine();
        while (r.endsWith('\n') || r.endsWith('\r'))
            r.chop(1);
        return r.toStdString();
    }
};

// The language of the day: English, or the one TAVIRON_DAY_LANGUAGE names (for pictures of the
// steps in another language).
QByteArray dayLanguage() {
    const QByteArray l = qgetenv("TAVIRON_DAY_LANGUAGE");
    return l.isEmpty() ? QByteArray("English") : l;
}

// A picture of what the operator sees at a step, when TAVIRON_DAY_SCREENSHOTS names a folder:
// "<language>-<screen width>-<step>.png".
void shot(QWidget& window, const char* step) {
    const QByteArray dir = qgetenv("TAVIRON_DAY_SCREENSHOTS");
    if (dir.isEmpty()) return;
    waitFor([] { return false; }, 400); // laid out and painted; a viewer renders its pages
    const QString name = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(QString::fromLocal8Bit(dir), QString::fromLatin1(dayLanguage()))
                             .arg(window.screen()->size().width())
                             .arg(QLatin1String(step));
    EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
}

// The program on a fresh folder, the network server on a free local port, the manuals.
struct Day : ProgramRig {
    explicit Day(const QString& databaseKey = {})
        : ProgramRig(
              "[TAVIRON]\nTCPIP=1\nTCPIPPORT=0\nTCPIPBIND=127.0.0.1\nLanguage=" + dayLanguage() +
              "\n" +
              (databaseKey.isEmpty() ? QByteArray() : "DATABASE=" + databaseKey.toUtf8() + "\n")) {
        writeManual(home.path() + QStringLiteral("/TAVIRON Manual English.pdf"), 1);
        writeManual(home.path() + QStringLiteral("/TAVIRON Manual German.pdf"), 2);
        build();
    }
    // The key as the operator presses it on the active main window.
    void press(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key(key), m);
    }
    std::string windowResultLine() const {
        return testing_ui::windowResultLine(*w, w->wb.MESSTYPE);
    }
};

// The whole road; the database is whatever the "DATABASE" key names.
void operatorDay(Day& d, const QString& databaseName) {
    TFrmMain& w = *d.w;
    TFrmPreview& cam = *d.p->FrmPreview;
    TTVDBFrm& db = *d.p->TVDBFrm;
    db.messageHook = [](const QString&) {}; // lastMessage keeps it; no box waits on a screen
    // On a real screen (pictures of the steps) a message box waits for its click: the day gives
    // it, as the operator would.
    QTimer answer;
    answer.callOnTimeout([] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
    answer.start(100);

    // --- start: the window, the database and the server
    ASSERT_TRUE(d.p->start()) << d.p->error().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("TAVIRON")));
    EXPECT_EQ(w.status(6), databaseName);
    EXPECT_TRUE(d.p->DBStore.isOpen());
    EXPECT_EQ(w.status(7), QStringLiteral("TCPIP"));
    const QString noZero = w.lang.text(QString::fromLatin1(lang::MAINTEXT), lang::maintext::NoZero);
    EXPECT_EQ(w.ZeroTRBtn->text(), noZero);
    shot(w, "01-start");
    EXPECT_FALSE(w.Device1->actions().contains(w.Video1)); // no service mode, no camera yet

    // --- Ctrl+K: the camera settings; the simulated camera with its blank scene
    d.press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(cam.isVisible()) << "Ctrl+K opens the camera settings";
    cam.Refreshbtn->click();
    ASSERT_EQ(cam.DriverList->count(), 1);
    const QString simulated =
        w.lang.text(QString::fromLatin1(lang::FRMCAMERA), lang::frmcamera::Simulated);
    EXPECT_EQ(cam.DriverList->item(0)->text(), simulated);
    cam.DriverList->setCurrentRow(0);
    cam.Applybtn->click();
    ASSERT_TRUE(cam.gCap.Previewing());
    ASSERT_FALSE(cam.SimSceneCombo->isHidden());
    cam.SimSceneCombo->setCurrentText(QStringLiteral("Blank"));
    shot(cam, "02-camera-settings");
    cam.OKBtn->click();
    EXPECT_FALSE(cam.isVisible());
    // The mark of the simulated camera has a panel of its own; the live frames count in panel 0.
    ASSERT_TRUE(waitFor([&] { return w.status(0).startsWith('#'); }));
    EXPECT_FALSE(w.SimCameraMark->isHidden());
    EXPECT_EQ(w.SimCameraMark->text(),
              w.lang.text(QString::fromLatin1(lang::MAINTEXT), lang::maintext::SimulatedCamera));
    EXPECT_TRUE(w.Device1->actions().contains(w.Video1)); // the scenes are chosen there

    // --- ZERO on the blank scene: the zero image of every page, its date on the button
    w.ZeroTRBtn->click();
    ASSERT_TRUE(waitFor([&] { return w.ZeroTRBtn->text() != noZero; }))
        << (d.shown.list().empty() ? std::string() : d.shown.list().back());
    for (const char* f :
         {"BGLAMS.nbr", "BGPLATE.nbr", "BGSTRUCTURE.nbr", "BGFILM.nbr", "background.nbr"})
        EXPECT_TRUE(QFileInfo::exists(d.home.path() + QLatin1Char('/') + QLatin1String(f))) << f;
    EXPECT_EQ(d.videoStatus(), 0);
    shot(w, "03-zero");

    // --- F2: the live view of a LAMS mask (the scene chosen in the camera settings again)
    d.press(Qt::Key_F2);
    EXPECT_TRUE(w.Refreshbtn->isChecked());
    w.Video1->trigger();
    cam.SimSceneCombo->setCurrentText(QStringLiteral("LAMS_60Lcm_20pct"));
    cam.OKBtn->click();
    const uint64_t seen = w.liveFrames;
    ASSERT_TRUE(waitFor([&] { return w.liveFrames >= seen + 3; }));
    EXPECT_TRUE(w.liveView);
    EXPECT_FALSE(w.SharpPanel->isHidden());
    shot(w, "04-preview");

    // --- F3: the exposure series, combined and corrected against the zero image
    d.press(Qt::Key_F3);
    ASSERT_TRUE(waitFor([&] { return w.ImgCaptured; }));
    EXPECT_TRUE(w.status(8).endsWith(QStringLiteral("ms")));
    EXPECT_FALSE(w.Refreshbtn->isChecked());
    EXPECT_FALSE(w.liveView);
    EXPECT_TRUE(w.SharpPanel->isHidden());
    shot(w, "05-capture");

    // --- F4: the mask's dot area, ruling and angle on the page
    d.press(Qt::Key_F4);
    EXPECT_EQ(w.wb.MESSTYPE, MT_LAMSDOT);
    const QString area = d.text("MaskDotAreaRes");
    EXPECT_NEAR(number(area), 20.0, 3.0) << area.toStdString();
    EXPECT_NEAR(number(d.text("LCMResult")), 60.0, 2.0) << d.text("LCMResult").toStdString();
    EXPECT_FALSE(d.shown.contains(windowText(&w.lang, WindowText::NothingFound)));
    shot(w, "06-analyze");

    // --- statistics +: the record in the list and the grid
    w.MaskStat->StatPlus->click();
    EXPECT_TRUE(w.stats.StatActive);
    EXPECT_EQ(w.stats.StatCount, 1);
    bool inGrid = false;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 6; ++r)
            inGrid = inGrid || w.MaskStat->cell(c, r).contains(area.left(4));
    EXPECT_TRUE(inGrid) << area.toStdString();
    shot(w, "07-statistics");
    w.MaskStat->StatPlus->click(); // collecting off again

    // --- Report: a PDF in "Reports" and the record in the database; then one without report
    w.reportQuery = [](TPDFParam& dlg) {
        dlg.JobIDEdit->setText(QStringLiteral("J-17"));
        dlg.OperatorEdit->setText(QStringLiteral("Ana"));
        dlg.ShowPDFbx->setChecked(false);
        return int(QDialog::Accepted);
    };
    w.Reportbtn->click();
    const QStringList reports =
        QDir(d.home.path() + QStringLiteral("/Reports")).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(d.shown.contains("was not stored"));
    // The database window is open when the second record is stored: it shows it at once.
    w.OpenDBbtn->click();
    ASSERT_TRUE(db.isVisible());
    EXPECT_EQ(db.DBPages->currentIndex(), 0); // the page of the LAMS page: "MASK"
    DbGridModel& mask = db.gridModel(DbTable::Mask);
    ASSERT_EQ(mask.rowCount(), 1);
    w.reportQuery = [](TPDFParam&) { return int(TPDFParam::SaveToDB); };
    w.Reportbtn->click();
    ASSERT_EQ(mask.rowCount(), 2);
    EXPECT_EQ(db.DBMASKGrid->model()->rowCount(), 2);
    // The window, made at the start on an empty database, opened on the type of the stored
    // rows: Plot draws both.
    EXPECT_EQ(db.chosenTypes(), QStringList{QStringLiteral("MASK DOT AREA")});
    db.DataPlotbtn->click();
    int plotted = 0;
    for (const QLineSeries* s : db.series)
        plotted = std::max(plotted, int(s->count()));
    EXPECT_EQ(plotted, 2);
    ASSERT_EQ(mask.rowCount(), 2); // the plot's filter keeps both rows
    shot(db, "08-database");
    const auto col = [&](const char* c) {
        return int(mask.columnNames().indexOf(QLatin1String(c)));
    };
    int withPdf = -1, withoutPdf = -1;
    for (int r = 0; r < 2; ++r)
        (mask.storedValue(r, col("PDF")).toString().isEmpty() ? withoutPdf : withPdf) = r;
    ASSERT_GE(withPdf, 0);
    ASSERT_GE(withoutPdf, 0);
    EXPECT_TRUE(mask.storedValue(withPdf, col("PDF")).toString().endsWith(reports.front()));
    for (int r : {withPdf, withoutPdf}) {
        EXPECT_EQ(mask.storedValue(r, col("JOBID")).toString(), QStringLiteral("J-17"));
        EXPECT_EQ(mask.storedValue(r, col("Operator")).toString(), QStringLiteral("Ana"));
        EXPECT_EQ(mask.storedValue(r, col("Algorithm")).toString(),
                  QStringLiteral("MASK DOT AREA"));
        EXPECT_NEAR(number(mask.storedValue(r, col("DOTAREA")).toString()), number(area), 0.006);
    }
    // "Open report" on the row without one says so.
    db.DBMASKGrid->setCurrentIndex(mask.index(withoutPdf, 1));
    QUrl opened;
    db.reportOpener = [&](const QUrl& u) {
        opened = u;
        return true;
    };
    db.Reportbtn->click();
    EXPECT_EQ(db.lastMessage, windowText(&w.lang, WindowText::NoReportStored));
    EXPECT_TRUE(opened.isEmpty());
    db.DBMASKGrid->setCurrentIndex(mask.index(withPdf, 1));
    db.Reportbtn->click();
    EXPECT_TRUE(opened.toLocalFile().endsWith(reports.front()));

    // --- export as text and as spreadsheet
    for (const char* name : {"day.txt", "day.xlsx"}) {
        const QString fn = d.home.path() + QLatin1Char('/') + QLatin1String(name);
        db.saveFileQuery = [fn] { return fn; };
        db.StatSavebtn->click();
        QFile f(fn);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = f.readAll();
        if (fn.endsWith(QStringLiteral(".txt"))) {
            EXPECT_EQ(bytes.count("J-17"), 2);
            EXPECT_GE(bytes.count('\n'), 3); // the heading and the two rows
        } else {
            EXPECT_TRUE(bytes.startsWith("PK")); // a zip container
        }
    }
    db.Cancelbtn->click();
    EXPECT_FALSE(db.isVisible());

    // --- a sample file loaded while the preview runs: the preview stops, the results follow
    // the file
    d.press(Qt::Key_F2);
    ASSERT_TRUE(waitFor([&] { return d.videoStatus() == 2 && w.liveView; }));
    EXPECT_EQ(w.status(8), QString()); // the capture's time went with the captured picture
    const QString sample = writeSample(d.home.path(), "Plate_54Lcm_40pct");
    ASSERT_TRUE(w.LoadImageFile(sample));
    EXPECT_EQ(d.videoStatus(), 0);
    EXPECT_FALSE(w.liveView);
    EXPECT_FALSE(w.Refreshbtn->isChecked());
    EXPECT_EQ(w.Analyzepages->currentIndex(), TAB_PLATE);        // the file's page
    EXPECT_EQ(d.text("MaskDotAreaRes"), QStringLiteral("---%")); // no stale LAMS figure
    EXPECT_TRUE(w.status(5).endsWith(QFileInfo(sample).fileName())) << w.status(5).toStdString();
    const uint64_t framesAtLoad = w.liveFrames;
    const QImage loaded = w.AnalyseImage->image();
    waitFor([] { return false; }, 200); // the camera streams on; no frame reaches the view
    EXPECT_EQ(w.liveFrames, framesAtLoad);
    EXPECT_EQ(w.AnalyseImage->image(), loaded);
    d.press(Qt::Key_F4);
    EXPECT_EQ(w.wb.MESSTYPE, MT_PLATEDOT);
    EXPECT_NEAR(number(d.text("PlateDotAreaRes")), 40.0, 3.0)
        << d.text("PlateDotAreaRes").toStdString();
    EXPECT_FALSE(w.liveView);
    shot(w, "09-loaded-during-preview");

    // --- the network client reads the result line the window shows
    const quint16 port = w.serverPage()->server().listenPort();
    ASSERT_NE(port, 0);
    Client client(port);
    const std::string data = client.ask("GetData\n");
    EXPECT_EQ(data, "DATA:[" + d.windowResultLine() + "]");
    EXPECT_NE(data.find(d.text("PlateDotAreaRes").toStdString()), std::string::npos) << data;
    // A save into a missing folder is answered, not left to the client's time-out.
    const std::string refused = client.ask("SaveImg  no-such-folder\n");
    EXPECT_EQ(refused.rfind("SaveError:[", 0), 0u) << refused;
    EXPECT_EQ(client.ask("GetData\n"), data);

    // --- F1: the manual in the program's own viewer, fitted to the width
    d.press(Qt::Key_F1);
    TFrmHelp& help = *d.p->FrmHelp;
    ASSERT_TRUE(help.isVisible());
    EXPECT_EQ(help.windowTitle(),
              w.lang.text(QString::fromLatin1(lang::FRMOTHER), lang::frmother::HelpCaption));
    const bool english = w.Sprache == QStringLiteral("English");
    EXPECT_EQ(help.path(), d.home.path() + QStringLiteral("/TAVIRON Manual ") + w.Sprache +
                               QStringLiteral(".pdf"));
    EXPECT_EQ(help.document()->pageCount(), english ? 1 : 2);
    EXPECT_NEAR(help.view()->zoomFactor(), help.view()->fitZoom(FitZoomView::Fit::Width), 1e-9);
    EXPECT_GT(help.view()->pageWidthPixels(), 0.7 * help.view()->viewport()->width());
    shot(help, "10-help");
    help.close();

    // --- the language switch (Device / Connect re-reads the configuration): the other
    // language's captions and manual
    const QString before = w.LoadImage1->text();
    const QString other = english ? QStringLiteral("German") : QStringLiteral("English");
    ASSERT_TRUE(w.cf.writeString(u"TAVIRON", u"Language", other));
    w.Connect1->trigger();
    EXPECT_EQ(w.Sprache, other);
    EXPECT_NE(w.LoadImage1->text(), before);
    EXPECT_EQ(w.LoadImage1->text(),
              w.lang.text(QString::fromLatin1(lang::MAINMENU), lang::mainmenu::LoadImage));
    w.Help1->trigger();
    EXPECT_EQ(help.document()->pageCount(), english ? 2 : 1);
    EXPECT_TRUE(help.isVisible());
    help.close();
    shot(w, "11-language-switched");
}

TEST(Ui_OperatorDay, OnTheProgramFoldersDatabase) {
    Day d;
    operatorDay(d, QStringLiteral("TAVIRON.abs"));
    EXPECT_TRUE(QFileInfo::exists(d.home.path() + QStringLiteral("/DATABASE/TAVIRON.abs")));
}

TEST(Ui_OperatorDay, OnAPostgreSqlDatabase) {
    app();
    taviron::testing::PgServer* pg = taviron::testing::PgServer::instance();
    if (!pg) GTEST_SKIP() << taviron::testing::PgServer::skipReason();
    const QString key = pg->newDatabase();
    DbTarget t;
    QString error;
    ASSERT_TRUE(parseDbTarget(key, t, error)) << error.toStdString();
    Day d(key);
    operatorDay(d, t.displayName());
    EXPECT_EQ(d.p->DBStore.engine(), DbEngine::Postgres);
}

} // namespace
