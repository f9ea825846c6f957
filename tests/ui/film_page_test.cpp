// The FILM page of the real window and the burl button of the Plate page, driven offscreen: a
// rendered film is loaded through the Load operation, the page's buttons and a Ctrl-click on the
// image view run the film procedures, and the labels shown are checked against the model's
// result line and the truth of the image.

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

#include "app/result_labels.h"
#include "app/view_model.h"
#include "synth/synth_files.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_film.h"
#include "ui/page_plate.h"
#include "ui_fixture.h"

using namespace taviron;
using namespace taviron::testing_ui;

namespace {

// Renders a synthetic scene for one page, writes it as a TVN file in a temporary program folder,
// and loads it into a real main window. The scene's truth is kept so results can be compared with
// it.
struct FilmWindow {
    TempHome home;
    std::unique_ptr<TFrmMain> w;
    synth::Truth truth;

    FilmWindow(const synth::Scene& scene, int page, int tab) {
        app();
        w = std::make_unique<TFrmMain>(home.path());
        EXPECT_TRUE(w->FirstActivation()) << w->lastError().toStdString();
        synth::Exposure ex;
        ex.series = false;
        ex.idealNoise = 1.0;
        const synth::SynthImage img = synth::makeImage(scene, synth::Camera{}, ex, page);
        truth = img.truth;
        const QString fn = home.path() + QStringLiteral("/sample.TVN");
        EXPECT_TRUE(synth::writeTvn(img, fn.toStdString()).ok);
        EXPECT_TRUE(w->LoadImageFile(fn));
        w->UnZoombtnClick(); // 1:1: the mouse positions sent below are picture pixels
        w->Analyzepages->setCurrentIndex(tab);
    }
    // Lets tests reach the main window's members directly, as in w->film.
    TFrmMain* operator->() { return w.get(); }
    // Looks up a label by its object name; the name must exist.
    QString text(const char* label) const {
        return w->findChild<QLabel*>(QString::fromLatin1(label))->text();
    }
    // The result line built from the labels the window shows.
    std::string windowResultLine() const {
        ResultLabels shown;
        for (std::string_view field : resultLineFields(w->wb.MESSTYPE))
            while (!field.empty()) {
                const size_t plus = field.find('+');
                const std::string name(field.substr(0, plus));
                if (auto* l = w->findChild<QLabel*>(QString::fromStdString(name)))
                    shown.set(name, l->text().toStdString());
                field =
                    plus == std::string_view::npos ? std::string_view{} : field.substr(plus + 1);
            }
        return GetMessString(w->wb.MESSTYPE, shown);
    }
    // Sends a left-button press and then a release straight to the image view with the given
    // modifiers. On release no button is held, and the global position is mapped from the view.
    void click(QPoint p, Qt::KeyboardModifiers m) {
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, QPointF(p), w->AnalyseImage->mapToGlobal(QPointF(p)), Qt::LeftButton,
                          t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, m);
            QApplication::sendEvent(w->AnalyseImage, &e);
        }
    }
};

// A screen scene at a 15° angle with a blur of 1.0. The ruling, dot area and element kind are
// chosen by the caller.
synth::Scene screen(const synth::Material& m, double ruling, double area,
                    synth::Elements e = synth::Elements::Auto) {
    synth::Scene s;
    s.kind = synth::PatternKind::Screen;
    s.material = m;
    s.screen.rulingLcm = ruling;
    s.screen.angleDeg = 15;
    s.screen.dotArea = area;
    s.screen.elements = e;
    s.blurSigma = 1.0;
    return s;
}

TEST(Ui_Film, analyzeShowsTheLabelsAndACtrlClickEditsTheClass) {
    FilmWindow w(screen(synth::filmMaterial(), 60, 30), PG_FILM, TAB_FILM);
    // Manual mode is on before the analysis, which must switch it off.
    w->ManOn = true;
    w->film->ManFilmbtn->setChecked(true);
    w->film->AnalyzeFilmbtn->click();
    EXPECT_FALSE(w->ManOn);
    EXPECT_FALSE(w->film->ManFilmbtn->isChecked());
    EXPECT_EQ(w->wb.MESSTYPE, MT_FILMDOT);
    EXPECT_NEAR(w->wb.MyMess.DotArea, 30.5, 1.0);
    EXPECT_NEAR(w->wb.MyMess.LCM, 60, 0.3);
    // The label shown matches the text of the model's label, and the line built from all the
    // labels matches the model's result line.
    EXPECT_EQ(w.text("FilmDotAreaRes").toStdString(), w->wb.labels.text("FilmDotAreaRes"));
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
    EXPECT_TRUE(w->film->FilmDotAreaPanel->isVisibleTo(w.w.get()));
    EXPECT_TRUE(w->film->FilmDotDetailsPanel->isVisibleTo(w.w.get()));

    // Shift takes the centred dot out, Ctrl puts it back; the dot area keeps its sense.
    const int count = w->actx->ActAlternative->Count;
    const double area = w->wb.MyMess.DotArea;
    w.click(QPoint(640, 512), Qt::ShiftModifier);
    EXPECT_EQ(w->actx->ActAlternative->Count, count - 1);
    w.click(QPoint(640, 512), Qt::ControlModifier);
    EXPECT_EQ(w->actx->ActAlternative->Count, count);
    EXPECT_NEAR(w->wb.MyMess.DotArea, area, 0.5);
    EXPECT_EQ(w->wb.MESSTYPE, MT_FILMDOT);
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
}

TEST(Ui_Film, manualButtonAndFixButtonFollowTheModes) {
    FilmWindow w(screen(synth::filmMaterial(), 60, 70), PG_FILM, TAB_FILM);
    w->film->ManFilmbtn->click();
    EXPECT_TRUE(w->ManOn);
    EXPECT_TRUE(w->film->ManFilmbtn->isChecked());
    // In manual mode a click with no modifier adds the centred clear hole as the class's first
    // member.
    w.click(QPoint(640, 512), Qt::NoModifier); // the centred clear hole joins the class
    EXPECT_EQ(w->actx->ActAlternative->Count, 1);
    w->film->KFilmClusterbtn->click(); // an analysis ends the manual mode
    EXPECT_FALSE(w->ManOn);
    EXPECT_FALSE(w->film->ManFilmbtn->isChecked());
    EXPECT_EQ(w->wb.MESSTYPE, MT_FILMCLUSTER);

    // Instead of opening a dialog, the ruling question is answered with 61, which the result label
    // shows as 61.00.
    w->rulingQuery = [](const QString&, const QString&, const QString&) {
        return std::optional<QString>(QStringLiteral("61"));
    };
    w->film->FixFScreenbtn->click();
    EXPECT_TRUE(w->film->FixFScreenbtn->isChecked());
    EXPECT_EQ(w.text("FilmLCMResult"), QStringLiteral("61.00"));
    EXPECT_EQ(w->wb.MESSTYPE, MT_FILMCLUSTER);
    // A second click releases the fixed screen and sets GFScreen back to 0.
    w->film->FixFScreenbtn->click();
    EXPECT_FALSE(w->film->FixFScreenbtn->isChecked());
    EXPECT_EQ(w->GFScreen, 0);
}

TEST(Ui_Film, burlButtonOnThePlatePage) {
    // Small dots, 1.13% in area at 150 L/cm, measured on the Plate page by its burl button.
    FilmWindow w(screen({0.86, 0.36, 0.0}, 150, 1.13, synth::Elements::Dots), PG_PLATE, TAB_PLATE);
    w->plate->SizeLimit->setText(QStringLiteral("20"));
    w->plate->PlateTHBar->setValue(0);
    w->plate->KodakDotbtn->click();
    EXPECT_EQ(w->wb.MESSTYPE, MT_NXBURL);
    EXPECT_NEAR(w->wb.MyMess.LCM, 150, 0.75);
    EXPECT_TRUE(w->plate->PDotAreaPanel->isVisibleTo(w.w.get()));
    EXPECT_EQ(w.windowResultLine(), GetMessString(w->wb));
    // With the size limit set to "none", the dot-area label shows "---%".
    w->plate->SizeLimit->setText(QStringLiteral("none"));
    w->plate->KodakDotbtn->click();
    EXPECT_EQ(w.text("PlateDotAreaRes"), QStringLiteral("---%"));
}

} // namespace
