/*
 * Finds, opens and adjusts the camera through one TVideoCapture. Refresh either re-applies the
 * settings to a running preview or lists the devices, picks a candidate and calls InitCam. InitCam
 * rebuilds the capture graph for that device and sets DriverStatus from the controls it offers.
 * The shutter, gain and reset calls act only when DriverStatus is 2 and a source is present;
 * messages and the choice between two drivers go through the window's hooks, each skipped when
 * unset.
 */
#include "camera/camera_control.h"

#include "camera/shutter.h"

namespace taviron::camera {

CameraControl::CameraControl(TVideoCapture& cap) : gCap(cap) {}

std::string cameraChoiceFrom(const std::vector<std::string>& args, const char* env) {
    // The separate form "--camera NAME" is searched across all arguments before "--camera=NAME"; 9
    // is the length of "--camera=", so "--camera=sim" gives "sim". A null env gives an empty
    // choice.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--camera") return args[i + 1];
    for (const std::string& a : args)
        if (a.rfind("--camera=", 0) == 0) return a.substr(9);
    return env ? std::string(env) : std::string();
}

bool CameraControl::controllable() const {
    return MyDrvIndex >= 0 && MyRvIndex >= 0 && DriverStatus == 2 && gCap.source();
}

void CameraControl::SetShutterSpeed(int shutter, int gain, bool Mirror, bool Flip) {
    shutter = clampShutter(shutter);
    if (!controllable()) return;
    gCap.source()->setShutterGain(shutter, clampGain(gain));
    gCap.source()->setOrientation(Mirror, Flip);
    // The rate takes effect at the next start of the stream.
    gCap.UseFrameRate = false;
    gCap.setFrameRate(shutterFrameRate(shutter));
    gCap.UseFrameRate = true;
}

void CameraControl::SetShutterGain(int shutter, int gain) {
    if (!controllable()) return;
    gCap.source()->setShutterGain(clampShutter(shutter), clampGain(gain));
}

void CameraControl::ResetCam() {
    if (controllable()) gCap.source()->resetControls();
}

uint16_t CameraControl::GetModel() {
    // Unlike the control calls, this does not require DriverStatus 2: an opened device without
    // exposure or gain still reports its model, and 0 means none is opened.
    if (MyDrvIndex < 0 || MyRvIndex < 0 || !gCap.source()) return 0;
    return gCap.source()->model();
}

int CameraControl::InitCam(int drvIndex, const std::string& device, int RVIndex, int Shutter, int,
                           bool, bool) {
    const std::string s = device; // the device list is made anew below
    DriverStatus = 0;
    MyDrvIndex = drvIndex;
    // The current graph is read into graphConfig first, so fields not set below keep their values
    // when the graph is restored.
    gCap.SaveGraph(graphConfig);
    const bool sameDevice = gCap.source() && gCap.VCapName() == s;
    graphConfig.VCapSource = graphConfig.ACapSource = s;
    graphConfig.WantAudio = graphConfig.WantAudioPreview = graphConfig.WantCapture =
        graphConfig.WantDVAudio = false;
    graphConfig.WantBitmaps = graphConfig.WantPreview = true;
    // The chosen format goes into the configuration the device is opened with; no choice keeps
    // the current format (a new device starts with its best one).
    if (sameDevice && RVIndex >= 0 && RVIndex < gCap.VCapModeCount())
        graphConfig.VCapMode = gCap.VCapModes(RVIndex);
    else if (!sameDevice)
        graphConfig.VCapMode = {};
    // On failure DriverStatus is still 0 from above and MyRvIndex becomes -1, so controllable()
    // stays false.
    if (!gCap.RestoreGraph(graphConfig)) {
        MyRvIndex = -1;
        return DriverStatus;
    }
    // For a new device the requested format is applied only after opening, and the preview is
    // restarted with it; index 0 keeps the device's starting format.
    if (!sameDevice && RVIndex > 0 && RVIndex < gCap.VCapModeCount() &&
        RVIndex != gCap.VCapModeIdx()) {
        gCap.SetVCapMode(RVIndex);
        gCap.StartPreview(true);
    }
    MyRvIndex = gCap.VCapModeIdx() >= 0 ? gCap.VCapModeIdx() : 0;
    camera = s;

    // Status from the controls found.
    DriverStatus = 1;
    const Controls c = gCap.source()->controls();
    // Status 2 needs both controls; when one is missing the message names what is absent, e.g.
    // with only gain missing it ends "cannot be controlled: no gain control."
    if (c.exposure.present && c.gain.present) {
        gCap.UseFrameRate = false;
        gCap.setFrameRate(shutterFrameRate(Shutter));
        gCap.UseFrameRate = true;
        DriverStatus = 2;
    } else {
        say(s + " cannot be controlled: no " +
            std::string(!c.exposure.present && !c.gain.present ? "exposure or gain"
                        : !c.exposure.present                  ? "exposure"
                                                               : "gain") +
            " control.");
    }
    gCap.CaptureFrame();
    VideoStatus = 0;
    return DriverStatus;
}

void CameraControl::Refresh(int shutter, int gain, bool Mirror, bool Flip) {
    // The guard clears gbCaptured again on every return path, so it is false whenever Refresh has
    // finished.
    gbCaptured = false;
    struct AtEnd {
        bool& f;
        ~AtEnd() { f = false; }
    } atEnd{gbCaptured};

    // A running preview keeps its device: only the settings are applied and the preview is
    // restarted.
    if (gCap.Previewing()) {
        SetShutterSpeed(shutter, gain, Mirror, Flip);
        VideoStatus = 1;
        gCap.StartPreview(true);
        gCap.CaptureFrame();
        return;
    }
    const std::vector<std::string> names = gCap.GetVideoDevicesList(true);
    const auto& list = gCap.devices();
    if (names.empty()) {
        if (showMessage) showMessage(1);
        return;
    }
    // Candidates: the asked-for camera; else the cameras of our kind, else every real device;
    // the simulated camera when no real one is there.
    std::vector<int> cand;
    simReason_.clear();
    // "sim" takes only the first simulated device, while a name may match several listed entries;
    // when nothing matches, the usual choice below follows.
    if (preferred == "sim") {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].simIndex >= 0) {
                cand.push_back(int(i));
                break;
            }
        if (!cand.empty()) simReason_ = "the simulated camera was asked for";
    } else if (!preferred.empty()) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].DeviceNameInList == preferred) cand.push_back(int(i));
        if (cand.empty()) say("The camera \"" + preferred + "\" is not listed; it is ignored.");
    }
    if (cand.empty()) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].simIndex < 0 && list[i].DeviceName.find(CameraName) != std::string::npos)
                cand.push_back(int(i));
    }
    if (cand.empty())
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].simIndex < 0) cand.push_back(int(i));
    if (cand.empty()) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].simIndex >= 0) cand.push_back(int(i));
        if (!cand.empty()) {
            simReason_ = "no camera is connected";
            say("No camera is connected: the simulated camera is used.");
        }
    }
    if (cand.empty()) {
        if (showMessage) showMessage(1);
        return;
    }
    int drv = cand[0];
    if (cand.size() > 1) {
        // Only the first two candidates are offered; without a chooseDriver hook the first wins.
        const int sel =
            chooseDriver ? chooseDriver(names[size_t(cand[0])], names[size_t(cand[1])]) : 0;
        drv = sel == 0 ? cand[0] : cand[1];
    }
    const int status = InitCam(drv, names[size_t(drv)], 0, shutter, gain, Mirror, Flip);
    if (status == 1 && showMessage) showMessage(2);
    if (status == 0) return;
    VideoStatus = 1;
    gCap.StartPreview(true);
    gCap.CaptureFrame();
    // The preview runs before the settings are applied, then restarts so that the new frame rate
    // takes effect.
    SetShutterSpeed(shutter, gain, Mirror, Flip);
    gCap.StartPreview(true);
    gCap.CaptureFrame();
}

} // namespace taviron::camera
