// taviron-cli measure with the Plate page's runs: the plate dot analyses, the n-th dot class
// (--alternative) and the plate line width.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "../files/files_test_util.h"
#include "cli/measure.h"
#include "cli_pictures.h"
#include "files/image_files.h"

namespace taviron {
namespace {

using testing::bandPicture;
using testing::ScratchDir;

// Every run is prefixed with the Plate page and two digits, so the first field of each result line
// is a one-letter type and the ruling is read with two decimals.
class Cli_MeasurePlate : public ::testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path home = TAVIRON_HOME_OUT;
    std::filesystem::path plate = dir / "plate.png";
    void SetUp() override {
        // Light dots (210) of radius 18 on a dark ground (60) with period 60 cover π·18²/60² ≈
        // 28.3 % of the area.
        ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(60, 18, 210, 60), plate).ok);
    }
    int run(std::vector<std::string> args, std::string& out, std::string& err) {
        std::ostringstream o, e;
        args.insert(args.begin(), {"--page", "Plate", "--digits", "2"});
        const int rc = cli::runMeasure(args, home, o, e);
        out = o.str();
        err = e.str();
        return rc;
    }
};

TEST_F(Cli_MeasurePlate, dotRunsAndTheirTypes) {
    struct Case {
        const char* run;
        char letter;
    };
    for (const Case c :
         {Case{"AnalyzePlateBtn", 'F'}, Case{"DotAnalyze2TH", 'G'}, Case{"DotNXPixel", 'H'}}) {
        SCOPED_TRACE(c.run);
        std::string out, err;
        ASSERT_EQ(run({"--run", c.run, plate.string()}, out, err), 0) << err;
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out[0], c.letter);
        EXPECT_NE(out.find("L/cm"), std::string::npos) << out;
        // The ruling of the 60-pixel lattice.
        const size_t tab = out.find('\t', 2);
        // A 60-pixel period at 43000 pixels per inch is 43000 / 152.4 ≈ 282.15 L/cm.
        EXPECT_NEAR(std::stod(out.substr(tab + 1)), 43000 / (2.54 * 60), 0.5) << out;
    }
}

TEST_F(Cli_MeasurePlate, nthAlternative) {
    std::string first, out, err;
    ASSERT_EQ(run({"--run", "AnalyzePlateBtn", plate.string()}, first, err), 0) << err;
    ASSERT_EQ(run({"--run", "AnalyzePlateBtn", "--alternative", "1", plate.string()}, out, err), 0)
        << err;
    EXPECT_EQ(out, first);
    // There are fewer than 99 dot classes, so the request fails with status 1 and a message naming
    // the dot classes.
    EXPECT_EQ(run({"--run", "AnalyzePlateBtn", "--alternative", "99", plate.string()}, out, err),
              1);
    EXPECT_NE(err.find("dot classes"), std::string::npos) << err;
    // Zero is rejected as an invalid value with status 2, and so is --alternative on a run that
    // takes no dot class.
    EXPECT_EQ(run({"--run", "AnalyzePlateBtn", "--alternative", "0", plate.string()}, out, err), 2);
    EXPECT_EQ(run({"--run", "FLinebtn", "--line", "600,500,700,500", "--alternative", "1",
                   plate.string()},
                  out, err),
              2);
    EXPECT_NE(err.find("--alternative"), std::string::npos) << err;
}

TEST_F(Cli_MeasurePlate, lineWidth) {
    const auto band = dir / "band.png";
    ASSERT_TRUE(SaveBmpAsPNG(bandPicture(600, 40), band).ok);
    std::string out, err;
    // FLinebtn without --line is refused with status 2.
    EXPECT_EQ(run({"--run", "FLinebtn", band.string()}, out, err), 2);
    // Dragged across the 40 pixel band: the width between the light pixels on both sides.
    ASSERT_EQ(run({"--run", "FLinebtn", "--line", "570,500,670,500", band.string()}, out, err), 0)
        << err;
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], 'J'); // MT_PLATELINE
    // The 40-pixel band seen across 41 pixels gives 41 × 25400 / 43000 ≈ 24.2 µm, with a tolerance
    // of 0.6.
    EXPECT_NEAR(std::stod(out.substr(2)), 41 * 25400.0 / 43000, 0.6) << out;
}

} // namespace
} // namespace taviron
