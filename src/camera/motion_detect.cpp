/*
 * Implements the frame-difference detector. feed walks a frame row by row through motionProc,
 * which counts changed pixels, sums bytes for lightness, keeps each pixel as the new reference and
 * writes each pixel's change into the mask. feed then turns the count into motion begin and end
 * events, timed by the injected millisecond clock, or by steady_clock when none is given. A change
 * of size rebuilds the reference and the mask through setSize, so the first frame of a new size is
 * compared with zeros. TMotionDetect_bmp adds Plane input, an initialize pass that loads the
 * reference without events through the init flag, and getImage, which paints the mask onto a
 * plane.
 */
#include "camera/motion_detect.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>

namespace taviron::camera {

TMotionDetect::TMotionDetect(Clock clock) : clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
}

void TMotionDetect::setTolerance(uint64_t v) {
    // The lower bound is 10 and the upper bound is the largest int32 value, so the setting always
    // fits the uint32_t field.
    fTolerance = uint32_t(std::clamp<uint64_t>(v, 10, 2147483647u));
}
void TMotionDetect::setSensivity(int v) {
    fSensivity = uint8_t(std::clamp(v, 1, 255));
}
void TMotionDetect::setDetectionSecs(int v) {
    fDetectionSecs = uint8_t(std::clamp(v, 1, 5));
}
void TMotionDetect::setPixelFormat(int pf) {
    // res follows the format because the enum values equal the bytes per pixel (pf24bit is 3).
    fPixelFormat = (pf == pf8bit || pf == pf16bit || pf == pf24bit || pf == pf32bit) ? pf : pf24bit;
    res = fPixelFormat;
}

void TMotionDetect::reset() {
    hasMotion = false;
    value = 0;
    lightness = 0;
    maxDiff = 0;
}

void TMotionDetect::setSize(int w, int h) {
    // Clears the results and zero-fills both buffers, so the next frame is compared with an
    // all-zero reference.
    reset();
    fWidth = uint16_t(std::clamp(w, 0, 65535));
    fHeight = uint16_t(std::clamp(h, 0, 65535));
    const size_t px = size_t(fWidth) * fHeight;
    pMotionMask.clear();
    pLastFrame.clear();
    // On allocation failure both buffers stay empty, and feed and getImage then return false.
    try {
        pMotionMask.assign(px, 0);
        pLastFrame.assign(px * size_t(res), 0);
    } catch (const std::bad_alloc&) {
        pMotionMask.clear();
        pLastFrame.clear();
    }
}

void TMotionDetect::motionBegin() {
    // No event fires while initialize loads the reference, and none fires again while a period is
    // still open.
    if (hasMotion || init) return;
    hasMotion = true;
    // The period cannot end before this tick: with 3 detection seconds and a clock at 10000 ms,
    // endTick is 13000.
    endTick = now() + int64_t(fDetectionSecs) * 1000;
    if (onMotionBegin) onMotionBegin();
}

void TMotionDetect::motionEnd() {
    if (!hasMotion) return;
    hasMotion = false;
    if (onMotionEnd) onMotionEnd();
}

void TMotionDetect::motionProc(const uint8_t* p, int n, uint8_t*& last, uint8_t*& mask) {
    const int sens = fSensivity;
    // With smMotionNew, a pixel that passed the sensitivity in both this frame and the previous
    // one is written into the mask as 0, so only newly moving pixels show.
    const bool useMask = fShowMask != smNone, onlyNew = fShowMask == smMotionNew;
    // Starts from maxDiff, which feed sets to 0, so after the last row it holds the largest change
    // in the whole frame.
    int md = maxDiff;
    uint32_t changed = 0;
    uint64_t sum = 0;
    uint8_t* l = last;
    uint8_t* mk = mask;
    if (res == 3) { // the camera's pixels: the common case, kept tight
        for (int x = 0; x < n; ++x, p += 3, l += 3) {
            const int d0 = std::abs(int(p[0]) - int(l[0]));
            const int d1 = std::abs(int(p[1]) - int(l[1]));
            const int d2 = std::abs(int(p[2]) - int(l[2]));
            int d = std::max(d0, std::max(d1, d2));
            sum += unsigned(p[0]) + p[1] + p[2];
            l[0] = p[0];
            l[1] = p[1];
            l[2] = p[2];
            md = std::max(md, d);
            // A pixel counts once however many of its bytes changed: with sensitivity 32, a change
            // of (5, 40, 0) counts and (31, 31, 31) does not.
            changed += d >= sens;
            if (useMask) {
                if (onlyNew && d >= sens && mk[x] >= sens) d = 0;
                mk[x] = uint8_t(d);
            }
        }
    } else {
        for (int x = 0; x < n; ++x) {
            int d = 0;
            for (int b = 0; b < res; ++b) {
                d = std::max(d, std::abs(int(p[b]) - int(l[b])));
                l[b] = p[b];
                sum += p[b];
            }
            p += res;
            l += res;
            md = std::max(md, d);
            changed += d >= sens;
            if (useMask) {
                if (onlyNew && d >= sens && mk[x] >= sens) d = 0;
                mk[x] = uint8_t(d);
            }
        }
    }
    // Stored after each row so that later rows can raise it further; it fits a byte because no
    // difference exceeds 255.
    maxDiff = uint8_t(md);
    vl += changed;
    if (fDetectLightness) lh += sum;
    // Moves both pointers on by exactly one packed row, which keeps them in step across calls;
    // only the source rows use a stride.
    last = l;
    mask += n;
}

bool TMotionDetect::feed(const MotionFrame& f) {
    if (f.width != fWidth || f.height != fHeight) setSize(f.width, f.height);
    // Takes the new size before the format check; frames smaller than 2 x 2 are refused.
    if (f.format != fPixelFormat || f.width < 2 || f.height < 2 || !f.data) return false;
    if (pLastFrame.empty() || pMotionMask.empty()) return false; // buffers could not be made
    maxDiff = 0;
    vl = 0;
    lh = 0;
    uint8_t* last = pLastFrame.data();
    uint8_t* mask = pMotionMask.data();
    for (int y = 0; y < f.height; ++y)
        motionProc(f.data + f.stride * size_t(y), f.width, last, mask);
    value = vl;
    // Mean byte value: for a 1280 x 1024 frame of 24 bits, lh is divided by 3932160.
    lightness = uint8_t(lh / (uint64_t(f.width) * f.height * res));
    // A frame that begins a period cannot end it in the same call, because endTick lies at least
    // 1000 ms past now().
    if (!hasMotion && value >= fTolerance) motionBegin();
    // A quiet frame ends the period only after the clock has passed endTick; busy frames keep the
    // period open for as long as they last.
    if (hasMotion && value < fTolerance && now() > endTick) motionEnd();
    return true;
}

void TMotionDetect_bmp::initialize(const MotionFrame& f) {
    // With init set, motionBegin returns early, so the frame only fills the reference; reset then
    // drops the value and lightness that frame produced.
    init = true;
    feedFrame(f);
    init = false;
    reset();
}

bool TMotionDetect_bmp::feedFrame(const MotionFrame& f) {
    return feed(f);
}

bool TMotionDetect_bmp::feedFrame(const Plane& bmp) {
    if (!feedFrame(motionFrame(bmp))) return false;
    if (onFeedFrame) onFeedFrame(bmp);
    return true;
}

bool TMotionDetect_bmp::getImage(Plane& bmp, bool /*rePaint*/) {
    if (fWidth < 2 || fHeight < 2 || pLastFrame.empty()) return false;
    if (fPixelFormat != pf24bit) return false; // a plane holds 24-bit pixels only
    // Copies the stored frame in only when bmp has to be resized; a plane that already has the
    // right size keeps its own pixels and only gets the mask painted over them.
    if (bmp.width() != fWidth || bmp.height() != fHeight) {
        bmp.resize(fWidth, fHeight);
        const size_t rowBytes = size_t(fWidth) * 3;
        for (int y = 0; y < fHeight; ++y)
            std::copy_n(pLastFrame.data() + rowBytes * y, rowBytes, bmp.row(y));
    }
    if (fShowMask != smNone && !pMotionMask.empty()) {
        const uint8_t* m = pMotionMask.data();
        for (int y = 0; y < fHeight; ++y) {
            uint8_t* p = bmp.row(y);
            for (int x = 0; x < fWidth; ++x, ++m, p += 3) {
                // Tests strictly above the sensitivity, while motionProc counts changes equal to
                // it, so such a pixel is counted but not drawn red; byte 2 is red in BGR order.
                if (*m > fSensivity) {
                    p[2] = uint8_t(std::min(p[2] + *m, 255));
                    p[1] = 0;
                    p[0] = 0;
                } else if (fShowMask == smFullMask) {
                    p[2] = 0;
                    p[1] = uint8_t(std::min(p[1] + *m, 255));
                    p[0] = 0;
                }
            }
        }
    }
    if (onGetImage) onGetImage(bmp);
    return true;
}

} // namespace taviron::camera
