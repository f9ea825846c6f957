/*
 * Holds the texts of the shutter indexes and maps an index to a frame rate, to seconds and to 100
 * µs exposure units, the last two through the IMBR brightness table.
 */
#include "camera/shutter.h"

#include <algorithm>
#include <cmath>

#include "imaging/combine.h"

namespace taviron::camera {

const std::array<const char*, ShutterCount> ITStrings{
    "1/2 second",    "1/4 second",    "2/15 second",   "1/15 second",  "1/20 second",
    "1/30 second",   "1/50 second",   "1/60 second",   "1/100 second", "1/120 second",
    "1/200 second",  "1/250 second",  "1/500 second",  "1/750 second", "1/1000 second",
    "1/2000 second", "1/3000 second", "1/4000 second", "1/5000 second"};

int clampShutter(int shutter) {
    return std::clamp(shutter, 0, ShutterCount - 1);
}
int clampGain(int gain) {
    return std::clamp(gain, 0, 255);
}

// Has no clamp, unlike the other mappings: any index outside 0 to 2, negative ones included, gets
// 15.
int shutterFrameRate(int shutter) {
    switch (shutter) {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 7;
    default:
        return 15;
    }
}

double shutterSeconds(int shutter) {
    return 1.0 / IMBR[size_t(clampShutter(shutter))];
}

int shutterExposure100us(int shutter) {
    // Since IMBR is the reciprocal of the exposure time, 10000 / IMBR gives hundreds of
    // microseconds; max keeps a very short exposure at 1 rather than 0.
    return std::max(1, int(std::nearbyint(10000.0 / IMBR[size_t(clampShutter(shutter))])));
}

} // namespace taviron::camera
