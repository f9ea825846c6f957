// The LAMS page of the real window, driven offscreen: rendered images of known truth are loaded
// through the Load operation, the page's buttons and the image view's mouse run the mask, line
// and line pattern procedures, and the labels shown are checked against the model's result line
// and against the truth of the image.

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>
#include <memory>

#include "analysis/neighbours.h"
#include "app/result_labels.h"
#include "app/value_text.h"
#include "synth/synth_files.h"
#include "ui/about_window.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// A window with a rendered image loaded through the window's load operation.
struct LoadedWindow {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    synth::Truth truth;

    explicit LoadedWindow(const synth::Scene& scene) {
        app();
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
        synth::Exposure ex;
        ex.series = false;
        ex.idealNoise = 1.0;
        const synth::SynthImage img = synth::makeImage(scene, synth::Camera{}, ex, 0);
        truth = img.truth;
        const QString fn = home.path() + QStringLiteral("/sample.TVN");
        EXPECT_TRUE(synth::writeTvn(img, fn.toStdString()).ok);
        EXPECT_TRUE(w->LoadImageFile(fn));
        w->UnZoombtnClick(); // 1:1: the mouse positions sent below are picture pixels
        w->Analyzepages->setCurrentIndex(TAB_LAMS);
    }
    TFrmMain* operator->() { return w.get(); }
    // The number a label starts with (units and signs after it are left out).
    double shown(const char* label) const {
        const QString t = text(label).trimmed();
        int n = 0;
        while (n < t.size() &&
               (t[n].isDigit() || t[n] == QLatin1Char('.') || t[n] == QLatin1Char('-')))
            ++n;
        bool ok = false;
        const double v = t.left(n).toDouble(&ok);
        EXPECT_TRUE(ok) << label << ": " << t.toStdString();
        return v;
    }
    QString text(const char* label) const {
        return w->findChild<QLabel*>(QString::fromLatin1(label))->text();
    }
    bool panelShown(const QWidget* p) const { return p->isVisibleTo(w.get()); }
    // The result line built from the labels the window shows.
    std::string windowResultLine() const {
        ResultLabels shownLabels;
        for (std::string_view field : resultLineFields(w->wb.MESSTYPE))
            while (!field.empty()) {
                const size_t plus = field.find('+');
                const std::string name(field.substr(0, plus));
                if (auto* l = w->findChild<QLabel*>(QString::fromStdString(name)))
                    shownLabels.set(name, l->text().toStdString());
                field =
                    plus == std::string_view::npos ? std::string_view{} : field.substr(plus + 1);
            }
        return GetMessString(w->wb.MESSTYPE, shownLabels);
    }
    // Mouse events sent to the image view itself (view coordinates).
    void mouse(QEvent::Type t, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(t, QPointF(p), w->AnalyseImage->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, m);
        QApplication::sendEvent(w->AnalyseImage, &e);
    }
    void click(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, p, m);
        mouse(QEvent::MouseButtonRelease, p, m);
    }
    void drag(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
};

synth::Scene lamsScreen(double ruling, double angle, double area) {
    synth::Scene s;
    s.kind = synth::PatternKind::Screen;
    s.material = synth::lamsMaterial();
    s.screen.rulingLcm = ruling;
    s.screen.angleDeg = angle;
    s.screen.dotArea = area;
    s.blurSigma = 0.8;
    return s;
}

// Light (ablated) lines of the given period and width; at 90° vertical lines, one centred on
// column 640.
synth::Scene lamsLines(double periodUm, double widthUm, double angle = 90) {
    synth::Scene s;
    s.kind = synth::PatternKind::Lines;
    s.material = synth::lamsMaterial();
    s.lines = {periodUm, widthUm, angle, 0.0};
    s.blurSigma = 0.8;
    return s;
}

} // namespace

TEST(Ui_Lams, analyzeShowsTheMeasuredScreen) {
    LoadedWindow w(lamsScreen(60, 15, 20));
    // F4 on the LAMS page runs the mask dot analysis.
    w->Analyze1->trigger();
    EXPECT_EQ(w->wb.MESSTYPE, MT_LAMSDOT);
    // The truth of the image, read from the labels the window shows.
    EXPECT_NEAR(w.shown("MaskDotAreaRes"), 20.0, 1.0);
    EXPECT_NEAR(w.shown("LCMResult"), 60.0, 0.6);
    EXPECT_NEAR(w.shown("AlphaRes"), FoldDirection(-15), 1.0);
    EXPECT_TRUE(w.text("MaskDotAreaRes").endsWith(QLatin1Char('%')));
    // Dot diameter: 20 % of a 60 L/cm cell as a circle.
    const double cellUm = 10000.0 / 60;
    EXPECT_NEAR(w.shown("DotDiameterValue"), 2 * std::sqrt(0.2 * cellUm * cellUm / M_PI), 3.0);
    // About 4.5 × 3.6 cells of 282 pixels in the image.
    EXPECT_GE(w.shown("CountValue") + w.shown("CountValueG") + w.shown("CountValueK"), 9);
    // What the window shows is what the model holds, and so is the result line.
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
    EXPECT_EQ(w.text("LAMSEdgeFaktorRes").toStdString(), w->wb.labels.text("LAMSEdgeFaktorRes"));
    // The panels of the dot measurement, the values tab and the size histogram.
    EXPECT_TRUE(w.panelShown(w->lams->LAMSDotAreaPanel));
    EXPECT_TRUE(w.panelShown(w->lams->LAMSSRPanel));
    EXPECT_TRUE(w.panelShown(w->lams->LAMSDotDetailspanel));
    EXPECT_FALSE(w.panelShown(w->lams->LAMSFreqPanel));
    EXPECT_TRUE(w->lams->MaskPageControl->isTabVisible(
        w->lams->MaskPageControl->indexOf(w->lams->MaskValues)));
    const QImage hist = w->lams->MaskHistImg->image();
    ASSERT_EQ(hist.size(), QSize(MaskHistWidth, MaskHistHeight));
    int bars = 0;
    for (int x = 1; x < MaskHistWidth; ++x)
        if (hist.pixelColor(x, 102) != QColor(Qt::black) && x != 200) ++bars;
    EXPECT_GT(bars, 3) << "a bar per occupied bin of the size deviation";
    // Progress ran to its end and the busy cursor is gone.
    EXPECT_EQ(w->MainProgress->value(), 100);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The view shows the overlay (rbmp), not the plain grey plane.
    EXPECT_EQ(w->AnalyseImage->image(), planeToImage(w->wb.rbmp));
}

TEST(Ui_Lams, fixedRulingTakesTheTypedValueAndCancelKeepsTheButtonDown) {
    LoadedWindow w(lamsScreen(60, 45, 30));
    w->lams->AnalyzeMaskbtn->click();
    const double area = w->wb.MyMess.DotArea, ruling = w->wb.MyMess.LCM;
    ASSERT_NEAR(area, 30.0, 1.0);
    const QString shownRuling = w.text("LCMResult");
    QString asked;
    w->rulingQuery = [&](const QString& caption, const QString& prompt,
                         const QString& def) -> std::optional<QString> {
        EXPECT_EQ(caption, QStringLiteral("TAVIRON"));
        asked = def;
        (void)prompt;
        return QStringLiteral("50");
    };
    w->lams->FixLAMSScreenbtn->click();
    EXPECT_EQ(asked, shownRuling) << "the measured ruling is offered";
    EXPECT_TRUE(w->lams->FixLAMSScreenbtn->isChecked());
    EXPECT_NEAR(w->GLScreen, w->wb.units.PixelperInch / (50 * w->wb.units.LUnits), 1e-9);
    EXPECT_NEAR(w.shown("LCMResult"), 50.0, 1e-9);
    // The same dots in larger cells: the area shrinks by (50 / ruling)².
    EXPECT_NEAR(w->wb.MyMess.DotArea, area * (50.0 / ruling) * (50.0 / ruling), 1e-6);
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
    // Pressed again: released, the class period is back.
    w->lams->FixLAMSScreenbtn->click();
    EXPECT_FALSE(w->lams->FixLAMSScreenbtn->isChecked());
    EXPECT_EQ(w->GLScreen, 0);
    EXPECT_NEAR(w->wb.MyMess.DotArea, area, 1e-9);
    // Cancelled: the button stays down, nothing fixed; 0 releases it.
    w->rulingQuery = [](const QString&, const QString&, const QString&) { return std::nullopt; };
    w->lams->FixLAMSScreenbtn->click();
    EXPECT_TRUE(w->lams->FixLAMSScreenbtn->isChecked());
    EXPECT_EQ(w->GLScreen, 0);
    w->rulingQuery = [](const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("0"));
    };
    w->lams->FixLAMSScreenbtn->click();
    EXPECT_FALSE(w->lams->FixLAMSScreenbtn->isChecked());
    EXPECT_EQ(w->GLScreen, 0);
}

TEST(Ui_Lams, manualSelectionAddsAndRemovesClickedDots) {
    LoadedWindow w(lamsScreen(60, 0, 20));
    w->lams->ManMaskbtn->click();
    ASSERT_TRUE(w->ManOn);
    EXPECT_TRUE(w->lams->ManMaskbtn->isChecked());
    EXPECT_EQ(w.text("CountValue"), QStringLiteral("0"));
    EXPECT_EQ(w.text("MaskDotAreaRes"), QStringLiteral("---%")) << "no period, no area";
    // A dot is centred on the image centre; two more one period to the right and below.
    const double period = w->wb.units.PixelperInch / (2.54 * 60);
    const QPoint c(640, 512);
    const QPoint right(640 + int(std::lround(period)), 512);
    w.click(c);
    w.click(right);
    const auto total = [&] {
        return w.shown("CountValue") + w.shown("CountValueG") + w.shown("CountValueK");
    };
    EXPECT_EQ(total(), 2);
    EXPECT_NEAR(w.shown("DotDiameterValue"),
                2 * std::sqrt(0.2 * (10000.0 / 60) * (10000.0 / 60) / M_PI), 4.0);
    // A second click on a dot of the class removes it; Shift on a dot outside changes nothing.
    w.click(right);
    EXPECT_EQ(total(), 1);
    w->lams->ManMaskbtn->click();
    EXPECT_FALSE(w->ManOn);
    EXPECT_FALSE(w->lams->ManMaskbtn->isChecked());
    w.click(right, Qt::ShiftModifier);
    EXPECT_EQ(total(), 1);
    // Ctrl adds without the manual mode.
    w.click(right, Qt::ControlModifier);
    EXPECT_EQ(total(), 2);
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
}

TEST(Ui_Lams, lineDragMeasuresTheLineWidth) {
    LoadedWindow w(lamsLines(100, 30));
    w->lams->LineBtn->click();
    ASSERT_TRUE(w->LineOn);
    EXPECT_TRUE(w->lams->LineBtn->isChecked());
    EXPECT_EQ(w->wb.MESSTYPE, MT_LAMSLINE);
    EXPECT_TRUE(w.panelShown(w->lams->LamsLineWidthPanel));
    EXPECT_FALSE(w->lams->MaskPageControl->isTabVisible(
        w->lams->MaskPageControl->indexOf(w->lams->MaskValues)));
    // A short drag inside the light line on column 640 measures that line.
    w.drag(QPoint(636, 500), QPoint(644, 503));
    EXPECT_NEAR(w->wb.MyMess.LineWidth, w.truth.lineWidthUm, 2.0);
    EXPECT_NEAR(w.shown("LineWidthRes"), w.truth.lineWidthUm, 2.0);
    EXPECT_EQ(w.text("LineWidthRes").toStdString(),
              SetVal(w->wb.units.Digits, w->wb.MyMess.LineWidth * w->wb.units.DUnits / 25.4));
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
    // The fitted edges are drawn in aqua from the top of the view to its bottom.
    int aquaRows = 0;
    for (int y = 0; y < 1024; y += 8)
        for (int x = 600; x < 680; ++x)
            if (w->AnalyseImage->image().pixelColor(x, y) == QColor(0, 255, 255)) {
                ++aquaRows;
                break;
            }
    EXPECT_GT(aquaRows, 120);
    // At zoom 2 the same drag in view coordinates measures the same line.
    const double width = w->wb.MyMess.LineWidth;
    w->ZoombtnClick();
    ASSERT_EQ(w->ZoomOn, 2);
    w->wb.MyMess.LineWidth = 0;
    w.drag(QPoint(1272, 1000), QPoint(1288, 1006));
    EXPECT_NEAR(w->wb.MyMess.LineWidth, width, 0.5);
    // The button again ends the mode.
    w->lams->LineBtn->click();
    EXPECT_FALSE(w->LineOn);
    EXPECT_FALSE(w->lams->LineBtn->isChecked());
}

TEST(Ui_Lams, autoLineShowsPeriodAndWidth) {
    // Light lines of 12 µm every 40 µm at 30°: dark share 70 %, dark width 28 µm.
    LoadedWindow w(lamsLines(40, 12, 30));
    w->lams->AutoLine->click();
    EXPECT_EQ(w->wb.MESSTYPE, MT_LAMSMG);
    EXPECT_NEAR(w->wb.MyMess.Periode1, 40.0, 0.03 * 40);
    EXPECT_NEAR(w->wb.MyMess.DotArea, 70.0, 1.5) << "dark share of the pattern";
    EXPECT_NEAR(w->wb.MyMess.LineWidth, 28.0, 1.5) << "period times the dark share";
    EXPECT_NEAR(w.shown("PeriodeLabel"), 40.0, 0.03 * 40);
    EXPECT_NEAR(w.shown("MaskDotAreaRes"), 70.0, 1.5);
    EXPECT_TRUE(w.text("FreqLabel").endsWith(QStringLiteral(" L/cm")));
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
    EXPECT_TRUE(w.panelShown(w->lams->LAMSFreqPanel));
    EXPECT_TRUE(w.panelShown(w->lams->LamsLineWidthPanel));
    EXPECT_FALSE(w.panelShown(w->lams->LAMSSRPanel));
}

TEST(Ui_Lams, pixelPatternRewritesTheNominalRuling) {
    LoadedWindow w(lamsScreen(60, 0, 20));
    w->lams->WSILcm->setText(QStringLiteral("60.4"));
    w->lams->AnalyzeMaskStruct->click();
    EXPECT_EQ(w->wb.MESSTYPE, MT_LAMSWSI);
    EXPECT_EQ(w->lams->WSILcm->text(), QStringLiteral("60"));
    EXPECT_FALSE(w.panelShown(w->lams->LAMSDotDetailspanel));
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
}

TEST(Ui_Lams, noImageNoAnalysis) {
    app();
    TempHome home;
    TFrmMain w(home.path());
    ASSERT_TRUE(w.FirstActivation());
    w.lams->AnalyzeMaskbtn->click();
    w.lams->ManMaskbtn->click();
    w.lams->LineBtn->click();
    EXPECT_EQ(w.wb.MESSTYPE, MT_NONE);
    EXPECT_FALSE(w.ManOn);
    EXPECT_FALSE(w.LineOn);
    EXPECT_FALSE(w.lams->ManMaskbtn->isChecked());
    EXPECT_FALSE(w.lams->LineBtn->isChecked());
}

// The cursor mark adds the mean plate dot of the shown class (not zoomed) on plate dot results.
TEST(Ui_Mark, plateDotCircleHasTheClassSize) {
    app();
    TempHome home;
    TFrmMain w(home.path());
    ASSERT_TRUE(w.FirstActivation());
    ASSERT_TRUE(w.LoadImageFile(writeMaskTvn(home.path(), 64, 20, 1)));
    ASSERT_EQ(w.Analyzepages->currentIndex(), TAB_PLATE);
    w.plate->AnalyzePlateBtn->click();
    ASSERT_EQ(w.wb.MESSTYPE, MT_PLATEDOT);
    ASSERT_NE(w.actx->ActAlternative, nullptr);
    const int r = classCircleRadius(w.actx->ActAlternative->area);
    ASSERT_GT(r, 5);
    ASSERT_LT(r, 60);
    const QImage plain = w.AnalyseImage->image();
    const QPoint c(400, 300);
    const auto markAt = [&](MType type, int zoom) {
        w.wb.MESSTYPE = type;
        w.ZoomOn = zoom;
        w.DrawMark(c.x(), c.y(), true);
        const QImage img = w.AnalyseImage->image();
        w.DrawMark(c.x(), c.y(), true); // drawn twice: gone
        EXPECT_EQ(w.AnalyseImage->image(), plain);
        return img;
    };
    for (const int zoom : {1, 2}) {
        const QImage without = markAt(MT_PLATESDOT, zoom);
        const QImage with = markAt(MT_PLATEDOT, zoom);
        int differing = 0, offCircle = 0;
        for (int y = c.y() - 100; y < c.y() + 100; ++y)
            for (int x = c.x() - 100; x < c.x() + 100; ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    ++differing;
                    if (std::abs(std::hypot(x - c.x(), y - c.y()) - r) > 1.5) ++offCircle;
                }
        EXPECT_GT(differing, 4 * r) << "zoom " << zoom;
        EXPECT_EQ(offCircle, 0) << "zoom " << zoom;
    }
}

TEST(Ui_About, showsNameAndVersionWithoutAddresses) {
    app();
    TAboutFrm about;
    QString all;
    for (const QLabel* l : about.findChildren<QLabel*>())
        all += l->text() + QLatin1Char('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Version 0.1.0.0"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("TAVIRON")));
    for (const char* s : {"http", "www", "@", "mailto"})
        EXPECT_FALSE(all.contains(QLatin1String(s))) << s;
}

// Writes a picture of the window with a measured LAMS image when TAVIRON_SCREENSHOT names a file
// (run under a real X server, e.g. xvfb-run, with QT_QPA_PLATFORM=xcb); the window size comes
// from TAVIRON_SCREENSHOT_W and TAVIRON_SCREENSHOT_H (default 1920 × 1040).
TEST(Ui_Screenshot, mainWindowWithMeasuredMask) {
    const QByteArray out = qgetenv("TAVIRON_SCREENSHOT");
    if (out.isEmpty()) GTEST_SKIP() << "TAVIRON_SCREENSHOT not set";
    const auto env = [](const char* name, int def) {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : def;
    };
    // TAVIRON_SCREENSHOT_LINE=1: a line pattern with a measured line width instead of dots.
    const bool line = env("TAVIRON_SCREENSHOT_LINE", 0) != 0;
    LoadedWindow w(line ? lamsLines(100, 30) : lamsScreen(60, 15, 20));
    w->resize(env("TAVIRON_SCREENSHOT_W", 1920), env("TAVIRON_SCREENSHOT_H", 1040));
    w->show();
    if (line) {
        w->lams->LineBtn->click();
        w.drag(QPoint(636, 500), QPoint(644, 503));
    } else {
        w->lams->AnalyzeMaskbtn->click();
    }
    // A tab by number; the histogram tab is shown only in the debug mode, so it is made visible.
    const int tab = env("TAVIRON_SCREENSHOT_TAB", 0);
    w->lams->MaskPageControl->setTabVisible(tab, true);
    w->lams->MaskPageControl->setCurrentIndex(tab);
    w->AnalyseImageMouseMove({400, 300});
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(out)));
}
