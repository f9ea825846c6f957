#pragma once
// The capture sequence: what each grabbed frame is for (VideoStatus), the exposure series of a
// Capture or ZERO command and its combination into the working plane. It runs on the window
// thread one frame at a time and reaches the camera through SequenceCamera, so that tests drive
// it with a fake camera and the program with the capture control.
//
// VideoStatus: 0 idle (frames ignored, nothing re-armed), 1 live view starting (frame discarded),
// 2 live view (frame shown), 5 and more a sequence counting down one per frame; at 5 the stored
// frames are aligned and combined and the status returns to 0.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "camera/frame_source.h"
#include "imaging/plane.h"
#include "imaging/rect.h"

namespace taviron::camera {

constexpr int SeqFrames = 19;                     // shutter indexes 0..18
constexpr uint32_t ProgressMoneyGreen = 0xC0DCC0; // RGB while frames are taken
constexpr uint32_t ProgressSkyBlue = 0xA6CAF0;    // RGB while the frames are combined

// Frames per shutter step (the configuration's wait value), kept within 1..5: 0 would divide by
// zero in the countdown and large values overflow it.
inline int clampWait(int w) {
    return w < 1 ? 1 : (w > 5 ? 5 : w);
}

// Milliseconds of the steady clock (the capture's tick count).
inline int64_t captureTicks() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the sequence needs of the camera and the window.
class SequenceCamera {
public:
    virtual ~SequenceCamera() = default;
    virtual void setShutterGain(int shutter, int gain) = 0;
    virtual bool captureFrame() = 0; // arms the one-frame handshake
    virtual bool previewing() const = 0;
    virtual void clearLog() = 0;
    virtual void log(const std::string& line) = 0;
    virtual void progress(int position) = 0; // 0..100
    virtual void progressColour(uint32_t rgb) = 0;
};

enum class StartResult { Started, Busy, NotPreviewing };

class CaptureSequence {
public:
    // status: where VideoStatus lives (the camera control's field); the sequence's own when null.
    explicit CaptureSequence(SequenceCamera& cam, int* status = nullptr);

    int& VideoStatus;
    std::array<Plane, SeqFrames> bmpscan; // allocated at the first store, then reused
    int bmpcount = 0;
    std::array<TPoint, SeqFrames> DeltaPos{};
    int IMGSWITCH = 2, FIRSTIMG = 0, NUMIMG = 0, GGain = 80;

    // A sequence is running (a further request is refused).
    bool busy() const { return VideoStatus >= 3; }

    // Starts a series over shutter indexes von..bis with Switch frames per step (clamped to
    // 1..5); gainShown is the gain written into the first log line. Refused, changing nothing,
    // while a sequence runs or when the camera is not previewing.
    StartResult StartCapture(int von, int bis, int Switch, int gainShown);
    // Starts the live view: the next frame is discarded, the ones after it shown.
    void startLive() { VideoStatus = 1; }
    void stop() { VideoStatus = 0; }

    // The handshake's frame (dispatch by VideoStatus). Frames of the wrong size or format are
    // dropped without counting and the next one is requested.
    void gCapBitmapGrabbed(const Plane& frame, const FrameInfo& info);

    // A requested frame is overdue: a running sequence is abandoned (status 0, progress 0,
    // nothing combined); true when a sequence was abandoned.
    bool stalled();

    // Aligns and combines the stored frames into ibmp; returns maxbr.
    uint32_t combine(Plane& ibmp, uint32_t& avgbr, uint32_t& minbr, uint32_t& maxbr);

    // --- window hooks
    std::function<void(const Plane&)> PreviewImage; // a live frame
    // The series is complete; the hook combines (combine) and converts. bmpcount frames.
    std::function<void()> Capture;

private:
    void store(const Plane& frame, const FrameInfo& info);
    void nextShutterStep();

    SequenceCamera& cam_;
    int ownStatus_ = 0;
};

} // namespace taviron::camera

#include "camera/camera_control.h"

namespace taviron::camera {

// The sequence's camera in the program: the camera control and the capture control; the log and
// the progress bar belong to the windows.
class ControlledCamera : public SequenceCamera {
public:
    explicit ControlledCamera(CameraControl& c) : control(c) {}
    void setShutterGain(int shutter, int gain) override { control.SetShutterGain(shutter, gain); }
    bool captureFrame() override { return control.gCap.CaptureFrame(); }
    bool previewing() const override { return control.gCap.Previewing(); }
    void clearLog() override {
        if (onClearLog) onClearLog();
    }
    void log(const std::string& line) override {
        if (onLog) onLog(line);
    }
    void progress(int position) override {
        if (onProgress) onProgress(position);
    }
    void progressColour(uint32_t rgb) override {
        if (onProgressColour) onProgressColour(rgb);
    }

    CameraControl& control;
    std::function<void()> onClearLog;
    std::function<void(const std::string&)> onLog;
    std::function<void(int)> onProgress;
    std::function<void(uint32_t)> onProgressColour;
};

} // namespace taviron::camera
