/*
 * Runs the exposure series frame by frame. StartCapture sets the first shutter step and a
 * countdown in VideoStatus. Each grabbed frame is then stored, moves to the next shutter step or
 * only counts down, and at 5 the Capture hook runs and calls combine. VideoStatus is a reference
 * to the owner's int when one is given, so both see one status.
 */
#include "camera/capture_sequence.h"

#include <algorithm>

#include "imaging/combine.h"

namespace taviron::camera {

CaptureSequence::CaptureSequence(SequenceCamera& cam, int* status)
    : VideoStatus(status ? *status : ownStatus_), cam_(cam) {}

StartResult CaptureSequence::StartCapture(int von, int bis, int Switch, int gainShown) {
    if (busy()) return StartResult::Busy;
    if (!cam_.previewing()) return StartResult::NotPreviewing;
    von = std::clamp(von, 0, SeqFrames - 1);
    bis = std::clamp(bis, von, SeqFrames - 1);
    cam_.clearLog();
    bmpcount = 0;
    IMGSWITCH = clampWait(Switch);
    FIRSTIMG = von;
    NUMIMG = bis - von + 1;
    cam_.setShutterGain(von, GGain);
    cam_.log("0:" + std::to_string(von) + ":" + std::to_string(gainShown));
    // The countdown gives IMGSWITCH frames per step; a single step with IMGSWITCH 1 or 5 starts at
    // 5 directly. Example: von 2, bis 4, Switch 2 gives NUMIMG 3 and status 5 + 2 × 3 = 11.
    VideoStatus = (von == bis && 5 % IMGSWITCH == 0) ? 5 : 5 + IMGSWITCH * NUMIMG;
    cam_.captureFrame();
    cam_.progressColour(ProgressMoneyGreen);
    return StartResult::Started;
}

void CaptureSequence::store(const Plane& frame, const FrameInfo& info) {
    Plane& dst = bmpscan[size_t(bmpcount)];
    dst.assign(frame); // storage reused once allocated
    // A frame exposed before the step's shutter and gain took effect still counts (the
    // combination follows the series), but the operator learns to wait longer.
    if (!info.settled || info.shutter != FIRSTIMG + bmpcount || info.gain != GGain)
        cam_.log(std::to_string(bmpcount) + ": frame not settled, raise Wait");
    ++bmpcount;
}

void CaptureSequence::nextShutterStep() {
    cam_.setShutterGain(FIRSTIMG + bmpcount, GGain);
    cam_.log(std::to_string(bmpcount) + ":" + std::to_string(FIRSTIMG + bmpcount) + ":" +
             std::to_string(GGain));
}

void CaptureSequence::gCapBitmapGrabbed(const Plane& frame, const FrameInfo& info) {
    const int S = VideoStatus;
    if (S <= 0 || S == 3 || S == 4) return;
    if (frame.width() != FrameWidth || frame.height() != FrameHeight) {
        cam_.captureFrame(); // not a usable frame: ask for the next one, the countdown waits
        return;
    }
    if (S == 1) {
        cam_.captureFrame();
        VideoStatus = 2;
        return;
    }
    if (S == 2) {
        if (PreviewImage) PreviewImage(frame);
        // The handler may have changed the status (a command run from the live view).
        if (VideoStatus == 2) cam_.captureFrame();
        return;
    }
    // Continuing that example: at 11 nothing happens (no frame stored yet), 10, 8 and 6 store
    // shutters 2, 3 and 4, 9 and 7 set the next step one frame ahead, and 5 runs Capture. With
    // IMGSWITCH 1 each frame is stored and the next step set at once.
    const int s = IMGSWITCH;
    if (bmpcount < NUMIMG) {
        if (s == 1) {
            store(frame, info);
            if (S > 5 && bmpcount < NUMIMG) nextShutterStep();
        } else if (S % s == 0) {
            store(frame, info);
        } else if (S % s == s - 1 && bmpcount > 0 && S > 5) {
            nextShutterStep();
        }
    }
    // Capture reaches at most 90 and combine sets 100; for example, 2 of 3 frames stored shows 60.
    cam_.progress(NUMIMG > 0 ? bmpcount * 90 / NUMIMG : 0);
    if (S == 5) {
        cam_.progressColour(ProgressSkyBlue);
        VideoStatus = 0;
        if (Capture) Capture();
        return;
    }
    cam_.captureFrame();
    VideoStatus = S - 1;
}

bool CaptureSequence::stalled() {
    if (VideoStatus < 5) return false;
    VideoStatus = 0;
    bmpcount = 0;
    cam_.progress(0);
    return true;
}

uint32_t CaptureSequence::combine(Plane& ibmp, uint32_t& avgbr, uint32_t& minbr, uint32_t& maxbr) {
    // With no stored frame, ibmp, avgbr and minbr stay untouched and 0 is returned.
    const int n = std::clamp(bmpcount, 0, SeqFrames);
    if (n == 0) return maxbr = 0;
    std::span<const Plane> frames(bmpscan.data(), size_t(n));
    OverlayImgs(frames, DeltaPos, 128, 2, n);
    maxbr = KombinierenBR(ibmp, frames, avgbr, minbr, maxbr, DeltaPos, 2, n, FIRSTIMG, 0);
    cam_.progress(100);
    return maxbr;
}

} // namespace taviron::camera
