// The display steps on grey byte planes against the same steps on three-byte grey planes, byte
// for byte: odd sizes, tiny planes, noise (every rounding case), low-contrast noise (windows of
// small variance), halftone screens and flat planes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "guided_reference.h"
#include "screen_picture.h"
#include "imaging/filters.h"
#include "imaging/grey_planes.h"
#include "imaging/grey_steps.h"
#include "imaging/sharpness.h"

using namespace taviron;
using taviron::test_pictures::screenPlane;

namespace {

Plane greyNoise(int w, int h, int lo, int hi, unsigned seed) {
    Plane p(w, h);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> v(lo, hi);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setGrey(x, y, uint8_t(v(rng)));
    return p;
}

std::vector<Plane> greyPictures() {
    std::vector<Plane> v;
    v.push_back(greyNoise(257, 131, 0, 255, 1));
    v.push_back(greyNoise(97, 61, 100, 101, 2)); // variances near zero
    v.push_back(greyNoise(64, 41, 0, 1, 3));
    v.push_back(greyNoise(45, 38, 250, 255, 4));
    v.push_back(screenPlane(320, 256, 9.5, 5));
    v.push_back(screenPlane(161, 97, 23, 6));
    Plane flat(40, 30);
    flat.fill(128);
    v.push_back(flat);
    v.push_back(greyNoise(12, 12, 0, 255, 7));
    v.push_back(greyNoise(9, 10, 0, 255, 8));
    v.push_back(greyNoise(3, 3, 0, 255, 9));
    v.push_back(greyNoise(2, 7, 0, 255, 10));
    return v;
}

GreyPlane toGrey(const Plane& p) {
    GreyPlane g;
    g.resize(p.width(), p.height());
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            g.row(y)[x] = p.grey(x, y);
    return g;
}

Plane toPlane(const GreyPlane& g) {
    Plane p;
    ExpandGrey(g, p, nullptr);
    return p;
}

// A destination that held other content, of another size, as the pipeline's planes do.
GreyPlane usedGrey() {
    return toGrey(greyNoise(31, 17, 0, 255, 99));
}

} // namespace

TEST(Imaging_GreySteps, guidedSharpeningGivesTheBytesOfThePlainLoop) {
    for (const Plane& a : greyPictures())
        for (double eps : {2.0, 1.0, 0.37, 8.0, -1.5, 0.0, 25.0})
            for (int dim : {2, 1, 0, 3, 5, 9}) {
                Plane want;
                reference::ApplyGuidedSharpFilter(a, want, eps, dim, 0);
                GreyPlane got = usedGrey();
                GuidedSharpGrey(toGrey(a), got, eps, dim);
                ASSERT_EQ(toPlane(got), want)
                    << a.width() << " x " << a.height() << " eps " << eps << " dim " << dim;
            }
}

TEST(Imaging_GreySteps, skipSharpeningEdgeEnhancementAndSmoothingGiveThePlaneStepsBytes) {
    for (const Plane& a : greyPictures()) {
        const GreyPlane g = toGrey(a);
        for (int level = 0; level <= 10; ++level)
            for (double d : {4.0, 5.0, 10.0}) {
                Plane want = a; // the pipeline sharpens into a copy of its source
                SharpbmpSkip(a, want, level / d);
                GreyPlane got = usedGrey();
                SharpSkipGrey(g, got, level / d);
                ASSERT_EQ(toPlane(got), want)
                    << a.width() << " x " << a.height() << " level " << level << " / " << d;
            }
        for (int f : {20, 5, -5, 0, 300}) {
            Plane want;
            const double wantT = EdgeEnhancement(a, want, f, 0);
            GreyPlane got = usedGrey();
            EXPECT_EQ(EdgeEnhancementGrey(g, got, f), wantT);
            ASSERT_EQ(toPlane(got), want) << a.width() << " x " << a.height() << " f " << f;
        }
        Plane want = a;
        SmoothInPlace(want);
        Plane got = greyNoise(5, 3, 0, 255, 11);
        ExpandSmoothedGrey(g, got, nullptr);
        ASSERT_EQ(got, want) << a.width() << " x " << a.height();
        GreyPlane smoothed = usedGrey();
        SmoothGrey(g, smoothed);
        ASSERT_EQ(toPlane(smoothed), want) << a.width() << " x " << a.height();
    }
}

// The grey byte of the working values against the display plane of GetGrayBmp16Hist: values in
// and beyond its table, gains, offsets and gammas of the display bars.
TEST(Imaging_GreySteps, greyOfWorkingValuesIsTheDisplayPlanesByte) {
    std::mt19937 rng(12);
    // Mostly values of the table with a few beyond it, and a thorough mix.
    for (const auto& [w, h, beyond] :
         {std::tuple{203, 77, 200u}, std::tuple{1280, 6, 1000u}, std::tuple{37, 9, 2u}}) {
        Plane work(w, h);
        for (int y = 0; y < work.height(); ++y)
            for (int x = 0; x < work.width(); ++x) {
                const uint32_t kind = rng() % beyond;
                const uint32_t v = kind > 0    ? rng() % 16384
                                   : rng() % 2 ? rng() % 40000
                                               : rng() & 0xFFFFFF;
                work.setValue(x, y, v);
            }
        for (double m : {280.0, 300.0, 30.0, 780.0})
            for (double c : {0.0, -20.0})
                for (double gamma : {1.0, 0.4, 1.7, 10.0}) {
                    THist hist;
                    uint32_t mx = 0, mn = 0;
                    Plane want;
                    GetGrayBmp16Hist(0, 10000, 255, hist, work, want, m, c, gamma, mx, mn);
                    GreyPlane got = usedGrey();
                    GrayBmp16Grey(work, got, m, c, gamma);
                    ASSERT_EQ(toPlane(got), want)
                        << w << " x " << h << " m " << m << " c " << c << " gamma " << gamma;
                }
    }
}

// Row padding (widths whose three bytes per pixel are no multiple of 4) is taken from the plane
// named for it; other bytes of the destination are replaced.
TEST(Imaging_GreySteps, expandingKeepsTheNamedPlanesRowPadding) {
    const GreyPlane g = toGrey(greyNoise(13, 5, 0, 255, 13));
    Plane pad(13, 5);
    std::fill(pad.data(), pad.data() + pad.byteSize(), uint8_t(7));
    Plane got = greyNoise(13, 5, 0, 255, 14);
    ExpandGrey(g, got, &pad);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x)
            for (int b = 0; b < 3; ++b)
                ASSERT_EQ(got.at(x, y, b), g.row(y)[x]);
        EXPECT_EQ(got.row(y)[39], 7);
    }
    Plane smoothed = greyNoise(13, 5, 0, 255, 15);
    ExpandSmoothedGrey(g, smoothed, &pad);
    EXPECT_EQ(smoothed.row(2)[39], 7);
}
