// The Plate page of the main window: gathers the page's inputs and modes, runs the plate
// procedures and shows their outcome.

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include "app/value_text.h"
#include "app/view_model.h"
#include "measure/plate_measure.h"
#include "ui/main_window.h"
#include "ui/main_window_modes.h"
#include "ui/page_camera.h"
#include "ui/page_film.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"
#include "ui/page_structure.h"
#include "ui/window_messages.h"

namespace taviron {

namespace {
// The tolerance and density are passed as raw text, and the plate procedures parse them.
PlateInputs plateInputs(const PlatePage& p) {
    PlateInputs in;
    in.PlateDotTol = p.PlateDotTol->text().toStdString();
    in.PlateDensEdit = p.PlateDensEdit->text().toStdString();
    in.ZOLKStructureFlag = p.ZOLKStructureFlag->isChecked();
    return in;
}
} // namespace

// Reads the brightness and gamma bars and the sharpness as they stand. The structure gamma text is
// parsed and clamped.
DisplaySettings TFrmMain::displaySettings() const {
    DisplaySettings s;
    s.brPos = DisplayBrBar->value();
    s.gammaPos = DisplayGammaBar->value();
    s.sharp = SharpSpinEdit->value();
    s.structGamma = clampStructGamma(GetVal(structure->GammaEdit->text().toStdString()));
    return s;
}

// The settings are copied into the returned function, so later bar moves do not change what it
// draws. The memo handle is copied as well.
std::function<void(Workbench&)> TFrmMain::displayRefresh(const DisplaySettings& ds) const {
    return [ds, memo = viewMemo_](Workbench& w) { memo->run(w, ds); };
}

// Gives a procedure a mode snapshot and a view, then copies the possibly changed modes back even
// when the procedure did not run. The rest of the outcome then drives the buttons, histogram,
// labels, picture and panels.
template <typename F> void TFrmMain::runPlate(F&& procedure) {
    PlateModes modes = plateModes(*this);
    const PlateView view{nullptr, lang.count() > 0 ? &lang : nullptr,
                         displayRefresh(displaySettings())};
    const PlateOutcome o = procedure(modes, view);
    ManOn = modes.ManOn;
    LineOn = modes.LineOn;
    GScreen = modes.GScreen;
    // When the procedure did not run, the modes are copied back but nothing is redrawn.
    if (!o.ran) return;
    if (o.releaseManualButtons)
        for (QPushButton* b :
             {plate->ManPlatebtn, lams->ManMaskbtn, lams->LineBtn, plate->FLinebtn})
            b->setChecked(false);
    // The manual plate button is down if the outcome asks for it or if the manual mode is on.
    plate->ManPlatebtn->setChecked(o.manPlateDown || ManOn);
    film->ManFilmbtn->setChecked(false); // a manual mode that is on now is the plate's
    if (o.drawHist) DrawHist();
    // Draws a red vertical line at histMarkX over the camera histogram. The image is copied,
    // painted, and set back.
    if (o.histMarkX) {
        QImage img = camera->HistImg->image();
        QPainter p(&img);
        p.setPen(Qt::red);
        p.drawLine(*o.histMarkX, 103, *o.histMarkX, 3);
        p.end();
        camera->HistImg->setImage(img);
    }
    ShowLabels();
    DrawZoomed(wb.rbmp);
    if (o.showDotAreaPanel) plate->PDotAreaPanel->show();
    // A record is added only when both the outcome asks for it and collecting is on.
    if (o.addStatistic && stats.StatActive) AddStatistic();
    mirrorPanels();
}

void TFrmMain::AnalyzePlateBtnClick() {
    if (!imageReady()) return;
    runPlate([this](PlateModes& m, const PlateView& v) {
        return taviron::AnalyzePlateBtnClick(wb, *actx, m, plateInputs(*plate), v, *this);
    });
    // Checked after the run, even when the procedure did not run.
    if (!actx->ActAlternative)
        message("TAVIRON", windowText(&lang, WindowText::NothingFound).toStdString());
}

void TFrmMain::DotAnalyze2THClick() {
    if (!imageReady()) return;
    runPlate([this](PlateModes& m, const PlateView& v) {
        return taviron::DotAnalyze2THClick(wb, *actx, m, plateInputs(*plate), v, *this);
    });
}

void TFrmMain::DotNXPixelClick() {
    if (!imageReady()) return;
    runPlate([this](PlateModes& m, const PlateView& v) {
        return taviron::DotNXPixelClick(wb, *actx, m, plateInputs(*plate), v, *this);
    });
}

// No image check here; the procedure reads ImgCaptured from the modes.
void TFrmMain::ManPlatebtnClick() {
    runPlate([this](PlateModes& m, const PlateView& v) {
        return taviron::ManPlatebtnClick(wb, *actx, m, v, *this);
    });
}

void TFrmMain::AlternativebtnClick() {
    runPlate([this](PlateModes& m, const PlateView& v) {
        return PlateAlternativeClick(wb, *actx, m, v);
    });
    // The statistics class steps only when an image is captured.
    if (ImgCaptured && stats.StatActive) StepStatistic();
}

// The lambda runs inside runPlate and sets down to the ruling state from before the click. That
// value then sets the button after the call.
void TFrmMain::FixScreenbtnClick() {
    bool down = plate->FixScreenbtn->isChecked();
    runPlate([this, &down](PlateModes& m, const PlateView& v) {
        // The button toggled itself on the click; the procedure decides from the state before.
        bool before = GScreen != 0;
        PlateOutcome o = taviron::FixScreenbtnClick(wb, *actx, m, before, rulingAsker(*this), v);
        down = before;
        return o;
    });
    plate->FixScreenbtn->setChecked(down);
}

// Reads the plate modes but never writes them back. The view carries the display settings
// themselves instead of a refresh function.
void TFrmMain::editPlateDotAt(QPoint image, bool ctrl, bool shift) {
    const PlateModes modes = plateModes(*this);
    const DisplaySettings ds = displaySettings();
    const PlateView view{&ds, lang.count() > 0 ? &lang : nullptr};
    PlateDotClick(wb, *actx, modes, image.x(), image.y(), ctrl, shift, view);
    ShowLabels();
    DrawZoomed(wb.rbmp);
    mirrorPanels();
}

void TFrmMain::connectPlatePage() {
    connect(plate->AnalyzePlateBtn, &QPushButton::clicked, this,
            [this] { AnalyzePlateBtnClick(); });
    connect(plate->DotAnalyze2TH, &QPushButton::clicked, this, [this] { DotAnalyze2THClick(); });
    connect(plate->DotNXPixel, &QPushButton::clicked, this, [this] { DotNXPixelClick(); });
    connect(plate->ManPlatebtn, &QPushButton::clicked, this, [this] { ManPlatebtnClick(); });
    connect(plate->Alternativebtn, &QPushButton::clicked, this, [this] { AlternativebtnClick(); });
    connect(plate->FixScreenbtn, &QPushButton::clicked, this, [this] { FixScreenbtnClick(); });
}

} // namespace taviron
