#pragma once
// Focus readouts of the main window and the per-page sharpness reference: the operator saves the
// best focus measure reached in the live view ("Save Sharpness") together with the camera
// brightness, so that the same focus can be found again, and clears it ("Clear Sharpness").
//
// The reference lives in the page's key "SHARPLAMS", "SHARPPLATE", "SHARPSTRUCT" or "SHARPFILM"
// (a positive value is a reference) and the brightness in "BRLAMS", "BRPLATE", "BRSTRUCT" or
// "BRFILM", all in section "TAVIRON". The display pipeline writes its sharpening level into the
// same SHARP keys.

#include <QString>

#include <optional>

#include "app/workbench.h"
#include "config/config.h"
#include "config/profile.h"
#include "imaging/rect.h"

namespace taviron {

// The rectangle of 1180 x 924 pixels at (50, 50) that the focus measures look at.
inline constexpr TRect SharpRect{50, 50, 50 + 1180, 50 + 924};

// Focus measure of dbmp over SharpRect, channel 0 (the readouts of the four pages).
double FocusOfGreyPlane(const Plane& dbmp);
// The page's readout label: round(focus measure / 7).
int SharpReadout(const Workbench& wb);

// Configuration keys of the reference of a page; empty for pages without one.
QString sharpRefKey(int page);
QString sharpBrightnessKey(int page);

// What the window does after "Save Sharpness".
struct SaveSharpnessResult {
    bool saved = false; // a reference was taken: run the Preview command and show Varianzlabel
    QString error;      // the configuration file could not be written (the values are kept)
};

// Takes Maxsharp as the reference of the active page and writes it (rounded) with the camera
// brightness bar position. Nothing happens while a reference is set: a new one can only be saved
// after ClearSharpness.
SaveSharpnessResult SaveSharpness(Workbench& wb, Config& cfg, Profile& file, int brBarPosition);

// Writes 0 to the active page's reference key and forgets the reference. Returns false (error
// filled) when the file could not be written.
bool ClearSharpness(Workbench& wb, Config& cfg, Profile& file, QString* error = nullptr);

// Reads the active page's reference into SharpRef (other pages keep it). When the reference is
// positive the result is the camera brightness bar position saved with it.
std::optional<int> LoadSharpReference(Workbench& wb, const Config& cfg);

} // namespace taviron
