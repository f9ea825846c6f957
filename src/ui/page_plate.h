/*
 * Declares the Plate page as a QWidget that exposes every control it holds as a public raw pointer
 * field. These include its buttons, result panels, labels, edits, threshold slider, tab control
 * and check box, so other code can read and drive them directly.
 */
#pragma once
// The Plate page of the main window: plate dot, local threshold, pixel and line measurements.

#include <QTabWidget>
#include <QWidget>

#include "ui/ui_builders.h"

namespace taviron {

class PlatePage : public QWidget {
public:
    // The parent is optional; with one, Qt's object tree deletes the page together with that
    // parent.
    explicit PlatePage(QWidget* parent = nullptr);

    QPushButton *AnalyzePlateBtn, *ManPlatebtn, *DotAnalyze2TH, *DotNXPixel, *KodakDotbtn,
        *FLinebtn, *Alternativebtn;
    ResultPanel *PDotAreaPanel, *PLinePanel;
    // Caption and result labels are interleaved in this list, for example DotAreaCapPlate next to
    // PlateDotAreaRes.
    QLabel *DotAreaCapPlate, *PlateDotAreaRes, *LCMLabelPlate, *PlateLCMResult, *DotDiameterCapPlate,
        *PlateDotDiameterRes, *DDPlateUnit, *AlphaCapPlate, *PlateAlphaRes, *EdgeFactorCapPlate, *EFRes,
        *StdDevCapPlate, *StdDevPlate, *StdPlateUnit, *FLineWidthRes;
    QPushButton* FixScreenbtn;
    PictureBox* SharpResImgP;
    QLabel* SharpResLabelP;
    QTabWidget* PlatePageControl;
    QWidget *PlateParameter, *PlateStatTab;
    QLineEdit *PlateDotTol, *PlateDensEdit, *FLineLenEdit, *SizeLimit;
    QLabel *DotTolCapPlate, *PlateDensCap, *FLineLenCap, *SizeLimitCap, *StructContrastCap,
        *StructContrast;
    QSlider* PlateTHBar;
    QCheckBox* ZOLKStructureFlag;
};

} // namespace taviron
