/*
 * Declares the Structure page widget: analysis buttons and result panels above a tab control with
 * Values, Histogram, Spectrum, Parameter and Statistics tabs. Every control is a public raw
 * pointer field, so results can be written and parameters read without accessors.
 */
#pragma once
// The Structure page of the main window: surface structures, multibeam stripes, plate line
// patterns, the spectrum tab and the structure parameters.

#include <QTabWidget>
#include <QWidget>

#include "ui/ui_builders.h"

namespace taviron {

class StructurePage : public QWidget {
public:
    explicit StructurePage(QWidget* parent = nullptr);

    QPushButton *AnalyzeStructurebtn, *StructureStreifen, *StructAutoLine, *LocalDensbtn;
    ResultPanel *StructLCMPanel, *PlateStructPanel, *PlateLineStructPanel, *PlateStructAreaPanel;
    QLabel *StructLCMLabel, *SLCMResult, *SAlphaRes, *DotCapStruct, *SDotAreaRes, *PLineStructRes,
        *SStructAreaREs, *FreqPlate, *PeriodePlate;
    PictureBox* SharpResImgStr;
    QLabel* SharpResLabelStr;
    QTabWidget* StructurePageControl;
    QWidget *StructValuesPage, *StructHistPage, *StructSpectrumPage, *StructParPage, *StructStatTab;
    // Names ending in G and K hold the values in the rows captioned by StructmmG ("> + Tol") and
    // StructmmK ("< - Tol"), under the Count, Dot Diameter and Dot Size columns.
    QLabel *SCountValue, *SCountValueG, *SCountValueK, *SDotDiameterValue, *SDotDiameterValueG,
        *SDotDiameterValueK, *SDotSizeValue, *SDotSizeValueG, *SDotSizeValueK, *SStdDevRes,
        *SDotSizeStdDev, *StructmmG, *StructmmK;
    PictureBox *PlateStructHist, *StripImage, *MottleImage;
    QLabel *StructResLabel, *FFTStdDevLabel;
    QSlider* FFTAmplitude;
    QLineEdit *GammaEdit, *TolEditPlate, *WSILcmPlate, *LineLenEditPlate;
    QPushButton *Gammabtn, *SaveRefImg, *OpenStructureREfbtn;
    QLabel *PixelPatternPlateLabel, *TolCapStruct, *LineLenCapStruct;
    QRadioButton *DiameterRBPlate, *SizeRBPlate, *AreaRBPlate;
    PictureBox* StructRefImg;
};

} // namespace taviron
