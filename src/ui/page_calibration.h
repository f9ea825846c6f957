#pragma once
// The CALIBRATION page: measuring the calibration target, calibrating the image scale and the
// edge weight, writing the device configuration file. The protected controls (Calibbtn,
// CalEdgebtn, CreateINI, BrandPanel) are shown only after the service password.

#include <QWidget>

#include "ui/ui_builders.h"

class QGroupBox;
class QButtonGroup;
class QComboBox;

namespace taviron {

class CalibrationPage : public QWidget {
public:
    explicit CalibrationPage(QWidget* parent = nullptr);

    // Shows or hides the protected controls and enables the serial edit accordingly.
    void setUnlocked(bool on);
    // Index of the checked BrandGrp entry (0..3).
    int brandIndex() const;

    QPushButton *CalTargetbtn, *Calibbtn, *CalEdgebtn, *CreateINI, *CALPDFbtn, *Cancelbtn;
    QLineEdit *ScreenEdit, *CalDotAreaEdit, *SerialEdit;
    QLabel *PPILabel, *PPIValLabel, *ScrLabel, *CalLCMREs, *CalLCMUnit, *CalDotAreaCap, *CalDotArea,
        *CalEdgeCap, *CalEdgeLabel, *SerialLabel, *NominalLabel;
    // The edge model of the dot sizes (index: EdgeModel) and the residual of both models on the
    // target that CalEdgebtn measured.
    QComboBox* CalEdgeModel;
    QLabel *CalEdgeModelCap, *CalModelResCap, *CalModelRes;
    QFrame* BrandPanel;
    QGroupBox* BrandGrp;
    QButtonGroup* BrandButtons;
    QLabel *BrTitleLabel, *BRLabel, *SharpnesLabel, *Sharplabel;
};

} // namespace taviron
