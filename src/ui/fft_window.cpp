/*
 * Builds the "FFT Analysis" window and redraws its two 512-pixel pictures from a plane. Draw keeps
 * copies of the input, runs DrawFFTLT into fbmp through the shared workspace, keeps the
 * workspace's complex result for the mouse readout, overlays the limit circle and crosshair, and
 * then runs doFFT into bbmp for the second picture. setPeak can be called before Draw to place the
 * crosshair and preset the limit, and both the amplitude bar and the Draw button redraw from obmp.
 */
#include "ui/fft_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "ui/image_view.h"
#include "ui/ui_builders.h"

namespace taviron {

TFFTForm::TFFTForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ws_(std::make_unique<FftWorkspace>()) {
    setObjectName(QStringLiteral("FFTForm"));
    setWindowTitle(QStringLiteral("FFT Analysis"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(makeLabel(this, "FrequenzLabel", QStringLiteral("frequency limit")));
    Frequenz = new QSpinBox(this);
    Frequenz->setObjectName(QStringLiteral("Frequenz"));
    // The limit is bounded to 0–250 here, and setPeak clamps to the same range.
    Frequenz->setRange(0, 250);
    Frequenz->setValue(250);
    top->addWidget(Frequenz);
    top->addSpacing(16);
    top->addWidget(makeLabel(this, "AmplitudeLabel", QStringLiteral("amplitude")));
    FFTAmplitude = new QScrollBar(Qt::Horizontal, this);
    FFTAmplitude->setObjectName(QStringLiteral("FFTAmplitude"));
    // The bar's value v is an exponent: Draw passes 2^v as the gain, so the start value 10 gives
    // 1024 and each step doubles it.
    FFTAmplitude->setRange(0, 16);
    FFTAmplitude->setValue(10);
    FFTAmplitude->setMinimumWidth(200);
    top->addWidget(FFTAmplitude);
    DrawBtn = new QToolButton(this);
    DrawBtn->setObjectName(QStringLiteral("SpeedButton1"));
    DrawBtn->setText(tr("Draw"));
    top->addWidget(DrawBtn);
    top->addStretch(1);
    v->addLayout(top);
    auto* pics = new QHBoxLayout;
    FFTImg = new PictureBox(this, "FFTImg", 512, 512);
    FFTImg->setMouseTracking(true);
    FilterImg = new PictureBox(this, "FilterImg", 512, 512);
    pics->addWidget(FFTImg);
    pics->addWidget(FilterImg);
    v->addLayout(pics);
    auto* sb = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setObjectName(QStringLiteral("FFTStatus%1").arg(i));
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusPanels[i]->setMinimumWidth(90);
        sb->addWidget(StatusPanels[i]);
    }
    sb->addStretch(1);
    v->addLayout(sb);
    // Changing Frequenz does not redraw by itself; its new value is taken up on the next redraw
    // from the bar or the button.
    connect(FFTAmplitude, &QScrollBar::valueChanged, this, [this] { Draw(obmp); });
    connect(DrawBtn, &QToolButton::clicked, this, [this] { Draw(obmp); });
    connect(FFTImg, &ClickLabel::moved, this, [this](QPoint p) { FFTImgMouseMove(p); });
}

void TFFTForm::setPeak(int f, int x, int y) {
    maxf = f;
    dx = x;
    dy = y;
    // Draw reads the limit back from this box, so a peak of 300 is drawn with a limit of 250.
    Frequenz->setValue(std::clamp(f, 0, 250));
}

void TFFTForm::Draw(const Plane& abmp) {
    // An empty plane leaves the previous pictures, copies and spectrum as they were.
    if (abmp.empty()) return;
    obmp.assign(abmp);
    fbmp.assign(abmp);
    maxf = Frequenz->value();
    DrawFFTLT(*ws_, abmp, fbmp, 1024, std::pow(2.0, FFTAmplitude->value()), 0);
    // Copied before doFFT runs on the same workspace, so the readout keeps what DrawFFTLT left
    // there.
    spectrum_.copyFrom(ws_->iComp);
    QImage spec = planeToImage(fbmp).copy(0, 0, 512, 512);
    QPainter p(&spec);
    p.setPen(Qt::blue);
    // The circle is centred on the picture's top-left corner, so only a quarter of it shows; with
    // maxf 100 it meets the top edge at x 100.
    p.drawEllipse(QPoint(0, 0), maxf, maxf);
    p.drawLine(dx, 0, dx, 511);
    p.drawLine(0, dy, 511, dy);
    p.end();
    FFTImg->setImage(spec);
    bbmp.assign(abmp);
    doFFT(*ws_, abmp, bbmp, 512, 0, maxf, 3, 0);
    FilterImg->setImage(planeToImage(bbmp).copy(0, 0, 512, 512));
}

void TFFTForm::FFTImgMouseMove(QPoint pt) {
    const double r = std::hypot(double(pt.x()), double(pt.y()));
    StatusPanels[0]->setText(QString::number(pt.x()));
    StatusPanels[1]->setText(QString::number(pt.y()));
    StatusPanels[2]->setText(QString::number(r, 'f', 2));
    // Panel 3 is 1024 divided by the radius, e.g. 16.00 at radius 64; at the corner the radius is
    // 0 and a dash is shown instead.
    StatusPanels[3]->setText(r == 0 ? QStringLiteral("-") : QString::number(1024.0 / r, 'f', 2));
    const int side = spectrum_.side();
    // Outside the stored spectrum, and before any Draw, the amplitude reads 0; inside, it is the
    // magnitude of the complex value at row y, column x.
    const double a = pt.x() >= 0 && pt.y() >= 0 && pt.x() < side && pt.y() < side
                         ? std::hypot(spectrum_.at(pt.y(), pt.x()).r, spectrum_.at(pt.y(), pt.x()).i)
                         : 0.0;
    StatusPanels[4]->setText(QString::number(a, 'f', 6));
}

} // namespace taviron
