// Writes the seed inputs of fuzz_image_readers into the folder given as argument: small PNG and
// BMP files and one camera-size TVN and NBR, each behind its reader selector byte.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "files/image_files.h"
#include "files/tvn.h"

using namespace taviron;

namespace {

void write(const std::filesystem::path& fn, uint8_t selector, const std::vector<uint8_t>& bytes) {
    std::ofstream f(fn, std::ios::binary);
    f.put(char(selector));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Plane pattern(int w, int h) {
    Plane p(w, h);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setValue(x, y, 9000 + rng() % 2000);
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> png;
    Plane small = pattern(16, 8);
    SetTaviron(small, 1234, 0, 280, -20, 4300000, 30000, 100);
    encodePng(small, png);
    write(dir / "png_small", 0, png);
    write(dir / "tvn_small", 1, png);
    write(dir / "nbr_small", 2, png);
    write(dir / "bmp_small", 3, encodeBmp(small));
    write(dir / "bmp_odd", 3, encodeBmp(pattern(5, 3)));

    Plane full = pattern(ImWidth, ImHeight);
    SetTaviron(full, 1234, 1, 300, -20, 4310000, 30000, 100);
    encodePng(full, png);
    write(dir / "tvn_full", 1, png);
    write(dir / "nbr_full", 2, png);
    return 0;
}
