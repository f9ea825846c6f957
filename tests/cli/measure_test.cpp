// taviron-cli measure: argument errors, the result line and the JSON object of a mask dot
// measurement, order and failures of several files, overlays and the line width run.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "../files/files_test_util.h"
#include "cli/measure.h"
#include "cli/measure_runs.h"
#include "cli_pictures.h"
#include "files/image_files.h"

namespace taviron {
namespace {

using testing::bandPicture;
using testing::ScratchDir;

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

class Cli_Measure : public ::testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path home = TAVIRON_HOME_OUT;
    std::filesystem::path screen = dir / "screen.png";
    void SetUp() override {
        ASSERT_TRUE(SaveBmpAsPNG(testing::dotLattice(60, 18, 220, 30), screen).ok);
    }
    int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
        std::ostringstream o, e;
        const int rc = cli::runMeasure(args, home, o, e);
        out = o.str();
        err = e.str();
        return rc;
    }
};

TEST_F(Cli_Measure, usageErrors) {
    std::string out, err;
    for (const std::vector<std::string>& a :
         {std::vector<std::string>{screen.string()},
          {"--run", "NoSuchButton", screen.string()},
          {"--run", "LineBtn", screen.string()},
          {"--run", "AnalyzeMaskbtn"},
          {"--run", "AnalyzeMaskbtn", "--units", "3", screen.string()},
          {"--run", "AnalyzeMaskbtn", "--page", "Moon", screen.string()},
          {"--run", "LineBtn", "--line", "1,2,3", screen.string()},
          {"--run", "AnalyzeMaskbtn", "--bogus", screen.string()}}) {
        EXPECT_EQ(run(a, out, err), 2) << a[0];
        EXPECT_FALSE(err.empty());
        EXPECT_TRUE(out.empty());
    }
    EXPECT_EQ(run({"--help"}, out, err), 0);
    for (const cli::MeasureRun& r : cli::measureRuns()) {
        // Each run is listed once.
        const std::string entry = "  " + std::string(r.name) + " ";
        const size_t at = out.find(entry);
        EXPECT_NE(at, std::string::npos) << r.name;
        EXPECT_EQ(out.find(entry, at + 1), std::string::npos) << r.name << " listed twice";
    }
}

TEST_F(Cli_Measure, resultLineAndJsonOfAMaskDotMeasurement) {
    std::string out, err;
    ASSERT_EQ(run({"--run", "AnalyzeMaskbtn", "--digits", "2", screen.string()}, out, err), 0)
        << err;
    // D, tab, dot area, ruling with its unit, angle, edge factor, final tab.
    ASSERT_EQ(out.back(), '\n');
    const std::string line = out.substr(0, out.size() - 1);
    const auto f = split(line, '\t');
    ASSERT_EQ(f.size(), 6u) << line;
    EXPECT_EQ(f[0], "D");
    EXPECT_EQ(f[5], "");
    EXPECT_EQ(f[1].back(), '%');
    EXPECT_NE(f[2].find("L/cm"), std::string::npos);
    EXPECT_NE(f[3].find("°"), std::string::npos);
    // The dot size counts every edge pixel 1.9 times (the edge weight made for blurred optics),
    // so the crisp dots of this picture come out about 10 % too large.
    const double truth = M_PI * 18 * 18 / (60.0 * 60) * 100;
    EXPECT_NEAR(std::stod(f[1]), truth * 1.1, 1.0);
    EXPECT_NEAR(std::stod(f[2]), 43000 / (2.54 * 60), 0.5);

    ASSERT_EQ(run({"--run", "AnalyzeMaskbtn", "--json", "--units", "1", screen.string()}, out, err),
              0);
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    EXPECT_EQ(j["type"].toString(), "MASK DOT AREA");
    EXPECT_EQ(j["file"].toString().toStdString(), screen.string());
    EXPECT_NEAR(j["DotArea"].toDouble(), std::stod(f[1]), 0.006);
    EXPECT_NEAR(j["LCM"].toDouble(), 43000 / (2.54 * 60), 0.5); // stored in L/cm
    EXPECT_EQ(j["labels"].toObject()["LCMlabelMask"].toString(), "L/Inch");
    EXPECT_GT(j["CountAvg"].toInt() + j["CountG"].toInt() + j["CountK"].toInt(), 10);
    for (const char* k : {"LineWidth", "Freq1", "StdDevSize", "DSTol", "LineLenght"})
        EXPECT_TRUE(j.contains(k)) << k;
}

TEST_F(Cli_Measure, severalFilesKeepTheirOrderAndFailuresAreReported) {
    const auto band = dir / "band.png";
    ASSERT_TRUE(SaveBmpAsPNG(bandPicture(600, 20), band).ok);
    const auto missing = dir / "missing.tvn";
    const auto overlay = dir / "ov.png";
    std::string out, err;
    EXPECT_EQ(run({"--run", "AnalyzeMaskbtn", "--overlay", overlay.string(), screen.string(),
                   missing.string(), screen.string()},
                  out, err),
              1);
    const auto lines = split(out, '\n');
    ASSERT_EQ(lines.size(), 3u); // two results and the empty rest after the last break
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(err.find("missing.tvn"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "ov-1.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ov-2.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ov-3.png"));

    // A mask run on a file of another page.
    EXPECT_EQ(run({"--run", "AnalyzeMaskbtn", "--page", "Plate", screen.string()}, out, err), 1);
    EXPECT_NE(err.find("LAMS"), std::string::npos);

    // The line width of a 20 pixel band, dragged across it: 21 pixels between the last light
    // pixels on both sides.
    ASSERT_EQ(run({"--run", "LineBtn", "--line", "580,500,640,500", band.string()}, out, err), 0)
        << err;
    EXPECT_EQ(split(out, '\t')[0], "E");
    EXPECT_NEAR(std::stod(split(out, '\t')[1]), 21 * 25400.0 / 43000, 0.006);
    // A drag that starts on nothing measurable fails.
    EXPECT_EQ(run({"--run", "LineBtn", "--line", "600,500,640,500", band.string()}, out, err), 1);
}

TEST(Cli_MeasurePaths, overlayNumbering) {
    EXPECT_EQ(cli::overlayPath("a/o.png", 0, 1), std::filesystem::path("a/o.png"));
    EXPECT_EQ(cli::overlayPath("a/o.png", 1, 3), std::filesystem::path("a/o-2.png"));
}

// --edge-model overrides the device file's model for the run; the JSON names the model.
TEST(Cli_MeasureEdgeModel, optionAndJson) {
    cli::MeasureOptions opt;
    std::string error;
    ASSERT_TRUE(cli::parseMeasureArgs(
        {"--run", "AnalyzeMaskbtn", "--edge-model", "subpixel", "a.tvn"}, opt, error))
        << error;
    ASSERT_TRUE(opt.edgeModel.has_value());
    EXPECT_EQ(*opt.edgeModel, EdgeModel::Subpixel);
    cli::MeasureOptions bad;
    EXPECT_FALSE(cli::parseMeasureArgs(
        {"--run", "AnalyzeMaskbtn", "--edge-model", "PIXEL", "a.tvn"}, bad, error));
    EXPECT_NE(error.find("--edge-model"), std::string::npos);
    Workbench wb;
    EXPECT_NE(cli::measurementJson("f", wb).find("\"EdgeModel\":\"WEIGHT\""), std::string::npos);
    wb.values.edgeModel = EdgeModel::Subpixel;
    EXPECT_NE(cli::measurementJson("f", wb).find("\"EdgeModel\":\"SUBPIXEL\""), std::string::npos);
}

} // namespace
} // namespace taviron
