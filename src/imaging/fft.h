#pragma once
// Discrete Fourier transform of square windows of a plane, conversions between planes and
// complex planes, ring band filters and the searches for the dominant spatial frequencies.
//
// A complex plane entry [u][v] is row u, column v; after a forward transform it is the
// coefficient of row frequency u and column frequency v. The signed frequency of index i in a
// transform of side n is ((i + n/2) mod n) - n/2; the radius of an entry is the length of its
// signed frequency pair, in cycles per n pixels. The forward transform has the exponent sign -1
// and divides by the number of points; the inverse has sign +1 and no division, so a forward
// transform followed by an inverse one returns the input.

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "imaging/plane.h"

namespace taviron {

struct tcomplex {
    double r = 0; // real part
    double i = 0; // imaginary part
};

// Largest side a transform may have (and the length of a ring table minus one).
constexpr int FftMaxSide = 1280;

// Storage of complex planes: cache-line aligned, so that a block of columns covers whole lines,
// and large planes on 2 MB boundaries, so that all of them can lie in huge pages.
template <class T> struct PlaneAllocator {
    using value_type = T;
    PlaneAllocator() = default;
    template <class U> PlaneAllocator(const PlaneAllocator<U>&) {}
    static std::align_val_t alignment(size_t n) {
        return std::align_val_t(n * sizeof(T) >= (size_t(4) << 20) ? (size_t(2) << 20) : 64);
    }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment(n))); }
    void deallocate(T* p, size_t n) { ::operator delete(p, alignment(n)); }
    template <class U> bool operator==(const PlaneAllocator<U>&) const { return true; }
};

// Square complex plane that grows to the largest side asked for and keeps its content.
class TCimage {
public:
    TCimage() = default;
    explicit TCimage(int side) { ensure(side); }

    // Grows to at least side x side entries (new entries 0); never shrinks.
    void ensure(int side);
    int side() const { return n_; }

    tcomplex* row(int u) { return data_.data() + size_t(u) * n_; }
    const tcomplex* row(int u) const { return data_.data() + size_t(u) * n_; }
    tcomplex& at(int u, int v) { return data_[size_t(u) * n_ + v]; }
    const tcomplex& at(int u, int v) const { return data_[size_t(u) * n_ + v]; }

    // Copies the content of o, growing to its side.
    void copyFrom(const TCimage& o);

private:
    int n_ = 0;
    std::vector<tcomplex, PlaneAllocator<tcomplex>> data_;
};

// Table indexed by integer radius.
using TCLine = std::array<double, FftMaxSide + 1>;

// Twiddle factors, bit-reversal tables and scratch lines of the radix-4 transform, built once per
// side length and reused.
class FftPlans {
public:
    struct Plan {
        int n = 0;
        std::vector<double> wr, wi;     // exp(-2 pi i k / n), k < n / 2
        std::vector<uint32_t> bitrev;   // bit-reversed index
        int firstH = 1;                 // h of the first radix-4 pass (2 after a radix-2 one)
        std::array<std::vector<double>, 2> passTw; // radix-4 twiddles, forward and inverse
    };
    const Plan& get(int log2n);
    std::vector<double, PlaneAllocator<double>> re, im; // batch scratch, lane-interleaved

private:
    std::array<Plan, 12> plans_{};
};

// The FFT work planes and ring tables: iComp, iComp2, iComp3 hold the last spectra; ff, fa, fw
// the radius, amplitude and angle of the strongest coefficient of each ring.
struct FftWorkspace {
    TCimage iComp, iComp2, iComp3;
    TCLine ff{}, fa{}, fw{};
    FftPlans plans;
};

// In-place transform of the 2^m points of (x, y) (real and imaginary parts); dir 1 is the forward
// transform, any other value the inverse. Nothing happens when 2^m exceeds the lines.
void FFT1D(int dir, int m, std::span<double> x, std::span<double> y);

// In-place transform of the nx x ny corner of c: first every line along the first index (nx
// points), then every line along the second (ny points). Returns -1 and leaves c unchanged when
// nx or ny exceeds 1280 or is not a power of two, else 0.
int FFT2D(TCimage& c, int nx, int ny, int dir, FftPlans& plans);
int FFT2D(TCimage& c, int nx, int ny, int dir);

// Byte color of the SizeY x SizeX corner of Bild (byte 0 for color > 2) as real parts with
// imaginary part 0; entries outside the picture keep their content.
void SetImageToComplex(const Plane& Bild, TCimage& Image, int SizeX, int color, int SizeY);
// Real parts of the corner scaled from their minimum..maximum to 0..255 into byte color (all three
// bytes for color > 2) of the pixels inside the picture.
void SetComplexToImage(Plane& Bild, const TCimage& Image, int SizeX, int color, int SizeY);
// The same value binarised: 255 above Th, else 0.
void SetComplexToImageBin(Plane& Bild, const TCimage& Image, int SizeX, int Th, int Color,
                          int SizeY);
// Heat map of factor |F| over the Size x Size square (zero frequency at the top left corner).
void SetComplexToImageRE(Plane& Bild, const TCimage& Image, int Size, double factor, int color);
// Centred spectrum picture: |F| > 5 white, weaker coefficients as heat map of factor |F|.
// Structure receives the standard deviation of the radii of the coefficients with |F| > 1.
void SetComplexToImageCenter(Plane& Bild, const TCimage& Image, int Size, double& Structure,
                             double factor);

// Keeps the ring low <= radius <= high (row 0 and column 0 untouched), amplified tenfold.
void BandPassFilterTimes(int size, TCimage& Image, int high, int low);
// Removes the ring low < radius < high and every coefficient with |F| < amp.
void BandStopFilter(int low, int high, int size, TCimage& Image, double amp);

// Dominant (f1, refined around its peak dx, dy), secondary (f2, ring amplitude maxb) and third
// (f3) frequency of a forward spectrum of side size; fills ws.ff and ws.fa for radii below 40.
// Returns the strongest amplitude.
double MaxAmp(FftWorkspace& ws, int size, const TCimage& Image, double& f1, double& f2,
              double& f3, double& dx, double& dy, double& maxb);
// Strongest ring with radius in [f1, f2]; returns its radius (0 when none), w its angle in
// radians. Fills ws.ff, ws.fa, ws.fw for every ring.
double GetMaxAmp(FftWorkspace& ws, int size, double f1, double f2, double& w,
                 const TCimage& Image);

// Side of the transforms of a picture: 2^round(log2 Size) limited to the picture and 1280.
int FftSide(const Plane& p, int Size);

// Band-stop filtered reconstruction of byte color of FromBit into ToBit (a copy of FromBit
// elsewhere).
void doFFT(FftWorkspace& ws, const Plane& FromBit, Plane& ToBit, int Size, int low, int high,
           int color, double amp);
// Centred spectrum picture of byte color (> 2 reads 1) and the structure spread.
void drawFFT(FftWorkspace& ws, const Plane& FromBit, Plane& ToBit, int Size, double& Structure,
             double factor, int color);
// Spectrum heat map of byte color (> 2 reads 1).
void DrawFFTLT(FftWorkspace& ws, const Plane& FromBit, Plane& ToBit, int size, double factor,
               int color);

} // namespace taviron
