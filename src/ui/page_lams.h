#pragma once
// The LAMS page of the main window: mask dot, pixel pattern and line measurements.

#include <QTabWidget>
#include <QWidget>

#include "ui/ui_builders.h"

namespace taviron {

class LamsPage : public QWidget {
public:
    explicit LamsPage(QWidget* parent = nullptr);

    // Measurement buttons.
    QPushButton *AnalyzeMaskbtn, *ManMaskbtn, *AnalyzeMaskStruct, *AutoLine, *LineBtn;
    // Result panels and their values.
    ResultPanel *LAMSDotAreaPanel, *LAMSSRPanel, *LAMSDotDetailspanel, *LAMSFreqPanel,
        *LamsLineWidthPanel;
    QLabel *DotAreaCapMask, *MaskDotAreaRes, *LCMlabelMask, *LCMResult, *AlphaCapMask, *AlphaRes,
        *EdgefaktorTitle, *LAMSEdgeFaktorRes, *FreqLabel, *PeriodeLabel, *LineWidthRes;
    QPushButton* FixLAMSScreenbtn;
    // Sharpness readout (debug mode).
    PictureBox* SharpResImgMask;
    QLabel* SharpResLabelMask;
    // Lower page control.
    QTabWidget* MaskPageControl;
    QWidget *MaskValues, *MaskHistPage, *MaskParameter, *MaskStatTab;
    QLabel *CountValue, *CountValueG, *CountValueK, *DotDiameterValue, *DotDiameterValueG,
        *DotDiameterValueK, *DotSizeValue, *DotSizeValueG, *DotSizeValueK, *StdDevRes,
        *DotSizeStdDev;
    QLabel *CountCap, *DiameterCap, *SizeCap, *AvgCap, *DotAreammG, *DotAreammK, *StdDevCap;
    PictureBox* MaskHistImg;
    QLineEdit *TolEdit, *WSILcm, *LineLenEdit;
    QLabel *DotTolCapMask, *PixelPatternLabel, *LineLenCapMask;
    QRadioButton *DiameterRB, *SizeRB, *AreaRB;
};

} // namespace taviron
