/*
 * Declares the film page widget, whose constructor builds the layout and fills these public
 * pointers for other code to read and update.
 */
#pragma once
// The FILM page of the main window: film dot, cluster and line measurements.

#include <QTabWidget>
#include <QWidget>

#include "ui/ui_builders.h"

namespace taviron {

class FilmPage : public QWidget {
public:
    explicit FilmPage(QWidget* parent = nullptr);

    QPushButton *AnalyzeFilmbtn, *AnalyseKFilmbtn, *KFilmClusterbtn, *ManFilmbtn, *FilmAlternative,
        *FilmLinebtn;
    // FilmDotDetailsPanel is left empty and hidden by the constructor.
    ResultPanel *FilmDotAreaPanel, *FilmDotDetailsPanel, *FilmLineWidthPanel;
    QLabel *DotAreaCapFilm, *FilmDotAreaRes, *LCMLabelFilm, *FilmLCMResult, *AlphaCapFilm,
        *FilmAlphaREs, *DotDiameterCapFilm, *FilmDotDiameterRes, *DDFilmUnit, *FilmEdgeFaktorTitle,
        *FilmEdgeFaktorRes, *FilmLineWidthRes;
    // FixFScreenbtn sits as the trailing widget of the L/cm row in FilmDotAreaPanel.
    QPushButton* FixFScreenbtn;
    PictureBox* SharpResImgF;
    QLabel* SharpResLabelF;
    QTabWidget* FilmParameterPages;
    QLineEdit* FilmLineLenEdit;
};

} // namespace taviron
