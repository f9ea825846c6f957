// Checks that this compiler's build of the quick PNG reader gives byte for byte what libpng
// gives: for every file named on the command line (the sample images) and a table of PNGs the
// program's own writer makes (sizes from 1 x 1 up to the camera's, random and flat content,
// so the encoder picks every row filter). Files the quick road leaves to libpng are skipped.
// Exit status 1 on the first difference, or when nothing was compared.

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/image_files.h"
#include "files/png_fast.h"

using namespace taviron;

namespace {

// libpng's own reading of the file as RGB rows.
bool libpngRgb(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb, int& w, int& h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) return false;
    img.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return false;
    w = int(img.width);
    h = int(img.height);
    return true;
}

// 0 same, 1 different, 2 the quick road declined (nothing to compare).
int compare(const std::vector<uint8_t>& file, const std::string& name) {
    Plane quick;
    if (!decodeRgbPngQuick(file.data(), file.size(), quick)) return 2;
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    if (!libpngRgb(file, rgb, w, h) || w != quick.width() || h != quick.height()) {
        std::fprintf(stderr, "%s: size differs from libpng\n", name.c_str());
        return 1;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* q = quick.row(y);
        const uint8_t* r = &rgb[size_t(y) * size_t(w) * 3];
        for (int x = 0; x < w; ++x)
            if (q[3 * x] != r[3 * x + 2] || q[3 * x + 1] != r[3 * x + 1] ||
                q[3 * x + 2] != r[3 * x]) {
                std::fprintf(stderr, "%s: pixel (%d, %d) differs from libpng\n", name.c_str(), x,
                             y);
                return 1;
            }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int checked = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<uint8_t> bytes;
        if (!readFileBytes(argv[i], bytes).ok) continue;
        const int r = compare(bytes, argv[i]);
        if (r == 1) return 1;
        if (r == 0) ++checked;
    }
    std::mt19937 rng(11);
    const int sizes[][2] = {{1, 1}, {2, 1}, {5, 3}, {16, 8}, {33, 7}, {255, 3}, {1280, 1024}};
    for (const auto& s : sizes)
        for (int content = 0; content < 3; ++content) {
            Plane p(s[0], s[1]);
            for (int y = 0; y < s[1]; ++y)
                for (int x = 0; x < s[0]; ++x)
                    p.setValue(x, y,
                               content == 0   ? uint32_t(rng()) & 0xFFFFFF
                               : content == 1 ? uint32_t(x * 7 + y * 3)
                                              : 9000u);
            std::vector<uint8_t> png;
            if (!encodePng(p, png).ok) return 1;
            const std::string name =
                std::to_string(s[0]) + "x" + std::to_string(s[1]) + "/" + std::to_string(content);
            // The quick road may leave a file to libpng (declined); it must never differ.
            const int r = compare(png, name);
            if (r == 1) return 1;
            if (r == 0) ++checked;
        }
    std::printf("png identity: %d images decode as libpng decodes them\n", checked);
    return checked > 0 ? 0 : 1;
}
