#include "imaging/grey_planes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "imaging/grey_steps.h"
#include "imaging/threshold.h"

namespace taviron {

namespace {

constexpr int64_t MaxWorkingValue = 16777215;

// Destination planes take the size of their source; every routine below then writes every pixel,
// so copying the content first would only cost time.
void sizeLike(Plane& dst, const Plane& src) {
    if (!dst.sameSize(src)) dst.resize(src.width(), src.height());
}

inline void putGrey(uint8_t* row, int x, uint8_t g) {
    uint8_t* p = row + 3 * x;
    p[0] = p[1] = p[2] = g;
}

inline uint32_t clampWorking(int64_t r) {
    return uint32_t(r < 0 ? 0 : (r > MaxWorkingValue ? MaxWorkingValue : r));
}

// Columns of row y of a background plane that can be read; a smaller background counts as 0.
inline int readableWidth(const Plane& bg, int y, int width) {
    return y < bg.height() ? std::min(width, bg.width()) : 0;
}

} // namespace

void GetHist(THist& aHist, const Plane& dbmp) {
    aHist.clear();
    for (int y = 0; y < dbmp.height(); ++y) {
        const uint8_t* p = dbmp.row(y);
        for (int x = 0; x < dbmp.width(); ++x) ++aHist.Hist[p[3 * x]];
    }
    aHist.findMax(256);
}

void GetHistTH(THist& aHist, const Plane& dbmp) {
    GetHist(aHist, dbmp);
    int32_t prozent = 0, th = 0, l = 0, r = 0;
    GetThreshold(aHist, 0, 257, prozent, th, l, r);
}

void GetGraybmpAndHist(THist& aHist, const Plane& dbmp, Plane& abmp, double max, double min) {
    sizeLike(abmp, dbmp);
    if (max == 0) max = 1;
    if (min >= max) min = max - 1;
    aHist.clear();
    const double range = max - min;
    for (int y = 0; y < dbmp.height(); ++y) {
        const uint8_t* s = dbmp.row(y);
        uint8_t* d = abmp.row(y);
        for (int x = 0; x < dbmp.width(); ++x) {
            const double diff = double(Get16BitValue(s, x)) - min;
            if (diff <= 0) {
                ++aHist.Hist[0];
                putGrey(d, x, 0);
                continue;
            }
            // Divide first, then scale: a precomputed 10000 / range moves exact halves (for
            // example 91 of 224 is 4062.5, which must round to 4062).
            double f = diff / range * 10000.0;
            if (f < 0) f = 0;
            if (f > 10000) {
                ++aHist.Hist[10000];
                putGrey(d, x, 255);
            } else {
                const int i = int(roundEven(f));
                ++aHist.Hist[i];
                putGrey(d, x, uint8_t((i * 51 + 1000) / 2000)); // i · 255 / 10000, rounded
            }
        }
    }
    aHist.findMax(10000);
}

namespace {

// One row of the zero correction; the grey of the common corrected values comes from greyOf
// (index 256 stands for the saturated bin 10000).
// Display value of a corrected working value r: m · (r / 10000) + c, in that order; a gain
// m / 10000 taken in advance turns exact halves such as 255 · 0.5 = 127.5 into 127.49999...
inline double zeroDisplay(double m, double c, uint32_t r) { return m * (double(r) / 10000.0) + c; }

template <bool Plain>
void zeroRow(uint8_t* s, uint8_t* d, const uint8_t* z, int zw, int width, double gamma,
             double m, double c, const std::vector<uint16_t>& greyOf,
             std::array<int32_t, 10001>& H) {
    const uint32_t tableSize = uint32_t(greyOf.size());
    for (int x = 0; x < width; ++x) {
        const uint32_t zv = x < zw ? Get16BitValue(z, x) : 0;
        if (zv == 0) {
            ++H[0];
            putGrey(d, x, 0);
            continue;
        }
        double q = double(Get16BitValue(s, x)) / double(zv);
        if constexpr (!Plain) q = std::pow(q, gamma);
        const uint32_t r = clampWorking(roundEven(q * 10000.0));
        Set16BitValue(s, x, r);
        int bin;
        if (r < tableSize) {
            bin = greyOf[r];
        } else {
            double f = zeroDisplay(m, c, r);
            if (f < 0) f = 0;
            bin = f >= 10000 ? 256 : int(std::min<int64_t>(roundEven(f), 255));
        }
        if (bin == 256) {
            ++H[10000];
            putGrey(d, x, 255);
        } else {
            ++H[bin];
            putGrey(d, x, uint8_t(bin));
        }
    }
}

} // namespace

void GetGraybmpAndHistZero(THist& aHist, Plane& ibmp, Plane& dbmp, const Plane& bgimg, double m,
                           double c, double /*max*/, double /*min*/, double gamma) {
    sizeLike(dbmp, ibmp);
    aHist.clear();
    // Grey of the corrected values up to 1.6 times the background, where nearly all pixels lie.
    std::vector<uint16_t> greyOf(16384);
    for (uint32_t r = 0; r < greyOf.size(); ++r) {
        double f = zeroDisplay(m, c, r);
        if (f < 0) f = 0;
        greyOf[r] = uint16_t(f >= 10000 ? 256 : std::min<int64_t>(roundEven(f), 255));
    }
    for (int y = 0; y < ibmp.height(); ++y) {
        const uint8_t* z = bgimg.height() > y ? bgimg.row(y) : nullptr;
        const int zw = readableWidth(bgimg, y, ibmp.width());
        if (gamma == 1.0)
            zeroRow<true>(ibmp.row(y), dbmp.row(y), z, zw, ibmp.width(), gamma, m, c, greyOf,
                          aHist.Hist);
        else
            zeroRow<false>(ibmp.row(y), dbmp.row(y), z, zw, ibmp.width(), gamma, m, c, greyOf,
                           aHist.Hist);
    }
    aHist.findMax(256);
    setContentMarker(ibmp, CM_CORRECTED);
}

namespace {

// Display value b and histogram bin d of one working value.
struct DisplayConv {
    double mf, c, range, scale, gamma;
    int64_t low, top;
    bool plain;
    void operator()(uint32_t v, int64_t& b, int64_t& d) const {
        // With gamma 1, (v / H)^gamma · H is v itself; taking v avoids the round-off of
        // v / H · H, which would move exact halves of b.
        const double t = plain ? double(v) : std::pow(double(v) / range, gamma) * range;
        b = roundEven(c + mf * t);
        d = roundEven(double(b - low) * scale);
        if (d < 0) d = 0;
        if (d > top) d = top;
    }
};

} // namespace

void GetGrayBmp16Hist(uint32_t low, uint32_t high, uint32_t dim, THist& aHist, const Plane& sbmp,
                      Plane& dbmp, double m, double c, double gamma, uint32_t& max,
                      uint32_t& min) {
    int64_t bmax = 0;
    int64_t bmin = MaxWorkingValue;
    if (dim > 10000) dim = 10000;
    double range = double(high) - double(low);
    if (range <= 0) range = 1; // an empty range would divide by zero
    const DisplayConv conv{m / 320.0, c, range, double(dim) / range, gamma,
                           int64_t(low), int64_t(dim), gamma == 1.0};

    // Corrected values cluster below about 1.6 times the background (16000): a table of the
    // conversion for those saves the arithmetic per pixel; rarer values are converted directly.
    constexpr uint32_t TableSize = 16384;
    std::vector<int32_t> tabB(TableSize);
    std::vector<uint16_t> tabD(TableSize);
    for (uint32_t v = 0; v < TableSize; ++v) {
        int64_t b, d;
        conv(v, b, d);
        tabB[v] = int32_t(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX));
        tabD[v] = uint16_t(d);
    }
    const bool tableExact = std::abs(conv.c) + std::abs(conv.mf) * (TableSize + 1) < 1e9;

    sizeLike(dbmp, sbmp);
    aHist.clear();
    auto& H = aHist.Hist;
    // A pixel whose value the table holds is only counted by value, apart for the display range
    // and outside it; its bin, and its share of the minimum and maximum, follow from the counts
    // once at the end (sums and extremes do not depend on the order).
    std::vector<int32_t> countIn(tableExact ? TableSize : 0), countOut(tableExact ? TableSize : 0);
    std::vector<uint8_t> greyOf(TableSize);
    for (uint32_t v = 0; v < TableSize; ++v)
        greyOf[v] = uint8_t(tabD[v] > 255 ? 255 : tabD[v]);
    auto direct = [&](uint32_t v, uint8_t* d, int x, bool inRange) {
        int64_t b, i;
        conv(v, b, i);
        if (inRange) {
            if (b < bmin) bmin = b;
            if (b > bmax) bmax = b;
        }
        ++H[i];
        putGrey(d, x, uint8_t(i > 255 ? 255 : i));
    };
    auto span = [&](const uint8_t* s, uint8_t* d, int x0, int x1, bool inRange) {
        if (!tableExact) {
            for (int x = x0; x < x1; ++x)
                direct(Get16BitValue(s, x), d, x, inRange);
            return;
        }
        int32_t* count = inRange ? countIn.data() : countOut.data();
        const uint8_t* grey = greyOf.data();
        for (int x = x0; x < x1; ++x) {
            const uint32_t v = Get16BitValue(s, x);
            if (v < TableSize) {
                ++count[v];
                putGrey(d, x, grey[v]);
            } else {
                direct(v, d, x, inRange);
            }
        }
    };
    for (int y = 0; y < sbmp.height(); ++y) {
        // The display range skips the first 20 rows and columns.
        const int xFrom = y >= 20 ? std::min(20, sbmp.width()) : sbmp.width();
        span(sbmp.row(y), dbmp.row(y), 0, xFrom, false);
        span(sbmp.row(y), dbmp.row(y), xFrom, sbmp.width(), true);
    }
    for (size_t v = 0; v < countIn.size(); ++v) {
        H[tabD[v]] += countIn[v] + countOut[v];
        if (countIn[v] > 0) {
            if (tabB[v] < bmin) bmin = tabB[v];
            if (tabB[v] > bmax) bmax = tabB[v];
        }
    }
    aHist.findMax(int(dim));
    max = uint32_t(std::min<int64_t>(bmax, UINT32_MAX));
    min = uint32_t(bmin < 0 ? 0 : bmin); // the out value is unsigned: a negative minimum is 0
}

namespace {

constexpr uint32_t GreyTableSize = 16384;

// Grey bytes of the pixels x0.. of a row, eight at a time, from table (GreyTableSize entries
// and 3 more bytes, read by the four-byte gathers) while all eight working values are in the
// table and the loads stay within the row's 3 w bytes. Returns the first pixel not written.
__attribute__((target("avx2"))) int greyRowAvx2(const uint8_t* s, uint8_t* d, int x0, int w,
                                                const uint8_t* table) {
    // Bytes 3i, 3i + 1, 3i + 2 of pixel i of a lane become the dword b0 << 16 | b1 << 8 | b2.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10,
                                           9, -128, 2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128,
                                           11, 10, 9, -128);
    const __m256i last = _mm256_set1_epi32(int(GreyTableSize - 1));
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    int x = x0;
    for (; x + 10 <= w; x += 8) { // the second load reads bytes 3x + 12 .. 3x + 27
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x + 12));
        const __m256i v =
            _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), order);
        if (!_mm256_testz_si256(_mm256_cmpgt_epi32(v, last), _mm256_cmpgt_epi32(v, last)))
            return x;
        const __m256i g = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), v, 1), lowByte);
        const __m256i p8 = _mm256_packus_epi16(_mm256_packus_epi32(g, g), _mm256_packus_epi32(g, g));
        const uint32_t a = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(p8)));
        const uint32_t b = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(p8, 1)));
        std::memcpy(d + x, &a, 4);
        std::memcpy(d + x + 4, &b, 4);
    }
    return x;
}

} // namespace

void GrayBmp16Grey(const Plane& sbmp, GreyPlane& out, double m, double c, double gamma) {
    // GetGrayBmp16Hist(0, 10000, 255, ...): bins 0..255 over the values 0..10000; the grey byte
    // of a pixel is its bin, at most 255.
    constexpr double range = 10000;
    const DisplayConv conv{m / 320.0, c, range, 255 / range, gamma, 0, 255, gamma == 1.0};
    auto greyOf = [&](uint32_t v) {
        int64_t b, d;
        conv(v, b, d);
        return uint8_t(d > 255 ? 255 : d);
    };
    std::vector<uint8_t> table(GreyTableSize + 3, 0);
    for (uint32_t v = 0; v < GreyTableSize; ++v) table[v] = greyOf(v);
    const int w = sbmp.width(), h = sbmp.height();
    out.resize(w, h);
    const bool avx2 = __builtin_cpu_supports("avx2");
    static_assert(std::endian::native == std::endian::little);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = sbmp.row(y);
        uint8_t* d = out.row(y);
        // The working value of pixel x is bytes 3x..3x+2 read as a big-endian number: one
        // four-byte load per pixel (the last pixel's load would pass the row's end).
        auto scalar = [&](int x0, int x1) {
            for (int x = x0; x < x1; ++x) {
                uint32_t v;
                if (x + 1 < w) {
                    uint32_t word;
                    std::memcpy(&word, s + 3 * x, 4);
                    v = __builtin_bswap32(word) >> 8;
                } else {
                    v = Get16BitValue(s, x);
                }
                d[x] = v < GreyTableSize ? table[v] : greyOf(v);
            }
        };
        int x = 0;
        while (avx2 && x < w) {
            const int next = greyRowAvx2(s, d, x, w, table.data());
            if (next + 10 > w) {
                x = next;
                break;
            }
            scalar(next, next + 8); // a block with a value beyond the table
            x = next + 8;
        }
        scalar(x, w);
    }
}

void Get16BitBmp(const Plane& sBild, Plane& dBild, int32_t max, int32_t min) {
    sizeLike(dBild, sBild);
    if (max == 0) max = 1;
    const double a = min < max ? min : double(max) - 1;
    const double range = double(max) - a;
    for (int y = 0; y < sBild.height(); ++y) {
        const uint8_t* s = sBild.row(y);
        uint8_t* d = dBild.row(y);
        for (int x = 0; x < sBild.width(); ++x) // divide, then scale (keeps exact halves)
            Set16BitValue(d, x,
                          clampWorking(roundEven((Get16BitValue(s, x) - a) / range * 10000.0)));
    }
}

void Get16bitBmpZero(const Plane& sBild, const Plane& ZBild, Plane& rBild) {
    sizeLike(rBild, sBild);
    for (int y = 0; y < sBild.height(); ++y) {
        const uint8_t* s = sBild.row(y);
        const uint8_t* z = ZBild.height() > y ? ZBild.row(y) : nullptr;
        const int zw = readableWidth(ZBild, y, sBild.width());
        uint8_t* d = rBild.row(y);
        for (int x = 0; x < sBild.width(); ++x) {
            const uint32_t zv = x < zw ? Get16BitValue(z, x) : 0;
            const int64_t r =
                zv > 0 ? roundEven(10000.0 * double(Get16BitValue(s, x)) / double(zv)) : 0;
            Set16BitValue(d, x, clampWorking(r));
        }
    }
}

namespace {

// Grey and bin of a density value D (>= 0 after clamping); 255 is the saturated grey.
inline uint8_t densityGrey(double D) {
    if (D < 0) D = 0;
    if (D > 255) return 255;
    return uint8_t(roundEven(D));
}

} // namespace

void GetDensbmpAndHistZero(THist& aHist, const Plane& dbmp, Plane& abmp, const Plane& bgimg,
                           double /*max*/, double /*min*/) {
    sizeLike(abmp, dbmp);
    aHist.clear();
    for (int y = 0; y < dbmp.height(); ++y) {
        const uint8_t* s = dbmp.row(y);
        const uint8_t* z = bgimg.height() > y ? bgimg.row(y) : nullptr;
        const int zw = readableWidth(bgimg, y, dbmp.width());
        uint8_t* d = abmp.row(y);
        for (int x = 0; x < dbmp.width(); ++x) {
            const uint32_t zv = x < zw ? Get16BitValue(z, x) : 0;
            uint8_t g = 0;
            if (zv > 0) {
                const uint32_t v = Get16BitValue(s, x);
                g = v == 0 ? 255 : densityGrey(-100.0 * std::log10(double(v) / double(zv)));
            }
            ++aHist.Hist[g];
            putGrey(d, x, g);
        }
    }
    aHist.findMax(256);
}

void GetDens16bmpAndHist(THist& aHist, const Plane& dbmp, Plane& abmp, double f, double k) {
    sizeLike(abmp, dbmp);
    aHist.clear();
    for (int y = 0; y < dbmp.height(); ++y) {
        const uint8_t* s = dbmp.row(y);
        uint8_t* d = abmp.row(y);
        for (int x = 0; x < dbmp.width(); ++x) {
            const uint32_t v = Get16BitValue(s, x);
            const uint8_t g = v == 0 ? 255 : densityGrey(-f * std::log10(double(v) / 10000.0) - k);
            ++aHist.Hist[g];
            putGrey(d, x, g);
        }
    }
    aHist.findMax(256);
}

namespace {

template <typename Pick>
void countRegion(const Plane& p, THist& h, int x0, int x1, int y0, int y1, int32_t HMax,
                 Pick pick) {
    auto& H = h.Hist;
    int32_t maxHist = 0;
    int maxPos = 0;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* px = p.row(y) + 3 * x0;
        for (int x = x0; x <= x1; ++x, px += 3) {
            const int a = pick(px);
            if (a < HMax && ++H[a] > maxHist) {
                maxHist = H[a];
                maxPos = a;
            }
        }
    }
    h.MaxHist = maxHist;
    h.MaxPos = uint16_t(maxPos);
}

} // namespace

void GetHistogram(const Plane& FromBit, THist& aHist, const TRect& aRect, int32_t HMax,
                  int32_t color) {
    auto& H = aHist.Hist;
    H.fill(0);
    aHist.MaxHist = 0;
    aHist.MaxPos = 0;
    aHist.Histsum = (aRect.Right - aRect.Left) * (aRect.Bottom - aRect.Top);

    // Pixels outside the plane do not exist; the count Histsum stays as the rectangle says.
    const int x0 = std::max(aRect.Left, 0), x1 = std::min(aRect.Right, FromBit.width() - 1);
    const int y0 = std::max(aRect.Top, 0), y1 = std::min(aRect.Bottom, FromBit.height() - 1);
    if (x0 <= x1 && y0 <= y1) {
        switch (color) {
        case 1: countRegion(FromBit, aHist, x0, x1, y0, y1, HMax, [](const uint8_t* p) { return int(p[1]); }); break;
        case 2: countRegion(FromBit, aHist, x0, x1, y0, y1, HMax, [](const uint8_t* p) { return int(p[2]); }); break;
        case 3:
            countRegion(FromBit, aHist, x0, x1, y0, y1, HMax,
                        [](const uint8_t* p) { return (int(p[0]) + p[1] + p[2]) / 3; });
            break;
        case 4:
            countRegion(FromBit, aHist, x0, x1, y0, y1, HMax,
                        [](const uint8_t* p) { return int(std::max({p[0], p[1], p[2]})); });
            break;
        default: countRegion(FromBit, aHist, x0, x1, y0, y1, HMax, [](const uint8_t* p) { return int(p[0]); }); break;
        }
    }

    if (aHist.Histsum <= 100) {
        aHist.Contrast = 0;
        return;
    }
    // Byte histograms with fewer bins than values: close single-bin gaps.
    if (HMax < 256)
        for (int j = 1; j <= HMax - 1; ++j)
            if (H[j] == 0) H[j] = (H[j - 1] + H[j + 1]) / 2;

    const int64_t eighth = aHist.Histsum / 8;
    const int maxPos = aHist.MaxPos;
    int64_t sum = 0;
    int j = 0;
    while (j < maxPos && j < 9999 && sum < eighth) sum += H[j++];
    sum = 0;
    int k = 10000;
    while (k > maxPos && k > 1 && sum < eighth) sum += H[k--];
    aHist.Contrast = k - j;
}

void Img2Gray(const Plane& sbmp, Plane& dbmp) {
    const int w = std::min(dbmp.width(), sbmp.width());
    const int h = std::min(dbmp.height(), sbmp.height());
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = sbmp.row(y);
        uint8_t* d = dbmp.row(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = s + 3 * x;
            const int64_t g = roundEven(0.15 * p[0] + 0.5 * p[1] + 0.35 * p[2]);
            putGrey(d, x, uint8_t(255 - g));
        }
    }
}

void ImgRed(Plane& sbmp) {
    for (int y = 0; y < sbmp.height(); ++y) {
        uint8_t* p = sbmp.row(y);
        for (int x = 0; x < sbmp.width(); ++x, p += 3) p[0] = p[1] = 0;
    }
}

void InvImg(const Plane& FromBit, Plane& NewBit) {
    const int w = std::min(NewBit.width(), FromBit.width());
    const int h = std::min(NewBit.height(), FromBit.height());
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = FromBit.row(y);
        uint8_t* d = NewBit.row(y);
        for (int i = 0; i < 3 * w; ++i) d[i] = uint8_t(255 - s[i]);
    }
}

void MakeBlack(Plane& aBit, int32_t Th, THist& aHist) {
    aHist.Hist.fill(0);
    if (Th <= 0) return;
    // Only 256 byte values exist: one table instead of a multiply and round per pixel.
    std::array<uint8_t, 256> map{};
    const double f = 255.0 / Th;
    for (int v = 0; v < 256; ++v) {
        const int64_t r = roundEven(f * v);
        map[v] = uint8_t(r > 255 ? 0 : r);
    }
    for (int y = 0; y < aBit.height(); ++y) {
        uint8_t* row = aBit.row(y);
        for (int x = 0; x < aBit.width(); ++x) {
            const uint8_t g = map[row[3 * x]];
            putGrey(row, x, g);
            ++aHist.Hist[g];
        }
    }
}

void TrimImgSize(const Plane& FromBit, TRect& aRect) {
    if (aRect.Left < 0) aRect.Left = 0;
    if (aRect.Top < 0) aRect.Top = 0;
    if (aRect.Right > FromBit.width() - 1) aRect.Right = FromBit.width() - 1;
    if (aRect.Bottom > FromBit.height() - 1) aRect.Bottom = FromBit.height() - 1;
}

void IntegralImg(const Plane& FromBit, TIntImg& IntImg, int32_t c) {
    IntImg.clear();
    if (c < 0 || c > 2) c = 0;
    const int w = std::min(FromBit.width(), TIntImg::Cols);
    const int h = std::min(FromBit.height(), TIntImg::Rows);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = FromBit.row(y) + c;
        int32_t* out = IntImg.rowPtr(y);
        const int32_t* above = y > 0 ? IntImg.rowPtr(y - 1) : nullptr;
        int32_t s = 0;
        for (int x = 0; x < w; ++x) {
            s += p[3 * x];
            out[x] = above ? s + above[x] : s;
        }
    }
}

void AVGImg(const Plane& FromBit, Plane& ToBit, const TIntImg& IntImg, int32_t dx, int32_t dy) {
    ToBit.assign(FromBit);
    const int w = FromBit.width(), h = FromBit.height();
    const int wi = std::min(w, TIntImg::Cols), hi = std::min(h, TIntImg::Rows);
    for (int y = 0; y < hi; ++y) {
        const int y0 = std::max(y - dy, 0), y1 = std::min(y + dy, hi - 1);
        const bool cutTop = y > dy;
        const int rows = cutTop ? y1 - y0 : y1 + 1;
        uint8_t* d = ToBit.row(y);
        for (int x = 0; x < wi; ++x) {
            const int x0 = std::max(x - dx, 0), x1 = std::min(x + dx, wi - 1);
            const bool cutLeft = x > dx;
            const int cols = cutLeft ? x1 - x0 : x1 + 1;
            int64_t S = IntImg.at(x1, y1);
            if (cutLeft) S -= IntImg.at(x0, y1);
            if (cutTop) S -= IntImg.at(x1, y0);
            if (cutLeft && cutTop) S += IntImg.at(x0, y0);
            const int64_t n = int64_t(cols) * rows;
            int64_t mean = n > 0 ? roundEven(double(S) / double(n)) : 0;
            mean = std::clamp<int64_t>(mean, 0, 255);
            putGrey(d, x, uint8_t(mean));
        }
    }
}

} // namespace taviron
