#include "cli/capture_command.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/capture_convert.h"
#include "app/workbench_io.h"
#include "camera/capture_sequence.h"
#include "camera/video_capture.h"
#include "cli/measure.h"

namespace taviron::cli {

namespace {

constexpr const char* Usage =
    "usage: taviron-cli capture [--camera NAME] [--scene NAME] [--page P] [--zero] [--wait N]\n"
    "                           [--out FILE.TVN] [--run NAME ...measure options]\n";

int pageByName(const std::string& s) {
    static const std::pair<const char*, int> names[] = {{"LAMS", PG_LAMS},
                                                        {"PLATE", PG_PLATE},
                                                        {"STRUCTURE", PG_STRUCTURE},
                                                        {"FILM", PG_FILM},
                                                        {"CALIBRATION", PG_CALIBRATION},
                                                        {"CAMERA", PG_NONE}};
    std::string u = s;
    std::transform(u.begin(), u.end(), u.begin(), ::toupper);
    for (const auto& [n, p] : names)
        if (u == n) return p;
    if (s.size() == 1 && s[0] >= '0' && s[0] <= '5') return s[0] - '0';
    return -1;
}

} // namespace

int runCapture(const std::vector<std::string>& args, const std::filesystem::path& homeDir,
               std::ostream& out, std::ostream& err) {
    std::string cameraName, scene, outFile, run;
    int page = PG_LAMS, wait = 2;
    bool zero = false;
    uint64_t simStall = 0;
    std::vector<std::string> measureArgs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (!run.empty()) {
            measureArgs.push_back(a); // everything after --run NAME belongs to the measurement
        } else if (a == "--camera" && value(v)) {
            cameraName = v;
        } else if (a == "--scene" && value(v)) {
            scene = v;
        } else if (a == "--page" && value(v)) {
            page = pageByName(v);
            if (page < 0) return err << "capture: unknown page \"" << v << "\"\n" << Usage, 2;
        } else if (a == "--sim-stall" && value(v)) {
            simStall = std::strtoull(v.c_str(), nullptr, 10); // test fault of the simulated camera
        } else if (a == "--zero") {
            zero = true;
        } else if (a == "--wait" && value(v)) {
            wait = std::atoi(v.c_str());
            if (wait < 1 || wait > 5) return err << "capture: --wait takes 1 to 5\n", 2;
        } else if (a == "--out" && value(v)) {
            outFile = v;
        } else if (a == "--run" && value(v)) {
            run = v;
        } else {
            return err << "capture: unexpected argument \"" << a << "\"\n" << Usage, 2;
        }
    }
    if (!zero && outFile.empty() && run.empty())
        return err << "capture: nothing to do (give --zero, --out or --run)\n" << Usage, 2;

    const bool progress = isatty(2);
    auto reg = std::make_shared<camera::DeviceRegistry>();
    camera::TVideoCapture cap(reg);
    if (simStall) cap.setStallTimeout(500);
    camera::CameraControl control(cap);
    control.preferred = cameraName;
    control.chooseDriver = [](const std::string&, const std::string&) { return 0; };
    std::string failure;
    control.showMessage = [&](int n) {
        if (n == 1) failure = "no camera found";
    };
    for (int k = 0; k < reg->simCount(); ++k) {
        reg->simulated(k)->setPaced(false); // a frame as soon as one is asked for
        if (simStall) reg->simulated(k)->stallAfter(simStall);
        if (!scene.empty() && !reg->simulated(k)->setScene(scene)) {
            err << "capture: unknown scene \"" << scene << "\"; the scenes are:";
            for (const std::string& n : camera::simSceneNames())
                err << " \"" << n << '"';
            return err << '\n', 2;
        }
    }
    control.Refresh(14, 100, true, false);
    if (!cap.Previewing()) {
        err << "capture: " << (failure.empty() ? "the camera does not run" : failure) << '\n';
        return 1;
    }

    camera::ControlledCamera cam(control);
    cam.onProgress = [&](int p) {
        if (progress) err << "\rcapture " << p << "%" << std::flush;
    };
    camera::CaptureSequence seq(cam, &control.VideoStatus);
    Workbench wb;
    wb.page = page;
    wb.isZeroImg = zero;
    Plane combined;
    bool done = false;
    CaptureResult result;
    const int64_t start = camera::captureTicks();
    seq.Capture = [&] {
        CaptureInput in;
        seq.combine(combined, in.avgbr, in.minbr, in.maxbr);
        in.combined = &combined;
        in.frames = seq.bmpcount;
        in.elapsedMs = camera::captureTicks() - start;
        in.homeDir = homeDir;
        result = convertCapture(wb, in);
        done = true;
    };
    cap.OnBitmapGrabbed = [&](const Plane& p, const camera::FrameInfo& i) {
        seq.gCapBitmapGrabbed(p, i);
    };
    cap.OnStalled = [&] {
        if (seq.stalled()) failure = "no picture from the camera: the capture was stopped";
    };
    cap.OnDeviceLost = [&] {
        seq.stop();
        failure = "the camera was disconnected";
    };
    int first = 1, last = 18;
    if (page >= PG_LAMS && page <= PG_FILM) {
        first = wb.values.Imgseq[size_t(page)][0];
        last = wb.values.Imgseq[size_t(page)][1];
    }
    seq.GGain = 80;
    control.SetShutterGain(first, seq.GGain);
    if (seq.StartCapture(first, last, wait, seq.GGain) != camera::StartResult::Started) {
        err << "capture: the camera does not run\n";
        return 1;
    }
    QElapsedTimer t;
    t.start();
    while (!done && failure.empty() && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    cap.StopPreview();
    if (progress) err << '\n';
    if (!done) {
        err << "capture: " << (failure.empty() ? "the capture did not finish" : failure) << '\n';
        return 1;
    }
    bool fatal = !result.taken;
    for (const auto& [kind, detail] : result.messages) {
        switch (kind) {
        case CaptureMessage::ZeroTooDark:
            err << "capture: the zero image is too dark; nothing was stored\n";
            break;
        case CaptureMessage::ZeroMissing:
            err << "capture: warning: no zero image for this page; the image is not corrected "
                   "against one\n";
            break;
        case CaptureMessage::ZeroUnreadable:
            err << "capture: warning: the zero image cannot be read: " << detail << '\n';
            break;
        case CaptureMessage::ZeroWriteFailed:
            err << "capture: the zero image could not be written: " << detail << '\n';
            break;
        case CaptureMessage::Black:
            err << "capture: the captured image is black; nothing was stored\n";
            break;
        case CaptureMessage::ZeroNeedsSeries:
            err << "capture: a zero image needs a series of at least two frames\n";
            break;
        }
    }
    if (fatal) return 1;
    if (zero) {
        out << "zero image written (" << result.panel8.toStdString() << ")\n";
        return 0;
    }

    QTemporaryDir tmp;
    std::filesystem::path file = outFile;
    if (file.empty()) file = std::filesystem::path(tmp.path().toStdString()) / "capture.TVN";
    ImageFileOptions io;
    io.homeDir = homeDir;
    const SaveResult saved = saveImageFile(wb, file, io);
    if (!saved.ok) return err << "capture: " << saved.message << '\n', 1;
    if (run.empty()) return 0;

    std::vector<std::string> margs{"--run", run};
    margs.insert(margs.end(), measureArgs.begin(), measureArgs.end());
    margs.push_back(file.string());
    MeasureOptions opt;
    std::string error;
    if (!parseMeasureArgs(margs, opt, error)) return err << "capture: " << error << '\n', 2;
    const MeasureOutput m = measureFile(file, opt, homeDir, 0, 1);
    if (!m.ok) return err << "capture: " << m.error << '\n', 1;
    out << m.text << '\n';
    return 0;
}

} // namespace taviron::cli
