#pragma once
// The camera's shutter table: one index per exposure time, shared by every camera control, the
// capture series and the brightness table IMBR (the reciprocal of the exposure time).

#include <array>
#include <string>

namespace taviron::camera {

constexpr int ShutterCount = 19;

// Texts of the shutter indexes 0..18.
extern const std::array<const char*, ShutterCount> ITStrings;

// Frame rate written into the capture control whenever a shutter index is set: 2, 4 and 7
// frames per second for the three longest exposures, else 15.
int shutterFrameRate(int shutter);

// Exposure time of a shutter index in seconds (index clamped to 0..18).
double shutterSeconds(int shutter);

// Exposure time in the unit of V4L2's absolute exposure control (100 µs), rounded half to even;
// at least 1.
int shutterExposure100us(int shutter);

// Clamps a shutter index or a gain read from a key or a bar to its table.
int clampShutter(int shutter);
int clampGain(int gain);

} // namespace taviron::camera
