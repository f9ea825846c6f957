#pragma once
// The readouts of a live frame: the focus measure with its readout and panel colour, the
// exposure indicator and the status texts. The window draws the frame, the centre line and the
// motion warning; this model decides what they say.

#include <QString>

#include <cstdint>
#include <optional>

#include "app/workbench.h"

namespace taviron {

enum class ExposureLight { Red, Yellow, Green };
// Red when saturated (ct255 above 100000) or dark (no saturated pixel and brf below 20), green
// when some pixels saturate or brf reaches 35, yellow in between.
ExposureLight exposureIndicator(uint32_t ct255, double brf);

// Colours as RGB.
constexpr uint32_t RgbRed = 0xFF0000, RgbOrange = 0xFF8032, RgbYellow = 0xFFFF32,
                   RgbYellowGreen = 0x80FF32, RgbGreen = 0x32FF32;
// Colour of the sharpness panel for v, the loss against the reference in tenths of a percent.
uint32_t focusColour(int v);

struct LiveReadout {
    ExposureLight exposure = ExposureLight::Yellow;
    bool grey = false;                   // the sample moves: the readout is drawn grey, unchanged
    std::optional<QString> varianz;      // Varianzlabel text (nothing when grey)
    std::optional<QString> varDiff;      // VarDiffLabel text; nothing = hidden
    std::optional<uint32_t> panelColour; // SharpPanel colour; nothing = button face
    QString panel0, panel1, panel2;      // status panels 0..2
};

// A live frame outside the Calibration page: the combined sharpness over 1180 x 924 pixels at
// (50, 50) into wb.ActSharp (and Maxsharp), the readouts. frames counts the live frames since
// the Preview command; varianzVisible tells whether the readout is shown.
LiveReadout liveFrame(Workbench& wb, const Plane& frame, bool ismoving, bool varianzVisible,
                      uint64_t frames);

struct CalibrationReadout {
    QString sharp, brightness;      // Sharplabel, BRLabel
    QString panel0, panel1, panel2; // "#" count, "b" brightness, "c" contrast
};
// A live frame on the Calibration page: the spread measure (GetVarianz) into wb.ActSharp; dbmp
// receives the frame with the spread map.
CalibrationReadout calibrationFrame(Workbench& wb, const Plane& frame);

} // namespace taviron
