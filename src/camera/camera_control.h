#pragma once
// The camera settings window's model: finding and opening the camera (Refresh, InitCam), the
// shutter, gain, mirror and flip settings, reset and model number. It owns nothing of the
// window; the window supplies the driver choice between two cameras and shows the messages.

#include <cstdint>
#include <functional>
#include <string>

#include "camera/video_capture.h"

namespace taviron::camera {

class CameraControl {
public:
    explicit CameraControl(TVideoCapture& cap);

    TVideoCapture& gCap;
    TGraphConfig graphConfig;
    std::string camera; // name (as listed) of the device in use
    // 0: no camera opened; 1: opened without exposure or gain control; 2: ready for control.
    int DriverStatus = 0;
    int VideoStatus = 0; // what the next grabbed frame is for
    int MyDrvIndex = -1, MyRvIndex = -1;
    bool gbCaptured = false;

    // The camera asked for by --camera or TAVIRON_CAMERA: "sim" or a listed name; empty = the
    // usual choice. A value that is neither is ignored with a log line.
    std::string preferred;

    // Chooses between two candidate devices (the driver selection window); returns 0 or 1.
    std::function<int(const std::string& first, const std::string& second)> chooseDriver;
    // Shows message n of the language file's MESSAGES section.
    std::function<void(int n)> showMessage;
    std::function<void(const std::string&)> log;

    int InitCam(int drvIndex, const std::string& s, int RVIndex, int Shutter, int gain, bool Mirror,
                bool Flip);
    void Refresh(int shutter, int gain, bool Mirror, bool Flip);
    void SetShutterSpeed(int shutter, int gain, bool Mirror, bool Flip);
    void SetShutterGain(int shutter, int gain);
    void ResetCam();
    uint16_t GetModel();

    // True when a simulated camera streams; the reason it was taken (empty when chosen).
    bool simulatedInUse() const { return gCap.simulatedInUse(); }
    const std::string& simulatedReason() const { return simReason_; }

private:
    bool controllable() const;
    void say(const std::string& s) {
        if (log) log(s);
    }
    std::string simReason_;
};

// The camera named by the command line (--camera NAME) or else TAVIRON_CAMERA; empty if none.
std::string cameraChoiceFrom(const std::vector<std::string>& args, const char* env);

} // namespace taviron::camera
