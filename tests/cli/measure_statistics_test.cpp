// taviron-cli measure --statistics: the records of the measured files collected in argument
// order and written as the statistics tabs' text export.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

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

class Cli_MeasureStatistics : public ::testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path home = TAVIRON_HOME_OUT;
    std::vector<std::filesystem::path> plates;
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            plates.push_back(dir / ("plate" + std::to_string(i) + ".png"));
            ASSERT_TRUE(
                SaveBmpAsPNG(testing::dotLattice(60, 14 + 4 * i, 210, 60), plates.back()).ok);
        }
    }
    int run(std::vector<std::string> args, std::string& err, std::string* out = nullptr) {
        std::ostringstream o, e;
        const int rc = cli::runMeasure(args, home, o, e);
        err = e.str();
        if (out) *out = o.str();
        return rc;
    }
    // A field of the record of one file measured alone (--json).
    double alone(const std::filesystem::path& file, const std::string& field) {
        std::string out, err;
        EXPECT_EQ(run({"--page", "Plate", "--run", "AnalyzePlateBtn", "--json", file.string()}, err,
                      &out),
                  0)
            << err;
        const size_t p = out.find("\"" + field + "\":");
        EXPECT_NE(p, std::string::npos) << out;
        return p == std::string::npos ? NAN : std::stod(out.substr(p + field.size() + 3));
    }
};

TEST_F(Cli_MeasureStatistics, threePlatesReadBack) {
    const std::filesystem::path out = dir / "stat.txt";
    std::string err;
    ASSERT_EQ(run({"--page", "Plate", "--units", "1", "--run", "AnalyzePlateBtn", "--statistics",
                   out.string(), plates[0].string(), plates[1].string(), plates[2].string()},
                  err),
              0)
        << err;
    QFile f(QString::fromStdString(out.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << bytes.toStdString(); // head, three records, end
    EXPECT_EQ(lines[0], QStringLiteral("\tDot Area\tL/Inch\tAlpha\tEdge Factor\tDot "
                                       "Diameter\tStandard Dev."));
    EXPECT_EQ(lines[4], QString());
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i + 1].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 7) << lines[i + 1].toStdString();
        // Argument order, each record as measured alone, in inch and mil.
        EXPECT_NEAR(QString(f[1]).remove(QLatin1Char('%')).toDouble(),
                    alone(plates[size_t(i)], "DotArea"), 0.005 + 1e-9);
        EXPECT_NEAR(f[2].toDouble(), alone(plates[size_t(i)], "LCM") * 2.54, 0.005 + 1e-9);
        EXPECT_NEAR(f[5].toDouble(), alone(plates[size_t(i)], "DiamAvg") / 25.4, 0.005 + 1e-9);
        EXPECT_NEAR(f[2].toDouble(), 43000.0 / 60, 3.0); // lines per inch
    }
}

TEST_F(Cli_MeasureStatistics, unwritableFileIsReported) {
    std::string err;
    EXPECT_EQ(run({"--page", "Plate", "--run", "AnalyzePlateBtn", "--statistics",
                   dir.path().string(), plates[0].string()},
                  err),
              1);
    EXPECT_NE(err.find("it is a folder"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

} // namespace
} // namespace taviron
