// The V4L2 source against a scripted fake device: format order and cut, control mapping,
// missing controls, a device removed mid-stream, a stream that stalls, short frames, and a device
// that cannot be opened. A last test runs on a real capture device when the machine has one.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "camera/camera_control.h"
#include "camera/v4l2_source.h"
#include "camera/video_capture.h"
#include "camera_fixture.h"

using namespace taviron;
using namespace taviron::camera;
using namespace taviron::camera::test;

namespace {

// Packs four characters into a V4L2 fourcc with the first character in the low byte, as the
// kernel's v4l2_fourcc macro does, so the fake's formats compare equal to the library's
// V4L2_PIX_FMT_ constants.
constexpr uint32_t fcc(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// One frame size of one pixel format. A fourcc may appear in several entries: format enumeration
// merges them, size enumeration walks them in list order, and each size gets one frame rate.
struct FakeFormat {
    uint32_t fourcc;
    bool compressed;
    int w, h;
    double fps;
};

// A scripted camera. Frames are always ready; their content is (x + 3y) mod 251 in every byte
// of the delivered picture, so a cut can be checked.
class FakeDevice : public DeviceOps {
public:
    // The default is a single YUYV mode at exactly 1280 x 1024. Tests that need other modes
    // replace the list before the source is opened.
    std::vector<FakeFormat> formats{{fcc("YUYV"), false, 1280, 1024, 15}};
    std::map<uint32_t, v4l2_queryctrl> ctrls;
    std::map<uint32_t, int> values;
    std::string card = "USB Camera";
    // When non-zero, open fails with this errno before any descriptor is counted, so openFds stays
    // where it was.
    int openErrno = 0;
    // Faults: after n dequeued frames the device is gone / stalls; frames shorter than asked.
    int goneAfter = -1, stallAfter = -1;
    bool shortFrames = false;

    // Taken by every DeviceOps call that touches the fake's state, since the capture thread and
    // the test thread both reach the device.
    std::mutex m;
    // openFds and mapped count opens and maps not yet undone, so a test can check that they return
    // to zero. dequeued counts successful DQBUFs; it drives goneAfter, stallAfter and the frame
    // sequence number.
    int openFds = 0, mapped = 0, dequeued = 0;
    int curW = 0, curH = 0;
    // bufs holds one byte vector per requested buffer. queued holds buffer indexes in QBUF order,
    // and DQBUF hands them out first in, first out.
    std::vector<std::vector<uint8_t>> bufs;
    std::vector<uint32_t> queued;
    bool streaming = false;

    // Replaces any earlier entry with the same id, which is how a test narrows the exposure range
    // of an existing control.
    void addCtrl(uint32_t id, int min, int max, int def) {
        v4l2_queryctrl q{};
        q.id = id;
        q.minimum = min;
        q.maximum = max;
        q.default_value = def;
        ctrls[id] = q;
    }

    // Every successful open returns the same descriptor, 7; no other call looks at the descriptor
    // it is given.
    int open(const std::string&, int) override {
        if (openErrno) return errno = openErrno, -1;
        std::lock_guard l(m);
        ++openFds;
        return 7;
    }
    int close(int) override {
        std::lock_guard l(m);
        --openFds;
        return 0;
    }
    // The offset is taken as a buffer index, matching QUERYBUF's m.offset = index, so the source
    // reads and writes the fake's own buffer storage.
    void* mmap(size_t, int, int, int, int64_t off) override {
        std::lock_guard l(m);
        ++mapped;
        return bufs[size_t(off)].data();
    }
    int munmap(void*, size_t) override {
        std::lock_guard l(m);
        --mapped;
        return 0;
    }
    // fds[0] stands for the device and fds[1] is a real descriptor polled with ::poll. When a
    // frame is ready, a wait of up to 10 ms paces delivery and still reports fds[1] if it fires.
    // Otherwise the device is reported idle and only fds[1] is waited on, for at most 20 ms.
    int poll(pollfd* fds, nfds_t, int timeoutMs) override {
        {
            std::lock_guard l(m);
            // The same condition that makes DQBUF answer EAGAIN, so a stalled device is never
            // reported readable.
            const bool stalled = stallAfter >= 0 && dequeued >= stallAfter;
            if (streaming && !queued.empty() && !stalled) {
                // about 100 frames/s; the stop signal still wins
                ::poll(fds + 1, 1, 10);
                fds[0].revents = POLLIN;
                return 1;
            }
        }
        fds[0].revents = 0;
        return ::poll(fds + 1, 1, std::min(timeoutMs, 20));
    }
    // A single node. readText answers only the USB product id path, which is why the source
    // reports model 0x0a1b; every other path reads as empty.
    std::vector<std::string> nodes() override { return {"/dev/video0"}; }
    std::string readText(const std::string& p) override {
        return p == "/sys/class/video4linux/video0/device/../idProduct" ? "0a1b\n" : "";
    }
    // Monotonic microseconds, split into the buffer timestamp below. For example, t = 3,250,000
    // gives tv_sec 3 and tv_usec 250000.
    int64_t nowUs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }

    int ioctl(int, unsigned long req, void* arg) override {
        std::lock_guard l(m);
        switch (req) {
        // capabilities includes V4L2_CAP_DEVICE_CAPS, so device_caps describes this node. That set
        // is video capture and streaming only, without the metadata capture bit carried by the
        // whole device.
        case VIDIOC_QUERYCAP: {
            auto* c = static_cast<v4l2_capability*>(arg);
            std::memset(c, 0, sizeof *c);
            std::strncpy(reinterpret_cast<char*>(c->card), card.c_str(), sizeof c->card - 1);
            c->capabilities = V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING |
                              V4L2_CAP_META_CAPTURE;
            c->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            return 0;
        }
        // Merges entries by (fourcc, compressed) in first-seen order. The five-entry list of the
        // mode test yields MJPG, YUYV, BGR3, and index 3 ends the enumeration with EINVAL.
        case VIDIOC_ENUM_FMT: {
            auto* f = static_cast<v4l2_fmtdesc*>(arg);
            std::vector<std::pair<uint32_t, bool>> fmts;
            for (const FakeFormat& ff : formats)
                if (std::find(fmts.begin(), fmts.end(), std::pair{ff.fourcc, ff.compressed}) ==
                    fmts.end())
                    fmts.push_back({ff.fourcc, ff.compressed});
            if (f->index >= fmts.size()) return errno = EINVAL, -1;
            f->pixelformat = fmts[f->index].first;
            f->flags = fmts[f->index].second ? V4L2_FMT_FLAG_COMPRESSED : 0;
            return 0;
        }
        // k counts only the entries of the asked format, so index n is that format's nth entry. In
        // the mode test, YUYV index 0 is 640x480, index 1 is 1600x1200 and index 2 is 1280x1024.
        case VIDIOC_ENUM_FRAMESIZES: {
            auto* s = static_cast<v4l2_frmsizeenum*>(arg);
            uint32_t k = 0;
            for (const FakeFormat& ff : formats)
                if (ff.fourcc == s->pixel_format && k++ == s->index) {
                    s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                    s->discrete = {uint32_t(ff.w), uint32_t(ff.h)};
                    return 0;
                }
            return errno = EINVAL, -1;
        }
        // Only index 0 answers, giving one interval of 1000 / (fps * 1000) seconds. At 15 fps that
        // is 1000/15000, which is 1/15 s.
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto* i = static_cast<v4l2_frmivalenum*>(arg);
            for (const FakeFormat& ff : formats)
                if (ff.fourcc == i->pixel_format && uint32_t(ff.w) == i->width &&
                    uint32_t(ff.h) == i->height && i->index == 0) {
                    i->type = V4L2_FRMIVAL_TYPE_DISCRETE;
                    i->discrete = {1000, uint32_t(ff.fps * 1000)};
                    return 0;
                }
            return errno = EINVAL, -1;
        }
        // The asked pixel format is ignored and BGR24 at 3 bytes per pixel is always returned. The
        // asked width and height are kept, and REQBUFS sizes its buffers from them.
        case VIDIOC_S_FMT: {
            auto* f = static_cast<v4l2_format*>(arg);
            f->fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
            f->fmt.pix.bytesperline = f->fmt.pix.width * 3;
            curW = int(f->fmt.pix.width);
            curH = int(f->fmt.pix.height);
            return 0;
        }
        case VIDIOC_QUERYCTRL: {
            auto* q = static_cast<v4l2_queryctrl*>(arg);
            const auto it = ctrls.find(q->id);
            if (it == ctrls.end()) return errno = EINVAL, -1;
            *q = it->second;
            return 0;
        }
        // Known controls accept any value unclamped, so a test reads back exactly what the source
        // sent. Unknown ids fail with EINVAL.
        case VIDIOC_S_CTRL: {
            auto* c = static_cast<v4l2_control*>(arg);
            if (!ctrls.count(c->id)) return errno = EINVAL, -1;
            values[c->id] = c->value;
            return 0;
        }
        case VIDIOC_S_PARM:
            return 0;
        // x runs over bytes, so x / 3 is the pixel column and all three bytes of a pixel hold
        // (column + 3 * row) mod 251. For example, pixel (2, 1) holds 5. Clearing queued means no
        // frame can be dequeued until buffers are queued again.
        case VIDIOC_REQBUFS: {
            auto* r = static_cast<v4l2_requestbuffers*>(arg);
            bufs.assign(r->count, std::vector<uint8_t>(size_t(curW) * curH * 3));
            for (auto& b : bufs)
                for (int y = 0; y < curH; ++y)
                    for (int x = 0; x < curW * 3; ++x)
                        b[size_t(y) * curW * 3 + x] = uint8_t((x / 3 + 3 * y) % 251);
            queued.clear();
            return 0;
        }
        // Reports the buffer's full size and its index as the map offset, which mmap above turns
        // back into the buffer.
        case VIDIOC_QUERYBUF: {
            auto* b = static_cast<v4l2_buffer*>(arg);
            b->length = uint32_t(bufs[b->index].size());
            b->m.offset = b->index;
            return 0;
        }
        case VIDIOC_QBUF:
            queued.push_back(static_cast<v4l2_buffer*>(arg)->index);
            return 0;
        case VIDIOC_STREAMON:
            streaming = true;
            return 0;
        case VIDIOC_STREAMOFF:
            streaming = false;
            return 0;
        // The gone check comes first, so with goneAfter 3 the fourth DQBUF fails with ENODEV even
        // while buffers are queued. With shortFrames, bytesused is 1000 bytes below the buffer
        // size. The sequence number is the count of frames dequeued before this one.
        case VIDIOC_DQBUF: {
            if (goneAfter >= 0 && dequeued >= goneAfter) return errno = ENODEV, -1;
            if (queued.empty() || (stallAfter >= 0 && dequeued >= stallAfter))
                return errno = EAGAIN, -1;
            auto* b = static_cast<v4l2_buffer*>(arg);
            b->index = queued.front();
            queued.erase(queued.begin());
            b->bytesused = uint32_t(bufs[b->index].size()) - (shortFrames ? 1000 : 0);
            b->sequence = uint32_t(dequeued++);
            const int64_t t = nowUs();
            b->timestamp.tv_sec = t / 1000000;
            b->timestamp.tv_usec = t % 1000000;
            return 0;
        }
        }
        // Any request not handled above fails with ENOTTY, the answer for an unsupported ioctl.
        return errno = ENOTTY, -1;
    }
};

class FakeV4l2 : public ::testing::Test {
protected:
    // Every fixture device has manual-capable exposure (auto 0..3, absolute 1..10000 with default
    // 156), gain 0..100 and automatic white balance. A test removes or replaces a control to try
    // the missing and narrow cases.
    void SetUp() override {
        app();
        dev = std::make_shared<FakeDevice>();
        dev->addCtrl(V4L2_CID_EXPOSURE_AUTO, 0, 3, 3);
        dev->addCtrl(V4L2_CID_EXPOSURE_ABSOLUTE, 1, 10000, 156);
        dev->addCtrl(V4L2_CID_GAIN, 0, 100, 32);
        dev->addCtrl(V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, 1);
    }
    // Capture control on the fake device (no simulated camera listed).
    void makeCapture() {
        // The registry lists the fake device with no simulated camera. The callbacks only count
        // and record, and each grabbed plane is copied into last for checking.
        cap = std::make_unique<TVideoCapture>(std::make_shared<DeviceRegistry>(dev, 0));
        cap->OnBitmapGrabbed = [this](const Plane& p, const FrameInfo&) {
            ++grabs;
            last.assign(p);
        };
        cap->OnMessage = [this](const std::string&, const std::string& t) {
            messages.push_back(t);
        };
        cap->OnLog = [this](const std::string& t) { logs.push_back(t); };
        cap->OnDeviceLost = [this] { ++lost; };
        cap->OnStalled = [this] { ++stalls; };
    }
    // Refreshes the device list so the fake appears, then starts the first entry. The tests read 2
    // as streaming with control, 1 as streaming without exposure or gain control, and 0 as not
    // streaming.
    int initCam(CameraControl& cc) {
        cap->GetVideoDevicesList(true);
        return cc.InitCam(0, cap->devices().at(0).DeviceNameInList, 0, 14, 80, false, false);
    }
    bool contains(const std::vector<std::string>& v, const std::string& s) {
        return std::any_of(v.begin(), v.end(),
                           [&](const std::string& x) { return x.find(s) != std::string::npos; });
    }

    std::shared_ptr<FakeDevice> dev;
    std::unique_ptr<TVideoCapture> cap;
    Plane last;
    int grabs = 0, lost = 0, stalls = 0;
    std::vector<std::string> messages, logs;
};

// The expected list puts the three 1280x1024 modes first (YUYV at 30, MJPG at 30, BGR3 at 15),
// then the larger 1600x1200 and last the 640x480. Mode 4, the small one, is refused with a message
// and the current mode stays at index 0.
TEST_F(FakeV4l2, ModesPutTheBest1280x1024FirstAndLargerOnesAreCut) {
    dev->formats = {{fcc("MJPG"), true, 1280, 1024, 30},
                    {fcc("YUYV"), false, 640, 480, 30},
                    {fcc("YUYV"), false, 1600, 1200, 15},
                    {fcc("YUYV"), false, 1280, 1024, 30},
                    {fcc("BGR3"), false, 1280, 1024, 15}};
    V4l2Source src(dev, {"/dev/video0", "USB Camera"});
    std::string err;
    ASSERT_TRUE(src.open(err)) << err;
    std::vector<std::string> order;
    for (const VideoMode& m : src.modes())
        order.push_back(modeString(m) + "@" + std::to_string(int(m.maxFrameRate)));
    EXPECT_EQ(order, (std::vector<std::string>{
                         "1280x1024x16b (YUY2)@30", "1280x1024x24b@30", "1280x1024x24b (RGB24)@15",
                         "1600x1200x16b (YUY2)@15", "640x480x16b (YUY2)@30"}));
    EXPECT_FALSE(src.setMode(4, err));
    EXPECT_NE(err.find("gives no image of at least 1280 x 1024 pixels"), std::string::npos);
    EXPECT_EQ(src.modeIndex(), 0); // refused: the format stays

    ASSERT_TRUE(src.setMode(3, err));
    // The larger picture is cut to its centre: (1600 - 1280) / 2 = 160 and (1200 - 1024) / 2 = 88.
    EXPECT_EQ(src.cropX(), 160);
    EXPECT_EQ(src.cropY(), 88);
    src.stop();

    // The delivered frame is the centre of the larger picture.
    dev->formats = {{fcc("YUYV"), false, 1600, 1200, 15}};
    makeCapture();
    CameraControl cc(*cap);
    ASSERT_EQ(initCam(cc), 2);
    ASSERT_TRUE(waitUntil([&] { return grabs > 0; }));
    // Output pixel (x, y) comes from fake pixel (x + 160, y + 88). For example, (0, 0) expects
    // (160 + 3 * 88) mod 251 = 424 - 251 = 173. The first corner, the last corner and one inner
    // point are checked.
    for (auto [x, y] : {std::pair{0, 0}, {1279, 1023}, {17, 900}})
        EXPECT_EQ(last.at(x, y, 1), uint8_t((x + 160 + 3 * (y + 88)) % 251)) << x << "," << y;
}

// A camera without a 1280 x 1024 mode is refused by name, and openFds back at 0 shows that its
// descriptor was closed again. An open failing with EACCES reports errno 13 and its system text.
TEST_F(FakeV4l2, SmallCamerasAndUnopenableDevicesAreRefusedWithAMessage) {
    dev->formats = {{fcc("YUYV"), false, 640, 480, 30}};
    V4l2Source small(dev, {"/dev/video0", "Tiny Cam"});
    std::string err;
    EXPECT_FALSE(small.open(err));
    EXPECT_EQ(err, "Tiny Cam gives no image of at least 1280 x 1024 pixels.");
    EXPECT_EQ(dev->openFds, 0);

    dev->openErrno = EACCES;
    V4l2Source locked(dev, {"/dev/video0", "USB Camera"});
    EXPECT_FALSE(locked.open(err));
    EXPECT_EQ(err, "Error 13 (Permission denied): Can't open video capture device /dev/video0!");
}

// Cases as (shutter, gain) to (exposure in 100 us units, device gain). Shutter 0 is 1/2 s, which
// is 5000; shutters 14, 13 and 18 give 10, 13 and 2. Gain 255, 128, 80 and 0 land on 100, 50, 31
// and 0. The out-of-range -3 and 999 behave like 0 and 255. Two shutters collapsing to exposure 2
// are reported in the log.
TEST_F(FakeV4l2, ControlsAreMappedOntoTheirRanges) {
    V4l2Source src(dev, {"/dev/video0", "USB Camera"});
    std::vector<std::string> lines;
    src.log = [&](const std::string& s) { lines.push_back(s); };
    std::string err;
    ASSERT_TRUE(src.open(err));
    struct Case {
        int shutter, gain, exposure, devGain;
    };
    for (Case c : {Case{14, 255, 10, 100}, Case{0, 0, 5000, 0}, Case{13, 128, 13, 50},
                   Case{18, 80, 2, 31}, Case{-3, 999, 5000, 100}}) {
        src.setShutterGain(c.shutter, c.gain);
        EXPECT_EQ(dev->values[V4L2_CID_EXPOSURE_ABSOLUTE], c.exposure) << c.shutter;
        EXPECT_EQ(dev->values[V4L2_CID_GAIN], c.devGain) << c.gain;
    }
    EXPECT_EQ(dev->values[V4L2_CID_EXPOSURE_AUTO], V4L2_EXPOSURE_MANUAL);
    EXPECT_EQ(dev->values[V4L2_CID_AUTO_WHITE_BALANCE], 0);
    EXPECT_TRUE(contains(lines, "1/4000 second and 1/5000 second both give exposure 2"));

    // A narrower exposure range clamps, and says so.
    dev->addCtrl(V4L2_CID_EXPOSURE_ABSOLUTE, 5, 2000, 100);
    V4l2Source narrow(dev, {"/dev/video0", "USB Camera"});
    narrow.log = src.log;
    ASSERT_TRUE(narrow.open(err));
    narrow.setShutterGain(0, 80);
    EXPECT_EQ(dev->values[V4L2_CID_EXPOSURE_ABSOLUTE], 2000);
    EXPECT_TRUE(contains(lines, "1/2 second: exposure 5000 x 100 us clamped to 2000"));

    // No hardware flip: mirror and flip are done in the copy.
    EXPECT_EQ(narrow.controls().hflip, false);
    EXPECT_EQ(narrow.model(), 0x0a1b);
}

// With gain removed, InitCam returns 1 and both logs name the missing control. Settings are then
// never sent (values stays empty), yet frames keep arriving.
TEST_F(FakeV4l2, WithoutExposureOrGainTheCameraIsNotControllable) {
    dev->ctrls.erase(V4L2_CID_GAIN);
    makeCapture();
    CameraControl cc(*cap);
    std::vector<std::string> ccLog;
    cc.log = [&](const std::string& s) { ccLog.push_back(s); };
    EXPECT_EQ(initCam(cc), 1);
    ASSERT_TRUE(waitUntil([&] { return contains(logs, "has no control for: gain"); }));
    EXPECT_TRUE(contains(ccLog, "no gain control"));
    // Frames still arrive at the device's own settings; the settings are not sent.
    dev->values.clear();
    cc.SetShutterSpeed(10, 80, false, false);
    EXPECT_TRUE(dev->values.empty());
    EXPECT_TRUE(waitUntil([&] { return grabs > 0; }));
}

// After three frames, DQBUF fails with ENODEV. Device loss is reported exactly once even after a
// further 100 ms. The descriptor is closed, every buffer is unmapped, preview ends and
// CaptureFrame is refused.
TEST_F(FakeV4l2, ARemovedDeviceIsReleasedAndToldOnce) {
    dev->goneAfter = 3;
    makeCapture();
    CameraControl cc(*cap);
    ASSERT_EQ(initCam(cc), 2);
    ASSERT_TRUE(waitUntil([&] { return lost > 0; }));
    spin(100);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(dev->openFds, 0);
    EXPECT_EQ(dev->mapped, 0);
    EXPECT_FALSE(cap->Previewing());
    EXPECT_FALSE(cap->CaptureFrame());
}

// The fake stops after two dequeues. Once the first frame has been grabbed, the frame asked for by
// CaptureFrame never arrives, and the 200 ms watchdog raises OnStalled while preview keeps
// running.
TEST_F(FakeV4l2, AStalledStreamRaisesTheStallEvent) {
    dev->stallAfter = 2;
    makeCapture();
    cap->setStallTimeout(200);
    CameraControl cc(*cap);
    ASSERT_EQ(initCam(cc), 2);
    ASSERT_TRUE(waitUntil([&] { return grabs > 0; }));
    spin(50);
    cap->CaptureFrame();
    ASSERT_TRUE(waitUntil([&] { return stalls > 0; }));
    EXPECT_EQ(grabs, 1);
    EXPECT_TRUE(cap->Previewing()); // a stall does not end the stream
}

// Every frame is 1000 bytes short, so none reaches OnBitmapGrabbed. After ten in a row the stream
// ends with exactly one message and all buffers are unmapped.
TEST_F(FakeV4l2, ShortFramesAreDroppedAndTenInARowEndTheStream) {
    dev->shortFrames = true;
    makeCapture();
    CameraControl cc(*cap);
    ASSERT_EQ(initCam(cc), 2);
    ASSERT_TRUE(waitUntil([&] { return !cap->Previewing(); }));
    EXPECT_EQ(grabs, 0);
    EXPECT_GE(cap->FramesDropped(), 10u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("10 bad frames in a row"), std::string::npos);
    EXPECT_EQ(dev->mapped, 0);
}

// Skips when the machine lists no V4L2 capture device, or when the first one cannot start. Only
// frames of exactly FrameWidth x FrameHeight count as grabs.
TEST(RealV4l2, StreamsFromACaptureDevice) {
    auto ops = systemDeviceOps();
    const auto devs = listV4l2Devices(*ops);
    if (devs.empty())
        GTEST_SKIP() << "no V4L2 capture device (/dev/video*) on this machine; connect a camera "
                        "or load v4l2loopback and feed it to run this test";
    app();
    TVideoCapture cap(std::make_shared<DeviceRegistry>(ops, 0));
    int grabs = 0;
    std::string msg;
    cap.OnBitmapGrabbed = [&](const Plane& p, const FrameInfo&) {
        grabs += p.width() == FrameWidth && p.height() == FrameHeight;
    };
    cap.OnMessage = [&](const std::string&, const std::string& t) { msg = t; };
    CameraControl cc(cap);
    cap.GetVideoDevicesList(true);
    const int status = cc.InitCam(0, cap.devices()[0].DeviceNameInList, 0, 14, 80, false, false);
    if (status == 0) GTEST_SKIP() << devs[0].name << " cannot stream 1280 x 1024: " << msg;
    EXPECT_TRUE(waitUntil([&] { return grabs > 0; }, 5000));
}

} // namespace

namespace {
// The copy of a frame window: cut, mirror and flip land every pixel where it belongs, corners
// included.
TEST(CopyFrame, CutsMirrorsAndFlipsExactly) {
    // The source is 20 columns and 6 rows larger than the 1280 x 1024 output. The b * 101 term
    // gives each channel its own value, so swapped channels are caught as well as misplaced
    // pixels.
    const int W = 1300, H = 1030;
    std::vector<uint8_t> src(size_t(W) * H * 3);
    auto px = [](int x, int y, int b) { return uint8_t((x * 3 + y * 7 + b * 101) % 256); };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int b = 0; b < 3; ++b)
                src[(size_t(y) * W + x) * 3 + b] = px(x, y, b);
    struct Case {
        bool mirror, flip;
    };
    Plane out;
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        // The stride is W * 3 bytes, and 10 and 3 are the window's left and top, as the
        // expected-source formula below uses them.
        const FrameView v{src.data(), size_t(W) * 3, W, H, 10, 3, c.mirror, c.flip};
        copyFrame(v, out);
        int wrong = 0;
        for (int y : {0, 1, 511, 1022, 1023})
            for (int x : {0, 1, 640, 1278, 1279})
                for (int b = 0; b < 3; ++b) {
                    // Mirroring reads the window right to left and flipping reads it bottom to
                    // top. For example, with mirroring x = 0 reads source column 10 + 1279 = 1289,
                    // the window's last column; with flipping y = 0 reads row 3 + 1023 = 1026.
                    const int sx = 10 + (c.mirror ? 1279 - x : x), sy = 3 + (c.flip ? 1023 - y : y);
                    wrong += out.at(x, y, b) != px(sx, sy, b);
                }
        EXPECT_EQ(wrong, 0) << c.mirror << c.flip;
    }
}
} // namespace
