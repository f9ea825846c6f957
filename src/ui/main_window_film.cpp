// The FILM page of the main window and the burl button of the Plate page: gathers the pages'
// inputs and modes, runs the film procedures and shows their outcome.

#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include "measure/film_burl.h"
#include "measure/film_measure.h"
#include "ui/main_window.h"
#include "ui/page_film.h"
#include "ui/page_lams.h"
#include "ui/page_plate.h"

namespace taviron {

namespace {
FilmInputs filmInputs(const PlatePage& p) {
    FilmInputs in;
    in.PlateDotTol = p.PlateDotTol->text().toStdString();
    return in;
}
} // namespace

template <typename F> void TFrmMain::runFilm(F&& procedure) {
    FilmModes modes;
    modes.ImgCaptured = ImgCaptured;
    modes.ManOn = ManOn;
    modes.LineOn = LineOn;
    modes.GFScreen = GFScreen;
    modes.maxf = wb.maxf;
    const DisplaySettings ds = displaySettings();
    const FilmView view{&ds, lang.count() > 0 ? &lang : nullptr};
    wb.page = PG_FILM;
    const FilmOutcome o = procedure(modes, view);
    ManOn = modes.ManOn;
    LineOn = modes.LineOn;
    GFScreen = modes.GFScreen;
    if (!o.ran) {
        film->ManFilmbtn->setChecked(ManOn);
        return;
    }
    // The manual modes form one group: a manual mode on now is the film's.
    for (QPushButton* b : {plate->ManPlatebtn, lams->ManMaskbtn})
        b->setChecked(false);
    if (o.releaseManualButtons) film->ManFilmbtn->setChecked(false);
    if (o.releaseLineButtons)
        for (QPushButton* b : {lams->LineBtn, plate->FLinebtn, film->FilmLinebtn})
            b->setChecked(false);
    if (o.hideFilmParameterPages) film->FilmParameterPages->hide();
    film->ManFilmbtn->setChecked(o.manFilmDown || ManOn);
    // The display emptied the labels first; the panels follow.
    ShowLabels();
    hideResultPanels();
    DrawZoomed(wb.rbmp);
    if (o.showDotAreaPanel) film->FilmDotAreaPanel->show();
    if (o.showDotDetailsPanel) film->FilmDotDetailsPanel->show();
    if (o.addStatistic && stats.StatActive) AddStatistic();
}

void TFrmMain::AnalyzeFilmbtnClick() {
    runFilm([this](FilmModes& m, const FilmView& v) {
        return taviron::AnalyzeFilmbtnClick(wb, *actx, m, filmInputs(*plate), v, *this);
    });
}

void TFrmMain::AnalyseKFilmbtnClick() {
    runFilm([this](FilmModes& m, const FilmView& v) {
        return taviron::AnalyseKFilmbtnClick(wb, *actx, m, v, *this);
    });
}

void TFrmMain::KFilmClusterbtnClick() {
    runFilm([this](FilmModes& m, const FilmView& v) {
        return taviron::KFilmClusterbtnClick(wb, *actx, m, v, *this);
    });
}

void TFrmMain::ManFilmbtnClick() {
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
    runFilm([this, &down](FilmModes& m, const FilmView& v) {
        const RulingQuery query = [this](const std::string& caption, const std::string& prompt,
                                         const std::string& def) -> std::optional<std::string> {
            const QString c = QString::fromStdString(caption), p = QString::fromStdString(prompt),
                          d = QString::fromStdString(def);
            std::optional<QString> answer;
            if (rulingQuery) {
                answer = rulingQuery(c, p, d);
            } else {
                bool ok = false;
                const QString t = QInputDialog::getText(this, c, p, QLineEdit::Normal, d, &ok);
                if (ok) answer = t;
            }
            if (!answer) return std::nullopt;
            return answer->toStdString();
        };
        return taviron::FixFScreenbtnClick(wb, *actx, m, down, query, v);
    });
    film->FixFScreenbtn->setChecked(down);
}

void TFrmMain::editFilmDotAt(QPoint image, bool ctrl, bool shift) {
    FilmModes modes;
    modes.ImgCaptured = ImgCaptured;
    modes.ManOn = ManOn;
    modes.LineOn = LineOn;
    modes.GFScreen = GFScreen;
    const DisplaySettings ds = displaySettings();
    const FilmView view{&ds, lang.count() > 0 ? &lang : nullptr};
    wb.page = PG_FILM;
    FilmDotClick(wb, *actx, modes, image.x(), image.y(), ctrl, shift, view);
    ShowLabels();
    hideResultPanels();
    DrawZoomed(wb.rbmp);
    film->FilmDotAreaPanel->show();
}

void TFrmMain::KodakDotbtnClick() {
    if (!ImgCaptured) return;
    PlateModes modes;
    modes.ImgCaptured = ImgCaptured;
    modes.ManOn = ManOn;
    modes.LineOn = LineOn;
    modes.GScreen = GScreen;
    BurlInputs in;
    in.SizeLimit = plate->SizeLimit->text().toStdString();
    in.PlateTHBar = plate->PlateTHBar->value();
    const DisplaySettings ds = displaySettings();
    const PlateView view{&ds, lang.count() > 0 ? &lang : nullptr};
    wb.page = PG_PLATE;
    const PlateOutcome o = taviron::KodakDotbtnClick(wb, *actx, modes, in, view, *this);
    ManOn = modes.ManOn;
    for (QPushButton* b : {plate->ManPlatebtn, lams->ManMaskbtn, film->ManFilmbtn})
        b->setChecked(false);
    if (o.drawHist) DrawHist();
    ShowLabels();
    hideResultPanels();
    DrawZoomed(wb.rbmp);
    if (o.showDotAreaPanel) plate->PDotAreaPanel->show();
}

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
