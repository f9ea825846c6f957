#pragma once
// The Camera page (service) with the histogram view and test buttons.

#include <QSpinBox>
#include <QWidget>

#include "ui/ui_builders.h"

namespace taviron {

class CameraPage : public QWidget {
public:
    explicit CameraPage(QWidget* parent = nullptr);

    PictureBox* HistImg; // 260 x 105, clicked to binarise at a threshold
    QLabel *PercLabel, *Label12, *Label13, *ITLabel, *Gainlabel;
    QPushButton *GrayImg, *FullImg, *Gridbtn, *WGridbtn, *Zerobtn;
    QSlider* GainBar;
    QSlider* ITBar;    // shutter index of the Camera page's live view, 0..18
    QSpinBox* NumImgs; // frames of a capture
};

} // namespace taviron
