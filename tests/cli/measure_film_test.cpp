// taviron-cli measure with the FILM page's dot runs and the Plate page's burl run: the result
// lines, the n-th dot class, the fixed ruling and the burl options.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "../files/files_test_util.h"
#include "app/result_labels.h"
#include "cli/measure.h"
#include "cli_pictures.h"
#include "files/image_files.h"
#include "synth/synth_files.h"

namespace taviron {
namespace {

using testing::ScratchDir;

// The ruling of a result line: the number before "L/cm"; 0 when there is none.
double rulingOf(const std::string& line) {
    const size_t u = line.find("L/cm");
    if (u == std::string::npos) return 0;
    const size_t tab = line.rfind('\t', u);
    return std::stod(line.substr(tab + 1, u - tab - 1));
}

class Cli_MeasureFilm : public ::testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path home = TAVIRON_HOME_OUT;
    std::filesystem::path film = dir / "film.TVN";   // 30 % dark dots at 60 L/cm, 15°
    std::filesystem::path mini = dir / "mini.png";   // dark dots of 78 pixels, 30-pixel lattice
    std::filesystem::path burls = dir / "burls.png"; // light 12-pixel dots on a dark plate
    void SetUp() override {
        synth::Scene sc;
        sc.screen.rulingLcm = 60;
        sc.screen.angleDeg = 15;
        sc.screen.dotArea = 30;
        sc.blurSigma = 1;
        synth::Exposure ex;
        ex.series = false;
        ex.idealNoise = 1;
        ASSERT_TRUE(synth::writeTvn(synth::makeImage(sc, synth::Camera{}, ex, PG_FILM), film).ok);
        ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(30, 5, 30, 220), mini).ok);
        ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(60, 6, 220, 80), burls).ok);
    }
    int run(const char* page, std::vector<std::string> args, std::string& out, std::string& err) {
        std::ostringstream o, e;
        args.insert(args.begin(), {"--page", page, "--digits", "2"});
        const int rc = cli::runMeasure(args, home, o, e);
        out = o.str();
        err = e.str();
        return rc;
    }
};

TEST_F(Cli_MeasureFilm, eachRunPrintsItsResultLine) {
    struct Case {
        const char* page;
        const char* run;
        const std::filesystem::path* file;
        MType type;
        double ruling;
    };
    for (const Case c : {Case{"Film", "AnalyzeFilmbtn", &film, MT_FILMDOT, 60},
                         Case{"Film", "AnalyseKFilmbtn", &mini, MT_FILMSDOT, 564.30},
                         Case{"Film", "KFilmClusterbtn", &film, MT_FILMCLUSTER, 60},
                         Case{"Plate", "KodakDotbtn", &burls, MT_NXBURL, 282.15}}) {
        SCOPED_TRACE(c.run);
        std::string out, err;
        ASSERT_EQ(run(c.page, {"--run", c.run, c.file->string()}, out, err), 0) << err;
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out[0], 'A' + c.type);
        EXPECT_NEAR(rulingOf(out), c.ruling, 0.005 * c.ruling) << out;
        EXPECT_EQ(out.find("---"), std::string::npos) << out;
    }
}

TEST_F(Cli_MeasureFilm, alternativeAndScreen) {
    std::string first, out, err;
    ASSERT_EQ(run("Film", {"--run", "AnalyzeFilmbtn", film.string()}, first, err), 0) << err;
    ASSERT_EQ(
        run("Film", {"--run", "AnalyzeFilmbtn", "--alternative", "1", film.string()}, out, err), 0)
        << err;
    EXPECT_EQ(out, first);
    // The lattice forms one class: a second one is asked for in vain.
    EXPECT_EQ(
        run("Film", {"--run", "KFilmClusterbtn", "--alternative", "2", film.string()}, out, err),
        1);
    EXPECT_NE(err.find("1 dot classes"), std::string::npos) << err;
    EXPECT_EQ(
        run("Film", {"--run", "AnalyseKFilmbtn", "--alternative", "1", mini.string()}, out, err),
        2);

    // A fixed ruling takes the place of the measured period, on both pages.
    ASSERT_EQ(run("Film", {"--run", "AnalyzeFilmbtn", "--screen", "61", film.string()}, out, err),
              0)
        << err;
    EXPECT_NE(out.find("\t61.00L/cm"), std::string::npos) << out;
    ASSERT_EQ(run("Plate", {"--run", "KodakDotbtn", "--screen", "250", burls.string()}, out, err),
              0)
        << err;
    EXPECT_NE(out.find("250.00L/cm"), std::string::npos) << out;
    EXPECT_EQ(run("Film", {"--run", "AnalyzeFilmbtn", "--screen", "x", film.string()}, out, err),
              2);
}

TEST_F(Cli_MeasureFilm, burlOptions) {
    std::string out, err;
    EXPECT_EQ(run("Plate", {"--run", "KodakDotbtn", "--contrast", "40", burls.string()}, out, err),
              2);
    EXPECT_NE(err.find("--contrast"), std::string::npos) << err;
    EXPECT_EQ(
        run("Plate", {"--run", "KodakDotbtn", "--size-limit", "-1", burls.string()}, out, err), 2);
    EXPECT_NE(err.find("--size-limit"), std::string::npos) << err;
    // A limit below the burls leaves nothing to measure.
    ASSERT_EQ(run("Plate", {"--run", "KodakDotbtn", "--size-limit", "5", burls.string()}, out, err),
              0)
        << err;
    EXPECT_EQ(out.substr(0, 6), std::string(1, char('A' + MT_NXBURL)) + "\t---%") << out;
    ASSERT_EQ(run("Plate", {"--run", "KodakDotbtn", "--contrast", "-10", burls.string()}, out, err),
              0)
        << err;
    EXPECT_EQ(out.substr(0, 6), std::string(1, char('A' + MT_NXBURL)) + "\t---%") << out;
}

} // namespace
} // namespace taviron
