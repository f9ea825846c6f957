/*
 * Ties the frame sources to the capture control used by the window thread. `DeviceRegistry` lists
 * the V4L2 capture nodes followed by a fixed set of simulated cameras, and opens one entry of that
 * list. `TGraphConfig` stores the chosen device and mode as quoted, comma-separated key=value text
 * and reads it back. `TVideoCapture` owns the open source and runs the preview, acting as the
 * sink: `frame` and `fault` run on the capture thread, copy under locks and post work to the
 * window thread with queued invocations. That is how a frame asked for by `CaptureFrame` reaches
 * `OnBitmapGrabbed` through `deliver`.
 */
#include "camera/video_capture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "camera/v4l2_source.h"

namespace taviron::camera {

// --- devices -----------------------------------------------------------------------------------

DeviceRegistry::DeviceRegistry(std::shared_ptr<DeviceOps> ops, int simCount,
                               std::shared_ptr<SimRenderers> renderers)
    : ops_(std::move(ops)) {
    // All simulated cameras of one registry share one renderer cache, so a scene is rendered once
    // for all of them.
    if (!renderers) renderers = std::make_shared<SimRenderers>();
    // The simulated sources are created once and kept, so each open of a given list entry returns
    // the same object.
    for (int i = 0; i < simCount; ++i)
        sims_.push_back(std::make_shared<SimulatedSource>(SimulatedCameraName, renderers));
}

// V4L2 devices come first, then the simulated cameras. List names are made unique by counting
// earlier entries with the same driver name.
std::vector<TCapDeviceInfo> DeviceRegistry::enumerate() {
    std::vector<TCapDeviceInfo> out;
    auto add = [&out](TCapDeviceInfo d) {
        // A second device of the same name is listed as "name (2)", a third "name (3)".
        const int n = 1 + int(std::count_if(out.begin(), out.end(), [&](const TCapDeviceInfo& o) {
                          return o.DeviceName == d.DeviceName;
                      }));
        // Two simulated cameras are listed as "Simulated camera" and "Simulated camera (2)".
        d.DeviceNameInList = n > 1 ? d.DeviceName + " (" + std::to_string(n) + ")" : d.DeviceName;
        out.push_back(std::move(d));
    };
    for (const V4l2Device& v : listV4l2Devices(*ops_))
        add({v.name, {}, v.path, -1});
    for (int i = 0; i < int(sims_.size()); ++i)
        add({sims_[size_t(i)]->name(), {}, {}, i});
    return out;
}

// A simulated entry returns its shared source with the log replaced; an unplugged one fails with
// the ENODEV message. A V4L2 entry gets a fresh source each time and fails if open() does.
std::shared_ptr<FrameSource> DeviceRegistry::open(const TCapDeviceInfo& d, std::string& error,
                                                  std::function<void(const std::string&)> log) {
    if (d.simIndex >= 0) {
        // An index past the simulated cameras gives null and leaves error untouched.
        if (d.simIndex >= int(sims_.size())) return nullptr;
        const auto& s = sims_[size_t(d.simIndex)];
        if (!s->plugged()) {
            error = "Error " + std::to_string(ENODEV) + " (" + std::strerror(ENODEV) +
                    "): Can't open video capture device " + d.DeviceNameInList + "!";
            return nullptr;
        }
        s->log = std::move(log);
        return s;
    }
    auto src = std::make_shared<V4l2Source>(ops_, V4l2Device{d.path, d.DeviceName});
    // The log is set before open(), so the notes open() makes about missing controls and clamped
    // shutters reach it.
    src->log = std::move(log);
    if (!src->open(error)) return nullptr;
    return src;
}

std::shared_ptr<SimulatedSource> DeviceRegistry::simulated(int i) const {
    return i >= 0 && i < int(sims_.size()) ? sims_[size_t(i)] : nullptr;
}

// --- configuration text ------------------------------------------------------------------------

namespace {
// Two upper-case hex digits per byte, high nibble first.
std::string hexBytes(const uint8_t* p, size_t n) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Reads pairs of hexadecimal digits into out (zeroed first); stops at the first bad pair.
void readHex(std::string s, uint8_t* out, size_t n) {
    // Bytes after a bad pair, or beyond the text, stay zero.
    std::fill(out, out + n, uint8_t(0));
    // Odd-length text is padded on the left, so "ABC" reads as 0x0A, 0xBC.
    if (s.size() % 2) s = "0" + s;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < n && 2 * i + 1 < s.size(); ++i) {
        const int a = digit(s[2 * i]), b = digit(s[2 * i + 1]);
        if (a < 0 || b < 0) return;
        out[i] = uint8_t(a * 16 + b);
    }
}

// The video subtype as the 16 bytes of a format identifier built from its four-character code.
std::string subtypeText(uint32_t fourcc) {
    // The last 12 bytes are fixed and the first four are overwritten with the code below.
    uint8_t g[16] = {0, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // A code of 0 turns the whole identifier into zeros.
    if (fourcc == 0) std::fill(g, g + 16, uint8_t(0));
    // The code goes in low byte first, the order fromText reads it back in.
    for (int i = 0; i < 4; ++i)
        g[i] = uint8_t(fourcc >> (8 * i));
    return hexBytes(g, 16);
}

// Quotes an item only when it holds a space, comma or quote, doubling each inner quote: a"b
// becomes "a""b". Empty text stays empty.
std::string quoted(const std::string& s) {
    if (!s.empty() && s.find_first_of(" ,\"") == std::string::npos) return s;
    if (s.empty()) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// Splits on commas outside quotes and undoes quoted(). A trailing comma adds no empty item, but a
// leading comma or an empty quoted item does.
std::vector<std::string> splitCommaText(const std::string& t) {
    std::vector<std::string> out;
    std::string cur;
    bool inQ = false, any = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (inQ) {
            if (c == '"') {
                // A doubled quote inside quotes stands for one quote character.
                if (i + 1 < t.size() && t[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    inQ = false;
                }
            } else {
                cur += c;
            }
        } else if (c == '"') {
            inQ = true;
            any = true;
        } else if (c == ',') {
            out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    // The last item is kept if it had any character or an opening quote.
    if (any || !cur.empty()) out.push_back(cur);
    return out;
}

// True only when the key exists and its whole value is a decimal integer: "12x" fails. v is left
// as it was on failure.
bool readInt(const std::map<std::string, std::string>& kv, const char* key, long long& v) {
    const auto it = kv.find(key);
    if (it == kv.end()) return false;
    char* end = nullptr;
    const long long r = std::strtoll(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end) return false;
    v = r;
    return true;
}
} // namespace

// Writes every field as one quoted key=value item. Audio fields are always written as zeros, and
// flags are written only when false, since a missing flag reads back as true.
std::string TGraphConfig::toText() const {
    std::vector<std::string> items;
    const std::pair<const char*, bool> flags[] = {
        {"WantBitmaps", WantBitmaps},       {"WantCapture", WantCapture},
        {"WantPreview", WantPreview},       {"WantDVAudio", WantDVAudio},
        {"WantAudio", WantAudio},           {"WantAudioPreview", WantAudioPreview},
        {"DoPreallocFile", DoPreallocFile}, {"UseTempFile", UseTempFile}};
    for (const auto& [k, v] : flags)
        if (!v) items.push_back(std::string(k) + "=0");
    items.push_back("PreallocFileSize=" + std::to_string(PreallocFileSize));
    items.push_back("TempCaptureFileName=" + TempCaptureFileName);
    items.push_back("CaptureFileName=" + CaptureFileName);
    items.push_back("DVResolution=" + std::to_string(DVResolution));
    items.push_back("PixelFormat=" + std::to_string(PixelFormat));
    items.push_back("VCapSource=" + VCapSource);
    items.push_back("ACapSource=" + ACapSource);
    items.push_back("AComp=" + AComp);
    items.push_back("VComp=" + VComp);
    items.push_back("ACapModeMediaSubType=" + subtypeText(0));
    for (const char* k :
         {"ACapModeSampleRate", "ACapModeAvgSampleRate", "ACapModeSampleSize", "ACapModeChannels"})
        items.push_back(std::string(k) + "=0");
    items.push_back("VCapModeMediaSubType=" + subtypeText(VCapMode.fourcc));
    items.push_back("VCapModeWidth=" + std::to_string(VCapMode.width));
    items.push_back("VCapModeHeight=" + std::to_string(VCapMode.height));
    items.push_back("VCapModeBits=" + std::to_string(VCapMode.bitCount));
    // The compressor state is binary and goes out as hex.
    items.push_back("VCompState=" + hexBytes(reinterpret_cast<const uint8_t*>(VCompState.data()),
                                             VCompState.size()));
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + quoted(items[i]);
    return out;
}

// Items without '=' are skipped and a later duplicate key wins. Each field that is missing or bad
// gets a default, so any text yields a usable configuration.
TGraphConfig TGraphConfig::fromText(const std::string& text) {
    std::map<std::string, std::string> kv;
    for (const std::string& item : splitCommaText(text)) {
        const size_t eq = item.find('=');
        if (eq != std::string::npos) kv[item.substr(0, eq)] = item.substr(eq + 1);
    }
    TGraphConfig c;
    long long v = 0;
    const std::pair<const char*, bool*> flags[] = {
        {"WantBitmaps", &c.WantBitmaps},       {"WantCapture", &c.WantCapture},
        {"WantPreview", &c.WantPreview},       {"WantDVAudio", &c.WantDVAudio},
        {"WantAudio", &c.WantAudio},           {"WantAudioPreview", &c.WantAudioPreview},
        {"DoPreallocFile", &c.DoPreallocFile}, {"UseTempFile", &c.UseTempFile}};
    // A flag is false only when written as 0 or a negative number.
    for (const auto& [k, p] : flags)
        *p = readInt(kv, k, v) ? v > 0 : true;
    // A negative number wraps when cast to uint32_t.
    c.PreallocFileSize = readInt(kv, "PreallocFileSize", v) ? uint32_t(v) : 0;
    // Absent keys give empty text rather than inserting into the map.
    auto field = [&kv](const char* k) { return kv.count(k) ? kv[k] : std::string(); };
    c.TempCaptureFileName = field("TempCaptureFileName");
    if (c.TempCaptureFileName.empty()) c.TempCaptureFileName = "captemp.avi";
    c.CaptureFileName = field("CaptureFileName");
    if (c.CaptureFileName.empty()) c.CaptureFileName = "capture.avi";
    // Values outside the accepted ranges fall back to 1 and 6.
    c.DVResolution = readInt(kv, "DVResolution", v) && v >= 0 && v <= 4 ? int(v) : 1;
    c.PixelFormat = readInt(kv, "PixelFormat", v) && v >= 0 && v <= 8 ? int(v) : 6;
    c.VCapSource = field("VCapSource");
    c.ACapSource = field("ACapSource");
    c.AComp = field("AComp");
    c.VComp = field("VComp");
    uint8_t g[16];
    readHex(field("VCapModeMediaSubType"), g, 16);
    // Rebuilds the four-character code from the first four bytes, low byte first, as subtypeText
    // wrote it.
    c.VCapMode.fourcc =
        uint32_t(g[0]) | uint32_t(g[1]) << 8 | uint32_t(g[2]) << 16 | uint32_t(g[3]) << 24;
    c.VCapMode.width = readInt(kv, "VCapModeWidth", v) ? int(v) : 0;
    c.VCapMode.height = readInt(kv, "VCapModeHeight", v) ? int(v) : 0;
    c.VCapMode.bitCount = readInt(kv, "VCapModeBits", v) ? int(v) : 0;
    const std::string st = field("VCompState");
    // Allocates half the digit count, rounded up: five digits give three bytes.
    std::string bytes((st.size() + 1) / 2, '\0');
    readHex(st, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    c.VCompState = bytes;
    return c;
}

// --- the control --------------------------------------------------------------------------------

TVideoCapture::TVideoCapture(std::shared_ptr<DeviceRegistry> devices, QObject* parent)
    : QObject(parent), devices_(std::move(devices)) {
    // One shot per request: CaptureFrame starts it and deliver stops it.
    stallTimer_.setSingleShot(true);
    // The timeout reports only while a request is still armed and preview is running, so a frame
    // that arrived in time or a stopped preview stays quiet.
    QObject::connect(&stallTimer_, &QTimer::timeout, this, [this] {
        if (armed_ && previewing_) {
            say("The requested frame is overdue (no frame for " +
                std::to_string(stallTimer_.interval()) + " ms).");
            if (OnStalled) OnStalled();
        }
    });
}

TVideoCapture::~TVideoCapture() {
    // The capture thread ends here; frames it posted before are dropped with this object.
    if (source_) source_->stop();
}

// Logs the text and also shows it to the user under the capture caption.
void TVideoCapture::message(const std::string& text) {
    say(text);
    if (OnMessage) OnMessage(CaptureCaption, text);
}

void TVideoCapture::say(const std::string& text) {
    if (OnLog) OnLog(text);
}

// The device list is cached in list_ and read again only on refresh or when empty.
std::vector<std::string> TVideoCapture::GetVideoDevicesList(bool refresh) {
    if (refresh || list_.empty()) list_ = devices_->enumerate();
    std::vector<std::string> names;
    for (const TCapDeviceInfo& d : list_)
        names.push_back(d.DeviceNameInList);
    return names;
}

// True when at least one camera or simulated camera is listed.
bool TVideoCapture::Init() {
    return !GetVideoDevicesList(true).empty();
}

// Position of the open device in the cached list, matched by list name; -1 when none.
int TVideoCapture::VCapIndex() const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].DeviceNameInList == current_.DeviceNameInList) return int(i);
    return -1;
}

// Only the preview wishes, the mode and the device name are stored. Audio source and video source
// both get the device's list name, or empty text without a source.
void TVideoCapture::SaveGraph(TGraphConfig& config) const {
    config.Clear();
    config.WantBitmaps = WantBitmaps;
    config.WantPreview = WantPreview;
    config.WantAudioPreview = false;
    config.VCapMode = VCapMode();
    config.VCapSource = config.ACapSource = source_ ? current_.DeviceNameInList : std::string();
}

// Stops the preview, lists devices anew and finds the stored name. The open source is kept if it
// is that device, otherwise it is reopened. Then the mode is set and preview restarts if wanted.
// OnChangeDevice runs on success and on each failure.
bool TVideoCapture::RestoreGraph(const TGraphConfig& config) {
    StopPreview();
    WantBitmaps = config.WantBitmaps;
    WantPreview = config.WantPreview;
    GetVideoDevicesList(true);
    const auto it = std::find_if(list_.begin(), list_.end(), [&](const TCapDeviceInfo& d) {
        return d.DeviceNameInList == config.VCapSource;
    });
    if (it == list_.end()) {
        source_.reset();
        current_ = {};
        message("Error " + std::to_string(ENODEV) + " (" + std::strerror(ENODEV) +
                "): Can't open video capture device " + config.VCapSource + "!");
        if (OnChangeDevice) OnChangeDevice();
        return false;
    }
    if (!source_ || current_.DeviceNameInList != it->DeviceNameInList) {
        source_.reset();
        std::string error;
        // Log lines may come from the capture thread.
        auto src = devices_->open(*it, error, [this](const std::string& s) {
            // The log may be called on the capture thread, so each line is posted to this object's
            // thread.
            QMetaObject::invokeMethod(
                this, [this, s] { say(s); }, Qt::QueuedConnection);
        });
        if (!src) {
            current_ = {};
            message(error.empty() ? "Can't open video capture device " + it->DeviceNameInList + "!"
                                  : error);
            if (OnChangeDevice) OnChangeDevice();
            return false;
        }
        source_ = std::move(src);
        current_ = *it;
    }
    // A stored width of 0 means no mode was saved and the source keeps its own.
    if (config.VCapMode.width > 0) SetVCapMode(config.VCapMode);
    bool ok = true;
    if (WantPreview) ok = StartPreview(true);
    if (OnChangeDevice) OnChangeDevice();
    return ok;
}

// Puts a given source in place of the listed one; its name serves as both names, with no simulated
// index.
void TVideoCapture::useSource(std::shared_ptr<FrameSource> src, const std::string& name) {
    StopPreview();
    source_ = std::move(src);
    current_ = {name, name, {}, -1};
}

int TVideoCapture::VCapModeCount() const {
    return source_ ? int(source_->modes().size()) : 0;
}

VideoMode TVideoCapture::VCapModes(int i) const {
    if (!source_) return {};
    const auto m = source_->modes();
    return i >= 0 && i < int(m.size()) ? m[size_t(i)] : VideoMode{};
}

// Rates are zeroed because the saved configuration carries none, so a stored mode can be compared
// with it.
VideoMode TVideoCapture::VCapMode() const {
    VideoMode m = VCapModes(source_ ? source_->modeIndex() : -1);
    m.frameRate = m.minFrameRate = m.maxFrameRate = 0;
    return m;
}

// -1 when no listed mode equals the current one.
int TVideoCapture::VCapModeIdx() const {
    const VideoMode cur = VCapMode();
    for (int i = 0; i < VCapModeCount(); ++i)
        if (isEqualModes(VCapModes(i), cur)) return i;
    return -1;
}

bool TVideoCapture::SetVCapMode(int i) {
    // Preview is stopped first because a V4L2 source refuses a new format while streaming. It is
    // not restarted here.
    StopPreview();
    if (!source_ || i < 0 || i >= VCapModeCount()) return false;
    std::string error;
    if (!source_->setMode(i, error)) {
        message(error);
        return false;
    }
    return true;
}

// True at once when already in that mode; false when no listed mode matches.
bool TVideoCapture::SetVCapMode(const VideoMode& mode) {
    if (isEqualModes(mode, VCapMode())) return true;
    for (int i = 0; i < VCapModeCount(); ++i)
        if (isEqualModes(VCapModes(i), mode)) return SetVCapMode(i);
    return false;
}

bool TVideoCapture::StartPreview(bool showError) {
    if (previewing_) return true;
    if (!source_) return false;
    // The source is told the chosen rate, or 15 fps when UseFrameRate is off.
    source_->setFrameRate(UseFrameRate ? FrameRate_ : 15.0);
    armed_ = false;
    badRun_ = 0;
    lostPosted_ = badPosted_ = false;
    dropped_ = delivered_ = 0;
    {
        std::lock_guard l(liveLock_);
        // Clears the live frame so latestFrame gives nothing from an earlier stream.
        haveLive_ = false;
    }
    std::string error;
    if (!source_->start(this, error)) {
        if (showError) message(error.empty() ? "Error 0: Cannot run preview graph!" : error);
        return false;
    }
    previewing_ = true;
    if (OnStartPreview) OnStartPreview();
    return true;
}

// Returns false when there was no preview to stop.
bool TVideoCapture::StopPreview() {
    if (!previewing_) return false;
    if (source_) source_->stop();
    previewing_ = false;
    armed_ = false;
    stallTimer_.stop();
    if (OnStopPreview) OnStopPreview();
    return true;
}

// Checks that the source can start by starting and at once stopping it. Refused during preview;
// errors go only to the log.
bool TVideoCapture::TestPreview() {
    if (previewing_ || !source_) return false;
    std::string error;
    const bool ok = source_->start(this, error);
    source_->stop();
    if (!ok) say(error);
    return ok;
}

// A set stallMs_ wins. Otherwise four frame intervals, but at least 2 s: 15 fps gives 2000 ms and
// 1 fps gives 4000 ms.
int TVideoCapture::stallTimeout() const {
    if (stallMs_ > 0) return stallMs_;
    const double interval = 1000.0 / std::max(UseFrameRate ? FrameRate_ : 15.0, 0.1);
    return std::max(2000, int(4 * interval));
}

// Asks for the next frame to be handed to OnBitmapGrabbed. Without a source, bitmaps or preview it
// clears any pending request and returns false.
bool TVideoCapture::CaptureFrame() {
    const bool armed = source_ && WantBitmaps && previewing_;
    {
        // A frame already on its way to the window thread answers this request: arming again
        // would put a second frame on the way, and from then on every frame would be taken
        // before the handler of the one before it could change the exposure.
        std::lock_guard l(grabLock_);
        if (armed && deliveryPending_) return true;
        // armed_ is set under grabLock_, the lock frame() holds while it takes the request, so a
        // request and a delivery cannot cross.
        armed_ = armed;
    }
    // Poking lets a source that waits for requests produce a frame. The timer, if already running,
    // keeps timing from the first unanswered request.
    if (armed) {
        source_->poke();
        // A stream that has not delivered yet may still be starting (a camera waking up, a
        // simulated scene being rendered): it gets at least 5 s.
        if (!stallTimer_.isActive())
            stallTimer_.start(delivered_ == 0 ? std::max(stallTimeout(), 5000) : stallTimeout());
    }
    return armed;
}

// Copies the newest live frame under its lock. Returns false until a frame of the current preview
// has arrived.
bool TVideoCapture::latestFrame(Plane& out, FrameInfo* info) {
    std::lock_guard l(liveLock_);
    if (!haveLive_) return false;
    out.assign(live_);
    if (info) *info = liveInfo_;
    return true;
}

// --- capture thread ------------------------------------------------------------------------------

void TVideoCapture::frame(const FrameView& v, const FrameInfo& info) {
    // Runs on the capture thread. Any good frame ends a run of bad ones, so badRun_ counts only
    // consecutive bad frames.
    ++delivered_;
    badRun_ = 0;
    // The copy for the live view is made only when someone wants it.
    if (liveWanted_) {
        std::lock_guard l(liveLock_);
        copyFrame(v, live_);
        liveInfo_ = info;
        haveLive_ = true;
    }
    bool take = false;
    {
        std::lock_guard l(grabLock_);
        // exchange takes the request and clears it in one step, so each arming yields exactly one
        // frame.
        take = armed_.exchange(false);
        if (take) {
            copyFrame(v, grab_);
            grabInfo_ = info;
            deliveryPending_ = true;
        }
    }
    // The copy is handed over on the window thread, where the handlers run.
    if (take) {
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
    }
    // The live view is told of new frames, but never more often than it paints them.
    if (!renderPending_.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the handler runs, so a frame arriving meanwhile posts a fresh
                // notification.
                renderPending_ = false;
                if (OnFrameRendered) OnFrameRendered();
            },
            Qt::QueuedConnection);
}

// Runs on the capture thread. Counting happens here; anything that ends the stream is posted to
// the window thread, at most once per preview for bad runs and lost devices.
void TVideoCapture::fault(SourceFault f, const std::string& text) {
    switch (f) {
    case SourceFault::Dropped:
        ++dropped_;
        break;
    case SourceFault::BadFrame:
        // A bad frame is counted as dropped; a requested frame stays requested.
        ++dropped_;
        // Ten consecutive bad frames end the stream; badPosted_ keeps the message to one until the
        // next StartPreview.
        if (++badRun_ >= 10 && !badPosted_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this, text] { streamEnded("10 bad frames in a row (" + text + ")."); },
                Qt::QueuedConnection);
        break;
    case SourceFault::DeviceLost:
        // The source may report a loss more than once, but only the first one is acted on.
        if (!lostPosted_.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this, text] {
                    say(text);
                    deviceLost();
                },
                Qt::QueuedConnection);
        }
        break;
    // Posted each time; streamEnded ignores all but the first, because it does nothing once
    // preview has stopped.
    case SourceFault::Error:
        QMetaObject::invokeMethod(
            this, [this, text] { streamEnded(text); }, Qt::QueuedConnection);
        break;
    }
}

// --- window thread
// ---------------------------------------------------------------------------------

void TVideoCapture::deliver() {
    {
        // Swap the buffers: the capture thread fills the other one next time, no allocation.
        std::lock_guard l(grabLock_);
        // handed_ belongs to the handler until the next delivery, while the capture thread writes
        // only grab_.
        std::swap(grab_, handed_);
        handedInfo_ = grabInfo_;
        deliveryPending_ = false;
    }
    // The stall timer keeps running only if a new request is armed.
    if (!armed_) stallTimer_.stop();
    // A frame that arrives after the preview stopped is not passed on.
    if (previewing_ && OnBitmapGrabbed) OnBitmapGrabbed(handed_, handedInfo_);
}

// Window thread. Acts only during preview: stops the source, disarms, drops the source and clears
// the current device.
void TVideoCapture::deviceLost() {
    if (!previewing_) return;
    if (source_) source_->stop();
    previewing_ = false;
    armed_ = false;
    stallTimer_.stop();
    // The device is released; the next Preview or Apply lists the devices anew and reopens.
    source_.reset();
    // VCapIndex finds no device after this, and SaveGraph stores no source name.
    current_ = {};
    if (OnDeviceLost) OnDeviceLost();
}

// Only the first report ends the preview and shows its text; later ones find preview stopped.
void TVideoCapture::streamEnded(const std::string& text) {
    if (!previewing_) return;
    StopPreview();
    message(text);
}

} // namespace taviron::camera
