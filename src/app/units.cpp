/*
 * Converts pixel measurements into stored metric values and into displayed values of the current
 * unit mode, scaled by PixelperInch. applyMode sets LUnits and DUnits, which only the displayed
 * conversions use, so it must run after a mode change before any displayed value is computed; the
 * stored conversions keep fixed metric factors.
 */
#include "app/units.h"

namespace taviron {

namespace {
constexpr double FftPoints = 1024.0;
// FFT bins count per 1024 points with 2.54 cm per inch; e.g. bin 100 at 43000 px/inch gives 100 *
// 43000 / 2600.96 ≈ 1653 L/cm.
constexpr double FftBinToLcm = 1024.0 * 2.54; // 2600.96
} // namespace

void Units::applyMode(int mode) {
    switch (mode) {
    case UM_INCH_MIL:
        SUnits = UM_INCH_MIL;
        LUnits = 1.0;
        DUnits = 1.0;
        break;
    case UM_INCH_MICRON:
        SUnits = UM_INCH_MICRON;
        LUnits = 1.0;
        DUnits = 25.4;
        break;
    default:
        SUnits = UM_METRIC;
        LUnits = 2.54;
        DUnits = 25.4;
        break;
    }
}

std::string Units::rulingUnit() const {
    return SUnits == UM_METRIC ? "L/cm" : "L/Inch";
}

std::string Units::lengthUnit() const {
    return SUnits == UM_INCH_MIL ? "mil" : "µm";
}

std::string Units::pixelPatternDefault() const {
    return SUnits == UM_METRIC ? "564" : "1432";
}

// E.g. a 10-pixel period at 43000 px/inch in metric mode: 43000 / (10 * 2.54) ≈ 1693 L/cm.
double Units::rulingDisplayed(double p) const {
    return PixelperInch / (p * LUnits);
}

double Units::lengthDisplayed(double l) const {
    return l * 1000.0 * DUnits / PixelperInch;
}

double Units::areaDisplayed(double a) const {
    const double f = DUnits / PixelperInch;
    return a * 1e6 * f * f;
}

double Units::rulingStored(double p) const {
    return PixelperInch / (p * 2.54);
}

double Units::lengthStored(double l) const {
    return l * 1000.0 * 25.4 / PixelperInch;
}

double Units::areaStored(double a) const {
    const double f = 25.4 / PixelperInch;
    return a * 1e6 * f * f;
}

double Units::frequencyLcm(double bin) const {
    return bin * PixelperInch / FftBinToLcm;
}

double Units::periodPixels(double bin) {
    return bin == 0 ? 0.0 : FftPoints / bin;
}

double Units::displayedRulingToLcm(double displayed) const {
    return displayed * LUnits / 2.54;
}

} // namespace taviron
