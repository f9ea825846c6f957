#pragma once
// TFFTForm, "FFT Analysis": the spectrum of the grey image with a frequency-limit circle and a
// crosshair, and the high-pass reconstruction below that limit; the mouse over the spectrum
// reads frequency, period and amplitude.

#include <QWidget>

#include <memory>

#include "imaging/fft.h"
#include "imaging/plane.h"

class QLabel;
class QScrollBar;
class QSpinBox;
class QToolButton;

namespace taviron {

class PictureBox;

class TFFTForm : public QWidget {
    Q_OBJECT
public:
    explicit TFFTForm(QWidget* parent = nullptr);

    void Draw(const Plane& abmp);
    // Peak position and frequency limit set by the mask structure procedure before drawing.
    void setPeak(int maxf, int dx, int dy);

    Plane obmp, fbmp, bbmp;
    int maxf = 512, dx = 0, dy = 0;
    PictureBox *FFTImg, *FilterImg;
    QSpinBox* Frequenz;
    QScrollBar* FFTAmplitude;
    QToolButton* DrawBtn;
    QLabel* StatusPanels[5] = {};

    // Reading under the mouse at spectrum position p (the five status panels).
    void FFTImgMouseMove(QPoint p);

private:
    std::unique_ptr<FftWorkspace> ws_;
    TCimage spectrum_; // the spectrum last drawn, read under the mouse
};

} // namespace taviron
