// taviron-cli measure on the CALIBRATION page: the target measurement, the scale calibration
// and the edge weight; refusals are one stderr line and exit status 1.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <sstream>

#include "../files/files_test_util.h"
#include "cli/measure.h"
#include "cli_pictures.h"
#include "files/image_files.h"

namespace taviron {
namespace {

using testing::ScratchDir;

// The picture is drawn at this scale, while an uncalibrated run reads every picture at 43000
// pixels per inch, so the ruling it measures is off until calibration recovers 41500.
constexpr double TrueScale = 41500; // the target's scale; a plain picture is read at 43000
// Pixels per period of a 50 L/cm screen at the true scale: 41500 / 127 ≈ 326.8.
const double Period = TrueScale / (2.54 * 50);

class Cli_Calibration : public ::testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path home = TAVIRON_HOME_OUT;
    std::filesystem::path target = dir / "target.png";
    void SetUp() override {
        // Solving π r² / p² = 0.095 for r gives r = p·√(0.095/π) ≈ 326.8 × 0.174 ≈ 56.8 pixels, a
        // 9.5 % dot area.
        const double r = Period * std::sqrt(0.095 / M_PI);
        ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(Period, r, 25, 220), target).ok);
    }
    int run(std::vector<std::string> args, std::string& out, std::string& err) {
        // The target path is appended last, after all of the caller's options.
        args.push_back(target.string());
        std::ostringstream o, e;
        const int rc = cli::runMeasure(args, home, o, e);
        out = o.str();
        err = e.str();
        return rc;
    }
    static double field(const std::string& line, const std::string& name) {
        const size_t at = line.find(name + "=");
        // The number is read from just after "name=" and stod stops at the first character that
        // cannot belong to it; a missing field yields NaN, which fails any EXPECT_NEAR.
        return at == std::string::npos ? NAN : std::stod(line.substr(at + name.size() + 1));
    }
};

TEST_F(Cli_Calibration, targetAsJson) {
    std::string out, err;
    ASSERT_EQ(run({"--run", "CalTargetbtn", "--page", "Calibration", "--json"}, out, err), 0)
        << err;
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    EXPECT_EQ(j["type"].toString(), "CALIBRATION");
    EXPECT_NEAR(j["DotArea"].toDouble(), 9.5, 1.0);
    // At 43000 pixels per inch the 830-pixel-per-cm period (Period × 2.54 = 41500 / 50) reads as
    // 43000 / 830 ≈ 51.8 L/cm instead of 50.
    EXPECT_NEAR(j["LCM"].toDouble(), 43000 / (Period * 2.54), 0.05);
    EXPECT_EQ(j["PixelperInch"].toDouble(), 43000);
    EXPECT_TRUE(j["EdgeWeight"].isDouble());
    EXPECT_TRUE(j["labels"].toObject().contains("CalLCMREs"));
}

TEST_F(Cli_Calibration, calibrateFindsTheTrueScale) {
    std::string out, err;
    ASSERT_EQ(run({"--run", "Calibbtn", "--page", "Calibration", "--screen", "50"}, out, err), 0)
        << err;
    // With the known 50 L/cm ruling, calibration must land within 0.2 % of 41500, about ±83, and
    // print a single line.
    EXPECT_NEAR(field(out, "PixelperInch"), TrueScale, TrueScale * 0.002) << out;
    EXPECT_NEAR(field(out, "ruling"), 50, 0.01) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

TEST_F(Cli_Calibration, edgeWeightIsPrinted) {
    std::string out, err;
    ASSERT_EQ(run({"--run", "CalEdgebtn", "--page", "Calibration"}, out, err), 0) << err;
    const double w = field(out, "EdgeWeight");
    EXPECT_GE(w, 0);
    EXPECT_LE(w, 4);
}

TEST_F(Cli_Calibration, refusalsAreOneLineAndStatusOne) {
    // A non-numeric, zero, negative or empty ruling is each refused with status 1, an empty stdout
    // and exactly one stderr line.
    for (const char* screen : {"abc", "0", "-50", ""}) {
        std::string out, err;
        EXPECT_EQ(run({"--run", "Calibbtn", "--page", "Calibration", "--screen", screen}, out, err),
                  1)
            << screen;
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // Without --page the plain picture opens on the LAMS page.
    std::string out, err;
    EXPECT_EQ(run({"--run", "CalTargetbtn"}, out, err), 1);
    EXPECT_NE(err.find("Calibration"), std::string::npos) << err;
}

} // namespace
} // namespace taviron
