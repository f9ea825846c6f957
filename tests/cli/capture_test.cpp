// taviron-cli capture on the simulated camera: the whole road from the camera through the series,
// the combination and the zero correction to the container and the measurement.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <sstream>

#include "cli/capture_command.h"

using namespace taviron;
namespace fs = std::filesystem;

namespace {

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

Outcome capture(const fs::path& home, std::vector<std::string> args) {
    ensureApp();
    std::ostringstream out, err;
    const int rc = cli::runCapture(args, home, out, err);
    return {rc, out.str(), err.str()};
}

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
    ASSERT_EQ(std::sscanf(m.out.c_str(), "D\t%lf%%\t%lfL/cm\t%lf", &area, &ruling, &angle), 3)
        << m.out;
    EXPECT_NEAR(area, 20.0, 1.0);
    EXPECT_NEAR(ruling, 60.0, 0.6);
    EXPECT_NEAR(angle, 45.0, 1.0);
}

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

} // namespace
