/*
 * Turns a V4L2 capture node into a frame source. `listV4l2Devices` finds the streaming capture
 * nodes; `open` reads the node's formats and controls and selects the best format; `start` maps
 * the driver's buffers, starts streaming and runs `run` on its own thread. Control setters queue
 * their writes under `m_`: they are written at once when not streaming, otherwise by the capture
 * thread before its next wait. `stop` wakes that thread through an eventfd, joins it and then
 * frees the buffers. A lost device makes the thread free buffers and file itself.
 */
#include "camera/v4l2_source.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <tuple>

#include "camera/shutter.h"

namespace taviron::camera {

namespace {
// Buffers asked of the driver; it may grant another count, and start accepts any count of at least
// 2.
constexpr int BufferCount = 4;

// Formats an errno value as "<number> (<strerror text>)" for the user-facing messages.
std::string errnoText(int e) {
    return std::to_string(e) + " (" + std::strerror(e) + ")";
}

// Bits per pixel of the listed four-character codes; any code not listed counts as 24.
int bitsOf(uint32_t f) {
    switch (f) {
    case V4L2_PIX_FMT_GREY:
        return 8;
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
        return 12;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_RGB565:
    case V4L2_PIX_FMT_RGB555:
        return 16;
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_ABGR32:
        return 32;
    default:
        return 24;
    }
}

// A mode can serve only if the 1280 x 1024 frame fits inside it.
bool bigEnough(const VideoMode& m) {
    return m.width >= FrameWidth && m.height >= FrameHeight;
}

// Index 0 is the best 1280 x 1024 format: exact size first, then larger ones (cut out of the
// centre), smaller ones last; the highest rate first, uncompressed on a tie.
bool betterMode(const VideoMode& a, const VideoMode& b) {
    // Sort key compared lexicographically: size class 0 (exact), 1 (larger) or 2 (smaller), then
    // negated top rate so faster sorts first, then compressed after uncompressed, then smaller
    // area first.
    auto rank = [](const VideoMode& m) {
        const int size = (m.width == FrameWidth && m.height == FrameHeight) ? 0
                         : bigEnough(m)                                     ? 1
                                                                            : 2;
        // For example, 1280 x 1024 at 30 fps ranks (0, -30, 0, 1310720) and beats 1920 x 1080 at
        // 60 fps, ranked (1, -60, 0, 2073600), because the size class is compared first.
        return std::make_tuple(size, -m.maxFrameRate, m.compressed ? 1 : 0,
                               int64_t(m.width) * m.height);
    };
    return rank(a) < rank(b);
}
} // namespace

// Each node is opened and closed again. A node that cannot be opened, does not answer QUERYCAP,
// lacks capture or streaming, or reports an empty card name is left out.
std::vector<V4l2Device> listV4l2Devices(DeviceOps& ops) {
    std::vector<V4l2Device> out;
    for (const std::string& path : ops.nodes()) {
        const int fd = ops.open(path, O_RDWR | O_NONBLOCK);
        if (fd < 0) continue;
        v4l2_capability cap{};
        if (ops.ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            // When the driver reports per-node capabilities, those are used, not the capabilities
            // of the whole device, so a metadata node of a capture device is not taken for a
            // capture node.
            const uint32_t caps =
                (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING)) {
                std::string name(reinterpret_cast<const char*>(cap.card),
                                 strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
                // The card name is a fixed-size field that may carry trailing spaces; they are cut
                // so that names compare equal in the device list.
                while (!name.empty() && name.back() == ' ')
                    name.pop_back();
                if (!name.empty()) out.push_back({path, name});
            }
        }
        // The node is closed whether or not it qualified.
        ops.close(fd);
    }
    return out;
}

V4l2Source::V4l2Source(std::shared_ptr<DeviceOps> ops, V4l2Device dev)
    : ops_(std::move(ops)), dev_(std::move(dev)) {}

V4l2Source::~V4l2Source() {
    stop();
    closeDevice();
}

// Calling this again while the node is open does nothing. On any failure the node is closed again,
// so fd_ >= 0 means an open node with a format set.
bool V4l2Source::open(std::string& error) {
    if (fd_ >= 0) return true;
    fd_ = ops_->open(dev_.path, O_RDWR | O_NONBLOCK);
    if (fd_ < 0) {
        error =
            "Error " + errnoText(errno) + ": Can't open video capture device " + dev_.path + "!";
        return false;
    }
    readModes();
    readControls();
    // The sort puts every mode that is big enough before every mode that is too small, so a front
    // mode that is too small means no mode will do.
    if (modes_.empty() || !bigEnough(modes_.front())) {
        error = dev_.name + " gives no image of at least 1280 x 1024 pixels.";
        closeDevice();
        return false;
    }
    // Mode 0 is the best one after the sort.
    if (!setMode(0, error)) {
        closeDevice();
        return false;
    }
    return true;
}

// Builds one VideoMode per format and frame size the camera itself offers, with the rate range
// collected from the frame-interval enumeration. The list is then sorted by betterMode.
void V4l2Source::readModes() {
    modes_.clear();
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc fd{};
        fd.index = i;
        fd.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Enumeration ends at the first failing index. More than 64 formats are never read.
        if (ops_->ioctl(fd_, VIDIOC_ENUM_FMT, &fd) != 0 || i > 64) break;
        // libv4l2 lists the formats it converts to as emulated; only the camera's own count.
        if (fd.flags & V4L2_FMT_FLAG_EMULATED) continue;
        for (uint32_t j = 0; j < 256; ++j) {
            v4l2_frmsizeenum fs{};
            fs.index = j;
            fs.pixel_format = fd.pixelformat;
            if (ops_->ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &fs) != 0) break;
            VideoMode m;
            m.fourcc = fd.pixelformat;
            m.bitCount = bitsOf(fd.pixelformat);
            m.compressed = (fd.flags & V4L2_FMT_FLAG_COMPRESSED) != 0;
            // A stepwise or continuous size range is entered once, at its largest size.
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                m.width = int(fs.discrete.width);
                m.height = int(fs.discrete.height);
            } else {
                m.width = int(fs.stepwise.max_width);
                m.height = int(fs.stepwise.max_height);
            }
            for (uint32_t k = 0; k < 256; ++k) {
                v4l2_frmivalenum fi{};
                fi.index = k;
                fi.pixel_format = fd.pixelformat;
                fi.width = uint32_t(m.width);
                fi.height = uint32_t(m.height);
                if (ops_->ioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &fi) != 0) break;
                // Frame intervals are seconds per frame, so the rate is denominator over
                // numerator. A zero numerator gives rate 0.
                auto rate = [](const v4l2_fract& f) {
                    return f.numerator > 0 ? double(f.denominator) / f.numerator : 0.0;
                };
                double lo, hi;
                if (fi.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                    lo = hi = rate(fi.discrete);
                } else {
                    // The shortest interval gives the highest rate and the longest interval the
                    // lowest.
                    hi = rate(fi.stepwise.min);
                    lo = rate(fi.stepwise.max);
                }
                m.maxFrameRate = std::max(m.maxFrameRate, hi);
                // minFrameRate is still 0 on the first interval, so the first lo seeds it.
                // Discrete intervals of 1/30 and 1/15 give a range of 15 to 30.
                m.minFrameRate = m.minFrameRate > 0 ? std::min(m.minFrameRate, lo) : lo;
                // A stepwise interval range already covers every rate, so one entry is enough.
                if (fi.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
            }
            m.frameRate = m.maxFrameRate;
            modes_.push_back(m);
            if (fs.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
        }
    }
    // A stable sort keeps the driver's order among equal ranks.
    std::stable_sort(modes_.begin(), modes_.end(), betterMode);
}

// A control the driver does not know, or reports as disabled, comes back with present false and a
// zero range.
V4l2Source::Ctl V4l2Source::queryCtl(uint32_t id) {
    Ctl c;
    c.id = id;
    v4l2_queryctrl q{};
    q.id = id;
    if (ops_->ioctl(fd_, VIDIOC_QUERYCTRL, &q) == 0 && !(q.flags & V4L2_CTRL_FLAG_DISABLED)) {
        c.present = true;
        c.min = q.minimum;
        c.max = q.maximum;
        c.def = q.default_value;
    }
    return c;
}

// Caches the range and default of each control used later. It also logs which essential controls
// are missing and which neighbouring shutter steps the device's exposure range merges into one
// value.
void V4l2Source::readControls() {
    expAuto_ = queryCtl(V4L2_CID_EXPOSURE_AUTO);
    expAbs_ = queryCtl(V4L2_CID_EXPOSURE_ABSOLUTE);
    gain_ = queryCtl(V4L2_CID_GAIN);
    autoGain_ = queryCtl(V4L2_CID_AUTOGAIN);
    awb_ = queryCtl(V4L2_CID_AUTO_WHITE_BALANCE);
    hflip_ = queryCtl(V4L2_CID_HFLIP);
    vflip_ = queryCtl(V4L2_CID_VFLIP);
    // These ranges are what controls() reports to callers.
    controls_.exposure = {expAbs_.present, expAbs_.min, expAbs_.max, expAbs_.def};
    controls_.gain = {gain_.present, gain_.min, gain_.max, gain_.def};
    controls_.hflip = hflip_.present;
    controls_.vflip = vflip_.present;
    std::string missing;
    if (!expAbs_.present) missing += " exposure";
    if (!gain_.present) missing += " gain";
    if (!missing.empty()) say(dev_.name + " has no control for:" + missing);
    if (expAbs_.present) {
        // Shutter indexes the device cannot tell apart.
        for (int s = 1; s < ShutterCount; ++s) {
            // If the device's exposure maximum is below the exposure of the two longest shutter
            // steps, both clamp to that maximum and the pair is logged.
            const int a = std::clamp(shutterExposure100us(s - 1), expAbs_.min, expAbs_.max);
            const int b = std::clamp(shutterExposure100us(s), expAbs_.min, expAbs_.max);
            if (a == b)
                say(std::string(ITStrings[size_t(s - 1)]) + " and " + ITStrings[size_t(s)] +
                    " both give exposure " + std::to_string(a) + " x 100 us");
        }
    }
}

// Refused while streaming, because the driver keeps the format of its mapped buffers.
bool V4l2Source::setMode(int index, std::string& error) {
    if (streaming_) {
        error = "The format cannot change while the camera streams.";
        return false;
    }
    if (index < 0 || index >= int(modes_.size())) {
        error = "No such format.";
        return false;
    }
    const VideoMode& m = modes_[size_t(index)];
    if (!bigEnough(m)) {
        error = dev_.name + " gives no image of at least 1280 x 1024 pixels.";
        return false;
    }
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = uint32_t(m.width);
    f.fmt.pix.height = uint32_t(m.height);
    // BGR24 is always requested, whatever code the mode lists; the mode supplies only the size.
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    f.fmt.pix.field = V4L2_FIELD_ANY;
    if (ops_->ioctl(fd_, VIDIOC_S_FMT, &f) != 0) {
        error = "Error " + errnoText(errno) + ": " + dev_.name + " refused the format " +
                modeString(m) + ".";
        return false;
    }
    // The driver may answer with another format or size, so the reply is checked, not the request.
    if (f.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24 || int(f.fmt.pix.width) < FrameWidth ||
        int(f.fmt.pix.height) < FrameHeight) {
        error = dev_.name + " gives no image of at least 1280 x 1024 pixels.";
        return false;
    }
    width_ = int(f.fmt.pix.width);
    height_ = int(f.fmt.pix.height);
    // The driver's line length may include padding but is never taken as shorter than three bytes
    // per pixel.
    stride_ = std::max<size_t>(f.fmt.pix.bytesperline, size_t(width_) * 3);
    // The last line needs only its pixels, not its padding. At 1280 x 1024 with a stride of 3840
    // this is 3840 * 1023 + 3840 = 3932160 bytes.
    frameBytes_ = stride_ * size_t(height_ - 1) + size_t(width_) * 3;
    // Offsets of the centred 1280 x 1024 window. A 1920 x 1080 picture gives x0 = 320 and y0 = 28.
    x0_ = (width_ - FrameWidth) / 2;
    y0_ = (height_ - FrameHeight) / 2;
    modeIndex_ = index;
    return true;
}

void V4l2Source::writeNow(uint32_t id, int value) {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    if (ops_->ioctl(fd_, VIDIOC_S_CTRL, &c) != 0)
        say(dev_.name + " refused control " + std::to_string(id) + " = " + std::to_string(value) +
            ": " + errnoText(errno));
}

// Only records the write under m_. The ioctl runs later in writeQueued, on the capture thread
// while streaming.
void V4l2Source::queue(uint32_t id, int value) {
    std::lock_guard l(m_);
    writes_.emplace_back(id, value);
}

// Takes the whole queue under the lock and writes it with the lock released, so setters on other
// threads never wait on an ioctl.
void V4l2Source::writeQueued() {
    std::vector<std::pair<uint32_t, int>> w;
    {
        std::lock_guard l(m_);
        w.swap(writes_);
    }
    // With the device closed the taken writes are discarded; they are not put back.
    if (w.empty() || fd_ < 0) return;
    for (const auto& [id, v] : w)
        writeNow(id, v);
    // This time marks when frames may count as settled, and it is updated only when something was
    // written.
    lastChangeUs_ = ops_->nowUs();
}

// The wanted exposure is clamped to the device range, with a log line when it had to move. Gain
// 0..255 is scaled linearly into the device's gain range.
void V4l2Source::setShutterGain(int shutter, int gain) {
    shutter = clampShutter(shutter);
    gain = clampGain(gain);
    // A series differs only in exposure: automatic exposure, gain and white balance are off.
    if (expAuto_.present) queue(expAuto_.id, V4L2_EXPOSURE_MANUAL);
    if (autoGain_.present) queue(autoGain_.id, 0);
    if (awb_.present) queue(awb_.id, 0);
    if (expAbs_.present) {
        const int want = shutterExposure100us(shutter);
        const int v = std::clamp(want, expAbs_.min, expAbs_.max);
        if (v != want)
            say(std::string(ITStrings[size_t(shutter)]) + ": exposure " + std::to_string(want) +
                " x 100 us clamped to " + std::to_string(v));
        queue(expAbs_.id, v);
    }
    // For a range of 0..100 and gain 80, this gives lround(80 * 100 / 255) = lround(31.37) = 31.
    if (gain_.present)
        queue(gain_.id,
              gain_.min + int(std::lround(double(gain) * (gain_.max - gain_.min) / 255.0)));
    {
        std::lock_guard l(m_);
        shutter_ = shutter;
        gainValue_ = gain;
    }
    // While streaming, the capture thread applies the queue before its next wait.
    if (!streaming_) writeQueued();
}

// Uses hardware flip controls where they exist. Otherwise the software flags are set and travel on
// each FrameView for the sink to apply.
void V4l2Source::setOrientation(bool mirror, bool flip) {
    {
        std::lock_guard l(m_);
        swMirror_ = mirror && !hflip_.present;
        swFlip_ = flip && !vflip_.present;
    }
    if (hflip_.present) queue(hflip_.id, mirror ? 1 : 0);
    if (vflip_.present) queue(vflip_.id, flip ? 1 : 0);
    if (!streaming_) writeQueued();
}

// Queues every present control back to its driver default and clears the software flips.
void V4l2Source::resetControls() {
    for (const Ctl* c : {&expAuto_, &expAbs_, &gain_, &autoGain_, &awb_, &hflip_, &vflip_})
        if (c->present) queue(c->id, c->def);
    {
        std::lock_guard l(m_);
        swMirror_ = swFlip_ = false;
    }
    if (!streaming_) writeQueued();
}

// Reads the USB product id from sysfs for this node and parses it as hex. Returns 0 when the text
// is missing, is not a number, or does not fit 16 bits.
uint16_t V4l2Source::model() const {
    // "/dev/video0" gives "video0". A path with no slash is used whole, because npos + 1 wraps to
    // 0.
    const std::string node = dev_.path.substr(dev_.path.find_last_of('/') + 1);
    const std::string t = ops_->readText("/sys/class/video4linux/" + node + "/device/../idProduct");
    char* end = nullptr;
    const unsigned long v = std::strtoul(t.c_str(), &end, 16);
    return (end != t.c_str() && v <= 0xFFFF) ? uint16_t(v) : 0;
}

// Unmaps our mappings before asking the driver to free its buffers.
void V4l2Source::releaseBuffers() {
    for (Buffer& b : buffers_)
        if (b.ptr) ops_->munmap(b.ptr, b.len);
    buffers_.clear();
    if (fd_ >= 0) {
        v4l2_requestbuffers rb{};
        rb.count = 0;
        rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        rb.memory = V4L2_MEMORY_MMAP;
        // A request for zero buffers releases the driver's buffers for this node.
        ops_->ioctl(fd_, VIDIOC_REQBUFS, &rb);
    }
}

void V4l2Source::closeDevice() {
    if (fd_ >= 0) ops_->close(fd_);
    fd_ = -1;
}

// Sets the rate, maps and queues the buffers, turns streaming on and starts the capture thread.
// Any failure after opening leaves no buffers mapped.
bool V4l2Source::start(FrameSink* sink, std::string& error) {
    if (streaming_) return true;
    // A capture thread that ended by itself (device lost or error) is still joinable and must be
    // joined before a new one is assigned.
    if (thread_.joinable()) thread_.join();
    // After a lost device the node is closed, so a new start reopens it and selects the best mode
    // again.
    if (fd_ < 0 && !open(error)) return false;
    // Frame rate of this start.
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    p.parm.capture.timeperframe.numerator = 1000;
    // 15 fps asks for 1000 / 15000 s per frame. A rate of 0 or less is raised to 0.1 fps, one
    // frame each 10 s.
    p.parm.capture.timeperframe.denominator = uint32_t(std::lround(std::max(fps_, 0.1) * 1000));
    // The driver writes back the interval it chose; that interval is used when it is valid,
    // otherwise the requested rate. 1000 / 15000 gives 66666 us.
    if (ops_->ioctl(fd_, VIDIOC_S_PARM, &p) == 0 && p.parm.capture.timeperframe.denominator > 0)
        intervalUs_ = int64_t(1e6 * p.parm.capture.timeperframe.numerator /
                              p.parm.capture.timeperframe.denominator);
    else
        intervalUs_ = int64_t(1e6 / std::max(fps_, 0.1));

    v4l2_requestbuffers rb{};
    rb.count = BufferCount;
    rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    rb.memory = V4L2_MEMORY_MMAP;
    // Fewer than two buffers could not keep one queued while another is being read.
    if (ops_->ioctl(fd_, VIDIOC_REQBUFS, &rb) != 0 || rb.count < 2) {
        error = "Error " + errnoText(errno) + ": " + dev_.name + " gives no capture buffers.";
        return false;
    }
    for (uint32_t i = 0; i < rb.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        void* ptr = MAP_FAILED;
        if (ops_->ioctl(fd_, VIDIOC_QUERYBUF, &b) == 0)
            ptr = ops_->mmap(b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
        // The buffer is queued as soon as it is mapped, so all of them are ready when streaming
        // starts.
        if (ptr == MAP_FAILED || ops_->ioctl(fd_, VIDIOC_QBUF, &b) != 0) {
            error = "Error " + errnoText(errno) + ": " + dev_.name + " gives no capture buffers.";
            if (ptr != MAP_FAILED) ops_->munmap(ptr, b.length);
            releaseBuffers();
            return false;
        }
        buffers_.push_back({ptr, b.length});
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (ops_->ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
        error = "Error " + errnoText(errno) + ": Cannot run preview graph!";
        releaseBuffers();
        return false;
    }
    // Created before the thread starts, because the thread polls on it and stop() writes to it.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    sink_ = sink;
    // The first frames after start count as unsettled until one interval has passed.
    lastChangeUs_ = ops_->nowUs();
    streaming_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

// Can run any number of times: it wakes and joins the thread, closes the eventfd, and turns
// streaming off and frees buffers only if buffers are still held.
void V4l2Source::stop() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
    // After a lost device, run has already freed buffers and closed the node.
    if (fd_ >= 0 && !buffers_.empty()) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        ops_->ioctl(fd_, VIDIOC_STREAMOFF, &type);
        releaseBuffers();
    }
    streaming_ = false;
}

// Capture loop. It applies queued writes, waits up to 500 ms on the device and the wake fd,
// dequeues one buffer, hands it to the sink with the settings of the moment, and queues it back.
void V4l2Source::run() {
    // Streaming ends without stop(), so the thread frees the node itself; stop() later only joins.
    auto lost = [this](const std::string& why) {
        // The device is gone: release everything now, the window thread only hears of it.
        releaseBuffers();
        closeDevice();
        streaming_ = false;
        sink_->fault(SourceFault::DeviceLost, dev_.name + ": " + why);
    };
    for (;;) {
        writeQueued();
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // The timeout lets queued control writes go out even when no frame comes.
        const int r = ops_->poll(fds, 2, 500);
        if (r < 0) {
            if (errno == EINTR) continue;
            streaming_ = false;
            sink_->fault(SourceFault::Error, "poll: " + errnoText(errno));
            return;
        }
        // The wake fd is checked first, so a stop request wins over a device error seen in the
        // same wake-up.
        if (fds[1].revents) return; // stop()
        // A hang-up or error on the device is treated as the device gone.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return lost("device error");
        if (!(fds[0].revents & POLLIN)) continue;

        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        if (ops_->ioctl(fd_, VIDIOC_DQBUF, &b) != 0) {
            const int e = errno;
            // A spurious wake-up yields no buffer; the loop just waits again.
            if (e == EAGAIN || e == EINTR) continue;
            if (e == ENODEV) return lost("device removed");
            // A frame the driver flags as failed is reported and skipped; the stream goes on.
            if (e == EIO) {
                sink_->fault(SourceFault::BadFrame, "frame error " + errnoText(e));
                continue;
            }
            streaming_ = false;
            sink_->fault(SourceFault::Error, "Error " + errnoText(e) + ": Cannot dequeue frame!");
            return;
        }
        FrameInfo info;
        info.sequence = b.sequence;
        info.timeUs = int64_t(b.timestamp.tv_sec) * 1000000 + b.timestamp.tv_usec;
        FrameView v{nullptr, stride_, width_, height_, x0_, y0_, false, false};
        {
            std::lock_guard l(m_);
            info.shutter = shutter_;
            info.gain = gainValue_;
            v.mirror = swMirror_;
            v.flip = swFlip_;
        }
        // A frame is settled once its timestamp lies at least one frame interval after the last
        // control write.
        info.settled = info.timeUs >= lastChangeUs_ + intervalUs_;
        // A buffer index out of range, too few bytes for a full frame, or the driver's error flag
        // makes a bad frame instead of a delivery.
        if (b.index >= buffers_.size() || b.bytesused < frameBytes_ ||
            (b.flags & V4L2_BUF_FLAG_ERROR)) {
            sink_->fault(SourceFault::BadFrame, "short frame: " + std::to_string(b.bytesused) +
                                                    " of " + std::to_string(frameBytes_) +
                                                    " bytes");
        } else {
            v.data = static_cast<const uint8_t*>(buffers_[b.index].ptr);
            sink_->frame(v, info);
        }
        // Every dequeued buffer goes back, delivered or not. Only a vanished device ends the loop
        // here.
        if (ops_->ioctl(fd_, VIDIOC_QBUF, &b) != 0 && errno == ENODEV)
            return lost("device removed");
    }
}

} // namespace taviron::camera
