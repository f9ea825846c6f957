// taviron-cli measure with the Structure page's runs: the pattern cells, the line structure and
// the multibeam stripes, and their options.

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

using testing::ScratchDir;

// Square dark openings (side s pixels) on a light surface, square lattice of period p at 45°.
Plane microCells(double p, double s) {
    Plane img(ImWidth, ImHeight);
    const double c = std::sqrt(0.5);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            const double u = (x + 0.5 - 640) * c + (y + 0.5 - 512) * c;
            const double v = -(x + 0.5 - 640) * c + (y + 0.5 - 512) * c;
            const bool open =
                std::fabs(std::remainder(u, p)) < s / 2 && std::fabs(std::remainder(v, p)) < s / 2;
            img.setGrey(x, y, open ? 40 : 200);
        }
    return img;
}

// Vertical lines: dark width w every p pixels.
Plane linePattern(double p, double w) {
    Plane img(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            img.setGrey(x, y, std::fabs(std::remainder(x + 0.5 - 640, p)) < w / 2 ? 30 : 210);
    return img;
}

class Cli_MeasureStructure : public ::testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path home = TAVIRON_HOME_OUT;
    int run(std::vector<std::string> args, std::string& out, std::string& err) {
        std::ostringstream o, e;
        args.insert(args.begin(), {"--page", "Structure", "--digits", "2", "--units", "0"});
        const int rc = cli::runMeasure(args, home, o, e);
        out = o.str();
        err = e.str();
        return rc;
    }
    // The n-th tab-separated field after the type letter.
    static std::string field(const std::string& line, int n) {
        size_t pos = 2;
        for (int i = 0; i < n; ++i)
            pos = line.find('\t', pos) + 1;
        return line.substr(pos, line.find('\t', pos) - pos);
    }
};

TEST_F(Cli_MeasureStructure, patternRulingOfThe833Structure) {
    const double p = 43000 / (2.54 * 833);
    const auto fn = dir / "cells.png";
    ASSERT_TRUE(SaveBmpAsPNG(microCells(p, 0.56 * p), fn).ok);
    std::string out, err;
    ASSERT_EQ(run({"--run", "AnalyzeStructurebtn", "--pattern-ruling", "833", "--annotation",
                   "diameter", fn.string()},
                  out, err),
              0)
        << err;
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], 'A' + MT_PLATEWSIAREA);
    EXPECT_NEAR(std::stod(field(out, 1)), 833, 0.025 * 833) << out;
    EXPECT_NEAR(std::stod(field(out, 2)), 45, 0.5) << out;
    const double share = std::stod(field(out, 0));
    EXPECT_GT(share, 0) << out;
    EXPECT_LT(share, 100) << out;
}

TEST_F(Cli_MeasureStructure, lineStructureAndStripesPrintTheirLines) {
    const auto lines = dir / "lines.png";
    ASSERT_TRUE(SaveBmpAsPNG(linePattern(40, 12), lines).ok);
    std::string out, err;
    ASSERT_EQ(run({"--run", "StructAutoLine", lines.string()}, out, err), 0) << err;
    EXPECT_EQ(out[0], 'A' + MT_PLATEMG);
    EXPECT_NE(field(out, 1).find(" µm"), std::string::npos) << out;
    EXPECT_NE(field(out, 2).find(" L/cm"), std::string::npos) << out;

    const auto band = dir / "band.png";
    ASSERT_TRUE(SaveBmpAsPNG(testing::bandPicture(400, 480), band).ok);
    ASSERT_EQ(run({"--run", "StructureStreifen", "--multibeam", "100", band.string()}, out, err), 0)
        << err;
    EXPECT_EQ(out[0], 'A' + MT_PLATEWSI);
    // The stripe window (± 100 µm, ± 169 pixels) and its sample windows lie inside the dark
    // band: every sample of the stripe reads 100.
    EXPECT_NEAR(std::stod(field(out, 0)), 100, 1) << out;
}

TEST_F(Cli_MeasureStructure, optionsThatAreNoPositiveNumber) {
    const auto fn = dir / "band.png";
    ASSERT_TRUE(SaveBmpAsPNG(testing::bandPicture(560, 160), fn).ok);
    std::string out, err;
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--multibeam", "0"},
                                                {"--multibeam", "-5"},
                                                {"--multibeam", "abc"},
                                                {"--pattern-ruling", "0"},
                                                {"--pattern-ruling", "x"},
                                                {"--pattern-ruling", "-833"},
                                                {"--annotation", "volume"}}) {
        std::vector<std::string> args{"--run", "StructureStreifen"};
        args.insert(args.end(), bad.begin(), bad.end());
        args.push_back(fn.string());
        EXPECT_EQ(run(args, out, err), 2) << bad[0] << ' ' << bad[1];
        EXPECT_NE(err.find(bad[0]), std::string::npos) << err;
    }
}

} // namespace
} // namespace taviron
