#pragma once
// Grey planes, zero correction, density planes and histograms of image planes.
//
// Every routine takes its loop bounds from the plane it iterates (the destination where noted)
// and expects all planes passed together to have the same size. Destinations are sized to the
// source. Routines never fail: a zero background gives a black pixel counted in bin 0, a zero
// working value in a density conversion the saturated grey 255. Working values that do not fit
// into 24 bits are stored as 16777215.

#include <array>
#include <cstdint>

#include "imaging/geometry.h"
#include "imaging/hist.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"

namespace taviron {

// Display conversion pair of one measuring page: grey gain m and offset c.
struct TBRConv {
    double m;
    double c;
};

// One pair per measuring page, indexed by PageIndex (LAMS, Plate, Structure, Film, Calibration,
// none). Fixed for the run.
inline constexpr std::array<TBRConv, 6> BRConv{{
    {280, 0},
    {300, -20},
    {280, 0},
    {300, -20},
    {255, 0},
    {255, 0},
}};

// Histogram of byte 0 of every pixel (bins 0..255), maximum over bins 0..256.
void GetHist(THist& aHist, const Plane& dbmp);
// GetHist, then threshold selection (range 0..257) on it: sets TH, l, r and pc.
void GetHistTH(THist& aHist, const Plane& dbmp);

// Linear grey plane of a working plane between min and max into abmp; histogram of the values
// scaled to 0..10000 (bins 0..10000). Grey = histogram index scaled to 0..255.
void GetGraybmpAndHist(THist& aHist, const Plane& dbmp, Plane& abmp, double max, double min);

// Zero correction: ibmp becomes round((v / z)^gamma · 10000) where the background z > 0 (in
// place, content marker set to CM_CORRECTED); dbmp receives the grey m·r/10000 + c (limited to
// 255) and aHist its histogram (bins 0..255, Hist[10000] counts f >= 10000). max and min are
// accepted for the caller's convenience and have no effect.
void GetGraybmpAndHistZero(THist& aHist, Plane& ibmp, Plane& dbmp, const Plane& bgimg, double m,
                           double c, double max, double min, double gamma);

// Grey plane of corrected working values with gamma, gain m (per 320) and offset c; histogram in
// 0..dim (dim at most 10000). max/min receive the range of the display values b of the pixels at
// x >= 20, y >= 20 (min starts at 16777215, max at 0; a negative minimum is stored as 0).
void GetGrayBmp16Hist(uint32_t low, uint32_t high, uint32_t dim, THist& aHist, const Plane& sbmp,
                      Plane& dbmp, double m, double c, double gamma, uint32_t& max,
                      uint32_t& min);

// Raw plane rescaled from min..max to 0..10000 (negative results 0) for saving without
// background.
void Get16BitBmp(const Plane& sBild, Plane& dBild, int32_t max, int32_t min);
// Raw plane divided by the background ZBild and scaled to 10000 (0 where the background is 0).
void Get16bitBmpZero(const Plane& sBild, const Plane& ZBild, Plane& rBild);

// Optical density −100·log10(v / z) of a raw plane against the background, as grey 0..255 into
// abmp with its histogram. max and min have no effect.
void GetDensbmpAndHistZero(THist& aHist, const Plane& dbmp, Plane& abmp, const Plane& bgimg,
                           double max, double min);
// Optical density −f·log10(v / 10000) − k of a corrected plane, as grey 0..255 into abmp.
void GetDens16bmpAndHist(THist& aHist, const Plane& dbmp, Plane& abmp, double f, double k);

// Region histogram of one channel (color 0..2), the byte mean (3) or the largest byte (4) over
// aRect (both ends included, clipped to the plane); values >= HMax are not counted. Sets Hist,
// MaxHist, MaxPos, Histsum = (Right − Left)·(Bottom − Top) and Contrast; other fields kept.
void GetHistogram(const Plane& FromBit, THist& aHist, const TRect& aRect, int32_t HMax,
                  int32_t color);

// Inverted luminance: 255 − round(0.15·b0 + 0.5·b1 + 0.35·b2) into every byte of dbmp.
void Img2Gray(const Plane& sbmp, Plane& dbmp);
// Keeps only byte 2 of every pixel, in place.
void ImgRed(Plane& sbmp);
// Every byte of NewBit becomes 255 minus the byte of FromBit.
void InvImg(const Plane& FromBit, Plane& NewBit);
// Stretches 0..Th to 0..255 in place; brighter pixels become 0. Clears and fills only the bins.
void MakeBlack(Plane& aBit, int32_t Th, THist& aHist);
// Clamps an inclusive rectangle into the plane.
void TrimImgSize(const Plane& FromBit, TRect& aRect);

// Summed-area table of byte c: IntImg[x, y] = sum over all pixels i <= x, j <= y.
void IntegralImg(const Plane& FromBit, TIntImg& IntImg, int32_t c);
// Box mean over about (2·dx) × (2·dy) pixels from the summed-area table, as grey into ToBit.
void AVGImg(const Plane& FromBit, Plane& ToBit, const TIntImg& IntImg, int32_t dx, int32_t dy);

} // namespace taviron
