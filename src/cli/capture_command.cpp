/*
 * Runs the command-line capture: it parses the options, loads the configuration into a Workbench
 * as the window does, opens a camera through a DeviceRegistry and TVideoCapture, starts the
 * preview, waits for a live picture, then runs a shutter series through CaptureSequence and
 * converts the combined frames. Frames and faults arrive as posted events, so the function pumps
 * the Qt event loop in 20 ms slices and learns the outcome through the lambdas, which set the
 * local done, result and failure. A zero image ends there; otherwise the image is saved to a file
 * and, with --run, measured. Exit codes are 0 for success, 1 for a capture or file failure and 2
 * for a usage error.
 */
#include "cli/capture_command.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/capture_convert.h"
#include "app/config_apply.h"
#include "app/workbench_io.h"
#include "camera/capture_sequence.h"
#include "camera/shutter.h"
#include "camera/video_capture.h"
#include "cli/measure.h"
#include "config/config.h"
#include "config/profile.h"

namespace taviron::cli {

namespace {

constexpr const char* Usage =
    "usage: taviron-cli capture [--camera NAME] [--scene NAME] [--page P] [--zero] [--wait N]\n"
    "                           [--shutter N] [--frames N] [--log] [--out FILE.TVN]\n"
    "                           [--run NAME ...measure options]\n"
    "  --page      LAMS, PLATE, STRUCTURE, FILM, CALIBRATION or CAMERA (default LAMS)\n"
    "  --wait      frames per shutter step, 1..5 (default: the configuration's wait)\n"
    "  --shutter   Camera page: the shutter index of the series' middle, 0..18 (default 13)\n"
    "  --frames    Camera page: frames of the series, 1..19 (default 9)\n"
    "  --log       the capture log (step:shutter:gain) on stderr\n";

// A whole number within lo..hi, else false.
bool intArg(const std::string& s, int lo, int hi, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The empty test is needed because strtol leaves end at the start of an empty string, where
    // *end is already '\0'. For example, "3x" fails because *end is 'x', and "7" fails for the
    // range 1..5.
    if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

int pageByName(const std::string& s) {
    static const std::pair<const char*, int> names[] = {{"LAMS", PG_LAMS},
                                                        {"PLATE", PG_PLATE},
                                                        {"STRUCTURE", PG_STRUCTURE},
                                                        {"FILM", PG_FILM},
                                                        {"CALIBRATION", PG_CALIBRATION},
                                                        {"CAMERA", PG_NONE}};
    // Names are matched without regard to case, so "camera" selects PG_NONE. A single digit 0..5
    // is taken as the page number itself.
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
    int page = PG_LAMS, wait = 0, itBar = 13, numImgs = 9;
    bool zero = false, showLog = false;
    uint64_t simStall = 0;
    std::vector<std::string> measureArgs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and advances i. As the last argument, an option that needs a
        // value makes value return false, so the chain falls through to the "unexpected argument"
        // branch.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (!run.empty()) {
            // Once --run NAME has been read, the remaining arguments are collected here even when
            // they look like capture options.
            measureArgs.push_back(a); // everything after --run NAME belongs to the measurement
        } else if (a == "--help" || a == "-h") {
            out << Usage;
            return 0;
        } else if (a == "--camera" && value(v)) {
            cameraName = v;
        } else if (a == "--scene" && value(v)) {
            scene = v;
        } else if (a == "--page" && value(v)) {
            page = pageByName(v);
            // The comma operator writes the message and then returns 2.
            if (page < 0) return err << "capture: unknown page \"" << v << "\"\n" << Usage, 2;
        } else if (a == "--sim-stall" && value(v)) {
            // No error check is made here: text that is not a number gives 0, which leaves the
            // stall off.
            simStall = std::strtoull(v.c_str(), nullptr, 10); // test fault of the simulated camera
        } else if (a == "--zero") {
            zero = true;
        } else if (a == "--wait" && value(v)) {
            if (!intArg(v, 1, 5, wait)) return err << "capture: --wait takes 1 to 5\n", 2;
        } else if (a == "--shutter" && value(v)) {
            if (!intArg(v, 0, 18, itBar)) return err << "capture: --shutter takes 0 to 18\n", 2;
        } else if (a == "--frames" && value(v)) {
            if (!intArg(v, 1, 19, numImgs)) return err << "capture: --frames takes 1 to 19\n", 2;
        } else if (a == "--log") {
            showLog = true;
        } else if (a == "--out" && value(v)) {
            outFile = v;
        } else if (a == "--run" && value(v)) {
            run = v;
        } else {
            return err << "capture: unexpected argument \"" << a << "\"\n" << Usage, 2;
        }
    }
    // At least one of --zero, --out or --run is required, since otherwise nothing would be stored
    // or measured.
    if (!zero && outFile.empty() && run.empty())
        return err << "capture: nothing to do (give --zero, --out or --run)\n" << Usage, 2;

    // The configuration as the window applies it: sequence table, wait, gain, image scale.
    const Profile ini(mainConfigFile(QString::fromStdString(homeDir.string())));
    Workbench wb;
    {
        Config cfg;
        cfg.load(ini);
        applyConfig(cfg, wb.units, wb.values);
        LoadCal(ini, wb.units, wb.values);
    }
    // Zero means --wait was not given, so the configuration's WaitImg is used after clampWait.
    if (wait == 0) wait = camera::clampWait(wb.values.WaitImg);

    // Progress is written only when stderr is a terminal, because the \r updates would clutter a
    // redirected log.
    const bool progress = isatty(2);
    auto reg = std::make_shared<camera::DeviceRegistry>();
    camera::TVideoCapture cap(reg);
    // A short stall timeout makes the --sim-stall test fail within about half a second rather than
    // the default wait.
    if (simStall) cap.setStallTimeout(500);
    camera::CameraControl control(cap);
    control.preferred = cameraName;
    // The lambda always answers 0, so no driver prompt can block the command. Of the messages,
    // only number 1 is recorded, as the failure text.
    control.chooseDriver = [](const std::string&, const std::string&) { return 0; };
    std::string failure;
    control.showMessage = [&](int n) {
        if (n == 1) failure = "no camera found";
    };
    for (int k = 0; k < reg->simCount(); ++k) {
        // The scene is checked against each simulated camera; an unknown name prints the valid
        // scene names and returns 2 before any camera is started.
        reg->simulated(k)->setPaced(false); // a frame as soon as one is asked for
        if (simStall) reg->simulated(k)->stallAfter(simStall);
        if (!scene.empty() && !reg->simulated(k)->setScene(scene)) {
            err << "capture: unknown scene \"" << scene << "\"; the scenes are:";
            for (const std::string& n : camera::simSceneNames())
                err << " \"" << n << '"';
            return err << '\n', 2;
        }
    }
    // The preview as the Preview command starts it: the page's preview exposure, on the Camera
    // page its shutter bar and the configured gain.
    {
        int shutter = ini.readInt(u"TAVIRONCAL", u"PREVIT", 14);
        int gain = ini.readInt(u"TAVIRONCAL", u"PREVGAIN", 100);
        // The Camera page uses its shutter index and the configured gain. Other pages take PREVIT
        // minus the BRBAR offset; for example, PREVIT 14 and BRBAR 2 give 12, which is then
        // clamped.
        if (page == PG_NONE) {
            shutter = itBar;
            gain = wb.values.GGain;
        } else {
            shutter -= ini.readInt(u"TAVIRONCAL", u"BRBAR", 0);
        }
        control.Refresh(camera::clampShutter(shutter), camera::clampGain(gain), true, false);
    }
    // Refresh is expected to have started the stream. If it did not, the failure text set by
    // showMessage is shown when there is one.
    if (!cap.Previewing()) {
        err << "capture: " << (failure.empty() ? "the camera does not run" : failure) << '\n';
        return 1;
    }

    camera::ControlledCamera cam(control);
    cam.onLog = [&](const std::string& line) {
        if (showLog) err << line << '\n';
    };
    cam.onProgress = [&](int p) {
        if (progress) err << "\rcapture " << p << "%" << std::flush;
    };
    camera::CaptureSequence seq(cam, &control.VideoStatus);
    wb.page = page;
    wb.isZeroImg = zero;
    Plane combined;
    bool done = false;
    CaptureResult result;
    const int64_t start = camera::captureTicks();
    // Called by the sequence when the series is complete. combined lives outside the lambda
    // because in.combined points to it while convertCapture runs; setting done ends the wait loop
    // below.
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
    // Each frame delivered on this thread goes to the sequence, which requests the next frame.
    cap.OnBitmapGrabbed = [&](const Plane& p, const camera::FrameInfo& i) {
        seq.gCapBitmapGrabbed(p, i);
    };
    cap.OnStalled = [&] {
        // A stall counts as a failure only when the sequence confirms it was waiting.
        if (seq.stalled()) failure = "no picture from the camera: the capture was stopped";
    };
    cap.OnDeviceLost = [&] {
        seq.stop();
        failure = "the camera was disconnected";
    };
    // The series starts from a running live view, as after the Preview command: the first frame
    // may take a while (the simulated camera renders its scene then).
    {
        QElapsedTimer live;
        live.start();
        // The loop waits while VideoStatus stays 1, for at most 30 s. After that, any status other
        // than 2 is treated as having no picture, and the stream is stopped before returning.
        while (control.VideoStatus == 1 && failure.empty() && live.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (control.VideoStatus != 2) {
            cap.StopPreview();
            err << "capture: " << (failure.empty() ? "no picture from the camera" : failure)
                << '\n';
            return 1;
        }
    }
    // On the Camera page the range comes from --shutter and --frames; on other pages it comes from
    // the sequence table Imgseq.
    const ShutterRange range = captureRange(page, wb.values.Imgseq, itBar, numImgs);
    const int first = range.first, last = range.last;
    // No gain bar here: the series takes the configured gain, within the bar's range 35..255.
    seq.GGain = std::clamp(wb.values.GGain, 35, 255);
    // The camera is set to the first step's shutter and gain before the series starts, so that the
    // first frame is taken with the series' own values.
    control.SetShutterGain(first, seq.GGain);
    if (seq.StartCapture(first, last, wait, seq.GGain) != camera::StartResult::Started) {
        err << "capture: the camera does not run\n";
        return 1;
    }
    QElapsedTimer t;
    t.start();
    // The wait ends when Capture sets done, when a callback sets failure, or after 120 s.
    while (!done && failure.empty() && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The stream is stopped on every path out of the series, before any result is reported.
    cap.StopPreview();
    if (progress) err << '\n';
    if (!done) {
        err << "capture: " << (failure.empty() ? "the capture did not finish" : failure) << '\n';
        return 1;
    }
    // Every message is printed, warnings included, before a missing image (result.taken false)
    // ends the command with 1.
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
    // In zero mode the conversion has already stored the zero image, so no image file is written.
    if (zero) {
        out << "zero image written (" << result.panel8.toStdString() << ")\n";
        return 0;
    }

    QTemporaryDir tmp;
    std::filesystem::path file = outFile;
    // Without --out the image is saved in a temporary directory. QTemporaryDir removes that
    // directory when tmp is destroyed at return, which comes after the measurement below.
    if (file.empty()) file = std::filesystem::path(tmp.path().toStdString()) / "capture.TVN";
    ImageFileOptions io;
    io.homeDir = homeDir;
    const SaveResult saved = saveImageFile(wb, file, io);
    if (!saved.ok) return err << "capture: " << saved.message << '\n', 1;
    if (run.empty()) return 0;

    // The arguments are rebuilt as "--run NAME options FILE" so that parseMeasureArgs reads them
    // as the measure command would, with the saved file last.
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
