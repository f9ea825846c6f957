#pragma once
// Image scale and unit modes. The record stores metric values; the unit mode decides what the
// windows, reports and result lines display. Every procedure takes the Units it works with, so
// two analyses with different scales never meet.

#include <string>

namespace taviron {

// Unit modes as offered by the settings window ("mm / µm", "Inch / mil", "Inch / µm").
enum UnitMode : int {
    UM_METRIC = 0,     // L/cm and µm
    UM_INCH_MIL = 1,   // L/Inch and mil
    UM_INCH_MICRON = 2 // L/Inch and µm
};

constexpr double DefaultPixelperInch = 43000.0;

struct Units {
    double PixelperInch = DefaultPixelperInch; // image scale, pixels per inch of the object plane
    int SUnits = UM_METRIC;                    // unit mode 0, 1 or 2
    double LUnits = 2.54;                      // lines per inch -> displayed ruling unit
    double DUnits = 25.4;                      // thousandths of an inch -> displayed length unit
    int Digits = 2;                            // decimal places of displayed values (1..3)

    // Sets SUnits, LUnits and DUnits for a mode. A mode outside 0..2 selects mode 0.
    void applyMode(int mode);

    // Unit texts of the current mode.
    std::string rulingUnit() const;          // "L/cm" or "L/Inch"
    std::string lengthUnit() const;          // "µm" or "mil"
    std::string pixelPatternDefault() const; // "564" or "1432" (the same pattern in L/cm, L/Inch)

    // --- pixels to displayed values (unit mode applied)
    double rulingDisplayed(double periodPixels) const; // PixelperInch / (p * LUnits)
    double lengthDisplayed(double pixels) const;       // l * 1000 * DUnits / PixelperInch
    double areaDisplayed(double pixels) const;         // a * 1e6 * (DUnits / PixelperInch)^2

    // --- pixels to stored (metric) values of TMessung
    double rulingStored(double periodPixels) const; // lines per cm
    double lengthStored(double pixels) const;       // µm
    double areaStored(double pixels) const;         // µm²

    // Frequency of an FFT peak at bin m of a 1024-point transform, lines per cm, and its
    // period in pixels. Bin 0 (no peak) gives 0 for both.
    double frequencyLcm(double bin) const;
    static double periodPixels(double bin);

    // A displayed ruling (in the unit of the mode) back to lines per cm, e.g. the pixel pattern
    // edit that holds 564 (L/cm) or 1432 (L/Inch).
    double displayedRulingToLcm(double displayed) const;
};

} // namespace taviron
