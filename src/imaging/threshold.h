#pragma once
// Threshold selection between the two grey populations of a halftone (dots and the space between
// them), and the binarisations and neighbourhood-count filters that use the thresholds.
// Positions are histogram bin indices; the histogram methods also accept working-value bins up
// to 10000.

#include <cstdint>

#include "imaging/geometry.h"
#include "imaging/hist.h"
#include "imaging/int_planes.h"
#include "imaging/plane.h"
#include "imaging/threshold_context.h"

namespace taviron {

// Two-population threshold over bins von..Limit (Limit capped at 10000). Prozent = share of the
// pixels above the threshold in hundredths of a percent; left/right = dark and bright population.
// Writes TH, l, r and pc of Hist and returns the threshold.
int32_t GetThreshold(THist& Hist, int32_t von, int32_t Limit, int32_t& Prozent,
                     int32_t& Threshold, int32_t& left, int32_t& right);

// The same scheme in integer arithmetic for a tile histogram of bytes; q is the upper grey limit
// (170 or 255). prozent = share below the threshold in tenths of a percent, kont = r − l.
int32_t GetICPThreshold(THist& Hist, int32_t q, int32_t& prozent, int32_t& l, int32_t& r,
                        int32_t& kont);

// Tiled local threshold on byte f of FromBit with (dim + 1)² overlapping tiles (dim at most 9).
// Fills ctx.Hists, ctx.Ths and ctx.ThImage; falls back to one global threshold of the
// spike-filtered whole-plane histogram when neighbouring tiles differ by more than Limit (unless
// ForzeLocal). Returns and stores in ctx.GlobalTH the mean threshold.
int32_t GetLocalTH(ThresholdContext& ctx, const Plane& FromBit, int32_t Limit, int32_t f,
                   int32_t q, bool ForzeLocal, int32_t HMax, int32_t dim);

// Bilinear interpolation between the corner values A (top left), B (top right), C (bottom left)
// and D (bottom right) of a dx × dy cell, in integer products.
double GetFMittel(int32_t dx, int32_t dy, int32_t A, int32_t B, int32_t C, int32_t D, int32_t x,
                  int32_t y);

// Quantile of byte 0 over aRect: index after the bin where the running count exceeds p·Histsum
// (at most 9999).
int32_t GetFFTTH(const Plane& FromBit, const TRect& aRect, double p);

// ctx.ThImage[x, y] = TH for 0 <= x < 1280, 0 <= y < 1024.
void FillLocalTh(ThresholdContext& ctx, int32_t TH);
// Binarises abmp in place: white where byte 0 >= ctx.ThImage[x, y], black elsewhere.
void BinLocalTh(const ThresholdContext& ctx, Plane& abmp);

// White where byte 0 of FromBit > Th, else black, into ToBit; returns the white share in
// hundredths of a percent.
int32_t BinImg(const Plane& FromBit, Plane& ToBit, int32_t Th);

// Threshold th in working values refined by the valley of a 256-bin histogram around it.
int32_t GetHRTH(const Plane& dbmp, int32_t th);
// Band binarisation of working values: black for Th − d < v <= Th, white elsewhere; returns the
// white share in hundredths of a percent.
int32_t HRBinImg(const Plane& FromBit, Plane& ToBit, int32_t Th, int32_t d);

// Neighbourhood-count binarisation: a pixel becomes white when more than level pixels of the
// (2·dim + 1)² window have byte channel > th (dim at most 10). A border of dim pixels of ToBit is
// not written.
void Dilatation(const Plane& FromBit, Plane& ToBit, int32_t channel, int32_t dim, int32_t th,
                int32_t level);
// The same with the threshold of the centre pixel taken from the threshold plane th.
void DilatationLTH(const Plane& FromBit, Plane& ToBit, const TIntImage& th, int32_t channel,
                   int32_t dim, int32_t level);

} // namespace taviron
