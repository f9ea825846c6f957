#include "app/max_freq.h"

#include <algorithm>
#include <cmath>

#include "imaging/fft.h"
#include "imaging/filters.h"
#include "imaging/grey_planes.h"

namespace taviron {

namespace {

// Steps 1 and 2: the central square binarised with the local threshold of the same position.
Plane binarisedCentre(const Plane& dbmp, const TIntImage& ThImage) {
    Plane sq(MaxFreqSide, MaxFreqSide);
    const int rows = std::min({MaxFreqSide, dbmp.height(), TIntImage::Rows});
    const int cols = std::clamp(std::min(dbmp.width(), TIntImage::Cols) - MaxFreqLeft, 0, MaxFreqSide);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = dbmp.row(y);
        const uint16_t* th = ThImage.rowPtr(y);
        for (int x = 0; x < cols; ++x) {
            const int sx = x + MaxFreqLeft;
            sq.setGrey(x, y, src[3 * sx] >= th[sx] ? 255 : 0);
        }
    }
    return sq;
}

inline int signedFreq(int i, int n) { return ((i + n / 2) % n) - n / 2; }

// The squared radii d2 (integers 0..last) of the entries on the ring around f: those whose
// radius sqrt(d2) is at most 1 from f, as |f - sqrt(d2)| <= 1 decides it. f - sqrt(d2) falls as
// d2 grows (rounding keeps the order), so they form one run [lo, hi], found by halving; empty
// (lo > hi) for a NaN f.
struct RingRun {
    int lo, hi;
    bool has(int d2) const { return lo <= d2 && d2 <= hi; }
};

RingRun ringRun(double f, int last) {
    if (std::isnan(f)) return {1, 0};
    auto gap = [f](int d2) { return f - std::sqrt(double(d2)); };
    // First d2 with gap <= 1, and first d2 with gap < -1 (last + 1 when none).
    auto first = [last](auto pred) {
        int lo = 0, hi = last + 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (pred(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int lo = first([&](int d2) { return gap(d2) <= 1; });
    const int hi = first([&](int d2) { return gap(d2) < -1; }) - 1;
    return {lo, hi};
}

// Step 6 on the corner of side n: each entry is read once and its three versions written in the
// same pass (the same values as copying the spectrum twice and filtering the copies).
void separateRingsInOnePass(FftWorkspace& ws, bool lams, double maxf, double maxf2, double maxf3) {
    const int n = MaxFreqSide;
    const int last = 2 * (n / 2) * (n / 2);
    const RingRun ring1 = ringRun(maxf, last), ring2 = ringRun(maxf2, last),
                  ring3 = ringRun(maxf3, last);
    for (int k = 0; k < n; ++k) {
        tcomplex* c1 = ws.iComp.row(k);
        tcomplex* c2 = ws.iComp2.row(k);
        tcomplex* c3 = ws.iComp3.row(k);
        const int fk = signedFreq(k, n);
        for (int j = 0; j < n; ++j) {
            const tcomplex o = c1[j];
            if (k <= 1 && j <= 1) {
                c2[j] = c3[j] = o;
                continue;
            }
            const int fj = signedFreq(j, n);
            const int d2 = fk * fk + fj * fj;
            const bool on1 = ring1.has(d2), on2 = ring2.has(d2), on3 = ring3.has(d2);
            if (lams) {
                c1[j] = on1 ? o : tcomplex{};
                c2[j] = on2 ? o : tcomplex{};
                c3[j] = on3 ? o : tcomplex{};
            } else {
                const tcomplex a = on1 ? o : tcomplex{o.r / 10, o.i / 10};
                c1[j] = a;
                c2[j] = on2 ? o : tcomplex{a.r / 10, a.i / 10};
                c3[j] = on3 ? tcomplex{a.r * 10, a.i * 10} : tcomplex{a.r / 10, a.i / 10};
            }
        }
    }
}

// Step 6: the three spectra keep (or stress) their own ring and damp the rest. iComp2 and
// iComp3 become copies of iComp, filtered on the transform's corner in one pass; where an earlier,
// larger transform grew the planes, the rest of iComp is copied as it stands.
void separateRings(FftWorkspace& ws, bool lams, double maxf, double maxf2, double maxf3) {
    const int n = MaxFreqSide;
    const int side = ws.iComp.side(); // at least n: the spectrum was transformed in it
    ws.iComp2.ensure(side);
    ws.iComp3.ensure(side);
    separateRingsInOnePass(ws, lams, maxf, maxf2, maxf3);
    for (int k = 0; k < side; ++k) {
        const int from = k < n ? n : 0;
        const tcomplex* s = ws.iComp.row(k);
        std::copy(s + from, s + side, ws.iComp2.row(k) + from);
        std::copy(s + from, s + side, ws.iComp3.row(k) + from);
    }
}

} // namespace

int GetMaxFreq(Workbench& wb, const ThresholdContext& th, double& dx, double& dy, bool Show,
               Plane* composite) {
    FftWorkspace& ws = wb.fft;
    const int n = MaxFreqSide;
    // 1., 2.
    Plane sq = binarisedCentre(wb.dbmp, th.ThImage);
    // 3.
    SetImageToComplex(sq, ws.iComp, n, 0, n);
    FFT2D(ws.iComp, n, n, 1, ws.plans);
    // 4.
    wb.maxa = MaxAmp(ws, n, ws.iComp, wb.maxf, wb.maxf2, wb.maxf3, dx, dy, wb.maxb);
    // 5.
    if (!Show) return 0;
    // 6.
    separateRings(ws, wb.page == PG_LAMS, wb.maxf, wb.maxf2, wb.maxf3);
    // 7.
    FFT2D(ws.iComp, n, n, -1, ws.plans);
    FFT2D(ws.iComp2, n, n, -1, ws.plans);
    FFT2D(ws.iComp3, n, n, -1, ws.plans);
    SetComplexToImage(sq, ws.iComp, n, 1, n);
    SetComplexToImage(sq, ws.iComp2, n, 0, n);
    SetComplexToImage(sq, wb.maxf3 < 1 ? ws.iComp2 : ws.iComp3, n, 2, n);
    // 8.
    Plane grey(sq.width(), sq.height());
    Img2Gray(sq, grey);
    wb.rbmp = std::move(grey);
    const int rc = ImgDiffTH(wb.rbmp, wb.dbmp, 0);
    if (composite) *composite = std::move(sq);
    return rc;
}

} // namespace taviron
