#pragma once
// Helpers of the image file tests: a scratch folder, hand-made PNG files of any kind, and a
// reference decoder that sees the file the way any other PNG reader does.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "imaging/plane.h"

namespace taviron::testing {

// A fresh folder below the system temp folder, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("taviron-files-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& fn) {
    std::ifstream f(fn, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
inline void writeBytes(const std::filesystem::path& fn, const std::vector<uint8_t>& b) {
    std::ofstream f(fn, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A plane of pseudo-random bytes (every byte value, every position).
inline Plane noisePlane(int w, int h, unsigned seed = 1) {
    Plane p(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            p.row(y)[x] = uint8_t(rng());
    return p;
}

// Writes a PNG of the given colour type and bit depth with libpng directly; samples are filled
// with a simple ramp. A palette image gets a two-entry palette.
// A PNG of the given kind whose row bytes count up from the row number (byte i of row y is
// i + y); a palette file alternates black and white entries.
inline void writeRawPng(const std::filesystem::path& fn, int w, int h, int colorType, int depth) {
    FILE* f = std::fopen(fn.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, pal, 2);
    }
    png_write_info(png, info);
    int channels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                   : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                   : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                            : 1;
    std::vector<uint8_t> row(size_t(w) * size_t(channels) * size_t(depth > 8 ? 2 : 1) + 8, 0);
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = colorType == PNG_COLOR_TYPE_PALETTE ? uint8_t((i + size_t(y)) % 2)
                                                         : uint8_t(i + size_t(y));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Decodes an 8-bit RGB PNG with libpng's simplified reader into R, G, B triples (top row
// first): what any other program sees in the file.
inline std::vector<uint8_t> referenceRgb(const std::filesystem::path& fn, int& w, int& h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, fn.c_str())) return {};
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
    w = int(img.width);
    h = int(img.height);
    return px;
}

} // namespace taviron::testing
