#pragma once
// A V4L2 capture device (any UVC camera) as a frame source. Frames are asked from libv4l2 as
// BGR24 in 4 mmap buffers; the capture thread waits in poll() on the device and on an eventfd
// that stop() signals, applies queued control writes before each dequeue, and hands every frame
// to the sink. A device that goes away ends the stream and releases buffers and file.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera/device_ops.h"
#include "camera/frame_source.h"

namespace taviron::camera {

// A video capture node that streams (UVC metadata nodes and output nodes are left out).
struct V4l2Device {
    std::string path; // "/dev/video0"
    std::string name; // the card name the driver reports
};
std::vector<V4l2Device> listV4l2Devices(DeviceOps& ops);

class V4l2Source : public FrameSource {
public:
    V4l2Source(std::shared_ptr<DeviceOps> ops, V4l2Device dev);
    ~V4l2Source() override;

    // Opens the device, reads its formats and controls and selects the best 1280 x 1024 format;
    // false with a message when it cannot be opened or gives no image of that size.
    bool open(std::string& error);
    bool isOpen() const { return fd_ >= 0; }

    std::string name() const override { return dev_.name; }
    std::vector<VideoMode> modes() const override { return modes_; }
    int modeIndex() const override { return modeIndex_; }
    bool setMode(int index, std::string& error) override;
    Controls controls() const override { return controls_; }
    void setShutterGain(int shutter, int gain) override;
    void setOrientation(bool mirror, bool flip) override;
    void setFrameRate(double fps) override { fps_ = fps; }
    void resetControls() override;
    uint16_t model() const override;
    bool start(FrameSink* sink, std::string& error) override;
    void stop() override;
    bool streaming() const override { return streaming_; }

    // Window of the delivered picture that frames are cut from (centre of a larger format).
    int cropX() const { return x0_; }
    int cropY() const { return y0_; }
    double frameInterval() const { return intervalUs_ / 1e6; }

private:
    struct Ctl {
        uint32_t id = 0;
        bool present = false;
        int min = 0, max = 0, def = 0;
    };
    void readModes();
    void readControls();
    Ctl queryCtl(uint32_t id);
    void queue(uint32_t id, int value);
    void writeNow(uint32_t id, int value);
    void writeQueued();
    void releaseBuffers();
    void closeDevice();
    void run();
    void say(const std::string& s) const {
        if (log) log(s);
    }

    std::shared_ptr<DeviceOps> ops_;
    V4l2Device dev_;
    int fd_ = -1;
    int wakeFd_ = -1;
    std::vector<VideoMode> modes_;
    int modeIndex_ = -1;
    Controls controls_;
    Ctl expAuto_, expAbs_, gain_, autoGain_, awb_, hflip_, vflip_;
    double fps_ = 15;
    int64_t intervalUs_ = 66667;
    int width_ = 0, height_ = 0, x0_ = 0, y0_ = 0;
    size_t stride_ = 0, frameBytes_ = 0;
    bool swMirror_ = false, swFlip_ = false;
    int shutter_ = 14, gainValue_ = 80;

    struct Buffer {
        void* ptr = nullptr;
        size_t len = 0;
    };
    std::vector<Buffer> buffers_;
    std::thread thread_;
    std::atomic<bool> streaming_{false};
    FrameSink* sink_ = nullptr;

    std::mutex m_; // queued control writes and the settings they carry
    std::vector<std::pair<uint32_t, int>> writes_;
    int64_t lastChangeUs_ = 0; // capture thread: time of the last control write
};

} // namespace taviron::camera
