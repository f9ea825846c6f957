/*
 * Builds the camera service page: a histogram picture with its percentage and range readouts,
 * exposure and gain sliders with their value labels, a frame-count spin box and a grid of test
 * buttons.
 */
#include "ui/page_camera.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace taviron {

CameraPage::CameraPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Camera"));
    auto* v = new QVBoxLayout(this);
    HistImg = new PictureBox(this, "HistImg", 260, 105);
    HistImg->setCursor(Qt::CrossCursor);
    v->addWidget(HistImg, 0, Qt::AlignHCenter);
    PercLabel = makeResult(this, "PercLabel", QStringLiteral("0.00%"));
    Label12 = makeLabel(this, "Label12", QStringLiteral("Dynamic Range: 0"));
    Label13 = makeLabel(this, "Label13", QStringLiteral("TH: 0 / 0"));
    v->addWidget(PercLabel);
    v->addWidget(Label12);
    v->addWidget(Label13);
    auto* f = new QFormLayout;
    ITLabel = makeLabel(this, "ITLabel", QStringLiteral("13:"));
    Gainlabel = makeLabel(this, "Gainlabel", QStringLiteral("80"));
    // The initial slider values match the initial label texts: shutter index 13 of 0..18 for
    // ITLabel's "13:" and gain 80 of 35..255 for Gainlabel.
    ITBar = makeTrackBar(this, "ITBar", 0, 18, 13);
    GainBar = makeTrackBar(this, "GainBar", 35, 255, 80);
    NumImgs = new QSpinBox(this);
    NumImgs->setObjectName(QStringLiteral("NumImgs"));
    // A capture takes 1 to 19 frames, 9 by default.
    NumImgs->setRange(1, 19);
    NumImgs->setValue(9);
    f->addRow(ITLabel, ITBar);
    f->addRow(Gainlabel, GainBar);
    f->addRow(tr("Images"), NumImgs);
    v->addLayout(f);
    auto* g = new QGridLayout;
    GrayImg = makeButton(this, "GrayImg", QStringLiteral("24BitImg"));
    FullImg = makeButton(this, "FullImg", QStringLiteral("GrayImg"));
    Gridbtn = makeButton(this, "Gridbtn", QStringLiteral("Grid"));
    WGridbtn = makeButton(this, "WGridbtn", QStringLiteral("Grid White"));
    Zerobtn = makeButton(this, "Zerobtn", QStringLiteral("Zero"));
    // Zerobtn is created hidden and never put into the button grid.
    Zerobtn->hide();
    g->addWidget(GrayImg, 0, 0);
    g->addWidget(FullImg, 0, 1);
    g->addWidget(Gridbtn, 1, 0);
    g->addWidget(WGridbtn, 1, 1);
    v->addLayout(g);
    v->addStretch(1);
}

} // namespace taviron
