// Multibeam stripes: the sampling on hand-made planes, the pictures, and rendered stripes.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "app/value_text.h"
#include "files/image_files.h"
#include "imaging/threshold.h"
#include "mask_test_util.h"
#include "measure/stripes.h"

namespace taviron {
namespace {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("taviron-stripes-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
};

Plane greyPlane(int w, int h, uint8_t g) {
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p.at(x, y, c) = g;
    return p;
}

TEST(Stripes_Sampling, lightDarkAndThresholdPixels) {
    auto ctx = std::make_unique<AnalysisContext>();
    FillLocalTh(*ctx, 100);
    NullProgress sink;
    struct Case {
        uint8_t grey;
        int v, X;
    };
    // Above the threshold light, equal to it dark.
    for (const Case c :
         {Case{200, 1000, 0}, Case{10, 0, 100}, Case{100, 0, 100}, Case{101, 1000, 0}}) {
        const Plane p = greyPlane(ImWidth, ImHeight, c.grey);
        StripeResult r;
        sampleLightShares(p, ctx->ThImage, 43000.0 * 10 / 25400, StripeHalfWindow, r, sink);
        EXPECT_EQ(r.G, 70);
        EXPECT_EQ(r.K, 55);
        for (const StripeSample& s : r.samples) {
            ASSERT_EQ(s.v, c.v) << int(c.grey);
            ASSERT_EQ(sampleDarkness(s.v), c.X);
        }
        EXPECT_EQ(r.samples[0].x, 48);
        EXPECT_EQ(r.samples[0].y, 58);
    }
}

TEST(Stripes_Sampling, windowsCountOnlyInsidePixels) {
    // A light left half on a plane whose sample windows reach over the left border (x0 0): the
    // first column's window holds 49 columns inside, all light.
    auto ctx = std::make_unique<AnalysisContext>();
    FillLocalTh(*ctx, 100);
    NullProgress sink;
    Plane p = greyPlane(300, 200, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 49; ++x)
            for (int c = 0; c < 3; ++c)
                p.at(x, y, c) = 255;
    StripeResult r;
    sampleLightShares(p, ctx->ThImage, 10, 0, r, sink);
    ASSERT_GT(r.G, 2);
    EXPECT_EQ(r.samples[0].v, 1000);
    // Second column (x 10): columns 0..58 inside, 49 of 59 light.
    EXPECT_EQ(r.samples[1].v, int(std::lround(1000.0 * 49 / 59)));
    // The same from a direct count at every sample.
    for (int k = 0; k < r.K; ++k)
        for (int g = 0; g < r.G; ++g) {
            const StripeSample& s = r.samples[size_t(g + k * r.G)];
            int n = 0, m = 0;
            for (int y = s.y - 10 - 48; y <= s.y - 10 + 48; ++y)
                for (int x = s.x - 48; x <= s.x + 48; ++x) {
                    if (x < 0 || y < 0 || x >= 300 || y >= 200) continue;
                    ++n;
                    m += p.at(x, y, 0) > 100;
                }
            ASSERT_EQ(s.v, int(std::lround(1000.0 * m / n))) << g << ' ' << k;
        }
}

TEST(Stripes_Pictures, sobelOfASmallTable) {
    // A step from 0 to 200 between columns 3 and 4 of an 8 × 5 table; smoothing spreads it,
    // the gradient is 128 on the flat parts and the last column keeps its smoothed value.
    Plane t = greyPlane(8, 5, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 4; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                t.at(x, y, c) = 200;
    const Plane s = sobelPicture(t);
    ASSERT_EQ(s.width(), 8);
    EXPECT_EQ(s.at(0, 2, 0), 128);
    EXPECT_GT(s.at(3, 2, 0), 200);
    EXPECT_EQ(s.at(7, 2, 0), 200);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(s.at(x, 2, 0), s.at(x, 2, 2));
}

TEST(Stripes_Centre, centroidOfTheProfileAndDarkness) {
    std::vector<uint32_t> P(101, 0);
    for (int g = 30; g <= 36; ++g)
        P[size_t(g)] = 5000;
    // From the middle (35) the window ± 12 finds the stripe's centre 33.
    EXPECT_EQ(stripeCentre(P, 70, 12), 33);
    std::vector<int32_t> H(101, 0);
    H[90] = 30;
    H[91] = 9; // a third of the mode or less does not count
    H[88] = 20;
    // (91 · 900 + 89 · 400) / 1300 − 1
    EXPECT_NEAR(stripeDarkness(H, 90), (91.0 * 900 + 89.0 * 400) / 1300 - 1, 1e-12);
}

synth::Scene stripe(double widthUm, double offsetUm) {
    synth::Scene s;
    s.kind = synth::PatternKind::Multibeam;
    s.material = synth::plateMaterial();
    s.multibeam.stripeWidthUm = widthUm;
    s.multibeam.stripePeriodUm = 5000;
    s.multibeam.stripeOffsetUm = offsetUm;
    s.blurSigma = 1.0;
    return s;
}

// The shipped 60 µm sample read 57.1 with the default width setting (240) and 81.5 with the
// right one (30) against a dark share of 93.75: the sample windows (57 µm) are wider than the
// stripe. The darkness is now sampled between the stripe's edges, whatever the setting, and
// comes out within 3 points (pixels counted at the threshold) or 1 point (sub-pixel edges).
TEST(Stripes_Rendered, narrowStripeReadsItsDarknessWhateverTheWidthSetting) {
    TempDir home;
    synth::Scene sc = stripe(60, 0);
    sc.blurSigma = 1.5;
    sc.multibeam.stripePeriodUm = 400;
    testing::RenderedImage img = testing::renderAndLoad(sc, PG_STRUCTURE);
    for (const EdgeModel model : {EdgeModel::Weight, EdgeModel::Subpixel})
        for (const int gw : {240, 30}) {
            Workbench wb = *img.wb;
            wb.values.edgeModel = model;
            auto ctx = std::make_unique<AnalysisContext>();
            NullProgress sink;
            const StripeResult r = LocalDensbtnClick(wb, *ctx, gw, home.path, nullptr, sink);
            ASSERT_TRUE(r.hasR) << r.message;
            EXPECT_NEAR(r.widthUm, 60, 10) << gw;
            EXPECT_NEAR(r.R, img.truth.stripeDarkShare, model == EdgeModel::Subpixel ? 1.0 : 3.0)
                << edgeModelName(model) << " " << gw;
        }
}

// A single stripe (period 5000 µm) at the image centre: the centre is found within 50 µm and R
// reads up to 5 points below the stripe's dark share (90.7 for 93.75: the threshold lies half
// way between the global threshold and the dark population).
TEST(Stripes_Rendered, stripeFoundAndItsDarkness) {
    TempDir home;
    const double J = 43000.0 * 10 / 25400;
    for (const int gw : {100, 160, 240}) {
        testing::RenderedImage img = testing::renderAndLoad(stripe(2.0 * gw, 0), PG_STRUCTURE);
        Workbench& wb = *img.wb;
        wb.MyMess.LineWidth = 55; // an older record is cleared
        auto ctx = std::make_unique<AnalysisContext>();
        NullProgress sink;
        const StripeResult r = LocalDensbtnClick(wb, *ctx, gw, home.path, nullptr, sink);
        const double centreCol = (ImWidth / 2 - StripeHalfWindow) / J;
        EXPECT_LE(std::abs(r.c - centreCol) * 10, 50) << gw;
        const double dark = img.truth.stripeDarkShare;
        EXPECT_TRUE(r.hasR);
        EXPECT_LE(r.R, dark) << gw;
        EXPECT_GE(r.R, dark - 5) << gw;
        EXPECT_EQ(wb.MyMess.DotArea, r.R);
        EXPECT_EQ(wb.MyMess.LineWidth, 0);
        EXPECT_EQ(wb.MESSTYPE, MT_PLATEWSI);
        EXPECT_EQ(wb.MyMess.aType, MT_PLATEWSI);
        EXPECT_EQ(wb.labels.text("SDotAreaRes"), MFTStr(ffFixed, 5, 1, r.R) + "%");
        EXPECT_EQ(wb.labels.text("StructResLabel"), " " + std::to_string(2 * gw) + "µm");
        // The window marks the stripe's edges as found in the profile.
        EXPECT_NEAR(r.widthUm, 2.0 * gw, 15) << gw;
        EXPECT_NEAR((r.ri - r.li) * 10, 2.0 * gw, 20) << gw;
        EXPECT_EQ(r.StripImage.width(), 3 * r.e + 2);
        EXPECT_EQ(r.StripImage.height(), StripImageHeight);
        EXPECT_EQ(r.PlateStructHist.width(), 105);
        EXPECT_EQ(r.PlateStructHist.height(), 147);
        EXPECT_TRUE(r.fileError.empty()) << r.fileError;
        // The service pictures are the sample table and its gradient.
        Plane structImg, sobel;
        ASSERT_TRUE(LoadBmpFile(structImg, home.path / "STRUCTIMG.bmp").ok);
        ASSERT_TRUE(LoadBmpFile(sobel, home.path / "SOBEL.bmp").ok);
        EXPECT_EQ(structImg.width(), r.G);
        EXPECT_EQ(structImg.height(), r.K);
        EXPECT_EQ(structImg.at(r.c, 10, 0), sampleGrey(r.samples[size_t(r.c + 10 * r.G)].v));
        EXPECT_EQ(sobel.width(), r.G);
        // The sample picture is shown in rbmp.
        EXPECT_EQ(wb.rbmp.width(), ImWidth);
    }
}

TEST(Stripes_Rendered, largerGridAtALowerScaleAndAFailedWrite) {
    testing::RenderedImage img = testing::renderAndLoad(stripe(480, 0), PG_STRUCTURE);
    Workbench& wb = *img.wb;
    wb.units.PixelperInch = 36000; // 14.2 pixels per 10 µm: more than 80 sample columns
    auto ctx = std::make_unique<AnalysisContext>();
    NullProgress sink;
    TempDir home;
    const auto missing = home.path / "no-folder";
    const StripeResult r = LocalDensbtnClick(wb, *ctx, 240, missing, nullptr, sink);
    EXPECT_GT(r.G, 80);
    EXPECT_EQ(int(r.samples.size()), r.G * r.K);
    EXPECT_LE(r.ri, r.G - 1);
    EXPECT_GE(r.StripImage.width(), 212);
    EXPECT_LE(r.StripImage.width(), 299);
    EXPECT_TRUE(r.hasR);
    // The folder cannot take the pictures: a message, nothing written, the measurement stands.
    EXPECT_FALSE(r.fileError.empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(wb.MESSTYPE, MT_PLATEWSI);
}

} // namespace
} // namespace taviron
