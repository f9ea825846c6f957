#pragma once
// Frame-difference motion detector of the live view. Each fed frame is compared byte by byte with
// the previous one; a pixel whose largest byte change reaches the sensitivity counts as changed,
// and a frame with at least `tolerance` changed pixels begins a motion period. A period lasts at
// least the detection seconds from its start and ends at the first quiet frame after that. The
// millisecond clock is injectable so that tests control time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/plane.h"

namespace taviron::camera {

enum TShowMask { smNone, smFullMask, smMotion, smMotionNew };
enum TPixelFormat { pf8bit = 1, pf16bit = 2, pf24bit = 3, pf32bit = 4 };

// A frame as the detector sees it: rows of width pixels of `format` bytes each.
struct MotionFrame {
    const uint8_t* data = nullptr;
    size_t stride = 0;
    int width = 0, height = 0;
    int format = pf24bit;
};
inline MotionFrame motionFrame(const Plane& p) {
    return {p.data(), p.stride(), p.width(), p.height(), pf24bit};
}

class TMotionDetect {
public:
    using Clock = std::function<int64_t()>; // milliseconds, monotonic
    explicit TMotionDetect(Clock clock = {});
    virtual ~TMotionDetect() = default;

    // --- settings (clamped when set)
    uint32_t tolerance() const { return fTolerance; }
    void setTolerance(uint64_t v);
    uint8_t sensivity() const { return fSensivity; }
    void setSensivity(int v);
    uint8_t detectionSecs() const { return fDetectionSecs; }
    void setDetectionSecs(int v);
    TShowMask showMask() const { return fShowMask; }
    void setShowMask(TShowMask m) { fShowMask = m; }
    bool detectLightness() const { return fDetectLightness; }
    void setDetectLightness(bool on) { fDetectLightness = on; }
    int pixelFormat() const { return fPixelFormat; }
    void setPixelFormat(int pf); // other values become pf24bit
    uint16_t width() const { return fWidth; }
    uint16_t height() const { return fHeight; }

    // --- results of the last frame
    bool hasMotion = false;
    uint8_t maxDiff = 0;
    uint32_t value = 0;
    uint8_t lightness = 0;

    std::function<void()> onMotionBegin, onMotionEnd;

    void reset();
    const std::vector<uint8_t>& motionMask() const { return pMotionMask; }

protected:
    virtual void setSize(int w, int h);
    virtual void motionBegin();
    virtual void motionEnd();
    // One row: n pixels of res bytes; last and mask point at the row in the last frame and mask.
    virtual void motionProc(const uint8_t* p, int n, uint8_t*& last, uint8_t*& mask);
    // Compares a frame with the last one and updates the results; false for a wrong format.
    bool feed(const MotionFrame& f);
    int64_t now() const { return clock_(); }

    int res = pf24bit;
    uint16_t fWidth = 0, fHeight = 0;
    std::vector<uint8_t> pLastFrame, pMotionMask;
    uint32_t fTolerance = 1000;
    uint8_t fSensivity = 32;
    uint8_t fDetectionSecs = 3;
    TShowMask fShowMask = smMotion;
    bool fDetectLightness = true;
    int fPixelFormat = pf24bit;
    int64_t endTick = 0;
    uint64_t lh = 0; // byte sum (wide: a 1280 x 1024 x 4 frame overflows 32 bits)
    uint32_t vl = 0;
    bool init = false;

private:
    Clock clock_;
};

class TMotionDetect_bmp : public TMotionDetect {
public:
    using TMotionDetect::TMotionDetect;

    std::function<void(const Plane&)> onFeedFrame;
    std::function<void(Plane&)> onGetImage;

    // Takes the frame as reference without events, then clears the results.
    void initialize(const MotionFrame& f);
    void initialize(const Plane& bmp) { initialize(motionFrame(bmp)); }
    virtual bool feedFrame(const MotionFrame& f);
    bool feedFrame(const Plane& bmp);
    // Gives bmp the detector's size (24-bit pixels only) and marks the changed pixels in it:
    // moving pixels red, with smFullMask the others green by their change.
    virtual bool getImage(Plane& bmp, bool rePaint = false);
};

} // namespace taviron::camera
