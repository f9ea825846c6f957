/*
 * Checks the sharpness tools against synthetic dot screens. The readout must rank a sharp picture
 * above blurred copies of it, and a saved per-page reference must stay until it is cleared and be
 * read back with its brightness. The Sobel result must carry its texts and histogram picture, and
 * a folder export must measure each readable container into a tab-separated file in name order.
 * Pictures come from a seeded generator, so every run sees the same pixels, and containers are
 * written with saveImageFile before CalcSharpDir reads them back.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "../files/files_test_util.h"
#include "app/sharp_reference.h"
#include "app/sharp_tools.h"
#include "app/workbench_io.h"
#include "config/config.h"
#include "config/profile.h"
#include "files/tvn.h"
#include "imaging/sharpness.h"

using namespace taviron;
using taviron::testing::ScratchDir;

namespace {

// Round dots of a 24-pixel screen with one-pixel soft edges and a little noise, blurred n times.
Plane dotPicture(int blur = 0, unsigned seed = 5) {
    // The fixed seed makes the noise, and so every measured value, repeat from run to run.
    Plane p(ImWidth, ImHeight);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 3);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            // fmod folds each pixel centre into a 24-pixel cell; subtracting 12 gives its offset
            // from the cell centre, in the range -12 to 12.
            const double cx = std::fmod(x + 0.5, 24) - 12, cy = std::fmod(y + 0.5, 24) - 12;
            // t is 0 inside radius 6 and 1 beyond radius 7, with a linear ramp between them. Dots
            // are therefore grey 210 and the background 210 - 150 = 60, before noise is added and
            // the result is clamped to 0..255.
            const double t = std::clamp(std::sqrt(cx * cx + cy * cy) - 6.0, 0.0, 1.0);
            p.setGrey(x, y, uint8_t(std::clamp(std::lround(210 - 150 * t + noise(rng)), 0L, 255L)));
        }
    // The blur count is applied as repeated DrawSharp passes over the finished plane.
    for (int i = 0; i < blur; ++i)
        DrawSharp(p);
    return p;
}

// A container whose header (gain 320, offset 0) shows its working values as the given picture.
void writeContainer(const std::filesystem::path& fn, const Plane& picture,
                    const ImageFileOptions& opt) {
    auto wb = std::make_unique<Workbench>();
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            wb->ibmp.setValue(x, y, uint32_t(picture.grey(x, y)) * 10000 / 255);
    // The content marker and the header are set before saving, so the file carries them when the
    // export reads it.
    setContentMarker(wb->ibmp, CM_CORRECTED);
    SetTaviron(wb->ibmp, 1234, PG_PLATE, 320, 0, 4300000, 30000, 2000);
    // ASSERT_TRUE inside a void helper returns only from the helper; the calling test then goes on
    // to its own checks.
    ASSERT_TRUE(saveImageFile(*wb, fn, opt).ok);
}

std::vector<std::string> lines(const std::filesystem::path& fn) {
    // Binary mode keeps the '\r' of each CR LF line end, which the export checks compare against.
    std::ifstream f(fn, std::ios::binary);
    std::vector<std::string> out;
    std::string l;
    while (std::getline(f, l))
        out.push_back(l);
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string f;
    // getline gives no empty field after a trailing tab, so a line that ends in a tab and then
    // "\r" yields "\r" as its last field.
    while (std::getline(ss, f, '\t'))
        out.push_back(f);
    return out;
}

} // namespace

TEST(App_Sharp, ReadoutOrdersSharpAboveBlurred) {
    auto wb = std::make_unique<Workbench>();
    wb->dbmp.fill(128);
    // A flat plane has no edges, so the readout is exactly 0.
    EXPECT_EQ(SharpReadout(*wb), 0);
    wb->dbmp = dotPicture();
    const int sharp = SharpReadout(*wb);
    wb->dbmp = dotPicture(3);
    const int blurred = SharpReadout(*wb);
    EXPECT_GT(blurred, 0);
    EXPECT_GT(sharp, blurred);
    // The readout is FocusOfGreyPlane divided by 7 and rounded to the nearest integer.
    EXPECT_EQ(sharp, int(std::nearbyint(FocusOfGreyPlane(dotPicture()) / 7)));
}

TEST(App_Sharp, SaveKeepsTheFirstReferenceUntilCleared) {
    ScratchDir dir;
    Profile file(QString::fromStdString((dir / "TAVIRON.INI").string()));
    Config cfg;
    auto wb = std::make_unique<Workbench>();
    wb->page = PG_PLATE;
    wb->Maxsharp = 1234.5;
    SaveSharpnessResult r = SaveSharpness(*wb, cfg, file, 7);
    EXPECT_TRUE(r.saved);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(wb->SharpRef, 1234.5);
    // SharpRef keeps 1234.5 unrounded, while the profile stores the integer 1234.
    EXPECT_EQ(file.readInt(u"TAVIRON", u"SHARPPLATE", -1), 1234); // halves to even
    EXPECT_EQ(file.readInt(u"TAVIRON", u"BRPLATE", -1), 7);
    EXPECT_EQ(file.readInt(u"TAVIRON", u"SHARPLAMS", -1), -1);

    // A second save while the reference is set changes nothing.
    wb->Maxsharp = 3000;
    // A save is refused while SharpRef is non-zero: the new 3000 and brightness 9 reach neither
    // the workbench nor the file.
    EXPECT_FALSE(SaveSharpness(*wb, cfg, file, 9).saved);
    EXPECT_EQ(wb->SharpRef, 1234.5);
    EXPECT_EQ(file.readInt(u"TAVIRON", u"BRPLATE", -1), 7);

    // Read back as on a page change: the reference and its brightness.
    Config fresh;
    fresh.load(file);
    auto other = std::make_unique<Workbench>();
    other->page = PG_PLATE;
    // LoadSharpReference returns the stored brightness and sets SharpRef from the freshly loaded
    // config.
    EXPECT_EQ(LoadSharpReference(*other, fresh), 7);
    EXPECT_EQ(other->SharpRef, 1234);

    EXPECT_TRUE(ClearSharpness(*wb, cfg, file));
    EXPECT_EQ(wb->SharpRef, 0);
    // Clearing writes "0" rather than removing the key, and after that the next save stores 3000
    // again.
    EXPECT_EQ(file.readString(u"TAVIRON", u"SHARPPLATE", QStringLiteral("x")), QStringLiteral("0"));
    EXPECT_TRUE(SaveSharpness(*wb, cfg, file, 9).saved);
    EXPECT_EQ(file.readInt(u"TAVIRON", u"SHARPPLATE", -1), 3000);
    fresh.load(file);
    // A zero reference in the config yields no brightness and resets SharpRef to 0.
    fresh.SHARPPLATE = 0;
    EXPECT_EQ(LoadSharpReference(*other, fresh), std::nullopt); // no reference: brightness kept
    EXPECT_EQ(other->SharpRef, 0);
}

TEST(App_Sharp, PagesWithoutReferenceKeys) {
    ScratchDir dir;
    Profile file(QString::fromStdString((dir / "TAVIRON.INI").string()));
    Config cfg;
    auto wb = std::make_unique<Workbench>();
    wb->page = PG_CALIBRATION;
    wb->Maxsharp = 50;
    EXPECT_TRUE(SaveSharpness(*wb, cfg, file, 3).saved);
    EXPECT_EQ(wb->SharpRef, 50);
    // The calibration page has no key, so the save only sets SharpRef and no profile file is
    // created.
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(LoadSharpReference(*wb, cfg), std::nullopt);
    EXPECT_EQ(wb->SharpRef, 50); // other pages keep the reference
    EXPECT_TRUE(sharpRefKey(PG_CALIBRATION).isEmpty());
    EXPECT_EQ(sharpRefKey(PG_STRUCTURE), QStringLiteral("SHARPSTRUCT"));
    EXPECT_EQ(sharpBrightnessKey(PG_FILM), QStringLiteral("BRFILM"));
}

TEST(App_Sharp, SobelPictureAndHistogramPanel) {
    const Plane dots = dotPicture();
    const SobelPictureResult r = SobelPicture(dots);
    EXPECT_GT(r.MaxHist, 0);
    EXPECT_GT(r.ct, 1);
    EXPECT_GT(r.si, 0);
    EXPECT_EQ(r.texts[1], QString::number(r.ct) + QStringLiteral(" Count"));
    EXPECT_TRUE(r.texts[0].endsWith(QStringLiteral(" Sobel")));
    EXPECT_EQ(r.texts[3].section(' ', 0, 0).section('.', 1).size(), 5); // five decimals
    // The bar of the fullest level reaches row 10; empty levels leave the panel white.
    int full = 0;
    // Later levels overwrite full, so it holds the highest level that reaches MaxHist.
    for (int q = 1; q < 256; ++q)
        if (r.hist[q] == r.MaxHist) full = q;
    const QImage img = SobelHistogramPicture(r);
    ASSERT_EQ(img.width(), 400);
    EXPECT_EQ(img.pixelColor(full, 10), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(full, 9), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black)); // outline
    EXPECT_EQ(img.pixelColor(300, 140), QColor(Qt::white));

    Plane flat(ImWidth, ImHeight);
    flat.fill(90);
    // A flat plane gives an empty histogram; the overload that takes a canvas then leaves it as it
    // was, still red.
    const SobelPictureResult none = SobelPicture(flat);
    EXPECT_EQ(none.MaxHist, 0);
    QImage canvas(400, 150, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    EXPECT_EQ(SobelHistogramPicture(none, canvas).pixelColor(0, 0), QColor(Qt::red)); // not drawn
}

TEST(App_Sharp, FolderExportOfContainers) {
    ScratchDir dir;
    const ImageFileOptions opt{dir.path(), "1234", 1.0};
    // The files are written out of name order and with mixed-case extensions; the results below
    // still come out a_sharp first, then b_blurred.
    writeContainer(dir / "b_blurred.TVN", dotPicture(3), opt);
    writeContainer(dir / "a_sharp.tvn", dotPicture(), opt);
    taviron::testing::writeBytes(dir / "c_broken.TVN", {1, 2, 3});
    taviron::testing::writeBytes(dir / "notes.txt", {'x'});

    auto wb = std::make_unique<Workbench>();
    std::vector<QString> shown;
    const SharpExportResult r =
        CalcSharpDir(*wb, dir / "a_sharp.tvn", opt, [&](const QString& s) { shown.push_back(s); });
    ASSERT_TRUE(r.ok) << r.message;
    // Two containers are measured, the three-byte file is listed in skipped with a message
    // starting with its name, the .txt file is ignored, and three progress texts match the three
    // container files.
    EXPECT_EQ(r.images, 2);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].rfind("c_broken.TVN", 0), 0u);
    EXPECT_EQ(shown.size(), 3u);

    const auto l = lines(dir / "TestSharp.txt");
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "File\tSharpSobel\tSobel\tBright\tSharp\tCount\tct\r");
    const auto a = fields(l[1]), b = fields(l[2]);
    // Six values, each followed by a tab, and then the "\r" give seven fields.
    ASSERT_EQ(a.size(), 7u); // six values, each followed by a tab, and the line end
    EXPECT_EQ(a[0], "a_sharp.tvn");
    EXPECT_EQ(b[0], "b_blurred.TVN");
    EXPECT_EQ(a[6], "\r");
    // The sharp image measures higher; the last image stays loaded with its measure.
    EXPECT_GT(std::stod(a[1]), std::stod(b[1]));
    EXPECT_GT(std::stod(b[1]), 0);
    // Eight significant digits, five decimals: "306907.21000".
    EXPECT_NEAR(wb->ActSharp, std::stod(b[1]), 1e-7 * wb->ActSharp);
    EXPECT_EQ(a[1].substr(a[1].find('.') + 1).size(), 5u);
    // The columns are the parts of the measure: sqrt(brightness) * (slope + gradient energy).
    const double sharp = std::stod(a[1]), rs = std::stod(a[2]), brf = std::stod(a[3]),
                 ri = std::stod(a[4]);
    // The first value equals sqrt(Bright) * (Sobel + Sharp), taken from the columns of the same
    // line.
    EXPECT_NEAR(sharp, std::sqrt(brf) * (rs + ri), 1e-3 * sharp);

    // An unreadable folder writes nothing.
    const SharpExportResult none = CalcSharpDir(*wb, dir / "missing" / "x.TVN", opt);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.message.empty());
}
