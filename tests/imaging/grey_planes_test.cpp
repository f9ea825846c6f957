#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "imaging/grey_planes.h"

using namespace taviron;

namespace {

Plane workingPlane(int w, int h, uint32_t v) {
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.setValue(x, y, v);
    return p;
}

Plane greyPlane(int w, int h, uint8_t g) {
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.setGrey(x, y, g);
    return p;
}

bool isGrey(const Plane& p, int x, int y, uint8_t g) {
    return p.at(x, y, 0) == g && p.at(x, y, 1) == g && p.at(x, y, 2) == g;
}

std::unique_ptr<THist> newHist() { return std::make_unique<THist>(); }

} // namespace

TEST(Imaging_GreyPlanes, BRConvPairs) {
    EXPECT_EQ(BRConv.size(), 6u);
    EXPECT_EQ(BRConv[0].m, 280);
    EXPECT_EQ(BRConv[1].c, -20);
    EXPECT_EQ(BRConv[3].m, 300);
    EXPECT_EQ(BRConv[4].m, 255);
}

TEST(Imaging_GreyPlanes, ZeroCorrectionPerPixel) {
    // Row 1 of a 6 x 2 plane: background 0, equal to background, half, double, 50x, 0 working.
    Plane ibmp = workingPlane(6, 2, 4000);
    Plane bg = workingPlane(6, 2, 4000);
    bg.setValue(0, 1, 0);
    ibmp.setValue(0, 1, 1234);
    ibmp.setValue(2, 1, 2000);
    ibmp.setValue(3, 1, 8000);
    ibmp.setValue(4, 1, 200000);
    ibmp.setValue(5, 1, 0);
    Plane dbmp;
    auto h = newHist();
    GetGraybmpAndHistZero(*h, ibmp, dbmp, bg, 280, 0, 0, 0, 1.0);

    ASSERT_TRUE(dbmp.sameSize(ibmp));
    EXPECT_EQ(ibmp.value(0, 1), 1234u); // no background: unchanged, black, bin 0
    EXPECT_TRUE(isGrey(dbmp, 0, 1, 0));
    EXPECT_EQ(ibmp.value(1, 1), 10000u); // as bright as the background: f = 280 -> bin 255
    EXPECT_TRUE(isGrey(dbmp, 1, 1, 255));
    EXPECT_EQ(ibmp.value(2, 1), 5000u); // f = 140
    EXPECT_TRUE(isGrey(dbmp, 2, 1, 140));
    EXPECT_EQ(ibmp.value(3, 1), 20000u); // f = 560 -> 255, still not in bin 10000
    EXPECT_EQ(ibmp.value(4, 1), 500000u); // f = 14000 -> bin 10000
    EXPECT_TRUE(isGrey(dbmp, 4, 1, 255));
    EXPECT_EQ(ibmp.value(5, 1), 0u);
    EXPECT_TRUE(isGrey(dbmp, 5, 1, 0));

    // Row 0 (six pixels at the background brightness) is converted like the others.
    EXPECT_EQ(h->Hist[0], 2);
    EXPECT_EQ(h->Hist[140], 1);
    EXPECT_EQ(h->Hist[255], 6 + 2);
    EXPECT_EQ(h->Hist[10000], 1);
    EXPECT_EQ(h->MaxPos, 255);
    EXPECT_EQ(h->MaxHist, 8);
    EXPECT_EQ(contentMarker(ibmp), CM_CORRECTED);
}

TEST(Imaging_GreyPlanes, ZeroCorrectionGammaOffsetAndLimit) {
    Plane ibmp = workingPlane(4, 2, 2500);
    Plane bg = workingPlane(4, 2, 10000);
    ibmp.setValue(1, 1, 0xFFFFFF);
    bg.setValue(1, 1, 1);
    Plane dbmp;
    auto h = newHist();
    GetGraybmpAndHistZero(*h, ibmp, dbmp, bg, 300, -20, 0, 0, 0.5);
    EXPECT_EQ(ibmp.value(0, 1), 5000u);          // sqrt(0.25) · 10000
    EXPECT_TRUE(isGrey(dbmp, 0, 1, 130));        // 300 · 0.5 − 20
    EXPECT_EQ(ibmp.value(1, 1), 16777215u);      // too large for 24 bits: limited
    EXPECT_TRUE(isGrey(dbmp, 1, 1, 255));
}

TEST(Imaging_GreyPlanes, LinearGreyWithoutBackground) {
    Plane src = workingPlane(4, 1, 100);
    src.setValue(1, 0, 150);
    src.setValue(2, 0, 200);
    src.setValue(3, 0, 300);
    Plane dst;
    auto h = newHist();
    GetGraybmpAndHist(*h, src, dst, 200, 100);
    EXPECT_EQ(h->Hist[0], 1);
    EXPECT_EQ(h->Hist[5000], 1);
    EXPECT_EQ(h->Hist[10000], 2); // exactly max and above
    EXPECT_TRUE(isGrey(dst, 0, 0, 0));
    EXPECT_TRUE(isGrey(dst, 1, 0, 128)); // 5000 scaled to 0..255
    EXPECT_TRUE(isGrey(dst, 3, 0, 255));
    EXPECT_EQ(h->MaxPos, 10000);
}

TEST(Imaging_GreyPlanes, GrayBmp16HistRangeAndDimCap) {
    Plane s = workingPlane(24, 24, 5000);
    s.setValue(21, 22, 8000);
    s.setValue(20, 20, 1000);
    s.setValue(3, 3, 9999); // outside the display-range rectangle
    s.setValue(19, 23, 0);
    s.setValue(22, 21, 20000); // beyond the common range of corrected values
    Plane d;
    auto h = newHist();
    uint32_t mx = 7, mn = 7;
    GetGrayBmp16Hist(0, 10000, 255, *h, s, d, 320, 0, 1, mx, mn);
    EXPECT_EQ(mx, 20000u);
    EXPECT_EQ(mn, 1000u);
    EXPECT_TRUE(isGrey(d, 22, 21, 255));
    EXPECT_TRUE(isGrey(d, 0, 0, 127)); // 5000 · (255 / 10000.0) is just below 127.5
    EXPECT_TRUE(isGrey(d, 21, 22, 204));
    EXPECT_EQ(h->Hist[127], 24 * 24 - 5);
    EXPECT_EQ(h->Hist[255], 2); // 9999 and 20000
    EXPECT_EQ(h->MaxPos, 127);

    // A dim beyond 10000 behaves as 10000.
    auto h1 = newHist(), h2 = newHist();
    Plane d1, d2;
    GetGrayBmp16Hist(0, 10000, 20000, *h1, s, d1, 280, 0, 1, mx, mn);
    GetGrayBmp16Hist(0, 10000, 10000, *h2, s, d2, 280, 0, 1, mx, mn);
    EXPECT_EQ(h1->Hist, h2->Hist);
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(h1->Hist[4375], 24 * 24 - 5); // 5000 · 280 / 320
    EXPECT_EQ(h1->Hist[10000], 1);          // 20000 · 280 / 320 = 17500, limited to dim
    EXPECT_TRUE(isGrey(d1, 0, 0, 255));

    // A negative offset: a negative grey is clamped at 0.
    GetGrayBmp16Hist(0, 10000, 255, *h1, s, d1, 300, -20, 1, mx, mn);
    EXPECT_TRUE(isGrey(d1, 19, 23, 0));
    EXPECT_EQ(mn, 918u); // 1000 · 300 / 320 − 20 = 917.5
}

TEST(Imaging_GreyPlanes, RescaleAndDivideForSaving) {
    Plane s = workingPlane(3, 1, 150);
    s.setValue(1, 0, 50);
    s.setValue(2, 0, 600);
    Plane d;
    Get16BitBmp(s, d, 200, 100);
    EXPECT_EQ(d.value(0, 0), 5000u);
    EXPECT_EQ(d.value(1, 0), 0u);     // below min
    EXPECT_EQ(d.value(2, 0), 50000u); // no upper limit at 10000
    Get16BitBmp(s, d, 100, 100);      // min >= max: a = max − 1
    EXPECT_EQ(d.value(0, 0), 510000u);

    Plane z = workingPlane(3, 1, 300);
    z.setValue(1, 0, 0);
    Get16bitBmpZero(s, z, d);
    EXPECT_EQ(d.value(0, 0), 5000u);
    EXPECT_EQ(d.value(1, 0), 0u);
    EXPECT_EQ(d.value(2, 0), 20000u);
}

// The display value of the zero correction is m · (r / 10000) + c: exact halves must reach the
// rounding as halves (a gain m / 10000 taken in advance made 255 · 0.5 come out as 127.4999...).
TEST(Imaging_GreyPlanes, ZeroCorrectionDisplayKeepsExactHalves) {
    struct Case {
        uint32_t v;
        double m, c;
        uint8_t grey;
    };
    const Case cases[] = {
        {5000, 255, 0, 128},  // 127.5 -> 128
        {9000, 255, 0, 230},  // 229.5 -> 230
        {7000, 255, 0, 178},  // 178.5 -> 178
        {5000, 300, -20, 130}, // no half: 130
    };
    for (const Case& k : cases) {
        Plane ibmp = workingPlane(2, 1, k.v);
        const Plane bg = workingPlane(2, 1, 10000);
        Plane dbmp;
        auto h = newHist();
        GetGraybmpAndHistZero(*h, ibmp, dbmp, bg, k.m, k.c, 0, 0, 1.0);
        EXPECT_EQ(ibmp.value(1, 0), k.v);
        EXPECT_TRUE(isGrey(dbmp, 1, 0, k.grey)) << "v " << k.v << " m " << k.m;
        EXPECT_EQ(h->Hist[k.grey], 2) << "v " << k.v << " m " << k.m; // both pixels
    }
}

// Linear rescaling divides by the range before scaling to 10000: 91 of 224 is exactly 4062.5 and
// rounds to 4062 (multiplying by a precomputed 10000 / 224 gave 4062.5000000000005 -> 4063).
TEST(Imaging_GreyPlanes, LinearRescaleDividesBeforeScaling) {
    Plane src = workingPlane(2, 1, 91);
    src.setValue(0, 0, 175); // 7812.5 -> 7812
    Plane dst;
    auto h = newHist();
    GetGraybmpAndHist(*h, src, dst, 224, 0);
    EXPECT_EQ(h->Hist[4062], 1);
    EXPECT_EQ(h->Hist[7812], 1);

    Plane raw = workingPlane(2, 1, 191);
    raw.setValue(0, 0, 275);
    Get16BitBmp(raw, dst, 324, 100);
    EXPECT_EQ(dst.value(1, 0), 4062u);
    EXPECT_EQ(dst.value(0, 0), 7812u);
}

TEST(Imaging_GreyPlanes, DensityPlanes) {
    Plane raw = workingPlane(4, 1, 100);
    raw.setValue(1, 0, 0);    // saturated
    raw.setValue(2, 0, 2000); // brighter than background: density 0
    raw.setValue(3, 0, 500);
    Plane bg = workingPlane(4, 1, 1000);
    bg.setValue(3, 0, 0);     // no background: black, bin 0
    Plane d;
    auto h = newHist();
    GetDensbmpAndHistZero(*h, raw, d, bg, 0, 0);
    EXPECT_TRUE(isGrey(d, 0, 0, 100));
    EXPECT_TRUE(isGrey(d, 1, 0, 255));
    EXPECT_TRUE(isGrey(d, 2, 0, 0));
    EXPECT_TRUE(isGrey(d, 3, 0, 0));
    EXPECT_EQ(h->Hist[0], 2);
    EXPECT_EQ(h->Hist[100], 1);
    EXPECT_EQ(h->Hist[255], 1);
    EXPECT_EQ(raw.value(0, 0), 100u); // input untouched

    Plane corr = workingPlane(3, 1, 100); // density 2
    corr.setValue(1, 0, 4642);            // density about 1/3
    corr.setValue(2, 0, 0);
    GetDens16bmpAndHist(*h, corr, d, 150, 50);
    EXPECT_TRUE(isGrey(d, 0, 0, 250));
    EXPECT_TRUE(isGrey(d, 1, 0, 0));
    EXPECT_TRUE(isGrey(d, 2, 0, 255));
    EXPECT_EQ(h->MaxPos, 0);
}

TEST(Imaging_GreyPlanes, HistAndHistTH) {
    Plane p(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) p.setGrey(x, y, x < 10 ? 50 : 200);
    auto h = newHist();
    h->Histsum = 77;
    GetHist(*h, p);
    EXPECT_EQ(h->Hist[50], 100);
    EXPECT_EQ(h->Hist[200], 100);
    EXPECT_EQ(h->MaxPos, 50); // tie: lowest bin
    EXPECT_EQ(h->Histsum, 0); // whole record cleared
    GetHistTH(*h, p);
    EXPECT_GT(h->TH, 50);
    EXPECT_LT(h->TH, 200);
    EXPECT_EQ(h->pc, 5000);
}

TEST(Imaging_GreyPlanes, HistogramSmallRegionKeepsContrastZero) {
    Plane p = greyPlane(20, 20, 10);
    for (int x = 0; x < 20; ++x) p.setGrey(x, 5, 12);
    auto h = newHist();
    h->TH = 42;
    GetHistogram(p, *h, TRect{0, 0, 10, 10}, 255, 0); // 11 x 11 pixels, Histsum = 100
    EXPECT_EQ(h->Histsum, 100);
    EXPECT_EQ(h->Contrast, 0);
    EXPECT_EQ(h->Hist[11], 0); // no gap filling below Histsum 101
    EXPECT_EQ(h->Hist[10], 110);
    EXPECT_EQ(h->Hist[12], 11);
    EXPECT_EQ(h->TH, 42); // fields other than bins and maximum are kept
}

TEST(Imaging_GreyPlanes, HistogramGapFillingDependsOnHMax) {
    // Column stripes 10, 12, 10, 12 ... over a 40 x 20 plane.
    Plane p(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) p.setGrey(x, y, x % 2 ? 12 : 10);
    auto h = newHist();
    GetHistogram(p, *h, TRect{0, 0, 39, 19}, 256, 0);
    EXPECT_EQ(h->Hist[11], 0);
    GetHistogram(p, *h, TRect{0, 0, 39, 19}, 255, 0);
    EXPECT_EQ(h->Hist[11], 400); // (400 + 400) div 2
    EXPECT_EQ(h->Hist[9], 200);  // the left neighbour just filled counts: (0 + 400) div 2
    EXPECT_EQ(h->Hist[13], 200);
    EXPECT_EQ(h->Hist[14], 100);
    EXPECT_EQ(h->MaxHist, 400); // not updated by the filling
    EXPECT_EQ(h->MaxPos, 10);
}

TEST(Imaging_GreyPlanes, HistogramChannelsTieAndContrast) {
    Plane p(4, 1);
    const uint8_t px[4][3] = {{10, 20, 30}, {30, 20, 10}, {0, 0, 200}, {7, 7, 7}};
    for (int x = 0; x < 4; ++x)
        for (int b = 0; b < 3; ++b) p.at(x, 0, b) = px[x][b];
    auto h = newHist();
    GetHistogram(p, *h, TRect{0, 0, 3, 0}, 256, 2);
    EXPECT_EQ(h->Hist[30], 1);
    EXPECT_EQ(h->Hist[200], 1);
    EXPECT_EQ(h->MaxPos, 30); // tie: the bin that reached the count first
    GetHistogram(p, *h, TRect{0, 0, 3, 0}, 256, 3);
    EXPECT_EQ(h->Hist[20], 2);
    EXPECT_EQ(h->Hist[66], 1);
    GetHistogram(p, *h, TRect{0, 0, 3, 0}, 256, 4);
    EXPECT_EQ(h->Hist[30], 2);
    GetHistogram(p, *h, TRect{0, 0, 3, 0}, 100, 4); // values >= HMax are not counted
    EXPECT_EQ(h->Hist[200], 0);
    EXPECT_EQ(h->Histsum, 0);

    // Contrast on 30 x 30: 450 pixels at 40, 450 at 90; Histsum 841, eighth 105.
    Plane q(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) q.setGrey(x, y, y < 15 ? 40 : 90);
    GetHistogram(q, *h, TRect{0, 0, 29, 29}, 256, 0);
    EXPECT_EQ(h->MaxPos, 40);
    // The lower scan stops at MaxPos (j = 40); the upper one after adding bin 90 (k = 89).
    EXPECT_EQ(h->Contrast, 89 - 40);
}

TEST(Imaging_GreyPlanes, SmallPixelRoutines) {
    Plane s(3, 1);
    const uint8_t px[3][3] = {{0, 3, 0}, {255, 255, 255}, {100, 200, 40}};
    for (int x = 0; x < 3; ++x)
        for (int b = 0; b < 3; ++b) s.at(x, 0, b) = px[x][b];
    Plane d(3, 1);
    Img2Gray(s, d);
    EXPECT_TRUE(isGrey(d, 0, 0, 255 - 2)); // 1.5 halves to even
    EXPECT_TRUE(isGrey(d, 1, 0, 0));
    EXPECT_TRUE(isGrey(d, 2, 0, 255 - 129)); // 15 + 100 + 14

    InvImg(s, d);
    EXPECT_EQ(d.at(0, 0, 1), 252);
    EXPECT_EQ(d.at(2, 0, 0), 155);
    EXPECT_EQ(d.at(2, 0, 2), 215);

    ImgRed(s);
    EXPECT_EQ(s.value(0, 0), 0u);
    EXPECT_EQ(s.value(1, 0), 255u);
    EXPECT_EQ(s.value(2, 0), 40u);
}

TEST(Imaging_GreyPlanes, MakeBlackStretchesAndCutsBright) {
    Plane p(4, 1);
    p.setGrey(0, 0, 128);
    p.setGrey(1, 0, 129);
    p.setGrey(2, 0, 64);
    p.setGrey(3, 0, 0);
    auto h = newHist();
    h->MaxHist = 5;
    MakeBlack(p, 128, *h);
    EXPECT_TRUE(isGrey(p, 0, 0, 255));
    EXPECT_TRUE(isGrey(p, 1, 0, 0));
    EXPECT_TRUE(isGrey(p, 2, 0, 128)); // 127.5 -> 128
    EXPECT_EQ(h->Hist[0], 2);
    EXPECT_EQ(h->Hist[255], 1);
    EXPECT_EQ(h->MaxHist, 5);

    Plane q = greyPlane(2, 1, 9);
    MakeBlack(q, 0, *h);
    EXPECT_TRUE(isGrey(q, 0, 0, 9));
    EXPECT_EQ(h->Hist[0], 0);
}

TEST(Imaging_GreyPlanes, TrimImgSize) {
    Plane p(ImWidth, ImHeight);
    TRect r{-5, -5, 2000, 2000};
    TrimImgSize(p, r);
    EXPECT_EQ(r, (TRect{0, 0, 1279, 1023}));
    TRect inside{3, 4, 5, 6};
    TrimImgSize(p, inside);
    EXPECT_EQ(inside, (TRect{3, 4, 5, 6}));
}

TEST(Imaging_GreyPlanes, IntegralAndBoxMean) {
    const int w = 9, h = 7;
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            p.setGrey(x, y, uint8_t(x * 20 + y * 7));
            p.at(x, y, 1) = 1; // another byte must not leak in
        }
    auto I = std::make_unique<TIntImg>();
    IntegralImg(p, *I, 0);
    int32_t brute = 0;
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 6; ++x) brute += p.at(x, y, 0);
    EXPECT_EQ(I->at(6, 4), brute);
    EXPECT_EQ(I->at(w, 0), 0); // outside the plane stays cleared

    const int dx = 2, dy = 1;
    Plane out;
    AVGImg(p, out, *I, dx, dy);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Window: columns x0+1..x1 (0..x1 when x <= dx), rows likewise.
            const int xa = x > dx ? x - dx + 1 : 0, xb = std::min(x + dx, w - 1);
            const int ya = y > dy ? y - dy + 1 : 0, yb = std::min(y + dy, h - 1);
            double s = 0;
            int n = 0;
            for (int j = ya; j <= yb; ++j)
                for (int i = xa; i <= xb; ++i) s += p.at(i, j, 0), ++n;
            ASSERT_EQ(out.at(x, y, 0), uint8_t(std::nearbyint(s / n))) << x << "," << y;
            ASSERT_EQ(out.at(x, y, 2), out.at(x, y, 0));
        }
}
