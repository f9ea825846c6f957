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

QImage spectrumDetail(const Plane&, int, double& structure) {
    structure = 0;
    return {};
}

TFFTForm::TFFTForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FFTForm"));
    setWindowTitle(QStringLiteral("FFT Analysis"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(makeLabel(this, "FrequenzLabel", QStringLiteral("frequency limit")));
    Frequenz = new QSpinBox(this);
    Frequenz->setObjectName(QStringLiteral("Frequenz"));
    Frequenz->setRange(0, 250);
    Frequenz->setValue(250);
    top->addWidget(Frequenz);
    top->addSpacing(16);
    top->addWidget(makeLabel(this, "AmplitudeLabel", QStringLiteral("amplitude")));
    FFTAmplitude = new QScrollBar(Qt::Horizontal, this);
    FFTAmplitude->setObjectName(QStringLiteral("FFTAmplitude"));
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
    connect(FFTAmplitude, &QScrollBar::valueChanged, this, [this] { Draw(obmp); });
    connect(DrawBtn, &QToolButton::clicked, this, [this] { Draw(obmp); });
    connect(FFTImg, &ClickLabel::moved, this, [this](QPoint p) { FFTImgMouseMove(p); });
}

void TFFTForm::setPeak(int f, int x, int y) {
    maxf = f;
    dx = x;
    dy = y;
    Frequenz->setValue(std::clamp(f, 0, 250));
}

void TFFTForm::Draw(const Plane& abmp) {
    obmp.assign(abmp);
    maxf = Frequenz->value();
    QImage filtered = planeToImage(abmp);
    if (!filtered.isNull())
        FilterImg->setImage(filtered.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QImage spec(512, 512, QImage::Format_RGB32);
    spec.fill(Qt::black);
    QPainter p(&spec);
    p.setPen(Qt::blue);
    p.drawEllipse(QPoint(0, 0), maxf, maxf);
    p.drawLine(dx, 0, dx, 511);
    p.drawLine(0, dy, 511, dy);
    p.end();
    FFTImg->setImage(spec);
}

void TFFTForm::FFTImgMouseMove(QPoint pt) {
    const double r = std::hypot(double(pt.x()), double(pt.y()));
    StatusPanels[0]->setText(QString::number(pt.x()));
    StatusPanels[1]->setText(QString::number(pt.y()));
    StatusPanels[2]->setText(QString::number(r, 'f', 2));
    StatusPanels[3]->setText(r == 0 ? QStringLiteral("-") : QString::number(1024.0 / r, 'f', 2));
}

} // namespace taviron
