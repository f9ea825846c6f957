// Every option of "taviron-cli measure" that stands for an input of the window reaches the
// procedure of each run that has that input: the run on its page's sample image gives another
// record, label text or overlay with the option than without it.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../files/files_test_util.h"
#include "cli/measure.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

const fs::path Home = TAVIRON_HOME_OUT;

struct OptionCase {
    std::string run, page, sample;
    std::vector<std::string> option;    // the option and its value
    std::vector<std::string> base = {}; // given with and without the option
};
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.run << ' ' << c.option[0] << ' ' << c.option[1];
}

// The tolerance of the Plate and Film dot runs and the burl options change nothing on the
// sample images (no dots near the tolerance, no burls), so they are not in this table.
std::vector<OptionCase> cases() {
    const std::string lams = "LAMS_60Lcm_20pct.TVN", plate = "Plate_54Lcm_40pct.TVN",
                      film = "Film_70Lcm_50pct.TVN", cells = "Structure_Cells_18um_45deg.TVN";
    return {
        {"AnalyzeMaskbtn", "LAMS", lams, {"--tolerance", "40"}},
        {"AnalyzeMaskbtn", "LAMS", lams, {"--screen", "50"}},
        {"AnalyzeMaskbtn", "LAMS", lams, {"--units", "1"}},
        {"AnalyzeMaskbtn", "LAMS", lams, {"--digits", "3"}},
        {"AnalyzeMaskbtn", "LAMS", lams, {"--edge-model", "SUBPIXEL"}},
        {"AnalyzeMaskStruct", "LAMS", lams, {"--pattern-ruling", "300"}},
        // The grid annotation shows where the pattern's cells are found (at the sample's ruling).
        {"AnalyzeMaskStruct", "LAMS", lams, {"--annotation", "size"}, {"--pattern-ruling", "60"}},
        {"AnalyzeMaskStruct", "LAMS", lams, {"--screen", "50"}},
        {"AnalyzeMaskStruct", "LAMS", lams, {"--tolerance", "40"}},
        {"AnalyzePlateBtn", "Plate", plate, {"--screen", "50"}},
        {"AnalyzePlateBtn", "Plate", plate, {"--alternative", "2"}},
        {"DotAnalyze2TH", "Plate", plate, {"--screen", "50"}},
        {"DotNXPixel", "Plate", plate, {"--screen", "50"}},
        {"AnalyzeStructurebtn", "Structure", cells, {"--pattern-ruling", "300"}},
        {"AnalyzeStructurebtn", "Structure", cells, {"--annotation", "diameter"}},
        {"AnalyzeStructurebtn", "Structure", cells, {"--tolerance", "40"}},
        {"StructureStreifen", "Structure", "Structure_Multibeam_60um.TVN", {"--multibeam", "15"}},
        {"AnalyzeFilmbtn", "Film", film, {"--screen", "50"}},
        {"AnalyzeFilmbtn", "Film", film, {"--alternative", "2"}},
        {"AnalyseKFilmbtn", "Film", film, {"--screen", "50"}},
        {"KFilmClusterbtn", "Film", film, {"--screen", "50"}},
        {"Calibbtn", "Calibration", "Calibration_50Lcm_9.5pct.TVN", {"--screen", "45"}},
        {"LineBtn", "LAMS", "LAMS_Lines_100um_30um.TVN", {"--line", "700,400,700,600"}},
    };
}

// JSON object and overlay pixels of one run.
std::string results(const OptionCase& c, std::vector<std::string> extra) {
    extra.insert(extra.begin(), c.base.begin(), c.base.end());
    testing::ScratchDir scratch;
    const fs::path overlay = scratch / "overlay.png";
    std::vector<std::string> args = {"--run", c.run, "--page", c.page, "--json"};
    if (c.run == "LineBtn" && extra == c.base)
        args.insert(args.end(), {"--line", "640,400,640,600"});
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--overlay", overlay.string(), (Home / "Images" / c.sample).string()});
    std::ostringstream out, err;
    const int rc = cli::runMeasure(args, Home, out, err);
    QFile f(QString::fromStdString(overlay.string()));
    const QByteArray pixels = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return std::to_string(rc) + "\n" + out.str() + err.str() + "\n" +
           QCryptographicHash::hash(pixels, QCryptographicHash::Sha256).toHex().toStdString();
}

class Cli_MeasureOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Cli_MeasureOptions, optionReachesTheProcedure) {
    const OptionCase& c = GetParam();
    const std::string plain = results(c, {});
    ASSERT_EQ(plain.rfind("0\n", 0), 0u) << plain;
    const std::string with = results(c, c.option);
    EXPECT_NE(plain, with) << c.run << ' ' << c.option[0] << " changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Runs, Cli_MeasureOptions, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<OptionCase>& i) {
                             std::string n = i.param.run + "_" + i.param.option[0].substr(2);
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace
} // namespace taviron
