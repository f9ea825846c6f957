// The main window on small and large screens, offscreen: it fits a laptop screen with its status
// bar, keeps its size and place for the next start, fits the picture into the image area, keeps
// the overlay at 1:1, shows the Histogram and Spectrum tabs at once, and labels its status panels.

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "app/view_geometry.h"
#include "app/view_model.h"
#include "app/view_spectrum.h"
#include "config/profile.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_lams.h"
#include "ui/page_structure.h"
#include "ui/report_dialog.h"
#include "ui/stat_tab.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

struct Shown {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    Shown() {
        app();
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
    }
    void showAt(QSize client) {
        w->resize(client);
        w->show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    QImage shown() const { return w->AnalyseImage->image(); }
};

// Pixels that differ between two pictures of one size.
int differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

TEST(Ui_Window, laptopScreenHoldsTheWholeWindowAndItsStatusBar) {
    Shown s;
    const QRect laptop(0, 0, 1366, 768);
    const QRect client = initialWindowRect(laptop);
    const QSize min = s.w->minimumSizeHint();
    EXPECT_LE(min.width(), client.width());
    EXPECT_LE(min.height(), client.height());
    s.showAt(client.size());
    EXPECT_EQ(s.w->size(), client.size());
    const QStatusBar* sb = s.w->statusBar();
    ASSERT_TRUE(sb->isVisible());
    const QRect bar(sb->mapTo(s.w.get(), QPoint(0, 0)), sb->size());
    EXPECT_TRUE(s.w->rect().contains(bar)) << bar.y() << "+" << bar.height();
    for (int i = 0; i < 9; ++i) {
        const QLabel* p = s.w->StatusPanels[i];
        const QRect r(p->mapTo(s.w.get(), QPoint(0, 0)), p->size());
        EXPECT_TRUE(s.w->rect().contains(r)) << "panel " << i;
    }
    // The toolbar's buttons keep their captions whole.
    for (QToolButton* b : {s.w->ZeroTRBtn, s.w->FitZoombtn, s.w->UnZoombtn})
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 4)
            << b->objectName().toStdString();
}

TEST(Ui_Window, sizePlaceAndFitComeBackAtTheNextStart) {
    TempHome home;
    app();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QString ini = home.path() + QStringLiteral("/TAVIRON.INI");
    QRect had;
    {
        TFrmMain w(home.path());
        ASSERT_TRUE(w.FirstActivation());
        EXPECT_TRUE(w.FitOn); // a first start fits the picture
        EXPECT_FALSE(readWindowState(Profile(ini)).stored());
        w.setGeometry(QRect(avail.x() + 40, avail.y() + 50, 1300, 720));
        w.FitZoombtnClick();
        EXPECT_FALSE(w.FitOn);
        w.show();
        Shown::settle();
        had = w.geometry();
        w.close(); // closing writes the state
    }
    const WindowState st = readWindowState(Profile(ini));
    ASSERT_TRUE(st.stored());
    EXPECT_EQ(st.normal, had);
    EXPECT_FALSE(st.fit);
    TFrmMain again(home.path());
    // Brought onto this screen (the test screen may be smaller than the window can be).
    EXPECT_EQ(again.geometry().topLeft(), clampWindowRect(had, avail).topLeft());
    EXPECT_FALSE(again.FitOn);
    EXPECT_FALSE(again.FitZoombtn->isChecked());

    // A place on a screen that is gone comes back onto this one.
    Profile p(ini);
    WindowState far = st;
    far.normal = QRect(avail.right() + 3000, avail.bottom() + 2000, 700, 450);
    ASSERT_TRUE(writeWindowState(p, far));
    TFrmMain moved(home.path());
    EXPECT_TRUE(avail.contains(moved.geometry().topLeft()));
}

TEST(Ui_Window, fitShowsTheWholePictureAndMapsTheMouse) {
    Shown s;
    s.showAt(QSize(1400, 900));
    ASSERT_TRUE(s.w->LoadImageFile(writeMaskTvn(s.home.path())));
    Shown::settle();
    ASSERT_TRUE(s.w->FitOn);
    const QSize area = s.w->ImageScroll->maximumViewportSize();
    const double scale = fitScale(QSize(ImWidth, ImHeight), area);
    ASSERT_LT(scale, 1.0);
    EXPECT_DOUBLE_EQ(s.w->AnalyseImage->displayScale(), scale);
    EXPECT_LE(s.w->AnalyseImage->width(), area.width());
    EXPECT_LE(s.w->AnalyseImage->height(), area.height());
    EXPECT_EQ(s.shown().size(), QSize(ImWidth, ImHeight)); // marks stay in picture pixels

    // A mouse position on the reduced picture arrives in picture pixels.
    QPoint got;
    QObject::connect(s.w->AnalyseImage, &ImageView::mouseMoved,
                     [&](QPoint p, Qt::MouseButtons, Qt::KeyboardModifiers) { got = p; });
    const QPointF at(600 * scale, 400 * scale);
    QMouseEvent move(QEvent::MouseMove, at, s.w->AnalyseImage->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s.w->AnalyseImage, &move);
    EXPECT_NEAR(got.x(), 600, 1);
    EXPECT_NEAR(got.y(), 400, 1);

    // A larger window fits again; a zoom ends the fit, the fit button brings it back.
    s.w->resize(1600, 1000);
    Shown::settle();
    EXPECT_DOUBLE_EQ(s.w->AnalyseImage->displayScale(),
                     fitScale(QSize(ImWidth, ImHeight), s.w->ImageScroll->maximumViewportSize()));
    s.w->ZoombtnClick();
    EXPECT_FALSE(s.w->FitOn);
    EXPECT_EQ(s.w->AnalyseImage->displayScale(), 1.0);
    EXPECT_EQ(s.w->ZoomOn, 2);
    s.w->FitZoombtnClick();
    EXPECT_TRUE(s.w->FitOn);
    EXPECT_EQ(s.w->ZoomOn, 1);
    EXPECT_LT(s.w->AnalyseImage->displayScale(), 1.0);
}

TEST(Ui_Window, oneToOneKeepsTheOverlay) {
    Shown s;
    s.showAt(QSize(1400, 900));
    ASSERT_TRUE(s.w->LoadImageFile(writeMaskTvn(s.home.path())));
    s.w->AnalyzeMaskbtnClick();
    const QImage overlay = planeToImage(s.w->wb.rbmp);
    ASSERT_GT(differing(overlay, planeToImage(s.w->wb.dbmp)), 100); // the analysis drew
    EXPECT_EQ(s.shown(), overlay);
    s.w->UnZoombtnClick(); // from the fitted view
    EXPECT_FALSE(s.w->FitOn);
    EXPECT_EQ(s.w->AnalyseImage->displayScale(), 1.0);
    EXPECT_EQ(s.shown(), overlay);
    s.w->ZoombtnClick();
    s.w->UnZoombtnClick(); // from a zoom
    EXPECT_EQ(s.w->ZoomOn, 1);
    EXPECT_EQ(s.shown(), overlay);
}

TEST(Ui_Window, histogramAndSpectrumTabsShowAtOnce) {
    Shown s;
    s.showAt(QSize(1400, 900));
    StructurePage& st = *s.w->structure;
    ASSERT_TRUE(s.w->LoadImageFile(writeMaskTvn(s.home.path())));
    // The Histogram tab has the picture's darkness histogram without any measurement.
    const QImage hist = st.PlateStructHist->image();
    ASSERT_EQ(hist.size(), QSize(105, 147));
    int bars = 0;
    for (int x = 1; x < 104; ++x)
        bars += qGray(hist.pixel(x, 125)) < 128;
    EXPECT_GE(bars, 2); // dots and ground
    EXPECT_EQ(hist, darknessHistogramPicture(s.w->wb.dbmp));

    // The Spectrum tab computes when it is opened, and again for the next picture.
    s.w->Analyzepages->setCurrentIndex(TAB_STRUCTURE);
    st.StructurePageControl->setCurrentWidget(st.StructSpectrumPage);
    const QImage first = st.MottleImage->image();
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(differing(first, QImage(first.size(), first.format())), 10);
    ASSERT_TRUE(s.w->LoadImageFile(writeMaskTvn(s.home.path(), 16, 5.0)));
    s.w->Analyzepages->setCurrentIndex(TAB_STRUCTURE); // the container opened the LAMS page
    Shown::settle();
    EXPECT_NE(st.MottleImage->image(), first);
}

TEST(Ui_Window, statusPanelsReadWithCaptions) {
    Shown s;
    s.w->setStatus(1, QStringLiteral("b177"));
    s.w->setStatus(2, QStringLiteral("c0"));
    EXPECT_EQ(s.w->StatusPanels[1]->text(), QStringLiteral("Brightness 177"));
    EXPECT_EQ(s.w->StatusPanels[2]->text(), QStringLiteral("Contrast 0"));
    EXPECT_EQ(s.w->status(1), QStringLiteral("b177")); // the value as set
    EXPECT_TRUE(s.w->StatusPanels[7]->toolTip().contains(QStringLiteral("TCPIP-con")));
    s.w->AnalyseImageMouseMove(QPoint(120, 45));
    EXPECT_EQ(s.w->StatusPanels[1]->text(), QStringLiteral("X 120"));
    EXPECT_EQ(s.w->StatusPanels[2]->text(), QStringLiteral("Y 45"));

    Shown de;
    de.home.writeFile(QStringLiteral("TAVIRON.INI"), "[TAVIRON]\nLanguage=German\n");
    de.w->Connect1Click();
    de.w->setStatus(1, QStringLiteral("b12"));
    EXPECT_EQ(de.w->StatusPanels[1]->text(), QStringLiteral("Helligkeit 12"));
    EXPECT_EQ(de.w->StatusPanels[5]->toolTip(), QStringLiteral("Bilddatei"));
    EXPECT_EQ(de.w->FitZoombtn->text(), QStringLiteral("Einpassen"));
}

// The statistics report of three LAMS measurements of the shipped sample, to look at by eye:
// TAVIRON_SCREENSHOT_STATPDF names the PDF file to write.
TEST(Ui_Screenshot, statisticsReportOfTheLamsSample) {
    const QString out = QString::fromLocal8Bit(qgetenv("TAVIRON_SCREENSHOT_STATPDF"));
    if (out.isEmpty()) GTEST_SKIP() << "TAVIRON_SCREENSHOT_STATPDF not set";
    Shown s;
    QString written;
    s.w->showReport = [&](const QString& p) { written = p; };
    s.w->reportQuery = [](TPDFParam&) { return int(QDialog::Accepted); };
    ASSERT_TRUE(
        s.w->LoadImageFile(QStringLiteral(TAVIRON_HOME_OUT "/Images/LAMS_60Lcm_20pct.TVN")));
    s.w->Analyzepages->setCurrentIndex(TAB_LAMS);
    s.w->lams->AnalyzeMaskbtn->click();
    s.w->MaskStat->StatPlus->click();
    s.w->lams->AnalyzeMaskbtn->click();
    s.w->lams->AnalyzeMaskbtn->click();
    s.w->MaskStat->StatPDF->click();
    ASSERT_FALSE(written.isEmpty());
    QFile::remove(out);
    EXPECT_TRUE(QFile::copy(written, out));
}
