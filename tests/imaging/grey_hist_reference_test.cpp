// The grey plane and histogram of working values against their plain per-pixel form: every
// byte of the grey plane, every bin, the fullest bin and the display range must be the same, for
// gains, offsets and gammas whose display values stay in the table and ones that leave it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/hist.h"

using namespace taviron;

namespace {

struct Plain {
    Plane grey;
    THist hist;
    uint32_t max = 0, min = 0;
};

Plain plainForm(uint32_t low, uint32_t high, uint32_t dim, const Plane& s, double m, double c,
                double gamma) {
    Plain r;
    if (dim > 10000) dim = 10000;
    double range = double(high) - double(low);
    if (range <= 0) range = 1;
    const double mf = m / 320.0, scale = double(dim) / range;
    int64_t bmax = 0, bmin = 16777215;
    r.grey.resize(s.width(), s.height());
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const uint32_t v = s.value(x, y);
            const double t = gamma == 1.0 ? double(v) : std::pow(double(v) / range, gamma) * range;
            const int64_t b = roundEven(c + mf * t);
            const int64_t d =
                std::clamp<int64_t>(roundEven(double(b - int64_t(low)) * scale), 0, int64_t(dim));
            if (x >= 20 && y >= 20) {
                bmin = std::min(bmin, b);
                bmax = std::max(bmax, b);
            }
            ++r.hist.Hist[size_t(d)];
            r.grey.setGrey(x, y, uint8_t(std::min<int64_t>(d, 255)));
        }
    r.hist.findMax(int(dim));
    r.max = uint32_t(std::min<int64_t>(bmax, UINT32_MAX));
    r.min = uint32_t(bmin < 0 ? 0 : bmin);
    return r;
}

} // namespace

TEST(Imaging_GreyHist, tableAndCountsGiveTheBytesOfThePlainForm) {
    std::mt19937 rng(7);
    // Mostly corrected values around the background, some far above the table, a few zeros.
    Plane s(160, 90);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const uint32_t k = rng() % 100;
            const uint32_t v = k < 3 ? 0 : k < 10 ? 16000 + rng() % 200000 : 2000 + rng() % 12000;
            s.setValue(x, y, v);
        }
    struct Case {
        uint32_t low, high, dim;
        double m, c, gamma;
    };
    const Case cases[] = {
        {0, 10000, 255, 255, 0, 1.0},    {0, 10000, 255, 405, -30, 1.0},
        {0, 10000, 255, 255, 12, 1.7},   {0, 10000, 255, 90, 0, 0.4},
        {0, 10000, 10000, 320, 0, 1.0},  {500, 9000, 255, 255, 0, 1.0},
        {0, 10000, 255, -255, 300, 1.0}, {0, 0, 255, 255, 0, 1.0},
        {0, 10000, 255, 3e12, 0, 1.0}, // display values too large for the table
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "m " << k.m << " c " << k.c << " gamma " << k.gamma << " dim " << k.dim);
        const Plain want = plainForm(k.low, k.high, k.dim, s, k.m, k.c, k.gamma);
        THist hist;
        Plane grey;
        uint32_t mx = 0, mn = 0;
        GetGrayBmp16Hist(k.low, k.high, k.dim, hist, s, grey, k.m, k.c, k.gamma, mx, mn);
        EXPECT_TRUE(grey == want.grey);
        EXPECT_TRUE(hist.Hist == want.hist.Hist);
        EXPECT_EQ(hist.MaxHist, want.hist.MaxHist);
        EXPECT_EQ(hist.MaxPos, want.hist.MaxPos);
        EXPECT_EQ(mx, want.max);
        EXPECT_EQ(mn, want.min);
    }
    // A plane narrower and lower than the skipped margin has no display range.
    Plane small(12, 8);
    small.fill(40);
    const Plain want = plainForm(0, 10000, 255, small, 255, 0, 1.0);
    THist hist;
    Plane grey;
    uint32_t mx = 0, mn = 0;
    GetGrayBmp16Hist(0, 10000, 255, hist, small, grey, 255, 0, 1.0, mx, mn);
    EXPECT_TRUE(grey == want.grey);
    EXPECT_TRUE(hist.Hist == want.hist.Hist);
    EXPECT_EQ(mx, want.max);
    EXPECT_EQ(mn, want.min);
}
