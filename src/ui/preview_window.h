#pragma once
// The camera settings window TFrmPreview ("Camera Settings"): it owns the capture control gCap
// and the camera control model, lists the devices and their formats, applies shutter, gain,
// mirror and flip, and keeps a log of the camera. It lives for the whole run and is only shown
// and hidden. TSVDriverFrm ("Select TAVIRON Video Driver") lets the operator pick one of two
// cameras by their live pictures.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

#include "camera/camera_control.h"
#include "camera/video_capture.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QLabel;

namespace taviron {

class VideoView;

class TSVDriverFrm : public QDialog {
public:
    TSVDriverFrm(std::shared_ptr<camera::DeviceRegistry> devices, QWidget* parent = nullptr);
    ~TSVDriverFrm() override;

    // Tests both devices and shows the working ones; sets selected (0 first, 1 second, -1 both
    // work and the operator decides).
    void StartPreview(const std::string& s1, const std::string& s2);
    // Stops both pictures and releases the devices.
    void StopPreviews();
    int selected = -1;

    std::unique_ptr<camera::TVideoCapture> VCap1, VCap2;
    VideoView *View1 = nullptr, *View2 = nullptr;
};

class TFrmPreview : public QWidget {
public:
    explicit TFrmPreview(std::shared_ptr<camera::DeviceRegistry> devices = nullptr,
                         QWidget* parent = nullptr);
    ~TFrmPreview() override;

    camera::TVideoCapture gCap;
    camera::CameraControl control;

    // --- Camera control (see CameraControl)
    int InitCam(int drvIndex, const QString& s, int RVIndex, int Shutter, int gain, bool Mirror,
                bool Flip);
    void Refresh(int shutter, int gain, bool Mirror, bool Flip);
    void SetShutterSpeed(int shutter, int gain, bool Mirror, bool Flip);
    void SetShutterGain(int shutter, int gain);
    void ResetCam();
    quint16 GetModel();

    // --- buttons
    void RefreshbtnClick();
    void DriverListClick();
    void ApplybtnClick();
    void OKBtnClick();
    void RESETClick();
    void GetModelbtnClick();

    // Appends a line to the log memo.
    void log(const QString& line);
    // The camera window text at `offset` in the language, or `design`.
    QString caption(int offset, const char* design) const;

    // --- hooks the main window and the capture sequence fill
    // Message n of the language file's MESSAGES section.
    std::function<QString(int)> messageText;
    // Text `offset` of the language file's camera window section; empty: the design text.
    std::function<QString(int)> cameraCaption;
    // Shows a message box; tests replace it.
    std::function<void(const QString& caption, const QString& text)> showBox;
    // Chooses between two cameras; by default the driver selection window. Returns 0 or 1.
    std::function<int(const std::string&, const std::string&)> chooseDriver;
    // A requested frame arrived (VideoStatus tells what it is for).
    std::function<void(const Plane&, const camera::FrameInfo&)> gCapBitmapGrabbed;
    std::function<void()> gCapDeviceLost;
    // The simulated camera was taken or left (status panel 0 of the main window).
    std::function<void(bool)> simulatedChanged;

    // --- components
    QListWidget *DriverList, *RVList;
    QComboBox* ShutterCombo;
    QSpinBox* GainEdit;
    QCheckBox *Mirror, *Flip;
    QPushButton *Refreshbtn, *Applybtn, *OKBtn, *RESET, *GetModelbtn;
    QPlainTextEdit* Memo1;
    QLabel* SimLabel;
    QComboBox* SimSceneCombo;
    QCheckBox* SimMoveCheck;
    VideoView* gCapView;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void deviceChanged();
    void firstFrame();
    camera::SimulatedSource* simInUse() const;
    void message(int n);

    std::shared_ptr<camera::DeviceRegistry> devices_;
    bool waiting_ = false;
    bool wasSim_ = false;
};

} // namespace taviron
