// taviron-cli capture on the simulated camera: the whole road from the camera through the series,
// the combination and the zero correction to the container and the measurement.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/capture_command.h"

using namespace taviron;
namespace fs = std::filesystem;

namespace {

// Creates one QGuiApplication per process, on the offscreen platform unless the environment names
// one. argc and argv are static because Qt requires them to stay valid for the application's
// lifetime.
void ensureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "test_cli";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
}

struct Outcome {
    int rc;
    std::string out, err;
};

// Runs the capture command in-process with string streams standing in for stdout and stderr, and
// returns its exit code with both texts.
Outcome capture(const fs::path& home, std::vector<std::string> args) {
    ensureApp();
    std::ostringstream out, err;
    const int rc = cli::runCapture(args, home, out, err);
    return {rc, out.str(), err.str()};
}

// The zero run writes the five background files. The measured capture then prints a line whose
// first three numbers are scanned; the format stops after the angle, so the remaining fields are
// ignored.
TEST(CliCapture, ZeroThenMeasuredCaptureMatchesTheScene) {
    QTemporaryDir dir;
    const fs::path home = dir.path().toStdString();
    Outcome z = capture(home, {"--camera", "sim", "--scene", "Blank", "--zero"});
    ASSERT_EQ(z.rc, 0) << z.err;
    for (const char* f :
         {"BGLAMS.nbr", "BGPLATE.nbr", "BGSTRUCTURE.nbr", "BGFILM.nbr", "background.nbr"})
        EXPECT_TRUE(fs::exists(home / f)) << f;

    const fs::path tvn = home / "lams.TVN";
    Outcome m = capture(home, {"--camera", "sim", "--scene", "LAMS_60Lcm_20pct", "--out",
                               tvn.string(), "--run", "AnalyzeMaskbtn"});
    ASSERT_EQ(m.rc, 0) << m.err;
    EXPECT_TRUE(fs::exists(tvn));
    // "D\t20.60%\t60.05L/cm\t45.02°\t..." : dot area, ruling, angle of the scene 20 %, 60, 45°
    double area = 0, ruling = 0, angle = 0;
    // sscanf returns how many fields it converted, so 3 means the dot area, ruling and angle were
    // all found.
    ASSERT_EQ(std::sscanf(m.out.c_str(), "D\t%lf%%\t%lfL/cm\t%lf", &area, &ruling, &angle), 3)
        << m.out;
    EXPECT_NEAR(area, 20.0, 1.0);
    EXPECT_NEAR(ruling, 60.0, 0.6);
    EXPECT_NEAR(angle, 45.0, 1.0);
}

// With --sim-stall 4 the simulated camera stops sending, the command exits 1 with a message, and
// no container is created.
TEST(CliCapture, StalledCameraWritesNothing) {
    QTemporaryDir dir;
    const fs::path home = dir.path().toStdString();
    const fs::path tvn = home / "x.TVN";
    Outcome s = capture(
        home, {"--camera", "sim", "--scene", "Blank", "--sim-stall", "4", "--out", tvn.string()});
    EXPECT_EQ(s.rc, 1);
    EXPECT_NE(s.err.find("no picture from the camera"), std::string::npos) << s.err;
    EXPECT_FALSE(fs::exists(tvn));
}

// Each case, including the bad wait, page and scene, must exit with 2 and explain itself on
// stderr. c.back() only labels a failure.
TEST(CliCapture, UsageErrors) {
    QTemporaryDir dir;
    const fs::path home = dir.path().toStdString();
    const std::vector<std::vector<std::string>> cases = {
        {"--camera", "sim"},                             // nothing to do
        {"--camera", "sim", "--zero", "--wait", "0"},    // wait out of range
        {"--camera", "sim", "--zero", "--page", "Moon"}, // unknown page
        {"--camera", "sim", "--scene", "Moon", "--zero"},
        {"--bogus"},
    };
    for (const auto& c : cases) {
        Outcome o = capture(home, c);
        EXPECT_EQ(o.rc, 2) << c.back();
        EXPECT_FALSE(o.err.empty());
    }
}

// rfind with position 0 tests for a prefix: the usage text must start stdout, and stderr must stay
// empty.
TEST(CliCapture, HelpPrintsTheUsage) {
    QTemporaryDir dir;
    for (const char* h : {"--help", "-h"}) {
        const Outcome o = capture(dir.path().toStdString(), {"--camera", "sim", h});
        EXPECT_EQ(o.rc, 0) << h;
        EXPECT_EQ(o.out.rfind("usage: taviron-cli capture", 0), 0u) << o.out;
        EXPECT_TRUE(o.err.empty()) << o.err;
    }
}

} // namespace

namespace {

// The series each page takes: its shutter range (the sequence table, the Camera page's shutter
// and frame count) and the configured gain, as the capture log shows them.
TEST(CliCapture, PageRangeAndConfiguredGain) {
    // ini is the content of TAVIRON.INI, args the page options and log the expected
    // "index:shutter:gain" lines. In the examples, shutter 10 with 6 frames spans 7..13, shutter
    // 18 with 4 frames would span 16..20 but stops at 18, and an empty ini logs gain 80.
    struct Case {
        const char* ini;
        std::vector<std::string> args;
        std::vector<std::string> log;
    } cases[] = {
        {"[TAVIRONCAL]\nGAIN=120\n",
         {"--page", "CAMERA", "--shutter", "10", "--frames", "6"},
         {"0:7:120", "1:8:120", "2:9:120", "3:10:120", "4:11:120", "5:12:120", "6:13:120"}},
        // near the end of the table the range is cut at 18
        {"",
         {"--page", "CAMERA", "--shutter", "18", "--frames", "4"},
         {"0:16:80", "1:17:80", "2:18:80"}},
        {"[TAVIRONCAL]\nGAIN=5\n[IMGSEQ]\nIMGSEQ00=4\nIMGSEQ01=12\n",
         {"--page", "LAMS"},
         {"0:4:35", "1:5:35", "2:6:35", "3:7:35", "4:8:35", "5:9:35", "6:10:35", "7:11:35",
          "8:12:35"}},
        // one frame: a picture, no series
        {"", {"--page", "CAMERA", "--shutter", "12", "--frames", "1"}, {"0:12:80"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const fs::path home = dir.path().toStdString();
        // Written before the run so the command reads it from the home directory. An empty file
        // leaves the defaults in force.
        std::ofstream(home / "TAVIRON.INI") << c.ini << std::flush;
        std::vector<std::string> args{
            "--camera", "sim", "--scene", "Blank", "--log", "--out", (home / "c.TVN").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = capture(home, args);
        SCOPED_TRACE(c.ini + std::string(" ") + c.args.back());
        ASSERT_EQ(o.rc, 0) << o.err;
        std::vector<std::string> log;
        std::istringstream lines(o.err);
        // Keeps only the series lines, which begin with a digit. The unsigned char cast keeps
        // isdigit defined for bytes above 127.
        for (std::string l; std::getline(lines, l);)
            if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0]))) log.push_back(l);
        EXPECT_EQ(log, c.log);
        EXPECT_TRUE(fs::exists(home / "c.TVN"));
    }
}

// A single frame may be taken as a picture, but a zero image needs at least two: the command exits
// 1 and writes no background file. A shutter of 19, zero frames or a non-numeric frame count are
// usage errors (exit code 2).
TEST(CliCapture, OneFrameZeroImageIsRefused) {
    QTemporaryDir dir;
    const fs::path home = dir.path().toStdString();
    const Outcome o = capture(home, {"--camera", "sim", "--scene", "Blank", "--page", "CAMERA",
                                     "--frames", "1", "--zero"});
    EXPECT_EQ(o.rc, 1);
    EXPECT_NE(o.err.find("at least two frames"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(home / "background.nbr"));
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--shutter", "19"}, {"--frames", "0"}, {"--frames", "x"}}) {
        std::vector<std::string> args{"--camera", "sim", "--zero"};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(capture(home, args).rc, 2) << bad[0] << ' ' << bad[1];
    }
}

} // namespace
