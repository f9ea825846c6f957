// The real main window driven offscreen: start-up, device selection, loading, zoom, the distance
// ruler, the cursor mark and the language texts.

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include "app/result_labels.h"
#include "app/value_text.h"
#include "config/language_ids.h"
#include "config/profile.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui_fixture.h"
#include <QProgressBar>

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// Owns a temporary home folder and the main window built on it. Members are destroyed in reverse
// order, so the window goes before the folder it reads and writes. app() runs before any widget is
// made. A configuration file is written only when ini is non-empty, so a default Window starts
// with no TAVIRON.INI at all.
struct Window {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    explicit Window(const QByteArray& ini = {}) {
        app();
        if (!ini.isEmpty()) home.writeFile(QStringLiteral("TAVIRON.INI"), ini);
        w = std::make_unique<TFrmMain>(home.path());
    }
    TFrmMain& operator*() { return *w; }
    TFrmMain* operator->() { return w.get(); }
};

} // namespace

TEST(Ui_Startup, firstActivationAppliesConfiguration) {
    Window w("[TAVIRON]\nSERIAL=4711\nBRAND=9\n");
    // The error text is printed on failure so that a broken start-up explains itself. The serial
    // 4711 from the file must reach the title as "sn4711".
    ASSERT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    EXPECT_FALSE(w->FirstActivate);
    EXPECT_FALSE(w->ImgCaptured);
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("TAVIRON ")));
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral(" sn4711 v0.1.0.0")));
    EXPECT_EQ(w->ZeroTRBtn->text(), QStringLiteral("ZERO!"));
    // Page order and visibility without the service value.
    ASSERT_EQ(w->Analyzepages->count(), 6);
    // Both service pages stay hidden because the configuration sets neither SHOWCAMERA nor CALON.
    EXPECT_FALSE(w->Analyzepages->isTabVisible(TAB_CAMERA));
    EXPECT_FALSE(w->Analyzepages->isTabVisible(TAB_CALIBRATION));
    EXPECT_FALSE(w->Calibrate1->isVisible());
    // Shortcuts of the Tools and Device menus.
    EXPECT_EQ(w->Preview1->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(w->Capture1->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(w->Analyze1->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(w->Alternative1->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(w->Video1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    // Texts come from the English file.
    EXPECT_EQ(w->LoadImage1->text(),
              w->lang.text(QString::fromLatin1(lang::MAINMENU), lang::mainmenu::LoadImage));
    EXPECT_EQ(w->Analyzepages->tabText(TAB_LAMS),
              w->lang.text(QString::fromLatin1(lang::MAINMENU), lang::mainmenu::PageLams));
}

// Runs two windows: one with the matching pair of service values and one with other values. The
// camera page and the Calibrate action follow the switch, while the calibration page stays hidden
// in both cases.
TEST(Ui_Startup, serviceValueShowsServicePages) {
    for (const bool on : {true, false}) {
        Window w(on ? "[TAVIRON]\nSHOWCAMERA=70958\nCALON=70958\n"
                    : "[TAVIRON]\nSHOWCAMERA=70957\nCALON=1\n");
        ASSERT_TRUE(w->FirstActivation());
        EXPECT_EQ(w->Analyzepages->isTabVisible(TAB_CAMERA), on);
        EXPECT_EQ(w->Calibrate1->isVisible(), on);
        EXPECT_FALSE(w->Analyzepages->isTabVisible(TAB_CALIBRATION));
    }
}

TEST(Ui_Startup, configuredLanguageReplacesEnglish) {
    Window w("[TAVIRON]\nLanguage=German\n");
    ASSERT_TRUE(w->FirstActivation());
    EXPECT_EQ(w->Sprache, QStringLiteral("German"));
    EXPECT_EQ(w->lang.name(), QStringLiteral("German"));
    EXPECT_EQ(w->LoadImage1->text(),
              w->lang.text(QString::fromLatin1(lang::MAINMENU), lang::mainmenu::LoadImage));
}

// A language name with no language file makes FirstActivation return false instead of falling back
// to English; lastError carries the reason.
TEST(Ui_Startup, missingConfiguredLanguageFails) {
    Window w("[TAVIRON]\nLanguage=Klingon\n");
    EXPECT_FALSE(w->FirstActivation());
    EXPECT_TRUE(w->lastError().contains(QStringLiteral("not found")));
}

// Two per-device files, NNNN_TAVIRON.INI, are offered to the chooser without their extension, in
// the order shown. The chooser picks index 1; QStringList::value would give an empty string if
// fewer entries came. The chosen file becomes the active configuration and its calibration
// (PIXELPERINCH) is read. QUORVEN.INI, which held "old", ends up holding the chosen device's
// serial.
TEST(Ui_Devices, choosingTheSecondDeviceMakesItActive) {
    Window w;
    w.home.writeFile(QStringLiteral("1234_TAVIRON.INI"), "[TAVIRON]\nSERIAL=1234\n");
    w.home.writeFile(QStringLiteral("5678_TAVIRON.INI"),
                     "[TAVIRON]\nSERIAL=5678\n[TAVIRONCAL]\nPIXELPERINCH=40000\n");
    w.home.writeFile(QStringLiteral("QUORVEN.INI"), "old");
    QStringList offered;
    w->deviceChooser = [&](const QStringList& entries) -> std::optional<QString> {
        offered = entries;
        return entries.value(1);
    };
    ASSERT_TRUE(w->FirstActivation());
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("1234_TAVIRON"), QStringLiteral("5678_TAVIRON")}));
    EXPECT_EQ(QFileInfo(w->cf.path()).fileName(), QStringLiteral("5678_TAVIRON.INI"));
    EXPECT_EQ(w->SerialNo, QStringLiteral("5678"));
    EXPECT_DOUBLE_EQ(w->wb.units.PixelperInch, 40000.0);
    QFile q(w.home.dir.filePath(QStringLiteral("QUORVEN.INI")));
    ASSERT_TRUE(q.open(QIODevice::ReadOnly));
    EXPECT_TRUE(q.readAll().contains("SERIAL=5678"));
}

// A chooser returning nullopt keeps TAVIRON.INI as the configuration. Its serial is compared as
// text, so the leading zeros of "0042" must survive, and QUORVEN.INI is never created.
TEST(Ui_Devices, cancellingKeepsTheMainConfiguration) {
    Window w("[TAVIRON]\nSERIAL=0042\n");
    w.home.writeFile(QStringLiteral("1234_TAVIRON.INI"), "[TAVIRON]\nSERIAL=1234\n");
    w->deviceChooser = [](const QStringList&) -> std::optional<QString> { return std::nullopt; };
    ASSERT_TRUE(w->FirstActivation());
    EXPECT_EQ(QFileInfo(w->cf.path()).fileName(), QStringLiteral("TAVIRON.INI"));
    EXPECT_EQ(w->SerialNo, QStringLiteral("0042"));
    EXPECT_FALSE(QFileInfo::exists(w.home.dir.filePath(QStringLiteral("QUORVEN.INI"))));
}

// The Plate page is selected first, so the switch to the LAMS page can only come from the loaded
// container. status(5) holds the path of the loaded file.
TEST(Ui_Load, containerIsShownAndSelectsItsPage) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    w->Analyzepages->setCurrentIndex(TAB_PLATE);
    const QImage before = w->AnalyseImage->image();
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path())));
    EXPECT_TRUE(w->ImgCaptured);
    EXPECT_EQ(w->Analyzepages->currentIndex(), TAB_LAMS); // the container's page
    EXPECT_EQ(QFileInfo(w->status(5)).fileName(), QStringLiteral("mask.TVN"));
    const QImage shown = w->AnalyseImage->image();
    ASSERT_EQ(shown.size(), QSize(ImWidth, ImHeight));
    EXPECT_NE(shown, before);
    // Dots are dark and the ground bright in the shown picture.
    EXPECT_LT(qGray(shown.pixel(6, 6)), 100);
    EXPECT_GT(qGray(shown.pixel(1, 1)), 150);
}

// A file that fails to decode returns false and leaves both the image plane and the file name in
// status(5) exactly as the previous load set them.
TEST(Ui_Load, unreadableFileKeepsThePreviousImage) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path())));
    const Plane before = w->wb.ibmp;
    w.home.writeFile(QStringLiteral("broken.TVN"), "not a png");
    EXPECT_FALSE(w->LoadImageFile(w.home.dir.filePath(QStringLiteral("broken.TVN"))));
    EXPECT_TRUE(w->wb.ibmp == before);
    EXPECT_EQ(QFileInfo(w->status(5)).fileName(), QStringLiteral("mask.TVN"));
}

// Five zoom clicks stop at factor 4, which scales the shown picture to four times the image size.
// A single unzoom returns to factor 1.
TEST(Ui_View, zoomStopsAtFourAndUnzoomReturns) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path())));
    for (int i = 0; i < 5; ++i)
        w->ZoombtnClick();
    EXPECT_EQ(w->ZoomOn, 4);
    EXPECT_EQ(w->AnalyseImage->image().size(), QSize(4 * ImWidth, 4 * ImHeight));
    w->UnZoombtnClick();
    EXPECT_EQ(w->ZoomOn, 1);
    EXPECT_EQ(w->AnalyseImage->image().size(), QSize(ImWidth, ImHeight));
}

// Both cases span 100 image pixels: at zoom 1, 100 screen pixels across; at zoom 2, 200 screen
// pixels down. With 43000 pixels per inch, 100 / 43000 × 25400 gives 59.07 µm. The drag shows one
// decimal with a leading space; the release shows two decimals plus the pixel count in status(3).
TEST(Ui_View, distanceDragShowsMicronsAndPixels) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path())));
    w->wb.units.PixelperInch = 43000;
    struct Case {
        int zoom;
        QPoint from, to;
    };
    for (const Case& c : {Case{1, {100, 100}, {200, 100}}, Case{2, {300, 300}, {300, 500}}}) {
        // The zoom field is set back to 1 before clicking up to the case's factor, so the second
        // case starts from a known zoom.
        w->ZoomOn = 1;
        for (int z = 1; z < c.zoom; ++z)
            w->ZoombtnClick();
        w->AnalyseImageMouseDown(c.from, Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(w->StartPos, c.from);
        w->AnalyseImageMouseMove(c.to);
        EXPECT_EQ(w->status(0), QStringLiteral(" 59.1 µm")); // ruler while dragging
        w->AnalyseImageMouseUp(c.to, Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(w->status(0), QStringLiteral("59.07 µm")) << "zoom " << c.zoom;
        EXPECT_EQ(w->status(3), QStringLiteral("100.00p"));
        // Releasing the button clears both the drag start and the cursor mark, so the next drag
        // starts fresh.
        EXPECT_FALSE(isSet(w->StartPos));
        EXPECT_FALSE(isSet(w->OldMark));
    }
    // Unit mode 1 shows thousandths of an inch.
    w->UnZoombtnClick();
    // In thousandths of an inch the same 100 pixels give 100 / 43000 × 1000 = 2.33 mil.
    w->wb.units.applyMode(UM_INCH_MIL);
    w->AnalyseImageMouseDown({100, 100}, Qt::LeftButton, Qt::NoModifier);
    w->AnalyseImageMouseUp({200, 100}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(w->status(0), QStringLiteral(" 2.33 mil"));
}

// Status 0 is preset to "x" so that any ruler output would show. A Shift-click never records a
// start point, and in live view a plain drag leaves the status untouched.
TEST(Ui_View, rulerIgnoredWithModifiersAndInLiveView) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    w->setStatus(0, QStringLiteral("x"));
    w->AnalyseImageMouseDown({100, 100}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(isSet(w->StartPos));
    w->liveView = true;
    w->AnalyseImageMouseDown({100, 100}, Qt::LeftButton, Qt::NoModifier);
    w->AnalyseImageMouseUp({200, 100}, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(w->status(0), QStringLiteral("x"));
}

// The mark is drawn into the shown image itself, so comparing whole images shows whether every
// drawing was undone.
TEST(Ui_View, cursorMarkDrawnTwiceLeavesThePicture) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path())));
    const QImage clean = w->AnalyseImage->image();
    w->AnalyseImageMouseMove({400, 300});
    const QImage marked = w->AnalyseImage->image();
    EXPECT_NE(marked, clean);
    // The cross runs along the row of the centre (40 pixels right: no circle there).
    EXPECT_NE(marked.pixel(440, 300), clean.pixel(440, 300));
    // The move to a new point has to restore the pixels under the old mark before drawing the new
    // one. Leaving the view removes the last mark, so the image ends equal to the clean one.
    w->AnalyseImageMouseMove({500, 350}); // erases the old mark, draws the new one
    w->AnalyseImageMouseLeave();          // erases it
    EXPECT_EQ(w->AnalyseImage->image(), clean);
}

// Two clicks of the brightness bar give 2. The value is stored right away in TAVIRON.INI under the
// LAMS page's key BRDLAMS; -99 as the default shows a missing key.
TEST(Ui_View, displayBarsWriteThePageKeys) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path())));
    w->ChgBRBarClick(+1);
    w->ChgBRBarClick(+1);
    EXPECT_EQ(w->DisplayBrBar->value(), 2);
    EXPECT_EQ(w->BRRulerLabel->text(), QStringLiteral("2"));
    const Profile ini(w.home.dir.filePath(QStringLiteral("TAVIRON.INI")));
    EXPECT_EQ(ini.readInt(u"TAVIRON", u"BRDLAMS", -99), 2);
    // The Plate page reads its own keys (none yet): the bar goes back to 0.
    w->Analyzepages->setCurrentIndex(TAB_PLATE);
    EXPECT_EQ(w->DisplayBrBar->value(), 0);
    w->Analyzepages->setCurrentIndex(TAB_LAMS);
    EXPECT_EQ(w->DisplayBrBar->value(), 2);
    // The up button at the top of the range keeps 20.
    for (int i = 0; i < 25; ++i)
        w->ChgBRBarClick(+1);
    // Extra up clicks are clamped at BrBarMax, not wrapped or rejected. A double-click on the
    // ruler label resets the bar to 0.
    EXPECT_EQ(w->DisplayBrBar->value(), BrBarMax);
    w->BRRulerLabelDblClick();
    EXPECT_EQ(w->DisplayBrBar->value(), 0);
}

// The sub-page is switched away and back before FormActivate, so the test checks that activation
// keeps the last choice rather than resetting it.
TEST(Ui_View, subPageChoiceSurvivesActivation) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    w->lams->MaskPageControl->setCurrentIndex(2);
    w->lams->MaskPageControl->setCurrentIndex(0);
    w->lams->MaskPageControl->setCurrentIndex(2);
    w->FormActivate();
    EXPECT_EQ(w->lams->MaskPageControl->currentIndex(), 2);
}

// The last argument of writeMaskTvn makes the load select the Plate page. The expected dot area is
// π × 10² / 30² = 314.2 / 900 ≈ 34.9 %, and the ruling is 43000 / 76.2 ≈ 564.3 L/cm, within 15.
TEST(Ui_Plate, analysisFillsThePageAndTheResultLine) {
    Window w;
    ASSERT_TRUE(w->FirstActivation());
    // Dark dots of radius 10 on a 30-pixel grid: 34.9 % dot area, 43000 / (30 × 2.54) L/cm.
    ASSERT_TRUE(w->LoadImageFile(writeMaskTvn(w.home.path(), 30, 10.0, 1)));
    ASSERT_EQ(w->Analyzepages->currentIndex(), TAB_PLATE);
    w->Analyze1->trigger(); // F4 on the Plate page
    EXPECT_EQ(w->wb.MESSTYPE, MT_PLATEDOT);
    EXPECT_FALSE(w->plate->PDotAreaPanel->isHidden());
    // Which share counts as the dot depends on the class chosen; either one is near 34.9 %.
    const double area = GetVal(w->plate->PlateDotAreaRes->text().toStdString());
    // min(area, 100 − area) accepts either the dot or the ground share, since the chosen class
    // decides which one is reported.
    EXPECT_NEAR(std::min(area, 100 - area), 34.9, 8.0)
        << w->plate->PlateDotAreaRes->text().toStdString();
    const double ruling = GetVal(w->plate->PlateLCMResult->text().toStdString());
    EXPECT_NEAR(ruling, 43000 / (30 * 2.54), 15.0);
    // The label shown is the label of the model, and the result line is built from them.
    EXPECT_EQ(w->plate->PlateDotAreaRes->text().toStdString(),
              w->wb.labels.text("PlateDotAreaRes"));
    // The result line for a plate dot measurement starts with "F" and has to contain the same
    // label text that the page shows.
    const std::string line = GetMessString(w->wb);
    EXPECT_EQ(line.substr(0, 1), "F");
    EXPECT_NE(line.find(w->wb.labels.text("PlateDotAreaRes")), std::string::npos);
    EXPECT_GT(w->MainProgress->value(), 0);
}

// Starts the built program as its own process with the offscreen platform, so no display is
// needed, on a home from TempHome(false). The process must end normally within 30 s with exit code
// 1 and "not found" on standard error.
TEST(Ui_Program, missingEnglishLanguageEndsWithCodeOne) {
    TempHome home(false);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVIRON_HOME_OUT "/taviron"), {QStringLiteral("--home"), home.path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("not found"));
}
