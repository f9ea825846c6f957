/*
 * Turns live frames into status readouts. liveFrame and calibrationFrame compute a sharpness
 * measure into the workbench, raise the running maximum and format the panel texts.
 * exposureIndicator and focusColour map counts and losses to colours. ActSharp, Maxsharp and
 * SharpRef on the workbench carry state from one frame to the next.
 */
#include "app/live_view.h"

#include "imaging/geometry.h"
#include "imaging/sharpness.h"

namespace taviron {

ExposureLight exposureIndicator(uint32_t ct255, double brf) {
    if (ct255 >= 100001) return ExposureLight::Red;
    if (ct255 == 0 && brf < 20) return ExposureLight::Red;
    if (ct255 != 0 || brf >= 35) return ExposureLight::Green;
    // This is reached only when no pixel is saturated and brf is from 20 up to below 35, for
    // example ct255 0 with brf 27.
    return ExposureLight::Yellow;
}

uint32_t focusColour(int v) {
    // For example, v 120 (a 12% loss) gives orange. A v of 30 or less, including gains (negative
    // v), gives green.
    if (v >= 151) return RgbRed;
    if (v >= 101) return RgbOrange;
    if (v >= 61) return RgbYellow;
    if (v >= 31) return RgbYellowGreen;
    return RgbGreen;
}

LiveReadout liveFrame(Workbench& wb, const Plane& frame, bool ismoving, bool varianzVisible,
                      uint64_t frames) {
    LiveReadout r;
    uint32_t ct255 = 0, ct = 0;
    double brf = 0, ri = 0, rs = 0;
    wb.ActSharp =
        GetCombinedSharpness(frame, TRect{50, 50, 50 + 1180, 50 + 924}, 0, ct255, ct, brf, ri, rs);
    r.exposure = exposureIndicator(ct255, brf);
    r.panel0 = QStringLiteral("#") + QString::number(frames);
    r.panel1 = QStringLiteral("b") + QString::number(roundEven(brf));
    r.panel2 = QStringLiteral("c") + QString::number(ct255);
    // A moving frame still updates ActSharp and the exposure texts but leaves the focus readout
    // empty.
    if (ismoving) {
        r.grey = true;
        return r;
    }
    if (wb.SharpRef != 0) {
        int v = 0;
        if (varianzVisible) {
            // Example: SharpRef 500 and ActSharp 450 give v = 100, which is shown as -100 and
            // coloured yellow.
            v = int(roundEven((wb.SharpRef - wb.ActSharp) * 1000 / wb.SharpRef));
            r.panelColour = focusColour(v);
        }
        r.varianz = QString::number(-v);
    } else {
        // Without a reference, the best sharpness so far is tracked, so varDiff is zero or
        // negative.
        if (wb.ActSharp > wb.Maxsharp) wb.Maxsharp = wb.ActSharp;
        r.varianz = QString::number(roundEven(wb.ActSharp / 10));
        if (varianzVisible)
            r.varDiff = QString::number(roundEven((wb.ActSharp - wb.Maxsharp) / 10));
    }
    return r;
}

CalibrationReadout calibrationFrame(Workbench& wb, const Plane& frame) {
    CalibrationReadout r;
    int count = 0, contrast = 0, br = 0;
    wb.ActSharp = GetVarianz(frame, wb.dbmp, 3, count, contrast, br, 220, 50, 8);
    if (wb.ActSharp > wb.Maxsharp) wb.Maxsharp = wb.ActSharp;
    r.sharp = QString::number(roundEven(wb.ActSharp)) + QStringLiteral("  ") +
              QString::number(roundEven(wb.ActSharp - wb.Maxsharp));
    r.brightness = QString::number(br);
    r.panel0 = QStringLiteral("#") + QString::number(count);
    r.panel1 = QStringLiteral("b") + QString::number(br);
    r.panel2 = QStringLiteral("c") + QString::number(contrast);
    return r;
}

} // namespace taviron
