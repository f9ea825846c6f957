// The quick PNG road must give exactly the plane libpng gives, and must leave every file it does
// not fully trust to libpng without touching the plane.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/image_files.h"
#include "files/png_fast.h"
#include "files_test_util.h"

using namespace taviron;
using taviron::testing::ScratchDir;

namespace {

using Bytes = std::vector<uint8_t>;

void putBe32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void addChunk(Bytes& png, const char* type, const Bytes& body) {
    putBe32(png, uint32_t(body.size()));
    const size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    putBe32(png, uint32_t(crc32(0, png.data() + at, uInt(body.size() + 4))));
}

Bytes ihdr(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t colour = 2, uint8_t interlace = 0) {
    Bytes b;
    putBe32(b, w);
    putBe32(b, h);
    b.insert(b.end(), {depth, colour, 0, 0, interlace});
    return b;
}

Bytes deflated(const Bytes& raw, int level = 6) {
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), uLong(raw.size()), level), Z_OK);
    out.resize(n);
    return out;
}

// Filtered rows of a w x h RGB image: each row gets the filter byte of filters[y % size] and
// bytes that are NOT pre-filtered, so every filter type meets arbitrary values.
Bytes rawRows(uint32_t w, uint32_t h, const Bytes& filters, unsigned seed) {
    Bytes raw;
    uint32_t s = seed;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(filters[y % filters.size()]);
        for (uint32_t i = 0; i < 3 * w; ++i) {
            s = s * 1103515245u + 12345u;
            raw.push_back(uint8_t(s >> 16));
        }
    }
    return raw;
}

// A PNG built by hand: IHDR, optional side chunks, the data split into IDAT chunks of idatSize.
Bytes buildPng(uint32_t w, uint32_t h, const Bytes& zdata, size_t idatSize = 8192,
               bool sideChunks = false) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    addChunk(png, "IHDR", ihdr(w, h));
    if (sideChunks) {
        addChunk(png, "pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1});
        addChunk(png, "tEXt", {'K', 'e', 'y', 0, 'v', 'a', 'l'});
    }
    for (size_t at = 0; at < zdata.size(); at += idatSize)
        addChunk(png, "IDAT",
                 Bytes(zdata.begin() + long(at),
                       zdata.begin() + long(std::min(zdata.size(), at + idatSize))));
    if (sideChunks) addChunk(png, "tIME", {0x07, 0xEA, 12, 13, 19, 0, 0});
    addChunk(png, "IEND", {});
    return png;
}

// What libpng's own simplified reader sees, as a plane (B, G, R).
Plane libpngPlane(const Bytes& png) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&img, png.data(), png.size()));
    img.format = PNG_FORMAT_BGR;
    Plane p;
    p.resize(int(img.width), int(img.height));
    EXPECT_TRUE(png_image_finish_read(&img, nullptr, p.data(), png_int_32(p.stride()), nullptr))
        << img.message;
    return p;
}

} // namespace

TEST(Files_PngQuick, sameAsLibpngForEveryFilterSizeAndChunking) {
    struct Case {
        uint32_t w, h;
        Bytes filters;
        size_t idatSize;
        bool side;
        int level;
    };
    const Case cases[] = {
        {1, 1, {0}, 8192, false, 6},
        {5, 7, {0, 1, 2, 3, 4}, 8192, false, 6},
        {17, 9, {4, 3, 2, 1, 0}, 7, true, 9},  // tiny IDAT chunks
        {64, 33, {2}, 100000, false, 1},        // one IDAT
        {1280, 16, {2, 4, 1}, 8192, true, 6},   // camera width, mixed filters
        {2, 300, {3, 4}, 8192, false, 0},       // stored blocks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Bytes png = buildPng(c.w, c.h, deflated(rawRows(c.w, c.h, c.filters, c.w + c.h), c.level),
                                   c.idatSize, c.side);
        Plane quick = taviron::testing::noisePlane(3, 3); // storage of another size is replaced
        ASSERT_TRUE(decodeRgbPngQuick(png.data(), png.size(), quick));
        EXPECT_EQ(quick, libpngPlane(png));
    }
}

TEST(Files_PngQuick, programFilesAndReusedStorage) {
    // What the program writes (up filter, run-length deflate) round-trips through the quick road,
    // also into a plane of the same size whose old bytes must all be replaced, padding included.
    for (int w : {1280, 333}) {
        const Plane src = taviron::testing::noisePlane(w, 40, unsigned(w));
        Bytes png;
        ASSERT_TRUE(encodePng(src, png).ok);
        Plane p = taviron::testing::noisePlane(w, 40, 99);
        std::memset(p.data(), 0xEE, p.byteSize());
        ASSERT_TRUE(decodeRgbPngQuick(png.data(), png.size(), p));
        EXPECT_EQ(p, src);
        EXPECT_EQ(p, libpngPlane(png));
    }
    // The sample containers of the program folder, when they are laid out.
    const auto images = std::filesystem::path(TAVIRON_HOME_OUT) / "Images";
    if (std::filesystem::exists(images))
        for (const auto& e : std::filesystem::directory_iterator(images)) {
            if (e.path().extension() != ".TVN") continue;
            const Bytes b = taviron::testing::fileBytes(e.path());
            Plane p;
            ASSERT_TRUE(decodeRgbPngQuick(b.data(), b.size(), p)) << e.path();
            EXPECT_EQ(p, libpngPlane(b)) << e.path();
        }
}

// Files the quick road leaves to libpng; the overall reader still answers as libpng does.
TEST(Files_PngQuick, leavesUnusualOrDamagedFilesToLibpng) {
    const uint32_t w = 9, h = 6;
    const Bytes z = deflated(rawRows(w, h, {0, 1, 2, 3, 4}, 5));
    const Bytes good = buildPng(w, h, z, 20);

    auto flip = [&](size_t at) {
        Bytes b = good;
        b[at] ^= 0x01;
        return b;
    };
    auto withChunkAfterIhdr = [&](const char* type, const Bytes& body) {
        Bytes b(good.begin(), good.begin() + 33);
        addChunk(b, type, body);
        b.insert(b.end(), good.begin() + 33, good.end());
        return b;
    };
    auto fromParts = [&](const Bytes& head, const Bytes& zdata) {
        Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        addChunk(b, "IHDR", head);
        addChunk(b, "IDAT", zdata);
        addChunk(b, "IEND", {});
        return b;
    };
    Bytes damaged = z; // the check sum of the stream finds it
    damaged[z.size() / 2] ^= 0x10;
    Bytes extra = z;
    extra.push_back(0);
    Bytes smallWindow = z; // a 16 KB window header (check bits fixed up)
    smallWindow[0] = 0x68;
    smallWindow[1] = uint8_t(31 - (0x68u << 8) % 31);
    Bytes badFilter = rawRows(w, h, {0}, 5);
    badFilter[(3 * w + 1) * 2] = 5;
    Bytes splitRun = buildPng(w, h, z, 20);
    {
        // A side chunk between two IDAT chunks.
        Bytes b(splitRun.begin(), splitRun.begin() + 33 + 32);
        addChunk(b, "tEXt", {'a', 0, 'b'});
        b.insert(b.end(), splitRun.begin() + 33 + 32, splitRun.end());
        splitRun = b;
    }

    const std::pair<const char*, Bytes> files[] = {
        {"header CRC", flip(29)},
        {"data CRC", flip(33 + 8 + 20)},
        {"deflate data", fromParts(ihdr(w, h), damaged)},
        {"end CRC", flip(good.size() - 1)},
        {"palette chunk", withChunkAfterIhdr("PLTE", {0, 0, 0})},
        {"unknown critical chunk", withChunkAfterIhdr("ABCD", {1})},
        {"side chunk over 1 MB", withChunkAfterIhdr("zzzz", Bytes((1u << 20) + 1, 0))},
        {"interlaced", fromParts(ihdr(w, h, 8, 2, 1), z)},
        {"16-bit", fromParts(ihdr(w, h, 16, 2), z)},
        {"alpha", fromParts(ihdr(w, h, 8, 6), z)},
        {"data after the stream", fromParts(ihdr(w, h), extra)},
        {"small window", fromParts(ihdr(w, h), smallWindow)},
        {"too few rows", fromParts(ihdr(w, h + 1), z)},
        {"bad filter byte", fromParts(ihdr(w, h), deflated(badFilter))},
        {"IDAT run split by a side chunk", splitRun},
    };
    ASSERT_TRUE(decodeRgbPngQuick(good.data(), good.size(), *std::make_unique<Plane>()));
    for (const auto& [name, png] : files) {
        SCOPED_TRACE(name);
        Plane p = taviron::testing::noisePlane(3, 2, 7);
        const Plane before = p;
        EXPECT_FALSE(decodeRgbPngQuick(png.data(), png.size(), p));
        EXPECT_EQ(p, before);

        // The whole reader gives libpng's answer: the same plane, or a refusal.
        Plane whole = before;
        const IoResult r = decodePng(png.data(), png.size(), whole);
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        bool libpngReads = png_image_begin_read_from_memory(&img, png.data(), png.size());
        Plane ref;
        if (libpngReads) {
            img.format = PNG_FORMAT_BGR;
            ref.resize(int(img.width), int(img.height));
            libpngReads = png_image_finish_read(&img, nullptr, ref.data(),
                                                png_int_32(ref.stride()), nullptr);
        }
        png_image_free(&img);
        if (r.ok && libpngReads) {
            EXPECT_EQ(whole, ref);
        }
        if (!r.ok) {
            EXPECT_EQ(whole, before) << r.message;
        }
    }
}
