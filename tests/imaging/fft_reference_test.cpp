// The fast transform against the plain radix-2 one on pictures, complex planes and mixed planes
// of the sizes the program transforms and of small and non-square ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "fft_reference.h"
#include "imaging/fft.h"

using namespace taviron;

namespace {

constexpr double Pi = std::numbers::pi;

using Filler = std::function<tcomplex(int u, int v, std::mt19937& rng)>;

struct Input {
    std::string name;
    Filler fill;
};

const std::vector<Input>& inputs() {
    static const std::vector<Input> list = {
        {"random bytes",
         [](int, int, std::mt19937& r) {
             return tcomplex{double(r() % 256), 0};
         }},
        {"random complex",
         [](int, int, std::mt19937& r) {
             return tcomplex{double(r() % 2001) / 10 - 100, double(r() % 2001) / 10 - 100};
         }},
        {"binary screen",
         [](int u, int v, std::mt19937&) {
             const double g = std::cos(2 * Pi * (u * 0.21 + v * 0.05)) +
                              std::cos(2 * Pi * (v * 0.21 - u * 0.05));
             return tcomplex{g > 0.3 ? 255.0 : 0.0, 0};
         }},
        {"constant",
         [](int, int, std::mt19937&) {
             return tcomplex{77, 0};
         }},
        {"impulse",
         [](int u, int v, std::mt19937&) {
             return tcomplex{u == 1 && v == 2 ? 1.0 : 0.0, 0};
         }},
        {"checkerboard",
         [](int u, int v, std::mt19937&) {
             return tcomplex{(u + v) % 2 ? 255.0 : 0.0, 0};
         }},
        // A picture with one imaginary entry far down: the real and the complex columns meet.
        {"picture with one imaginary entry",
         [](int u, int v, std::mt19937& r) {
             return tcomplex{double(r() % 256),
                             (u == 3 && v == 37) || (u == 0 && v == 1) ? 5.0 : 0.0};
         }},
        {"negative zero imaginary parts",
         [](int, int, std::mt19937& r) {
             return tcomplex{double(r() % 256), -0.0};
         }},
    };
    return list;
}

// Largest |a - b| over the corner relative to the largest |b|, and the largest relative
// difference of the entries that are not rounding noise (|b| above 1e-6 of the largest).
struct Difference {
    double global = 0, entry = 0;
};

Difference compare(const TCimage& a, const TCimage& b, int nx, int ny) {
    double mx = 0;
    for (int u = 0; u < nx; ++u)
        for (int v = 0; v < ny; ++v)
            mx = std::max(mx, std::hypot(b.at(u, v).r, b.at(u, v).i));
    Difference d;
    if (mx == 0) mx = 1;
    for (int u = 0; u < nx; ++u)
        for (int v = 0; v < ny; ++v) {
            const double e = std::hypot(a.at(u, v).r - b.at(u, v).r, a.at(u, v).i - b.at(u, v).i);
            const double m = std::hypot(b.at(u, v).r, b.at(u, v).i);
            d.global = std::max(d.global, e / mx);
            if (m > 1e-6 * mx) d.entry = std::max(d.entry, e / m);
        }
    return d;
}

} // namespace

TEST(Imaging_FftReference, SameSpectraAsThePlainTransform) {
    const std::pair<int, int> sizes[] = {
        {1024, 1024}, {512, 512}, {256, 256}, {128, 1024}, {1024, 64}, {64, 16}, {16, 64},
        {32, 32},     {8, 2},     {2, 8},     {4, 1},      {1, 4},     {1, 1},   {2, 2}};
    for (const auto& [nx, ny] : sizes)
        for (const Input& in : inputs()) {
            const bool big = nx * ny >= 256 * 256;
            if (big && in.name != "random bytes" && in.name != "random complex" &&
                in.name != "binary screen" && in.name != "picture with one imaginary entry")
                continue; // the large sizes see the inputs that matter most; keeps the test quick
            for (int dir : {1, -1}) {
                SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny) + ", " + in.name +
                             (dir == 1 ? ", forward" : ", inverse"));
                const int side = std::max(nx, ny) + 3; // a plane larger than the corner
                TCimage fast(side);
                std::mt19937 rng(unsigned(nx * 7 + ny));
                for (int u = 0; u < side; ++u)
                    for (int v = 0; v < side; ++v)
                        fast.at(u, v) = in.fill(u, v, rng);
                TCimage ref = fast;
                const TCimage before = fast;
                ASSERT_EQ(FFT2D(fast, nx, ny, dir), 0);
                reference::FFT2D(ref, nx, ny, dir);
                const Difference d = compare(fast, ref, nx, ny);
                EXPECT_LE(d.global, 1e-13);
                EXPECT_LE(d.entry, 1e-9);
                // Entries outside the corner keep their values.
                for (int u = 0; u < side; ++u)
                    for (int v = 0; v < side; ++v)
                        if (u >= nx || v >= ny) {
                            ASSERT_EQ(fast.at(u, v).r, before.at(u, v).r) << u << "," << v;
                            ASSERT_EQ(fast.at(u, v).i, before.at(u, v).i) << u << "," << v;
                        }
            }
        }
}

TEST(Imaging_FftReference, PictureSpectraAreConjugateSymmetricAndRoundTrip) {
    // A picture's spectrum: F(-u, -v) is exactly the conjugate of F(u, v), so twin coefficients
    // have equal amplitudes; forward and inverse give the picture back.
    const int nx = 256, ny = 128;
    TCimage c(256);
    std::mt19937 rng(5);
    for (int u = 0; u < nx; ++u)
        for (int v = 0; v < ny; ++v)
            c.at(u, v) = tcomplex{double(rng() % 256), 0};
    const TCimage orig = c;
    FftPlans plans;
    ASSERT_EQ(FFT2D(c, nx, ny, 1, plans), 0);
    for (int u = 1; u < nx; ++u)
        for (int v = 1; v < ny; ++v) {
            if (u <= nx / 2) continue; // the mirrored half
            ASSERT_EQ(c.at(u, v).r, c.at(nx - u, ny - v).r) << u << "," << v;
            ASSERT_EQ(c.at(u, v).i, -c.at(nx - u, ny - v).i) << u << "," << v;
        }
    EXPECT_EQ(c.at(0, 0).i, 0.0);
    ASSERT_EQ(FFT2D(c, nx, ny, -1, plans), 0);
    for (int u = 0; u < nx; ++u)
        for (int v = 0; v < ny; ++v) {
            ASSERT_NEAR(c.at(u, v).r, orig.at(u, v).r, 1e-9);
            ASSERT_NEAR(c.at(u, v).i, 0.0, 1e-9);
        }
}
