// The frequency measurement with its ring pictures against its first plain version, kept here as
// the reference: the spectrum copied twice, then each copy filtered. Frequencies, amplitudes and
// pictures must come out the same on screens, stripes and noise, on the LAMS page (rings kept)
// and the Plate page (rings stressed), with fresh and grown work planes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "app/max_freq.h"
#include "imaging/fft.h"
#include "imaging/filters.h"
#include "imaging/grey_planes.h"
#include "imaging/threshold.h"

namespace taviron {
namespace reference {

// Maps an index 0..n-1 to a signed frequency in -n/2..n/2-1. For n = 8: 3 stays 3, 4 becomes -4
// and 7 becomes -1.
inline int signedFreq(int i, int n) {
    return ((i + n / 2) % n) - n / 2;
}

// Binarises a MaxFreqSide square window that starts at column MaxFreqLeft of dbmp. It compares the
// first byte of each three-byte pixel with that column's threshold. Rows and columns are clipped
// to the smallest of the square, dbmp and the threshold image, so pixels beyond them keep a new
// Plane's contents.
Plane binarisedCentre(const Plane& dbmp, const TIntImage& ThImage) {
    Plane sq(MaxFreqSide, MaxFreqSide);
    const int rows = std::min({MaxFreqSide, dbmp.height(), TIntImage::Rows});
    const int cols =
        std::clamp(std::min(dbmp.width(), TIntImage::Cols) - MaxFreqLeft, 0, MaxFreqSide);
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

// Both copies are taken from the forward spectrum before any bin changes, so all three planes
// start equal. The four bins with row and column index 0 or 1 are never touched.
void separateRings(FftWorkspace& ws, bool lams, double maxf, double maxf2, double maxf3) {
    const int n = MaxFreqSide;
    ws.iComp2.copyFrom(ws.iComp);
    ws.iComp3.copyFrom(ws.iComp);
    for (int k = 0; k < n; ++k) {
        tcomplex* c1 = ws.iComp.row(k);
        tcomplex* c2 = ws.iComp2.row(k);
        tcomplex* c3 = ws.iComp3.row(k);
        const int fk = signedFreq(k, n);
        for (int j = 0; j < n; ++j) {
            if (k <= 1 && j <= 1) continue;
            const int fj = signedFreq(j, n);
            const double r = std::sqrt(double(fk * fk + fj * fj));
            // A bin lies on a ring when its radius is within 1 of that ring's frequency. For maxf
            // 64 this takes radii 63 through 65.
            const bool on1 = std::abs(maxf - r) <= 1;
            const bool on2 = std::abs(maxf2 - r) <= 1;
            const bool on3 = std::abs(maxf3 - r) <= 1;
            if (lams) {
                if (!on1) c1[j] = tcomplex{};
                if (!on2) c2[j] = tcomplex{};
                if (!on3) c3[j] = tcomplex{};
            } else {
                if (!on1) c1[j] = tcomplex{c1[j].r / 10, c1[j].i / 10};
                if (!on2) c2[j] = tcomplex{c1[j].r / 10, c1[j].i / 10};
                c3[j] = on3 ? tcomplex{c1[j].r * 10, c1[j].i * 10}
                            : tcomplex{c1[j].r / 10, c1[j].i / 10};
            }
        }
    }
}

int GetMaxFreq(Workbench& wb, const ThresholdContext& th, double& dx, double& dy,
               Plane& composite) {
    FftWorkspace& ws = wb.fft;
    const int n = MaxFreqSide;
    Plane sq = binarisedCentre(wb.dbmp, th.ThImage);
    SetImageToComplex(sq, ws.iComp, n, 0, n);
    FFT2D(ws.iComp, n, n, 1, ws.plans);
    // MaxAmp locates up to three ring frequencies and sets maxf, maxf2, maxf3, maxb, dx and dy.
    // separateRings then uses those three radii.
    wb.maxa = MaxAmp(ws, n, ws.iComp, wb.maxf, wb.maxf2, wb.maxf3, dx, dy, wb.maxb);
    separateRings(ws, wb.page == PG_LAMS, wb.maxf, wb.maxf2, wb.maxf3);
    FFT2D(ws.iComp, n, n, -1, ws.plans);
    FFT2D(ws.iComp2, n, n, -1, ws.plans);
    FFT2D(ws.iComp3, n, n, -1, ws.plans);
    // The dominant ring's picture goes to channel 1 and the second ring's to channel 0. Channel 2
    // takes the third ring's picture.
    SetComplexToImage(sq, ws.iComp, n, 1, n);
    SetComplexToImage(sq, ws.iComp2, n, 0, n);
    // Without a third ring (maxf3 below 1), channel 2 repeats the second ring's picture.
    SetComplexToImage(sq, wb.maxf3 < 1 ? ws.iComp2 : ws.iComp3, n, 2, n);
    Plane grey(sq.width(), sq.height());
    Img2Gray(sq, grey);
    // rbmp must hold the grey composite before ImgDiffTH runs, because the result compares that
    // picture with dbmp.
    wb.rbmp = std::move(grey);
    const int rc = ImgDiffTH(wb.rbmp, wb.dbmp, 0);
    composite = std::move(sq);
    return rc;
}

} // namespace reference

namespace {

// Compares the bit patterns, which is stricter than ==. It tells 0.0 from -0.0 and lets a NaN
// match an identical NaN.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two planes match only if their sides are equal and their side*side values, read as one block
// from the first row, are byte-identical.
bool samePlane(const TCimage& a, const TCimage& b) {
    return a.side() == b.side() &&
           std::memcmp(a.row(0), b.row(0), sizeof(tcomplex) * size_t(a.side()) * a.side()) == 0;
}

using Picture = double (*)(int x, int y, std::mt19937& rng);

struct Case {
    const char* name;
    int page;
    bool grownPlanes; // the work planes already larger than the transform
    Picture grey;
};

// Two cosine gratings of period 13, rotated by 0.31 radians, give values in 8..248.
double screen(int x, int y, std::mt19937&) {
    const double c = std::cos(0.31), s = std::sin(0.31);
    const double u = x * c + y * s, v = -x * s + y * c;
    return 128 + 60 * std::cos(2 * M_PI * u / 13) + 60 * std::cos(2 * M_PI * v / 13);
}
double stripesAndScreen(int x, int y, std::mt19937& rng) {
    // Columns alternate in 9-pixel bands. Odd bands hold a faint screen at 191..221. Even bands
    // hold dark noise at 60..89.
    return (x / 9) % 2 ? 190 + screen(x, y, rng) / 8 : 60 + double(rng() % 30);
}
double noise(int, int, std::mt19937& rng) {
    return double(rng() % 256);
}
// Radius exactly 64: the ring's edges fall on whole radii 63 and 65.
double stripes16(int x, int, std::mt19937&) {
    return (x / 8) % 2 ? 200 : 40;
}

} // namespace

TEST(App_MaxFreqReference, ringPicturesAndFrequenciesAsWithTwoCopies) {
    const Case cases[] = {
        {"screen, LAMS", PG_LAMS, false, screen},
        {"screen, Plate", PG_PLATE, false, screen},
        {"stripes and screen, LAMS", PG_LAMS, false, stripesAndScreen},
        {"stripes and screen, Plate", PG_PLATE, true, stripesAndScreen},
        {"noise, Plate", PG_PLATE, false, noise},
        {"16-pixel stripes, LAMS", PG_LAMS, false, stripes16},
        {"16-pixel stripes, Plate", PG_PLATE, false, stripes16},
        {"noise, LAMS, grown planes", PG_LAMS, true, noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = std::make_unique<Workbench>();
        auto want = std::make_unique<Workbench>();
        auto th = std::make_unique<ThresholdContext>();
        // Each case reseeds the generator, so both workbenches see the same picture, including the
        // noise.
        std::mt19937 rng(5);
        for (int y = 0; y < ImHeight; ++y)
            for (int x = 0; x < ImWidth; ++x) {
                const uint8_t g = uint8_t(std::clamp(c.grey(x, y, rng), 0.0, 255.0));
                got->dbmp.setGrey(x, y, g);
                want->dbmp.setGrey(x, y, g);
            }
        got->page = want->page = c.page;
        // A flat threshold of 128 across the whole image.
        FillLocalTh(*th, 128);
        for (int run = 0; run < 2; ++run) { // fresh work planes, then the planes of the first run
            if (c.grownPlanes) {
                for (Workbench* wb : {got.get(), want.get()}) {
                    // Both workbenches are enlarged the same way, so any difference can come only
                    // from how each version treats the area outside the transform.
                    wb->fft.iComp.ensure(FftMaxSide);
                    wb->fft.iComp2.ensure(FftMaxSide);
                    // Content beyond the transform's corner, as an earlier larger one leaves.
                    wb->fft.iComp.at(FftMaxSide - 1, 3) = tcomplex{7, -2};
                    wb->fft.iComp.at(5, FftMaxSide - 2) = tcomplex{-1, 4};
                }
            }
            double dx = 0, dy = 0, rdx = 0, rdy = 0;
            Plane comp, rcomp;
            // The version under test runs with Show on, so it builds the composite and rbmp just
            // like the reference.
            const int rc = GetMaxFreq(*got, *th, dx, dy, true, &comp);
            const int rrc = reference::GetMaxFreq(*want, *th, rdx, rdy, rcomp);
            EXPECT_EQ(rc, rrc);
            // Every frequency, amplitude and offset must agree to the last bit, not merely within
            // a tolerance.
            EXPECT_TRUE(sameBits(got->maxf, want->maxf) && sameBits(got->maxf2, want->maxf2) &&
                        sameBits(got->maxf3, want->maxf3) && sameBits(got->maxa, want->maxa) &&
                        sameBits(got->maxb, want->maxb) && sameBits(dx, rdx) && sameBits(dy, rdy));
            EXPECT_TRUE(comp == rcomp);
            EXPECT_TRUE(got->rbmp == want->rbmp);
            // The work planes themselves must match too, because the second run starts from what
            // the first left in them.
            EXPECT_TRUE(samePlane(got->fft.iComp, want->fft.iComp));
            EXPECT_TRUE(samePlane(got->fft.iComp2, want->fft.iComp2));
            EXPECT_TRUE(samePlane(got->fft.iComp3, want->fft.iComp3));
        }
    }
}

} // namespace taviron
