// The FILM page of the main window and the burl button of the Plate page: gathers the pages'
// inputs and modes, runs the film procedures and shows their outcome.

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include "measure/film_burl.h"
#include "measure/film_measure.h"
#include "ui/main_window.h"
#include "ui/main_window_modes.h"
#include "ui/page_film.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"

namespace taviron {

namespace {
// Only the plate page's dot tolerance is passed, as raw text; the film procedure does the parsing.
FilmInputs filmInputs(const PlatePage& p) {
    FilmInputs in;
    in.PlateDotTol = p.PlateDotTol->text().toStdString();
    return in;
}
} // namespace

// Every film button goes through here. The modes are read from the window, the procedure may
// change them, and ManOn, LineOn and GFScreen are written back even when the procedure did not
// run.
template <typename F> void TFrmMain::runFilm(F&& procedure) {
    FilmModes modes = filmModes(*this);
    // The language pointer is null when no language texts are loaded, so the procedure then falls
    // back on its own texts.
    const FilmView view{nullptr, lang.count() > 0 ? &lang : nullptr,
                        displayRefresh(displaySettings())};
    // The page must be set before the procedure runs, because the procedure works on wb.
    wb.page = PG_FILM;
    const FilmOutcome o = procedure(modes, view);
    ManOn = modes.ManOn;
    LineOn = modes.LineOn;
    GFScreen = modes.GFScreen;
    // When nothing ran, only the film manual button is brought in line with ManOn, and the other
    // buttons and panels keep their state.
    if (!o.ran) {
        film->ManFilmbtn->setChecked(ManOn);
        return;
    }
    // The manual modes form one group: a manual mode on now is the film's.
    for (QPushButton* b : {plate->ManPlatebtn, lams->ManMaskbtn})
        b->setChecked(false);
    // Each release flag comes from the outcome. The film manual button is released first and can
    // then be set again below.
    if (o.releaseManualButtons) film->ManFilmbtn->setChecked(false);
    if (o.releaseLineButtons)
        for (QPushButton* b : {lams->LineBtn, plate->FLinebtn, film->FilmLinebtn})
            b->setChecked(false);
    if (o.hideFilmParameterPages) film->FilmParameterPages->hide();
    // The button stays down if the outcome asks for it or the written-back manual mode is still
    // on.
    film->ManFilmbtn->setChecked(o.manFilmDown || ManOn);
    ShowLabels();
    mirrorPanels();
    DrawZoomed(wb.rbmp);
    // A statistic row is added only when the outcome asks for one and statistics are active.
    if (o.addStatistic && stats.StatActive) AddStatistic();
}

void TFrmMain::AnalyzeFilmbtnClick() {
    // Returns with a message when no image has been captured or loaded.
    if (!imageReady()) return;
    runFilm([this](FilmModes& m, const FilmView& v) {
        return taviron::AnalyzeFilmbtnClick(wb, *actx, m, filmInputs(*plate), v, *this);
    });
}

void TFrmMain::AnalyseKFilmbtnClick() {
    if (!imageReady()) return;
    runFilm([this](FilmModes& m, const FilmView& v) {
        return taviron::AnalyseKFilmbtnClick(wb, *actx, m, v, *this);
    });
}

void TFrmMain::KFilmClusterbtnClick() {
    if (!imageReady()) return;
    runFilm([this](FilmModes& m, const FilmView& v) {
        return taviron::KFilmClusterbtnClick(wb, *actx, m, v, *this);
    });
}

void TFrmMain::ManFilmbtnClick() {
    // Unlike the analysis buttons, the manual mode and the alternative run without an image check.
    runFilm([this](FilmModes& m, const FilmView& v) {
        return taviron::ManFilmbtnClick(wb, *actx, m, v, *this);
    });
}

void TFrmMain::FilmAlternativeClick() {
    runFilm([this](FilmModes& m, const FilmView& v) {
        return taviron::FilmAlternativeClick(wb, *actx, m, v);
    });
}

void TFrmMain::FixFScreenbtnClick() {
    // The button toggled itself on the click; the procedure decides from the fixed ruling.
    bool down = GFScreen != 0;
    // down is captured by reference so the procedure's decision reaches the button below. For
    // example, GFScreen 0 starts it as false, and the procedure may set it true once a ruling is
    // fixed.
    runFilm([this, &down](FilmModes& m, const FilmView& v) {
        return taviron::FixFScreenbtnClick(wb, *actx, m, down, rulingAsker(*this), v);
    });
    film->FixFScreenbtn->setChecked(down);
}

void TFrmMain::editFilmDotAt(QPoint image, bool ctrl, bool shift) {
    // The modes are read but never written back, and no outcome is handled. A dot click only edits
    // the result and redraws.
    const FilmModes modes = filmModes(*this);
    const FilmView view{nullptr, lang.count() > 0 ? &lang : nullptr,
                        displayRefresh(displaySettings())};
    wb.page = PG_FILM;
    FilmDotClick(wb, *actx, modes, image.x(), image.y(), ctrl, shift, view);
    ShowLabels();
    mirrorPanels();
    DrawZoomed(wb.rbmp);
}

// The Plate page's burl analysis, which takes its size limit as text and its threshold from the
// slider.
void TFrmMain::KodakDotbtnClick() {
    if (!imageReady()) return;
    PlateModes modes = plateModes(*this);
    BurlInputs in;
    in.SizeLimit = plate->SizeLimit->text().toStdString();
    in.PlateTHBar = plate->PlateTHBar->value();
    const PlateView view{nullptr, lang.count() > 0 ? &lang : nullptr,
                         displayRefresh(displaySettings())};
    wb.page = PG_PLATE;
    const PlateOutcome o = taviron::KodakDotbtnClick(wb, *actx, modes, in, view, *this);
    ManOn = modes.ManOn;
    // All three manual buttons are released, whatever the outcome.
    for (QPushButton* b : {plate->ManPlatebtn, lams->ManMaskbtn, film->ManFilmbtn})
        b->setChecked(false);
    if (o.drawHist) DrawHist();
    ShowLabels();
    mirrorPanels();
    DrawZoomed(wb.rbmp);
}

// The Plate page's burl button is wired here as well, because its handler lives in this file.
void TFrmMain::connectFilmPage() {
    connect(film->AnalyzeFilmbtn, &QPushButton::clicked, this, [this] { AnalyzeFilmbtnClick(); });
    connect(film->AnalyseKFilmbtn, &QPushButton::clicked, this, [this] { AnalyseKFilmbtnClick(); });
    connect(film->KFilmClusterbtn, &QPushButton::clicked, this, [this] { KFilmClusterbtnClick(); });
    connect(film->ManFilmbtn, &QPushButton::clicked, this, [this] { ManFilmbtnClick(); });
    connect(film->FilmAlternative, &QPushButton::clicked, this, [this] { FilmAlternativeClick(); });
    connect(film->FixFScreenbtn, &QPushButton::clicked, this, [this] { FixFScreenbtnClick(); });
    connect(plate->KodakDotbtn, &QPushButton::clicked, this, [this] { KodakDotbtnClick(); });
}

} // namespace taviron
