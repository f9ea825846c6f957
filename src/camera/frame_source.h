#pragma once
// A source of camera frames: a real V4L2 device or the simulated camera. The source runs its own
// capture thread while streaming and hands every frame to a sink on that thread; the sink copies
// what it needs (at most one requested frame and the latest picture for the live view) before
// the call returns. Every frame is 1280 x 1024 pixels of BGR bytes: larger device formats are
// cut out of the centre, mirror and flip are done in the copy when the device cannot do them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/plane.h"

namespace taviron::camera {

constexpr int FrameWidth = 1280;
constexpr int FrameHeight = 1024;

// One video format of a device (the capture mode).
struct VideoMode {
    uint32_t fourcc = 0; // pixel format of the device (V4L2 four-character code)
    int width = 0, height = 0;
    int bitCount = 0;
    double frameRate = 0, minFrameRate = 0, maxFrameRate = 0; // frames/s, 0 = unknown
    bool compressed = false;
};

// "%dx%dx%db" with width, height and bit count, then " (" + subtype + ")" for the known formats.
std::string modeString(const VideoMode& m);
// Equal format, width, height and bit count; frame rates are ignored.
bool isEqualModes(const VideoMode& a, const VideoMode& b);
// Four-character code as text ("BGR3").
std::string fourccText(uint32_t fourcc);

// The controls a source has.
struct ControlRange {
    bool present = false;
    int min = 0, max = 0, def = 0;
};
struct Controls {
    ControlRange exposure; // absolute exposure, 100 µs
    ControlRange gain;
    bool hflip = false, vflip = false;
};

// What the sink learns with a frame.
struct FrameInfo {
    uint64_t sequence = 0;
    int64_t timeUs = 0; // monotonic time of the exposure
    int shutter = 0, gain = 0;
    bool settled = true; // exposed after the last control change took effect
};

// A frame as the device delivered it, before the copy: the 1280 x 1024 window starts at
// (x0, y0) of the delivered picture; mirror and flip still to be done by the copy.
struct FrameView {
    const uint8_t* data = nullptr;
    size_t stride = 0;
    int width = 0, height = 0; // of the delivered picture
    int x0 = 0, y0 = 0;
    bool mirror = false, flip = false;
};

// Copies the frame window of a view into dst (1280 x 1024, storage reused), mirroring and
// flipping as the view asks.
void copyFrame(const FrameView& v, Plane& dst);

enum class SourceFault {
    Dropped,    // a frame was lost (not delivered)
    BadFrame,   // a frame arrived but could not be used (short, unconvertible)
    DeviceLost, // the device went away; the stream has ended and the device is released
    Error,      // the stream ended for another reason; text says why
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // A usable frame, on the capture thread.
    virtual void frame(const FrameView& v, const FrameInfo& info) = 0;
    // A fault, on the capture thread.
    virtual void fault(SourceFault f, const std::string& text) = 0;
    // Whether a frame is wanted now (an unpaced simulated camera renders only then).
    virtual bool wantsFrame() const { return true; }
};

class FrameSource {
public:
    virtual ~FrameSource() = default;

    virtual std::string name() const = 0;
    virtual bool simulated() const { return false; }

    // Formats of the device; the current one; choosing one (not while streaming).
    virtual std::vector<VideoMode> modes() const = 0;
    virtual int modeIndex() const = 0;
    virtual bool setMode(int index, std::string& error) = 0;

    virtual Controls controls() const = 0;
    // Exposure and gain of the next frames (queued in order while streaming).
    virtual void setShutterGain(int shutter, int gain) = 0;
    virtual void setOrientation(bool mirror, bool flip) = 0;
    // Frame rate of the next start.
    virtual void setFrameRate(double fps) = 0;
    virtual void resetControls() = 0;
    // USB product id of the camera, 0 when unknown.
    virtual uint16_t model() const = 0;

    // Starts streaming into sink; false with error when the device cannot stream.
    virtual bool start(FrameSink* sink, std::string& error) = 0;
    // Stops streaming; returns within 250 ms; no sink call after it returns.
    virtual void stop() = 0;
    virtual bool streaming() const = 0;
    // Wakes the capture thread (a frame was requested).
    virtual void poke() {}

    // Log lines of the source (clamped controls, missing controls), on any thread.
    std::function<void(const std::string&)> log;
};

} // namespace taviron::camera
