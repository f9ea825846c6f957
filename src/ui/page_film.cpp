/*
 * Builds the film measurement page from top to bottom: a 2-by-3 button grid, a dot-area result
 * panel, a hidden dot-details panel, a line-width panel, a sharpness row and a hidden parameter
 * tab. Result rows come from ResultPanel::addRow, which returns the value label; the caption
 * labels it makes are fetched afterwards by object name.
 */
#include "ui/page_film.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace taviron {

FilmPage::FilmPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FILM"));
    auto* v = new QVBoxLayout(this);
    auto* buttons = new QGridLayout;
    AnalyzeFilmbtn = makeButton(this, "AnalyzeFilmbtn", tr("Analyze"));
    ManFilmbtn = makeToggle(this, "ManFilmbtn", tr("Manual"));
    FilmAlternative = makeButton(this, "FilmAlternative", tr("Alternative"));
    AnalyseKFilmbtn = makeButton(this, "AnalyseKFilmbtn", tr("Mini Dots"));
    KFilmClusterbtn = makeButton(this, "KFilmClusterbtn", tr("Cluster"));
    FilmLinebtn = makeToggle(this, "FilmLinebtn", tr("Line Width"));
    buttons->addWidget(AnalyzeFilmbtn, 0, 0);
    buttons->addWidget(ManFilmbtn, 0, 1);
    buttons->addWidget(FilmAlternative, 0, 2);
    buttons->addWidget(AnalyseKFilmbtn, 1, 0);
    buttons->addWidget(KFilmClusterbtn, 1, 1);
    buttons->addWidget(FilmLinebtn, 1, 2);
    v->addLayout(buttons);

    FilmDotAreaPanel = new ResultPanel(this, "FilmDotAreaPanel");
    // Looks up a caption among the panel's children by object name; findChild yields nullptr when
    // no child has that name, so each name here must equal the one given to addRow.
    auto cap = [this](const char* n) { return FilmDotAreaPanel->findChild<QLabel*>(QString::fromLatin1(n)); };
    FilmDotAreaRes = FilmDotAreaPanel->addRow("DotAreaCapFilm", tr("Dot Area"), "FilmDotAreaRes",
                                              QStringLiteral("---%"));
    // Created without a parent and passed to addRow as the ruling row's trailing widget, beside
    // the L/cm value.
    FixFScreenbtn = makeToggle(nullptr, "FixFScreenbtn", tr("Fix"));
    FilmLCMResult = FilmDotAreaPanel->addRow("LCMLabelFilm", tr("L/cm"), "FilmLCMResult",
                                             QStringLiteral("---"), FixFScreenbtn);
    FilmAlphaREs = FilmDotAreaPanel->addRow("AlphaCapFilm", tr("Alpha"), "FilmAlphaREs",
                                            QStringLiteral("---°"));
    DDFilmUnit = makeLabel(nullptr, "DDFilmUnit", QStringLiteral("µm"));
    FilmDotDiameterRes = FilmDotAreaPanel->addRow("DotDiameterCapFilm", tr("Dot Diameter"),
                                                  "FilmDotDiameterRes", QStringLiteral("---"), DDFilmUnit);
    FilmEdgeFaktorRes = FilmDotAreaPanel->addRow("FilmEdgeFaktorTitle", tr("Edge Factor"),
                                                 "FilmEdgeFaktorRes", QStringLiteral("-.--"));
    // These lookups need all five rows above to exist already, so they run after the last addRow
    // on this panel.
    DotAreaCapFilm = cap("DotAreaCapFilm");
    LCMLabelFilm = cap("LCMLabelFilm");
    AlphaCapFilm = cap("AlphaCapFilm");
    DotDiameterCapFilm = cap("DotDiameterCapFilm");
    FilmEdgeFaktorTitle = cap("FilmEdgeFaktorTitle");
    v->addWidget(FilmDotAreaPanel);
    FilmDotDetailsPanel = new ResultPanel(this, "FilmDotDetailsPanel");
    // The details panel gets no rows here and starts hidden.
    FilmDotDetailsPanel->hide();
    v->addWidget(FilmDotDetailsPanel);
    FilmLineWidthPanel = new ResultPanel(this, "FilmLineWidthPanel");
    FilmLineWidthRes = FilmLineWidthPanel->addRow("FLineWidthLabel", tr("Line Width"),
                                                  "FilmLineWidthRes", QStringLiteral("---"),
                                                  makeLabel(nullptr, "FilmLWMicronsLabel",
                                                            QStringLiteral("µm")));
    v->addWidget(FilmLineWidthPanel);

    auto* sharpRow = new QHBoxLayout;
    // A 24 by 24 picture with a pointing-hand cursor sits beside the sharpness value, which starts
    // as 0.
    SharpResImgF = new PictureBox(this, "SharpResImgF", 24, 24);
    SharpResImgF->setCursor(Qt::PointingHandCursor);
    SharpResLabelF = makeLabel(this, "SharpResLabelF", QStringLiteral("0"));
    sharpRow->addWidget(SharpResImgF);
    sharpRow->addWidget(SharpResLabelF);
    sharpRow->addStretch();
    v->addLayout(sharpRow);

    FilmParameterPages = new QTabWidget(this);
    FilmParameterPages->setObjectName(QStringLiteral("FilmParameterPages"));
    // par has no parent until addTab, which hands the page to the tab widget.
    auto* par = new QWidget;
    par->setObjectName(QStringLiteral("FilmParameter"));
    auto* f = new QFormLayout(par);
    FilmLineLenEdit = makeEdit(par, "FilmLineLenEdit", QStringLiteral("500"));
    f->addRow(makeLabel(par, "FilmLineLenCap", tr("Line length")), FilmLineLenEdit);
    FilmParameterPages->addTab(par, tr("Parameter"));
    // The whole parameter tab widget, with the line length edit, starts hidden.
    FilmParameterPages->hide();
    v->addWidget(FilmParameterPages);
    v->addStretch(1);
}

} // namespace taviron
