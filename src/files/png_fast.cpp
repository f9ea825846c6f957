#include "files/png_fast.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <libdeflate.h>

#include "files/image_files.h"

namespace taviron {

namespace {

constexpr size_t MaxSideChunkBytes = size_t(1) << 20; // as libpng is told for ancillary chunks

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The chunk walk: IHDR first, the IDAT chunks in one run, IEND last, every CRC right, no other
// critical chunk, no oversized side chunk. Collects the image data.
struct Walk {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> idat;
};

// The filtered rows: a filter byte and the R, G, B bytes of every pixel.
size_t rawBytes(const Walk& w) {
    return size_t(w.height) * (size_t(w.width) * 3 + 1);
}

// The bytes of the IDAT run starting at pos (the chunks are known to fit the file).
size_t idatBytes(const uint8_t* data, size_t size, size_t pos) {
    size_t n = 0;
    while (size - pos >= 12 && std::memcmp(data + pos + 4, "IDAT", 4) == 0) {
        const size_t len = be32(data + pos);
        if (len > size - pos - 12) break;
        n += len;
        pos += len + 12;
    }
    return n;
}

bool walkChunks(const uint8_t* data, size_t size, Walk& w) {
    size_t pos = 8;
    bool haveHeader = false, inIdat = false, idatDone = false;
    while (true) {
        if (size - pos < 12) return false;
        const size_t len = be32(data + pos);
        if (len > 0x7FFFFFFF || len > size - pos - 12) return false;
        const uint8_t* type = data + pos + 4;
        const uint8_t* body = type + 4;
        for (int i = 0; i < 4; ++i)
            if (!isLetter(type[i])) return false;
        if (libdeflate_crc32(0, type, len + 4) != be32(body + len)) return false;
        const bool critical = (type[0] & 0x20) == 0;
        if (!haveHeader) {
            if (std::memcmp(type, "IHDR", 4) != 0 || len != 13) return false;
            w.width = be32(body);
            w.height = be32(body + 4);
            // 8 bits, RGB, deflate, standard filters, not interlaced.
            if (body[8] != 8 || body[9] != 2 || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            if (w.width == 0 || w.height == 0 || w.width > uint32_t(MaxFileImageSide) ||
                w.height > uint32_t(MaxFileImageSide))
                return false;
            haveHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // No deflate stream is much longer than the rows it holds (stored blocks add 5
            // bytes in 65535); libpng decides about the rare file that says otherwise.
            if (idatDone || len > rawBytes(w) + rawBytes(w) / 8 + 1024) return false;
            inIdat = true;
            if (w.idat.empty()) w.idat.reserve(idatBytes(data, size, pos));
            w.idat.insert(w.idat.end(), body, body + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return len == 0 && !w.idat.empty();
        } else {
            if (critical || len > MaxSideChunkBytes) return false;
            if (inIdat) idatDone = true;
        }
        pos += len + 12;
    }
}

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - int(a)), pb = std::abs(p - int(b)), pc = std::abs(p - int(c));
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes the filter of one row: cur from the filtered bytes f and the unfiltered row above.
void unfilterRow(uint8_t filter, const uint8_t* __restrict f, const uint8_t* __restrict prev,
                 uint8_t* __restrict cur, size_t n) {
    constexpr size_t bpp = 3;
    switch (filter) {
    case 0:
        std::memcpy(cur, f, n);
        break;
    case 1:
        for (size_t i = 0; i < bpp && i < n; ++i)
            cur[i] = f[i];
        for (size_t i = bpp; i < n; ++i)
            cur[i] = uint8_t(f[i] + cur[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            cur[i] = uint8_t(f[i] + prev[i]);
        break;
    case 3:
        for (size_t i = 0; i < bpp && i < n; ++i)
            cur[i] = uint8_t(f[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < n; ++i)
            cur[i] = uint8_t(f[i] + ((unsigned(cur[i - bpp]) + prev[i]) >> 1));
        break;
    default: // 4, checked before
        for (size_t i = 0; i < bpp && i < n; ++i)
            cur[i] = uint8_t(f[i] + prev[i]);
        for (size_t i = bpp; i < n; ++i)
            cur[i] = uint8_t(f[i] + paeth(cur[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
}

// R, G, B to B, G, R, five pixels per byte shuffle; the 16th byte written is the next pixel's
// red, which the following step writes again. __builtin_shufflevector with constant lanes is
// understood by GCC (12 on) and clang alike.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

[[gnu::target_clones("avx2", "default")]] void swapRedBlue(const uint8_t* __restrict rgb,
                                                           uint8_t* __restrict bgr, size_t n) {
    size_t x = 0;
    for (; x + 16 <= n; x += 15) {
        Bytes16 v;
        std::memcpy(&v, rgb + x, 16);
        v = __builtin_shufflevector(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
        std::memcpy(bgr + x, &v, 16);
    }
    for (; x < n; x += 3) {
        bgr[x] = rgb[x + 2];
        bgr[x + 1] = rgb[x + 1];
        bgr[x + 2] = rgb[x];
    }
}

} // namespace

bool pngDeclaredSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    width = be32(data + 16);
    height = be32(data + 20);
    return true;
}

bool decodeRgbPngQuick(const uint8_t* data, size_t size, Plane& out) {
    Walk w;
    if (size < 8 || !walkChunks(data, size, w)) return false;
    // A zlib stream with a 32 KB window, no preset dictionary and a valid check.
    if (w.idat.size() < 2 || (w.idat[0] & 0x0F) != 8 || (w.idat[0] >> 4) != 7 ||
        (w.idat[1] & 0x20) != 0 || (unsigned(w.idat[0]) << 8 | w.idat[1]) % 31 != 0)
        return false;

    // Deflate expands at most about 1032 times: a header promising more is left to libpng,
    // which refuses it, before anything that large is allocated.
    if (rawBytes(w) / 1032 > w.idat.size()) return false;
    const size_t rowBytes = size_t(w.width) * 3;
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[rawBytes(w)]);
    if (!raw) return false;
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    if (!d) return false;
    size_t usedIn = 0, produced = 0;
    if (libdeflate_zlib_decompress_ex(d.get(), w.idat.data(), w.idat.size(), raw.get(), rawBytes(w),
                                      &usedIn, &produced) != LIBDEFLATE_SUCCESS ||
        usedIn != w.idat.size() || produced != rawBytes(w))
        return false;
    for (uint32_t y = 0; y < w.height; ++y)
        if (raw[y * (rowBytes + 1)] > 4) return false;

    // From here on the file is good: the plane is written.
    std::vector<uint8_t> rows(2 * rowBytes, 0);
    uint8_t* prev = rows.data();
    uint8_t* cur = prev + rowBytes;
    out.resizeForOverwrite(int(w.width), int(w.height));
    const size_t pad = out.stride() - rowBytes;
    for (uint32_t y = 0; y < w.height; ++y) {
        const uint8_t* line = raw.get() + y * (rowBytes + 1);
        unfilterRow(line[0], line + 1, prev, cur, rowBytes);
        uint8_t* dst = out.row(int(y));
        swapRedBlue(cur, dst, rowBytes);
        std::memset(dst + rowBytes, 0, pad);
        std::swap(prev, cur);
    }
    return true;
}

} // namespace taviron
