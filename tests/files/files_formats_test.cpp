// Image file formats: the TVN header layout, byte order in the files, round trips, and the
// refusal of files we cannot read.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <functional>

#include "files/image_files.h"
#include "files/nbr_zero.h"
#include "files/tvn.h"
#include "files_test_util.h"

namespace taviron {
namespace {

using testing::fileBytes;
using testing::noisePlane;
using testing::ScratchDir;
using testing::writeBytes;

// --- TVN header ------------------------------------------------------------------------------

TEST(Files_TvnHeader, layoutAndByteOrder) {
    Plane p(ImWidth, ImHeight);
    // The arguments go sn, atype, m, c, ppi, max, min, as the expected bytes and the header read
    // back show: an 8-byte magic, one atype byte, then six fields of three bytes each, 27 bytes in
    // all.
    SetTaviron(p, 0x123456, 2, 280, -20, 4300000, 0xABCDEF, 0x000102);
    // The header sits at the start of the bottom row, read here as raw bytes rather than as pixel
    // values.
    const uint8_t* b = p.row(ImHeight - 1);
    // Worked values: 280 is 0x000118, so 0x00 0x01 0x18; -20 in 24-bit two's complement is
    // 0xFFFFEC, so 255 255 236; 4300000 is 0x41 * 65536 + 0x9C * 256 + 0xE0.
    const std::vector<uint8_t> want = {
        'T',  'A',  'V',  'I', 'R', 'O', 'N', 0, // magic
        2,                                       // atype
        0x12, 0x34, 0x56,                        // sn, most significant first
        0x00, 0x01, 0x18,                        // m = 280
        255,  255,  236,                         // c = -20, two's complement
        0x41, 0x9C, 0xE0,                        // ppi = 4300000
        0xAB, 0xCD, 0xEF,                        // max
        0x00, 0x01, 0x02,                        // min
    };
    // Only the TavironHeaderBytes bytes are compared, so this checks the exact layout and nothing
    // past it.
    EXPECT_EQ(std::vector<uint8_t>(b, b + TavironHeaderBytes), want);
    // Only the first nine pixels of the bottom row are touched.
    EXPECT_EQ(b[TavironHeaderBytes], 0);
    // The row above the header row must stay zero, so SetTaviron writes into one row only.
    EXPECT_EQ(p.row(ImHeight - 2)[0], 0);

    TavironHeader h;
    ASSERT_TRUE(GetTaviron(p, h));
    // Reading back gives the same fields in the same order as the write, including the negative c.
    EXPECT_EQ(h, (TavironHeader{0x123456, 2, 280, -20, 4300000, 0xABCDEF, 0x000102}));
}

TEST(Files_TvnHeader, signedOffsetRange) {
    // 8388607 and -8388608 are 2^23 - 1 and -2^23, the ends of a signed three-byte field; 0 and -1
    // check the sign extension around zero.
    for (int32_t c : {0, -1, -20, 1, 8388607, -8388608}) {
        // Sixteen pixels give 48 bytes per row, enough for the 27 header bytes in the bottom row,
        // which is row 1 here.
        Plane p(16, 2);
        SetTaviron(p, 1, 0, 255, c, 0, 0, 0);
        TavironHeader h;
        ASSERT_TRUE(GetTaviron(p, h));
        EXPECT_EQ(h.c, c);
    }
}

TEST(Files_TvnHeader, fieldsAreReadWithoutMagic) {
    Plane p(16, 2);
    SetTaviron(p, 7, 1, 300, -20, 4310000, 9, 8);
    // Overwrites the first magic byte ('T') of the header row.
    p.row(1)[0] = 'X';
    TavironHeader h;
    // A broken magic makes GetTaviron return false, yet the checks below show it still fills every
    // field of h.
    EXPECT_FALSE(GetTaviron(p, h));
    EXPECT_EQ(h.sn, 7u);
    EXPECT_EQ(h.ppi, 4310000u);
    EXPECT_EQ(h.c, -20);

    // Eight pixels hold only 24 bytes, three short of the header.
    Plane tiny(8, 1); // cannot hold the 27 header bytes
    SetTaviron(tiny, 7, 1, 300, -20, 4310000, 9, 8);
    // A plane too small for the header is left exactly as a fresh plane of the same size.
    EXPECT_EQ(tiny, Plane(8, 1));
    EXPECT_FALSE(GetTaviron(tiny, h));
}

// A container whose header (magic matched) holds a field out of range is refused with the field
// named; the same fields behind a broken magic are not used and the file loads.
TEST(Files_TvnHeader, fieldsOutOfRangeRefuseTheFile) {
    // Each case pairs a header with the word the refusal message must contain.
    struct Case {
        TavironHeader h;
        const char* field; // nullptr: accepted
    };
    // Field order is sn, atype, m, c, ppi, max, min; the "minimum" case has min 30000 above max
    // 100, and the third case shows a negative c and a small ppi with max equal to min still pass.
    const Case cases[] = {
        {{1234, 0, 255, 0, 4300000, 30000, 100}, nullptr},
        {{1234, ATYPE_NONE, 300, -20, 0, 0, 0}, nullptr}, // scale unknown
        {{1234, 3, 1, -100000, 100000, 5, 5}, nullptr},
        {{1234, 9, 255, 0, 4300000, 30000, 100}, "page"},
        {{1234, 0, 0, 0, 4300000, 30000, 100}, "display gain"},
        {{1234, 0, 255, 200000, 4300000, 30000, 100}, "display offset"},
        {{1234, 0, 255, 0, 566, 30000, 100}, "scale"}, // 5.66 pixels per inch
        {{1234, 0, 255, 0, 4300000, 100, 30000}, "minimum"},
    };
    // One plane is reused for every case; the value at (3, 3) gives the image some content besides
    // the header.
    Plane p(ImWidth, ImHeight);
    p.setValue(3, 3, 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field ? c.field : "good");
        // tavironHeaderProblem returns an empty string for a good header, otherwise a message
        // naming the field.
        EXPECT_EQ(tavironHeaderProblem(c.h).empty(), c.field == nullptr);
        // This overload takes a whole header and, like the other one, writes the magic, so the
        // magic broken at the end of an earlier case is restored here.
        SetTaviron(p, c.h);
        std::vector<uint8_t> png;
        ASSERT_TRUE(encodePng(p, png).ok);
        // The caller's plane and header before the load: a refused file leaves them.
        Plane out(ImWidth, ImHeight);
        out.setValue(7, 7, 123);
        const Plane before = out;
        const TavironHeader earlier{99, 2, 40, 5, 4000000, 70, 60};
        TavironHeader h = earlier;
        bool magic = false;
        // decodeTvn fills the plane, the header and a flag telling whether the magic matched.
        const IoResult r = decodeTvn(png.data(), png.size(), out, h, magic);
        EXPECT_EQ(r.ok, c.field == nullptr) << r.message;
        if (c.field) {
            EXPECT_NE(r.message.find(c.field), std::string::npos) << r.message;
            EXPECT_TRUE(out == before);
            EXPECT_EQ(h, earlier);
            // On a refusal the flag stays false even though the magic itself was present.
            EXPECT_FALSE(magic);
            // Without its magic the header is not used: the file loads.
            p.row(ImHeight - 1)[0] = 'X';
            ASSERT_TRUE(encodePng(p, png).ok);
            EXPECT_TRUE(decodeTvn(png.data(), png.size(), out, h, magic).ok);
            // Without a matching magic the flag is false, even though the load succeeds.
            EXPECT_FALSE(magic);
        } else {
            EXPECT_TRUE(magic);
            EXPECT_EQ(h, c.h);
        }
    }
}

// The file as another PNG reader sees it: red carries bits 0..7 of the working value, blue bits
// 16..23, and the header's first pixel reads blue 'T', green 'A', red 'V'.
TEST(Files_TvnHeader, pngSampleOrderInTheFile) {
    ScratchDir dir;
    Plane p(ImWidth, ImHeight);
    // 0x0A0B0C is a working value: 0x0C lands in the red byte, 0x0B in green and 0x0A in blue.
    p.setValue(5, 3, 0x0A0B0C);
    SetTaviron(p, 1, 0, 280, 0, 4300000, 1, 0);
    // The .TVN name still produces PNG data, which the reference decoder below reads as an
    // ordinary PNG.
    ASSERT_TRUE(SaveBmpAsPNG(p, dir / "a.TVN").ok);

    int w = 0, h = 0;
    auto rgb = testing::referenceRgb(dir / "a.TVN", w, h);
    ASSERT_EQ(w, ImWidth);
    ASSERT_EQ(h, ImHeight);
    // referenceRgb returns R, G, B triples with the top row first, so pixel (5, 3) starts at (3 *
    // width + 5) * 3.
    const uint8_t* px = &rgb[(size_t(3) * ImWidth + 5) * 3];
    EXPECT_EQ(px[0], 0x0C); // red = low byte
    EXPECT_EQ(px[1], 0x0B);
    EXPECT_EQ(px[2], 0x0A); // blue = high byte
    // The header's first pixel is the start of the bottom row; the plane keeps bytes as B, G, R,
    // so the magic 'T', 'A', 'V' comes out as red 'V', green 'A', blue 'T'.
    const uint8_t* head = &rgb[size_t(ImHeight - 1) * ImWidth * 3];
    EXPECT_EQ(head[0], 'V');
    EXPECT_EQ(head[1], 'A');
    EXPECT_EQ(head[2], 'T');

    // Nothing in the file asks a reader to transform the samples.
    auto bytes = fileBytes(dir / "a.TVN");
    // A plain substring search over the whole file; none of these chunk names may appear anywhere
    // in it.
    std::string s(bytes.begin(), bytes.end());
    for (const char* chunk : {"gAMA", "sRGB", "iCCP", "cHRM", "PLTE", "tRNS"})
        EXPECT_EQ(s.find(chunk), std::string::npos) << chunk;
}

// --- round trips -------------------------------------------------------------------------------

TEST(Files_RoundTrip, pngAndBmpKeepEveryByte) {
    ScratchDir dir;
    // The camera size, an odd width of 7 that needs row padding in a BMP, and a single pixel.
    for (auto [w, h] : {std::pair{ImWidth, ImHeight}, std::pair{7, 5}, std::pair{1, 1}}) {
        // Seeding by width gives each size different bytes.
        const Plane src = noisePlane(w, h, unsigned(w));
        // The 3 x 3 target shows that the PNG load replaces storage of another size; the BMP load
        // below starts from a default plane.
        Plane back(3, 3);
        ASSERT_TRUE(SaveBmpAsPNG(src, dir / "r.png").ok);
        ASSERT_TRUE(LoadBmpAsPng(back, dir / "r.png").ok);
        EXPECT_EQ(back, src) << "png " << w << "x" << h;

        Plane back2;
        ASSERT_TRUE(SaveBmpFile(src, dir / "r.bmp").ok);
        ASSERT_TRUE(LoadBmpFile(back2, dir / "r.bmp").ok);
        EXPECT_EQ(back2, src) << "bmp " << w << "x" << h;
    }
}

TEST(Files_RoundTrip, interlacedPngIsRead) {
    ScratchDir dir;
    const Plane src = noisePlane(33, 17, 3);
    FILE* f = std::fopen((dir / "i.png").c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // Adam7 interlacing, so the reader has to put seven passes together into rows.
    png_set_IHDR(png, info, 33, 17, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Plane rows are stored B, G, R; png_set_bgr lets them be handed over as they are and still be
    // stored as RGB in the file.
    png_set_bgr(png);
    std::vector<png_bytep> rows;
    for (int y = 0; y < 17; ++y)
        rows.push_back(const_cast<png_bytep>(src.row(y)));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);

    Plane back;
    ASSERT_TRUE(LoadBmpAsPng(back, dir / "i.png").ok);
    EXPECT_EQ(back, src);
}

// Plain pictures in the other PNG kinds arrive as 8-bit RGB with the stored levels: grey in all
// three bytes, palette entries looked up, alpha dropped, 16-bit samples cut to the high byte.
// Files of working values still take only 8-bit RGB (see the bad-input table).
TEST(Files_Picture, pngKindsBecomeRgb) {
    struct Case {
        const char* name;
        int colorType, depth;
        // The expected values follow writeRawPng, where byte i of row y holds (i + y) mod 256.
        std::function<std::array<int, 3>(int x, int y)> rgb; // expected R, G, B
    };
    // Grey samples are expected in all three bytes of the pixel.
    auto grey = [](int v) { return std::array<int, 3>{v, v, v}; };
    const Case cases[] = {
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, [&](int x, int y) { return grey((x + y) & 255); }},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16, [&](int x, int y) { return grey((2 * x + y) & 255); }},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1,
         [&](int x, int y) { return grey((((x / 8 + y) >> (7 - x % 8)) & 1) * 255); }},
        {"grey alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8,
         [&](int x, int y) { return grey((2 * x + y) & 255); }},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8,
         [&](int x, int y) { return grey((x + y) % 2 * 255); }},
        {"rgb alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8,
         [](int x, int y) {
             // Four bytes per pixel: bytes 4x to 4x + 2 are R, G, B, and byte 4x + 3 is the alpha
             // that gets dropped.
             return std::array<int, 3>{(4 * x + y) & 255, (4 * x + 1 + y) & 255,
                                       (4 * x + 2 + y) & 255};
         }},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16,
         [](int x, int y) {
             // Six bytes per pixel; the high byte of each 16-bit sample is the first of its pair,
             // at 6x, 6x + 2 and 6x + 4.
             return std::array<int, 3>{(6 * x + y) & 255, (6 * x + 2 + y) & 255,
                                       (6 * x + 4 + y) & 255};
         }},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fn = dir / "pic.png";
        // A width of 21 is not a multiple of 8, so the 1-bit case ends on a partly used byte.
        testing::writeRawPng(fn, 21, 5, c.colorType, c.depth);
        Plane p;
        IoResult r = LoadPngPicture(p, fn);
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_EQ(p.width(), 21);
        ASSERT_EQ(p.height(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 21; ++x) {
                const auto e = c.rgb(x, y);
                // Plane channel 2 is red and channel 0 is blue.
                ASSERT_EQ(p.at(x, y, 2), e[0]) << x << "," << y;
                ASSERT_EQ(p.at(x, y, 1), e[1]) << x << "," << y;
                ASSERT_EQ(p.at(x, y, 0), e[2]) << x << "," << y;
            }
        Plane exact = noisePlane(2, 2, 1);
        // The working-value loader refuses every one of these kinds, so only the picture loader
        // accepts them.
        EXPECT_FALSE(LoadBmpAsPng(exact, fn).ok); // not as working values
    }
}

// 8-bit BMPs look their pixels up in the colour table; 32-bit BMPs drop the fourth byte.
TEST(Files_Picture, bmpEightAndThirtyTwoBit) {
    // Builds a 14-byte file header and a 40-byte info header, plus 4 bytes per colour table entry,
    // all fields little-endian.
    auto header = [](int w, int h, int bpp, uint32_t tableEntries, size_t pixelBytes) {
        std::vector<uint8_t> b(54 + 4 * tableEntries, 0);
        auto put = [&](size_t at, uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                b[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        b[0] = 'B', b[1] = 'M';
        // The file size field counts the header, the table and the pixel bytes; the data offset at
        // 10 is where the table ends.
        put(2, uint32_t(b.size() + pixelBytes), 4);
        put(10, uint32_t(b.size()), 4);
        put(14, 40, 4);
        put(18, uint32_t(w), 4);
        put(22, uint32_t(h), 4);
        put(26, 1, 2);
        put(28, uint32_t(bpp), 2);
        // Offset 46 holds the number of colours used, which is how many table entries the file
        // has.
        put(46, tableEntries, 4);
        return b;
    };
    // 8-bit, 3 x 2, rows padded to 4 bytes, bottom row first; table: grey ramp of 3 entries.
    auto b8 = header(3, 2, 8, 3, 8);
    for (uint32_t i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            b8[54 + 4 * i + uint32_t(k)] = uint8_t(10 * i + uint32_t(k));
    // 3 index bytes plus one pad byte per row; the first row stored is the bottom row, so y = 1
    // reads 2, 1, 0.
    b8.insert(b8.end(), {2, 1, 0, 0, /* top row: */ 0, 2, 7, 0}); // index 7 lies past the table
    Plane p;
    ASSERT_TRUE(decodeBmp(b8.data(), b8.size(), p).ok);
    // Row y = 0 is the top row stored second: index 0, then 2, then 7, which has no entry and is
    // expected to come out black.
    const int want8[2][3] = {{0, 2, -1}, {2, 1, 0}}; // table index per pixel, -1 black
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(p.at(x, y, k), want8[y][x] < 0 ? 0 : 10 * want8[y][x] + k)
                    << x << "," << y;

    // 32-bit, 2 x 1.
    auto b32 = header(2, 1, 32, 0, 8);
    // Each pixel is B, G, R followed by a fourth byte of 99 that must not show up anywhere.
    b32.insert(b32.end(), {1, 2, 3, 99, 4, 5, 6, 99});
    ASSERT_TRUE(decodeBmp(b32.data(), b32.size(), p).ok);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.at(0, 0, k), 1 + k);
        EXPECT_EQ(p.at(1, 0, k), 4 + k);
    }
}

TEST(Files_RoundTrip, bmpTopDownRows) {
    Plane src = noisePlane(5, 3, 9);
    auto bytes = encodeBmp(src);
    // Flip to a top-down file: negative height, rows in display order.
    const size_t stride = 16;
    std::vector<uint8_t> td(bytes.begin(), bytes.begin() + 54);
    const int32_t negH = -3;
    // Offset 22 holds the height; a negative value marks the rows as stored top first.
    std::memcpy(td.data() + 22, &negH, 4);
    // In the bottom-up file display row y is stored at index 2 - y, so copying those rows in y
    // order gives the top-down layout.
    for (int y = 0; y < 3; ++y)
        td.insert(td.end(), bytes.begin() + 54 + std::ptrdiff_t((2 - y) * stride),
                  bytes.begin() + 54 + std::ptrdiff_t((3 - y) * stride));
    Plane back;
    ASSERT_TRUE(decodeBmp(td.data(), td.size(), back).ok);
    EXPECT_EQ(back, src);
}

TEST(Files_RoundTrip, jpegAtQuality75) {
    ScratchDir dir;
    Plane src(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            src.setGrey(x, y, uint8_t(2 * x + y));
    ASSERT_TRUE(SaveJpegFile(src, dir / "a.jpg").ok);

    auto bytes = fileBytes(dir / "a.jpg");
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    // Output as B, G, R, so row[3x] is blue; for a grey image any channel can be compared with
    // grey().
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    ASSERT_EQ(cinfo.output_width, 64u);
    ASSERT_EQ(cinfo.output_height, 48u);
    int worst = 0;
    std::vector<uint8_t> row(64 * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = int(cinfo.output_scanline);
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < 64; ++x)
            worst = std::max(worst, std::abs(int(row[3 * size_t(x)]) - src.grey(x, y)));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Six levels is the largest error allowed anywhere in the image.
    EXPECT_LE(worst, 6); // a smooth ramp survives quality 75 closely
}

TEST(Files_RoundTrip, nubraTopRowCarriesTheRange) {
    ScratchDir dir;
    Plane p(ImWidth, ImHeight);
    p.at(0, 0, 0) = 0; // blue
    p.at(0, 0, 1) = 39;
    // Red holds the low byte and blue the high byte, as in other working values, so pixel 0 of the
    // top row carries 10000.
    p.at(0, 0, 2) = 16; // red: 39 * 256 + 16 = 10000
    // Pixel 1 of the top row carries the minimum, 123; pixel 2 holds a value that must not be read
    // as either one.
    p.setValue(1, 0, 123);
    p.setValue(2, 0, 0x070707);
    ASSERT_TRUE(SaveBmpAsPNG(p, dir / "n.NBR").ok);
    Plane ibmp;
    // Both start at 1 so the test shows that LoadNbr overwrites them.
    uint32_t maxbr = 1, minbr = 1;
    ASSERT_TRUE(LoadNbr(dir / "n.NBR", ibmp, maxbr, minbr).ok);
    EXPECT_EQ(maxbr, 10000u);
    EXPECT_EQ(minbr, 123u);
    EXPECT_EQ(contentMarker(ibmp), CM_RAW);
}

// --- writing
// ---------------------------------------------------------------------------------------

TEST(Files_Write, failedSaveLeavesThePreviousFile) {
    ScratchDir dir;
    const Plane good = noisePlane(9, 4, 2);
    ASSERT_TRUE(SaveBmpAsPNG(good, dir / "keep.png").ok);
    const auto before = fileBytes(dir / "keep.png");

    // A default plane has no pixels, and each writer has to refuse it.
    const Plane nothing;
    EXPECT_FALSE(SaveBmpAsPNG(nothing, dir / "keep.png").ok);
    EXPECT_FALSE(SaveBmpFile(nothing, dir / "keep.png").ok);
    EXPECT_FALSE(SaveJpegFile(nothing, dir / "keep.png").ok);
    // After three refused saves the earlier file is still byte for byte the same.
    EXPECT_EQ(fileBytes(dir / "keep.png"), before);

    IoResult r = SaveBmpAsPNG(good, dir / "no-such-folder" / "x.png");
    EXPECT_FALSE(r.ok);
    // The message names the file that could not be written.
    EXPECT_NE(r.message.find("x.png"), std::string::npos);

    // No temporary file is left behind.
    int files = 0;
    // Only keep.png may remain in the folder, so the refused saves left no other file.
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// --- bad input
// ------------------------------------------------------------------------------------

struct BadFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    // A piece of text the refusal message has to contain.
    const char* expect; // part of the message
};

std::vector<uint8_t> validPng() {
    std::vector<uint8_t> b;
    // EXPECT_TRUE rather than ASSERT_TRUE, because an ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(encodePng(noisePlane(40, 30, 4), b).ok);
    return b;
}

std::vector<BadFile> badPngFiles() {
    return {
        {"missing", [](auto&) {}, "does not exist"},
        {"empty", [](auto& f) { writeBytes(f, {}); }, "empty"},
        {"text",
         [](auto& f) {
             writeBytes(f, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
         },
         "not a PNG"},
        {"jpeg",
         [](auto& f) {
             std::vector<uint8_t> j;
             ASSERT_TRUE(encodeJpeg(noisePlane(8, 8), 75, j).ok);
             writeBytes(f, j);
         },
         "JPEG"},
        {"bmp", [](auto& f) { writeBytes(f, encodeBmp(noisePlane(4, 4))); }, "BMP"},
        {"truncated",
         [](auto& f) {
             auto b = validPng();
             // Half the file is missing, so the image data stops partway.
             b.resize(b.size() / 2);
             writeBytes(f, b);
         },
         "truncated"},
        {"no end chunk",
         [](auto& f) {
             auto b = validPng();
             // IEND is exactly 12 bytes (length, type and CRC with an empty body), so removing 12
             // bytes drops only that chunk.
             b.resize(b.size() - 12);
             writeBytes(f, b);
         },
         "damaged"},
        {"corrupt data",
         [](auto& f) {
             auto b = validPng();
             // Flips 30 bytes past the 33 bytes of signature and IHDR, inside the data that
             // follows.
             for (size_t i = 60; i < 90; ++i)
                 b[i] ^= 0x5A;
             writeBytes(f, b);
         },
         "damaged"},
        {"2 GB text chunk in 42 bytes",
         [](auto& f) {
             // Found by fuzzing: libpng would allocate and clear the whole chunk first.
             auto b = validPng();
             // Keeps the signature and IHDR, then declares a tEXt chunk 0x78000143 = 2013266243
             // bytes long with no bytes after it.
             b.resize(33);
             b.insert(b.end(), {0x78, 0x00, 0x01, 0x43, 't', 'E', 'X', 't'});
             writeBytes(f, b);
         },
         "truncated"},
        {"16-bit", [](auto& f) { testing::writeRawPng(f, 8, 8, PNG_COLOR_TYPE_RGB, 16); },
         "16-bit"},
        {"palette", [](auto& f) { testing::writeRawPng(f, 8, 8, PNG_COLOR_TYPE_PALETTE, 8); },
         "palette"},
        {"grey", [](auto& f) { testing::writeRawPng(f, 8, 8, PNG_COLOR_TYPE_GRAY, 8); }, "grey"},
        {"alpha", [](auto& f) { testing::writeRawPng(f, 8, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8); },
         "alpha"},
        {"huge header",
         [](auto& f) {
             // A valid IHDR (CRC fixed up) claiming 16384 x 16384 pixels for a tiny file.
             auto b = validPng();
             // Width at bytes 16 to 19 and height at bytes 20 to 23 both become 0x00004000 =
             // 16384.
             b[16] = 0;
             b[17] = 0;
             b[18] = 0x40;
             b[19] = 0;
             b[20] = 0;
             b[21] = 0;
             b[22] = 0x40;
             b[23] = 0;
             // The CRC covers the chunk type and its 13-byte body, bytes 12 to 28, and is written
             // big-endian at bytes 29 to 32.
             const uLong crc = crc32(0, b.data() + 12, 17);
             for (int i = 0; i < 4; ++i)
                 b[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
             writeBytes(f, b);
         },
         "more pixels than the file holds"},
    };
}

TEST(Files_BadInput, pngReaderRefusesAndKeepsThePlane) {
    ScratchDir dir;
    for (const BadFile& bad : badPngFiles()) {
        const auto fn = dir / (std::string(bad.name) + ".png");
        bad.make(fn);
        // Each load must fail without touching this plane, which is compared afterwards.
        Plane p = noisePlane(3, 2, 7);
        const Plane before = p;
        IoResult r = LoadBmpAsPng(p, fn);
        EXPECT_FALSE(r.ok) << bad.name;
        EXPECT_NE(r.message.find(bad.expect), std::string::npos) << bad.name << ": " << r.message;
        // The message must also name the file.
        EXPECT_NE(r.message.find(fn.filename().string()), std::string::npos) << r.message;
        EXPECT_EQ(p, before) << bad.name;
    }
}

TEST(Files_BadInput, bmpReaderRefusesLyingHeaders) {
    const auto good = encodeBmp(noisePlane(6, 4, 8));
    // Returns a copy of the good file with one little-endian field of the given width overwritten.
    auto with = [&](size_t at, uint32_t v, size_t bytes = 4) {
        auto b = good;
        for (size_t i = 0; i < bytes; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    auto cut = good;
    // Dropping the last 20 bytes leaves the pixel data short of what the header promises.
    cut.resize(good.size() - 20);
    // Offsets: 10 data offset, 14 info size, 18 width, 22 height, 28 bits per pixel, 30
    // compression; "short header" keeps only 30 of the 54 header bytes.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"taller than the data", with(22, 400)},
        {"wider than the data", with(18, 9000)},
        {"offset past the end", with(10, 1u << 30)},
        {"negative width", with(18, uint32_t(-6))},
        {"zero height", with(22, 0)},
        {"truncated pixels", cut},
        {"8-bit without colour table", with(28, 8, 2)},
        {"compressed", with(30, 1)},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"info size past the end", with(14, 0x7FFFFFF0)},
    };
    for (const auto& [name, bytes] : cases) {
        Plane p = noisePlane(2, 2, 1);
        const Plane before = p;
        IoResult r = decodeBmp(bytes.data(), bytes.size(), p);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_FALSE(r.message.empty()) << name;
        EXPECT_EQ(p, before) << name;
    }
    Plane p;
    // The unchanged file decodes, so the refusals above come from the changed fields.
    EXPECT_TRUE(decodeBmp(good.data(), good.size(), p).ok);
}

TEST(Files_BadInput, containerReaderKeepsThePlane) {
    // A container of the camera's size is read straight into the caller's plane; a damaged one
    // must leave that plane as it was, as a container of another size does.
    Plane cam = noisePlane(ImWidth, ImHeight, 3);
    std::vector<uint8_t> good, small;
    ASSERT_TRUE(encodePng(cam, good).ok);
    ASSERT_TRUE(encodePng(noisePlane(40, 30, 4), small).ok);
    std::vector<uint8_t> damaged = good;
    // Flips 64 bytes from the middle of the file, inside the compressed data.
    for (size_t i = good.size() / 2; i < good.size() / 2 + 64; ++i)
        damaged[i] ^= 0xA5;
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 3));

    // small is well formed but 40 x 30; the other two are camera-sized but damaged.
    for (const auto* bytes : {&damaged, &truncated, &small}) {
        Plane p = noisePlane(ImWidth, ImHeight, 9);
        const Plane before = p;
        TavironHeader h;
        // magic starts true; only the plane is checked after the refusal.
        bool magic = true;
        EXPECT_FALSE(decodeTvn(bytes->data(), bytes->size(), p, h, magic).ok);
        EXPECT_TRUE(p == before);
    }
    Plane p = noisePlane(ImWidth, ImHeight, 9);
    TavironHeader h;
    bool magic = true;
    ASSERT_TRUE(decodeTvn(good.data(), good.size(), p, h, magic).ok);
    // The loaded plane carries the CM_CORRECTED content marker, so the source gets the same marker
    // before the comparison.
    setContentMarker(cam, CM_CORRECTED);
    EXPECT_TRUE(p == cam);
}

} // namespace
} // namespace taviron
