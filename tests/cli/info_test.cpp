// taviron-cli info: one JSON object per file, errors as objects, exit status.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>

#include "../files/files_test_util.h"
#include "app/workbench_io.h"
#include "app/zero_images.h"
#include "cli/info_command.h"
#include "files/image_files.h"
#include "files/nbr_zero.h"
#include "files/tvn.h"
#include "imaging/grey_planes.h"

namespace taviron {
namespace {

using testing::ScratchDir;

// Parses one output line as JSON; a parse failure is recorded as a non-fatal test failure that
// prints the line, and the test goes on with whatever object the failed parse yields.
QJsonObject parse(const std::string& line) {
    QJsonParseError e{};
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << line;
    return doc.object();
}

// A raw frame: screen of dark dots in front of a flat background of 30000.
Plane frame(uint32_t background) {
    // Each 12-pixel cell gets a dot where the squared distance from its centre at offset 6 is
    // below 12, so with a background of 30000 the dots hold 3750 and the ground 29000.
    Plane p(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            p.setValue(x, y,
                       ((x % 12) - 6) * ((x % 12) - 6) + ((y % 12) - 6) * ((y % 12) - 6) < 12
                           ? background / 8
                           : background - 1000);
    // These two pixels lie outside the range of the dots and the ground (3750 to 29000), so they
    // are the plane's brightest and darkest values, which the NBR object must report as maxbr and
    // minbr.
    p.setValue(0, 0, 29500);
    p.setValue(1, 0, 3700);
    return p;
}

// SetUp writes every input file into the scratch directory, and loaded() recomputes what the GUI's
// Load leaves behind, so the command's numbers are checked against the same computation rather
// than against fixed constants.
class Cli_Info : public ::testing::Test {
protected:
    void SetUp() override {
        // The flat zero image sits at the frame's background level and is saved in the directory
        // that both runInfo and loadImageFile later get as their home.
        Plane zero(ImWidth, ImHeight);
        for (int y = 0; y < ImHeight; ++y)
            for (int x = 0; x < ImWidth; ++x)
                zero.setValue(x, y, 30000);
        ASSERT_TRUE(SaveZeroImages(dir.path(), zero).ok);
        ASSERT_TRUE(SaveBmpAsPNG(frame(30000), dir / "a.NBR").ok);

        // A Plate container as the capture writes it.
        auto wb = std::make_unique<Workbench>();
        wb->ibmp = frame(30000);
        // The 300 and -20 passed here are the same m and c that SetTaviron writes into the header,
        // which the info object must echo back.
        GetGraybmpAndHistZero(wb->aHist, wb->ibmp, wb->dbmp, zero, 300, -20, 0, 0, 1);
        SetTaviron(wb->ibmp, 4321, PG_PLATE, 300, -20, 4310000, 29500, 3700);
        ASSERT_TRUE(SaveBmpAsPNG(wb->ibmp, dir / "p.TVN").ok);
        // An ordinary PNG of noise with no container header, expected to be reported with marker
        // 2.
        ASSERT_TRUE(SaveBmpAsPNG(testing::noisePlane(ImWidth, ImHeight, 2), dir / "n.png").ok);
    }
    // What the Load command leaves on a workbench that starts on the given page.
    THist loaded(const std::string& name, int page) {
        // The page is set before loading because, for a NUBRA image, the threshold depends on it.
        auto wb = std::make_unique<Workbench>();
        wb->page = page;
        EXPECT_TRUE(loadImageFile(*wb, dir / name, ImageFileOptions{dir.path(), "0", 1.0}).ok);
        return wb->aHist;
    }
    ScratchDir dir;
};

TEST_F(Cli_Info, oneObjectPerFileAndStatusOne) {
    std::ostringstream out, err;
    const std::vector<std::string> args = {(dir / "p.TVN").string(), (dir / "missing.TVN").string(),
                                           (dir / "a.NBR").string(), (dir / "n.png").string()};
    // The status is 1 when any listed file fails, even though the other three are reported
    // normally.
    EXPECT_EQ(cli::runInfo(args, dir.path(), out, err), 1);

    std::istringstream lines(out.str());
    std::vector<QJsonObject> o;
    // Every file, the missing one included, produces exactly one line, so four arguments must give
    // four objects in argument order.
    for (std::string l; std::getline(lines, l);)
        o.push_back(parse(l));
    ASSERT_EQ(o.size(), 4u);

    // The container: header and the threshold computed on its own page.
    EXPECT_EQ(o[0]["file"].toString().toStdString(), args[0]);
    EXPECT_EQ(o[0]["width"].toInt(), 1280);
    EXPECT_EQ(o[0]["height"].toInt(), 1024);
    EXPECT_EQ(o[0]["marker"].toInt(), 1);
    const QJsonObject h = o[0]["header"].toObject();
    EXPECT_TRUE(h["magic"].toBool());
    EXPECT_EQ(h["sn"].toInt(), 4321);
    EXPECT_EQ(h["atype"].toInt(), PG_PLATE);
    EXPECT_EQ(h["m"].toInt(), 300);
    EXPECT_EQ(h["c"].toInt(), -20);
    EXPECT_EQ(h["ppi"].toInt(), 4310000);
    EXPECT_EQ(h["max"].toInt(), 29500);
    EXPECT_EQ(h["min"].toInt(), 3700);
    // The container is loaded on PG_PLATE, the page stored as atype in its own header.
    const THist tvn = loaded("p.TVN", PG_PLATE);
    EXPECT_EQ(o[0]["TH"].toInt(), tvn.TH);
    EXPECT_EQ(o[0]["l"].toInt(), tvn.l);
    EXPECT_EQ(o[0]["r"].toInt(), tvn.r);
    EXPECT_EQ(o[0]["pc"].toInt(), tvn.pc);
    // This guards against both sides agreeing on a zero threshold.
    EXPECT_GT(tvn.TH, 0);

    EXPECT_EQ(o[1]["file"].toString().toStdString(), args[1]);
    EXPECT_NE(o[1]["error"].toString().indexOf("does not exist"), -1);
    // An error object carries no image fields.
    EXPECT_FALSE(o[1].contains("width"));

    // The NUBRA image: corrected on the LAMS page against its zero image.
    EXPECT_EQ(o[2]["marker"].toInt(), 1);
    EXPECT_EQ(o[2]["maxbr"].toInt(), 29500);
    EXPECT_EQ(o[2]["minbr"].toInt(), 3700);
    EXPECT_FALSE(o[2].contains("header"));
    const THist nbr = loaded("a.NBR", PG_LAMS);
    EXPECT_EQ(o[2]["TH"].toInt(), nbr.TH);
    EXPECT_EQ(o[2]["pc"].toInt(), nbr.pc);
    // Only if the two pages give different thresholds does matching the LAMS result prove the
    // command chose that page.
    EXPECT_NE(nbr.TH, loaded("a.NBR", PG_PLATE).TH); // the page matters for a NUBRA image

    EXPECT_EQ(o[3]["marker"].toInt(), 2);
    EXPECT_EQ(o[3]["TH"].toInt(), loaded("n.png", PG_LAMS).TH);

    std::ostringstream out2;
    // A single valid file gives status 0; an empty file list gives status 2.
    EXPECT_EQ(cli::runInfo({args[0]}, dir.path(), out2, err), 0);
    EXPECT_EQ(cli::runInfo({}, dir.path(), out2, err), 2);
}

TEST(Cli_Json, stringsAreEscaped) {
    EXPECT_EQ(cli::jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(cli::jsonString(std::string("x\n\x01y")), "\"x\\u000a\\u0001y\"");
    EXPECT_EQ(cli::jsonString("Bild-\xC3\xA4.TVN"), "\"Bild-\xC3\xA4.TVN\""); // valid UTF-8 kept
    EXPECT_EQ(cli::jsonString("bad\xFF\xC3"), "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

} // namespace
} // namespace taviron
