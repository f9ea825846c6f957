// Generated files load back with what was written into them: the container header, the raw
// values with their brightness range, the picture, and the truth beside them.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <memory>

#include "app/workbench.h"
#include "app/workbench_io.h"
#include "files/nbr_zero.h"
#include "files/tvn.h"
#include "synth/synth_files.h"
#include "synth/synth_samples.h"

using namespace taviron;
using namespace taviron::synth;

namespace {

class TempDir {
public:
    TempDir() {
        path_ =
            std::filesystem::temp_directory_path() /
            ("taviron_synth_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

QJsonObject readJson(const std::filesystem::path& fn) {
    QFile f(QString::fromStdString(fn.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

Scene smallScreen(double ppi) {
    Scene s;
    s.kind = PatternKind::Screen;
    s.PixelperInch = ppi;
    s.screen.rulingLcm = 66;
    s.screen.angleDeg = 15;
    s.screen.dotArea = 35;
    s.screen.missingDots = 1;
    s.blurSigma = 1;
    return s;
}

// Everything outside the bookkeeping pixels: row 0 pixels 0..2 and the header in the bottom row.
void expectSameImage(const Plane& a, const Plane& b) {
    ASSERT_TRUE(a.sameSize(b));
    int diff = 0;
    for (int y = 1; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(y == a.height() - 1 && x < 9)) diff += a.value(x, y) != b.value(x, y);
    EXPECT_EQ(diff, 0);
}

} // namespace

// A container of every page loads with the header the capture of that page writes, the image
// scale of the scene and the corrected values.
TEST(Synth_Files, containerLoadsBackWithItsHeader) {
    TempDir dir;
    Exposure exp;
    exp.series = false;
    SynthImage img = makeImage(smallScreen(43150), Camera{}, exp, 0);
    for (int page : {0, 1, 2, 3, 4, 5}) {
        img.page = page; // the page only decides the header
        const auto fn = dir.path() / ("p" + std::to_string(page) + ".TVN");
        ASSERT_TRUE(writeTvn(img, fn).ok);
        Plane back;
        TavironHeader h;
        bool magic = false;
        ASSERT_TRUE(LoadTvn(fn, back, h, magic).ok);
        EXPECT_TRUE(magic);
        const PageValues pv = pageValues(page);
        EXPECT_EQ(h,
                  (TavironHeader{SynthSerial, pv.atype, pv.m, pv.c, 4315000, img.maxbr, img.minbr}))
            << page;
        EXPECT_EQ(contentMarker(back), CM_CORRECTED);
        expectSameImage(back, img.corrected);
    }
}

// The program's own load command takes the page and the image scale from a generated container.
TEST(Synth_Files, loadCommandTakesPageAndScaleFromTheContainer) {
    TempDir dir;
    Exposure exp;
    exp.series = false;
    const SynthImage img = makeImage(smallScreen(43100), Camera{}, exp, PG_PLATE);
    const auto fn = dir.path() / "plate.tvn";
    ASSERT_TRUE(writeTvn(img, fn).ok);
    auto wb = std::make_unique<Workbench>();
    wb->page = PG_LAMS;
    ImageFileOptions opt;
    opt.homeDir = dir.path();
    const LoadResult r = loadImageFile(*wb, fn, opt);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(wb->page, PG_PLATE);
    EXPECT_DOUBLE_EQ(wb->units.PixelperInch, 43100);
}

// A NUBRA image keeps its raw values with the brightness range in its top row, and its zero
// image corrects it to the container's values.
TEST(Synth_Files, nubraImageAndZeroImageLoadBack) {
    TempDir dir;
    Camera cam;
    cam.readNoise = 1;
    cam.vignetting = 0.2;
    Exposure exp;
    exp.first = 8;
    exp.last = 16;
    Scene s = smallScreen(taviron::synth::DefaultPixelperInch);
    s.material = plateMaterial();
    const SynthImage img = makeImage(s, cam, exp, PG_PLATE);
    const auto fn = dir.path() / "plate.NBR";
    ASSERT_TRUE(writeImage(img, fn).ok);
    Plane raw, zero;
    uint32_t maxbr = 0, minbr = 0, zmax = 0, zmin = 0;
    ASSERT_TRUE(LoadNbr(fn, raw, maxbr, minbr).ok);
    ASSERT_TRUE(LoadNbr(dir.path() / "plate_zero.NBR", zero, zmax, zmin).ok);
    EXPECT_EQ(maxbr, img.maxbr);
    EXPECT_EQ(minbr, img.minbr);
    EXPECT_GT(maxbr, minbr);
    EXPECT_GT(minbr, 0u);
    EXPECT_EQ(contentMarker(raw), CM_RAW);
    expectSameImage(raw, img.raw);
    expectSameImage(zeroCorrect(raw, zero), img.corrected);
}

// The picture holds the page's display grey, and the truth file beside it the scene, the
// exposure and the truth that were used.
TEST(Synth_Files, pictureAndTruthFile) {
    TempDir dir;
    Exposure exp;
    exp.series = false;
    Scene s = smallScreen(taviron::synth::DefaultPixelperInch);
    s.dust = 2;
    const SynthImage img = makeImage(s, Camera{}, exp, PG_FILM);
    const auto fn = dir.path() / "film.png";
    ASSERT_TRUE(writeImage(img, fn).ok);
    Plane pic;
    ASSERT_TRUE(LoadBmpAsPng(pic, fn).ok);
    EXPECT_EQ(pic, displayPlane(img.corrected, 300, -20));

    const QJsonObject j = readJson(dir.path() / "film.png.json");
    ASSERT_FALSE(j.isEmpty());
    EXPECT_EQ(j["image"].toObject()["page"].toString(), "film");
    EXPECT_EQ(j["image"].toObject()["format"].toString(), "PNG");
    EXPECT_EQ(j["scene"].toObject()["screen"].toObject()["ruling_lcm"].toDouble(), 66);
    EXPECT_EQ(j["exposure"].toObject()["series"].toBool(), false);
    const QJsonObject t = j["truth"].toObject();
    EXPECT_DOUBLE_EQ(t["ruling_lcm"].toDouble(), img.truth.rulingLcm);
    EXPECT_DOUBLE_EQ(t["dot_area_pct"].toDouble(), 35);
    EXPECT_DOUBLE_EQ(t["window_dark_share_pct"].toDouble(), img.truth.windowDarkShare);
    EXPECT_DOUBLE_EQ(t["element_diameter_um"].toDouble(), img.truth.elementDiameterUm);
    EXPECT_EQ(t["missing"].toArray().size(), 1);
    EXPECT_EQ(t["dust"].toArray().size(), 2);
}

// A truth file tells whether its image was made with given parameters, so the sample set is made
// again only when something changed.
TEST(Synth_Files, truthFileRecognisesItsParameters) {
    TempDir dir;
    Exposure exp;
    exp.series = false;
    const Scene s = smallScreen(43000);
    const SynthImage img = makeImage(s, Camera{}, exp, PG_LAMS);
    ASSERT_TRUE(writeTvn(img, dir.path() / "a.TVN").ok);
    const auto json = dir.path() / "a.TVN.json";
    EXPECT_TRUE(sameParameters(json, s, Camera{}, exp, PG_LAMS));
    EXPECT_FALSE(sameParameters(json, s, Camera{}, exp, PG_PLATE));
    Scene other = s;
    other.screen.dotArea = 35.5;
    EXPECT_FALSE(sameParameters(json, other, Camera{}, exp, PG_LAMS));
    other = s;
    other.seed = 2;
    EXPECT_FALSE(sameParameters(json, other, Camera{}, exp, PG_LAMS));
    Camera cam;
    cam.readNoise = 0.5;
    EXPECT_FALSE(sameParameters(json, s, cam, exp, PG_LAMS));
    Exposure noisy = exp;
    noisy.idealNoise = 1;
    EXPECT_FALSE(sameParameters(json, s, Camera{}, noisy, PG_LAMS));
    EXPECT_FALSE(sameParameters(dir.path() / "missing.json", s, Camera{}, exp, PG_LAMS));
}

TEST(Synth_Files, unknownExtensionAndNubraWithoutSeriesAreRefused) {
    TempDir dir;
    Exposure exp;
    exp.series = false;
    const SynthImage img = makeImage(smallScreen(43000), Camera{}, exp, 0);
    EXPECT_FALSE(writeImage(img, dir.path() / "a.jpg").ok);
    EXPECT_FALSE(writeImage(img, dir.path() / "a.NBR").ok);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.NBR.json"));
}
