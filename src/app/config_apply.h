#pragma once
// Configuration values applied to the workbench's units and program values.

#include "app/units.h"
#include "config/config.h"
#include "config/profile.h"

namespace taviron {

// Reads the calibration keys of a configuration file: the image scale (0, no number, negative or
// not finite: 43000), the gain (below 10: 10) and the two edge weights (no number: 0).
void LoadCal(const Profile& inifile, Units& units, ProgramValues& values);

// Applies the keys read at activation: Digits (1..3, else 2), Gravurewidth (above 0, else 240),
// the unit mode, ShowSharp, the capture sequence table (range-checked) and WaitImg (0 or more,
// else 2).
void applyConfig(const Config& cfg, Units& units, ProgramValues& values);

} // namespace taviron
