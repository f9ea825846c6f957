/*
 * Builds two small pictures of the Structure page from the display image and gives planes a
 * fingerprint. spectrumDetail copies a 1024-wide square into the FFT workspace and crops the
 * spectrum's middle; darknessHistogramPicture counts byte 0 of every pixel into darkness bins.
 */
#include "app/view_spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QHashFunctions>
#include <QPainter>

#include <array>

#include "imaging/fft.h"

namespace taviron {

Plane spectrumDetail(FftWorkspace& ws, const Plane& dbmp, int position, double& structure) {
    constexpr int N = 1024, X0 = 128, D = 200, Off = 412;
    structure = 0;
    Plane square(N, N);
    // A plane narrower than 128 pixels gives width 0; one 1280 wide gives 1024.
    const int w = std::min(N, std::max(0, dbmp.width() - X0));
    const int h = std::min(N, dbmp.height());
    for (int y = 0; y < h; ++y)
        std::memcpy(square.row(y), dbmp.row(y) + 3 * X0, size_t(w) * 3);
    Plane spec;
    // The amplitude factor halves per step: position 3 gives 0.125.
    drawFFT(ws, square, spec, N, structure, std::pow(2.0, -position), 1);
    Plane detail(D, D);
    // The bounds keep the crop inside a spectrum smaller than 612 pixels.
    for (int y = 0; y < D && Off + y < spec.height(); ++y)
        for (int x = 0; x < D && Off + x < spec.width(); ++x)
            for (int b = 0; b < 3; ++b)
                detail.at(x, y, b) = spec.at(Off + x, Off + y, b);
    return detail;
}

} // namespace taviron

namespace taviron {

QImage darknessHistogramPicture(const Plane& dbmp) {
    constexpr int W = 105, H = 147, Bins = 101, Base = 130, Top = 128;
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    std::array<int64_t, Bins> hist{};
    for (int y = 0; y < dbmp.height(); ++y) {
        const uint8_t* row = dbmp.row(y);
        for (int x = 0; x < dbmp.width(); ++x)
            ++hist[size_t(100 - (row[3 * x] * 100 + 127) / 255)];
    }
    const int64_t most = *std::max_element(hist.begin(), hist.end());
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawRect(0, 0, W - 1, H - 1);
    if (most > 0)
        for (int i = 0; i < Bins; ++i) {
            // Rounded share of the fullest bin: half of most gives 64 pixels.
            const int h = int((hist[size_t(i)] * Top + most / 2) / most);
            if (h > 0) p.drawLine(i + 1, Base, i + 1, Base - h);
        }
    return img;
}

size_t planeFingerprint(const Plane& p) {
    if (p.empty()) return 0;
    // The hash covers row padding too and is seeded with the width; an empty plane gives 0.
    return qHashBits(p.data(), size_t(p.stride()) * size_t(p.height()), size_t(p.width()));
}

} // namespace taviron
