#pragma once
// TVideoCapture: the capture control's model. It lists the capture devices (real V4L2 cameras,
// then the simulated ones), opens one with a chosen format, runs its stream, and delivers on the
// window thread exactly one frame per request (the one-frame handshake): the capture thread
// copies the requested frame under a lock into a reused buffer and posts; OnBitmapGrabbed gets
// it on the thread that owns this object. The latest frame is kept for the live view only while
// someone shows it. Faults come back as OnDeviceLost (once per loss, no automatic restart),
// OnStalled (a requested frame is overdue) and messages.

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/device_ops.h"
#include "camera/frame_source.h"
#include "camera/sim_source.h"
#include "imaging/plane.h"

namespace taviron::camera {

constexpr const char* CaptureCaption = "Camera - Capture";
constexpr const char* CameraName = "Videology USB-C";

// One listed device.
struct TCapDeviceInfo {
    std::string DeviceName;       // as the device reports it
    std::string DeviceNameInList; // shown and used to find the device again
    std::string path;             // device node; empty for a simulated camera
    int simIndex = -1;            // index of the simulated camera, -1 for a real device
};

// Lists the devices and keeps the simulated cameras (one by default; tests ask for more).
class DeviceRegistry {
public:
    explicit DeviceRegistry(std::shared_ptr<DeviceOps> ops = systemDeviceOps(), int simCount = 1,
                            std::shared_ptr<SimRenderers> renderers = nullptr);
    // Real devices in node order, then the simulated cameras; names follow the listing rule
    // (a second device of the same name is listed with " (2)").
    std::vector<TCapDeviceInfo> enumerate();
    // Opens a device; log receives the source's log lines from then on (any thread).
    std::shared_ptr<FrameSource> open(const TCapDeviceInfo& d, std::string& error,
                                      std::function<void(const std::string&)> log = {});
    std::shared_ptr<SimulatedSource> simulated(int i) const;
    int simCount() const { return int(sims_.size()); }
    DeviceOps& ops() { return *ops_; }

private:
    std::shared_ptr<DeviceOps> ops_;
    std::vector<std::shared_ptr<SimulatedSource>> sims_;
};

// A snapshot of what rebuilds the capture (device, format, wishes).
struct TGraphConfig {
    std::string VCapSource, ACapSource, VComp, AComp, VCompState;
    VideoMode VCapMode;
    bool WantCapture = false, WantPreview = false, WantBitmaps = false, WantAudio = false,
         WantDVAudio = false, WantAudioPreview = true;
    int PixelFormat = 6; // 24 bits
    int DVResolution = 1;
    std::string CaptureFileName = "capture.avi", TempCaptureFileName = "captemp.avi";
    bool UseTempFile = false, DoPreallocFile = false;
    uint32_t PreallocFileSize = 0;
    void Clear() { *this = TGraphConfig{}; }

    // Text form: comma text of key=value items.
    std::string toText() const;
    static TGraphConfig fromText(const std::string& text);
};

class TVideoCapture : public QObject, private FrameSink {
public:
    explicit TVideoCapture(std::shared_ptr<DeviceRegistry> devices, QObject* parent = nullptr);
    ~TVideoCapture() override;

    // --- devices
    // Names of the listed devices; listed anew when refresh is set or the list is empty.
    std::vector<std::string> GetVideoDevicesList(bool refresh);
    const std::vector<TCapDeviceInfo>& devices() const { return list_; }
    bool Init(); // lists the devices; true when there is at least one
    DeviceRegistry& registry() { return *devices_; }
    std::shared_ptr<DeviceRegistry> registryShared() const { return devices_; }

    void SaveGraph(TGraphConfig& config) const;
    // Stops the stream, opens the device config.VCapSource, selects config.VCapMode when the
    // device lists it (else keeps the device's best format) and starts when WantPreview.
    bool RestoreGraph(const TGraphConfig& config);

    // Uses a source that is not in the device list (benchmarks, tools); the stream is stopped.
    void useSource(std::shared_ptr<FrameSource> src, const std::string& name);

    // --- formats
    int VCapModeCount() const;
    VideoMode VCapModes(int i) const;
    VideoMode VCapMode() const;
    int VCapModeIdx() const;
    bool SetVCapMode(int i);
    bool SetVCapMode(const VideoMode& mode);

    // --- frame rate (applied at the next start when UseFrameRate)
    void setFrameRate(double fps) { FrameRate_ = (fps < 1 || fps > 50) ? 25 : fps; }
    double FrameRate() const { return FrameRate_; }
    bool UseFrameRate = false;
    bool WantPreview = true, WantBitmaps = true;

    // --- stream
    bool StartPreview(bool showError);
    bool StopPreview();
    bool TestPreview();
    bool CaptureFrame();
    bool Previewing() const { return previewing_; }
    std::string VCapName() const { return current_.DeviceNameInList; }
    int VCapIndex() const;
    bool simulatedInUse() const { return current_.simIndex >= 0 && source_ != nullptr; }
    FrameSource* source() const { return source_.get(); }
    uint64_t FramesDropped() const { return dropped_; }
    uint64_t NotDropped() const { return delivered_; }

    // The live view: the capture thread keeps a copy of the latest frame while wanted.
    void setLiveWanted(bool on) { liveWanted_ = on; }
    // Copies the latest frame into out; false when none arrived since the stream started.
    bool latestFrame(Plane& out, FrameInfo* info = nullptr);

    // A requested frame is overdue after max(2 s, 4 frame intervals), or after this many ms.
    void setStallTimeout(int ms) { stallMs_ = ms; }
    int stallTimeout() const; // ms

    // --- events (window thread)
    std::function<void(const Plane&, const FrameInfo&)> OnBitmapGrabbed;
    std::function<void()> OnFrameRendered, OnDeviceLost, OnStalled, OnStartPreview, OnStopPreview,
        OnChangeDevice;
    // Error messages (caption "Camera - Capture") and log lines.
    std::function<void(const std::string& caption, const std::string& text)> OnMessage;
    std::function<void(const std::string&)> OnLog;

private:
    // FrameSink, on the capture thread
    void frame(const FrameView& v, const FrameInfo& info) override;
    void fault(SourceFault f, const std::string& text) override;
    bool wantsFrame() const override { return armed_; }

    void deliver();
    void deviceLost();
    void streamEnded(const std::string& text);
    void message(const std::string& text);
    void say(const std::string& text);

    std::shared_ptr<DeviceRegistry> devices_;
    std::vector<TCapDeviceInfo> list_;
    TCapDeviceInfo current_;
    std::shared_ptr<FrameSource> source_;
    double FrameRate_ = 15;
    bool previewing_ = false;
    int stallMs_ = -1;
    QTimer stallTimer_;

    std::atomic<bool> armed_{false}, liveWanted_{false}, renderPending_{false}, lostPosted_{false},
        badPosted_{false};
    std::atomic<uint64_t> dropped_{0}, delivered_{0};
    std::atomic<int> badRun_{0};
    std::mutex grabLock_, liveLock_;
    Plane grab_, handed_, live_;
    FrameInfo grabInfo_, handedInfo_, liveInfo_;
    bool deliveryPending_ = false; // a grabbed frame is posted to the window thread (grabLock_)
    bool haveLive_ = false;
};

} // namespace taviron::camera
