#include "app/view_spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/fft.h"

namespace taviron {

Plane spectrumDetail(FftWorkspace& ws, const Plane& dbmp, int position, double& structure) {
    constexpr int N = 1024, X0 = 128, D = 200, Off = 412;
    structure = 0;
    Plane square(N, N);
    const int w = std::min(N, std::max(0, dbmp.width() - X0));
    const int h = std::min(N, dbmp.height());
    for (int y = 0; y < h; ++y) std::memcpy(square.row(y), dbmp.row(y) + 3 * X0, size_t(w) * 3);
    Plane spec;
    drawFFT(ws, square, spec, N, structure, std::pow(2.0, -position), 1);
    Plane detail(D, D);
    for (int y = 0; y < D && Off + y < spec.height(); ++y)
        for (int x = 0; x < D && Off + x < spec.width(); ++x)
            for (int b = 0; b < 3; ++b) detail.at(x, y, b) = spec.at(Off + x, Off + y, b);
    return detail;
}

} // namespace taviron
