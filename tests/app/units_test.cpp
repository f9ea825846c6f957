/*
 * Checks the unit modes and their conversions. applyUnitMode sets the scale factors, unit texts
 * and default pixel pattern of a Units, and writes the unit texts into the named result labels.
 * The conversion methods turn pixel periods, lengths, areas and FFT bins into shown or stored
 * values for the current mode.
 */
#include <gtest/gtest.h>

#include "app/result_labels.h"
#include "app/units.h"
#include "app/value_text.h"

namespace taviron {
namespace {

TEST(Units_Mode, tableOfModes) {
    struct Case {
        int mode;
        int sunits;
        double l, d;
        const char *ruling, *length, *pattern;
    };
    // Modes 7 and -1 must give exactly the row of mode 0.
    const Case cases[] = {
        {0, 0, 2.54, 25.4, "L/cm", "\xC2\xB5m", "564"},
        {1, 1, 1, 1, "L/Inch", "mil", "1432"},
        {2, 2, 1, 25.4, "L/Inch", "\xC2\xB5m", "1432"},
        {7, 0, 2.54, 25.4, "L/cm", "\xC2\xB5m", "564"}, // unknown mode: metric
        {-1, 0, 2.54, 25.4, "L/cm", "\xC2\xB5m", "564"},
    };
    for (const Case& c : cases) {
        Units u;
        u.applyMode(1); // start from another mode so every field must be set
        ResultLabels labels;
        applyUnitMode(c.mode, u, labels);
        EXPECT_EQ(u.SUnits, c.sunits) << c.mode;
        EXPECT_DOUBLE_EQ(u.LUnits, c.l) << c.mode;
        EXPECT_DOUBLE_EQ(u.DUnits, c.d) << c.mode;
        EXPECT_EQ(u.rulingUnit(), c.ruling);
        EXPECT_EQ(u.lengthUnit(), c.length);
        EXPECT_EQ(u.pixelPatternDefault(), c.pattern);
        // Each of the six ruling labels must read the case's ruling unit, and each of the six
        // length labels its length unit.
        for (const char* n : {"LCMlabelMask", "LCMLabelPlate", "LCMLabelFilm", "StructLCMLabel",
                              "PixelPatternLabel", "PixelPatternPlateLabel"})
            EXPECT_EQ(labels.text(n), c.ruling) << n;
        for (const char* n : {"DDPlateUnit", "DDFilmUnit", "StdPlateUnit", "LWMicronsLabel",
                              "FilmLWMicronsLabel", "FLineWidthUnit"})
            EXPECT_EQ(labels.text(n), c.length) << n;
    }
}

TEST(Units_Conversion, rulingOfAGridPeriod) {
    Units u; // 43000 pixels per inch
    u.applyMode(UM_INCH_MIL);
    // 43000 pixels per inch over a 30-pixel period is 1433.33 lines per inch. The stored ruling is
    // per cm whatever the mode: 1433.33 / 2.54 = 564.30.
    EXPECT_EQ(SetVal(2, u.rulingDisplayed(30)), "1433.33");
    EXPECT_EQ(SetVal(2, u.rulingStored(30)), "564.30");
    u.applyMode(UM_METRIC);
    EXPECT_DOUBLE_EQ(u.rulingDisplayed(30), u.rulingStored(30));
    // a 50 L/cm target has a period of 338.6 pixels
    EXPECT_NEAR(43000 / (50 * 2.54), 338.58, 0.01);
    // The reverse case: a period of 338.58 pixels must give back 50 L/cm.
    EXPECT_NEAR(u.rulingStored(338.58), 50.0, 1e-3);
}

TEST(Units_Conversion, lengthAndAreaPerMode) {
    Units u;
    u.PixelperInch = 25400; // one pixel = 1 µm = 1/25.4 mil
    EXPECT_DOUBLE_EQ(u.lengthStored(10), 10);
    EXPECT_DOUBLE_EQ(u.areaStored(10), 10);
    u.applyMode(UM_INCH_MIL);
    // Lengths shown in mil divide by 25.4 (254 gives 10), and areas divide by 25.4 squared, which
    // is 645.16.
    EXPECT_DOUBLE_EQ(u.lengthDisplayed(254), 10);
    EXPECT_NEAR(u.areaDisplayed(645.16), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(u.lengthStored(254), 254); // stored stays µm
    u.applyMode(UM_INCH_MICRON);
    EXPECT_DOUBLE_EQ(u.lengthDisplayed(254), 254);
    EXPECT_DOUBLE_EQ(u.areaDisplayed(4), 4);
}

TEST(Units_Conversion, fftBinFrequencyAndPeriod) {
    Units u;
    EXPECT_NEAR(u.frequencyLcm(34), 34 * 43000 / 2600.96, 1e-9);
    EXPECT_DOUBLE_EQ(Units::periodPixels(32), 32);
    // A zero bin must give a zero period.
    EXPECT_EQ(Units::periodPixels(0), 0);
    u.applyMode(UM_INCH_MIL);
    // 1432 lines per inch over 2.54 is 563.78 L/cm. In metric mode the value passes through
    // unchanged.
    EXPECT_NEAR(u.displayedRulingToLcm(1432), 563.78, 0.01);
    u.applyMode(UM_METRIC);
    EXPECT_DOUBLE_EQ(u.displayedRulingToLcm(564), 564);
}

} // namespace
} // namespace taviron
