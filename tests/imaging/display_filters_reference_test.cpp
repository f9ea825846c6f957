// The display pipeline's smoothing, edge enhancement and guided sharpening against their plain
// forms, byte for byte: the plain forms are the straightforward loops the fast ones replace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/filters.h"
#include "imaging/sharpness.h"
#include "guided_reference.h"
#include "screen_picture.h"

using namespace taviron;
using taviron::test_pictures::screenPlane;

namespace {

// The edge enhancement as a direct double loop over a full copy of the responses.
double plainEdgeEnhancement(const Plane& FromBit, Plane& NewBit, int f, int ch) {
    // g is negative, so the clamp keeps only places where the centre is brighter than its
    // neighbours. For example, a centre of 100 with four neighbours of 90 gives lap = 2*360 - 800
    // = -80, and with f = 20 this becomes round(80*20/255) = round(6.27) = 6.
    const double g = -std::abs(f) / 255.0;
    // Starting from a copy keeps the border rows and columns, and the two channels that are not
    // processed, equal to the source.
    NewBit.assign(FromBit);
    // A channel outside 0..2 is moved to the nearest one that exists.
    ch = std::clamp(ch, 0, 2);
    const int w = FromBit.width(), h = FromBit.height();
    // A plane narrower or lower than 3 has no interior pixel, so the result is the plain copy with
    // 0 as the threshold.
    if (w < 3 || h < 3) return 0;
    double sum = 0;
    long n = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            // Pixels are 3 bytes wide, so o - 3 and o + 3 address the same channel of the left and
            // right neighbours.
            const int o = 3 * x + ch;
            const uint8_t* rm = FromBit.row(y - 1);
            const uint8_t* r0 = FromBit.row(y);
            const uint8_t* rp = FromBit.row(y + 1);
            const int lap = 2 * (rm[o] + rp[o] + r0[o - 3] + r0[o + 3]) - 8 * r0[o];
            // The clamp comes before the rounding, so negative responses become 0; nearbyint
            // rounds halves to even in the default mode.
            const int v = int(std::nearbyint(std::clamp(lap * g, 0.0, 255.0)));
            NewBit.row(y)[o] = uint8_t(v);
            if (v > 0) {
                sum += v;
                ++n;
            }
            sum += v;
        }
    // When no response is positive, every v was 0, so sum is 0 and so is T.
    const double T = n > 0 ? std::nearbyint(sum / double(n)) : sum;
    // P freezes the responses, so the second pass counts neighbours from them while it overwrites
    // NewBit.
    const Plane P = NewBit;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const int o = 3 * x + ch;
            int c = 0;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j) c += P.row(y + i)[o + 3 * j] > T;
            // For example, a response of 6 with c = 4 and f = 20 gives 6*5/10 - 6.67 = -3.67,
            // which rounds to -4.
            const int t = int(std::nearbyint(P.row(y)[o] * (c + 1) / 10.0 - f / 3.0));
            // With f = 0, g is 0, so every response is 0, t is 0 and the channel comes back
            // unchanged.
            const int d = f > 0 ? FromBit.row(y)[o] + t : FromBit.row(y)[o] - t;
            NewBit.setGrey(x, y, uint8_t(std::clamp(d, 0, 255)));
        }
    // T is returned so the test can compare the threshold exactly as well as the bytes.
    return T;
}

// Test pictures: noise (every rounding case of the sums), a soft halftone screen (the camera's
// kind of picture, with strong edges) and flat or tiny planes.
Plane noisePlane(int w, int h, unsigned seed) {
    Plane p(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 3; ++b) p.at(x, y, b) = uint8_t(rng() & 0xFF);
    return p;
}

// The sizes include odd widths, a 3 x 3 plane with one interior pixel, and a plane 2 wide with no
// interior at all.
std::vector<Plane> pictures() {
    std::vector<Plane> v;
    v.push_back(noisePlane(257, 131, 1));
    v.push_back(screenPlane(320, 256, 9.5, 2));
    v.push_back(screenPlane(161, 97, 23, 3));
    Plane flat(40, 30);
    flat.fill(128);
    v.push_back(flat);
    v.push_back(noisePlane(3, 3, 4));
    v.push_back(noisePlane(4, 7, 5));
    v.push_back(noisePlane(2, 9, 6));
    return v;
}

} // namespace

TEST(Imaging_DisplayFilters, SmoothEqualsTheKernelSumByteForByte) {
    for (const Plane& a : pictures()) {
        // want and got start from the same noise, so borders that the filters leave alone compare
        // equal.
        Plane want = noisePlane(a.width(), a.height(), 9), got = want; // borders are kept
        ApplyFilter(a, want, SmoothFilter);
        Smooth(a, got);
        ASSERT_EQ(got, want) << a.width() << " x " << a.height();
        Plane inPlace = a;
        // Smoothing a plane into itself must match filtering into an empty plane, so the fast form
        // must not read pixels it has already overwritten.
        Smooth(inPlace, inPlace);
        Plane fresh;
        ApplyFilter(a, fresh, SmoothFilter);
        ASSERT_EQ(inPlace, fresh) << a.width() << " x " << a.height();
    }
}

TEST(Imaging_DisplayFilters, EdgeEnhancementEqualsThePlainLoopsByteForByte) {
    for (const Plane& a : pictures())
        for (int f : {20, 5, -5, 0, 300})
            for (int ch : {0, 1, 2}) {
                Plane want;
                const double wantT = plainEdgeEnhancement(a, want, f, ch);
                // Any earlier content of the destination is replaced, whatever its size.
                for (Plane got : {noisePlane(5, 5, 7), noisePlane(a.width(), a.height(), 8)}) {
                    const double gotT = EdgeEnhancement(a, got, f, ch);
                    ASSERT_EQ(gotT, wantT) << a.width() << " x " << a.height() << " f " << f;
                    ASSERT_EQ(got, want) << a.width() << " x " << a.height() << " f " << f
                                         << " ch " << ch;
                }
            }
}

TEST(Imaging_DisplayFilters, GuidedSharpeningEqualsItsPlainLoopByteForByte) {
    for (const Plane& a : pictures())
        for (double eps : {2.0, 1.0, 0.37, 25.0})
            for (int dim : {2, 1, 0, 5, 9})
                for (int ch : {0, 2, 7}) {
                    Plane want;
                    reference::ApplyGuidedSharpFilter(a, want, eps, dim, ch);
                    for (Plane got : {noisePlane(6, 4, 8), noisePlane(a.width(), a.height(), 9)}) {
                        ApplyGuidedSharpFilter(a, got, eps, dim, ch);
                        ASSERT_EQ(got, want) << a.width() << " x " << a.height() << " eps "
                                             << eps << " dim " << dim << " ch " << ch;
                    }
                }
}

// The sharpening kernels of every level of the pages (level / 4, / 5, / 10) and a few others,
// against the plain double sum of nine products.
TEST(Imaging_DisplayFilters, KernelFiltersEqualThePlainSumByteForByte) {
    auto plain = [](const Plane& a, Plane& out, const TFilter& k, int step) {
        // The taps lie step pixels apart. With step 1, x runs from 1 to w - 2; with step 2, from 3
        // to w - 6, so for w = 40 that is 3 to 34. Every pixel outside that range keeps its
        // earlier value.
        const int w = a.width(), h = a.height(), m = step == 1 ? 1 : 3;
        const int last = step == 1 ? 2 : 6;
        for (int y = m; y <= h - last; ++y)
            for (int x = m; x <= w - last; ++x)
                for (int z = 0; z < 3; ++z) {
                    double s = 0;
                    for (int i = -1; i <= 1; ++i)
                        for (int j = -1; j <= 1; ++j)
                            s += k[i + 1][j + 1] * a.at(x + j * step, y + i * step, z);
                    out.at(x, y, z) = uint8_t(std::nearbyint(std::clamp(s, 0.0, 255.0)));
                }
    };
    // The second kernel is asymmetric, so a form that swapped the row and column indices would
    // give different bytes.
    std::vector<TFilter> kernels{SmoothFilter, {{{0.3, -0.7, 0.1}, {2, 0.05, -1e-3}, {0, 0, 1}}}};
    for (int level = 0; level <= 10; ++level)
        for (double d : {4.0, 5.0, 10.0}) {
            // The centre weight 8f + 1 makes the weights sum to 1, so flat areas stay unchanged;
            // level 10 with d = 4 gives f = 2.5 and a centre of 21.
            const double f = level / d;
            kernels.push_back({{{-f, -f, -f}, {-f, 8 * f + 1, -f}, {-f, -f, -f}}});
        }
    for (const Plane& a : pictures())
        for (const TFilter& k : kernels) {
            // Both planes start as a copy of the source, so the margins the loops skip compare
            // equal.
            Plane want = a, got = a;
            plain(a, want, k, 1);
            ApplyFilter(a, got, k);
            ASSERT_EQ(got, want) << a.width() << " x " << a.height() << " k " << k[1][1];
            want = a;
            got = a;
            plain(a, want, k, 2);
            ApplyFilterSkip(a, got, k);
            ASSERT_EQ(got, want) << a.width() << " x " << a.height() << " skip k " << k[1][1];
        }
}
