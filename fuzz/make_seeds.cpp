// Writes the seed inputs of the fuzz targets into the folder given as argument, each behind its
// reader selector byte: images/ small PNG and BMP files and one camera-size TVN and NBR;
// text/ a configuration file (the language files are added by scripts/fuzz.sh); lines/ request
// lines of the measurement server.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "files/image_files.h"
#include "files/tvn.h"

using namespace taviron;

namespace {

void write(const std::filesystem::path& fn, uint8_t selector, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(fn.parent_path());
    std::ofstream f(fn, std::ios::binary);
    f.put(char(selector));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write(const std::filesystem::path& fn, uint8_t selector, const std::string& text) {
    write(fn, selector, std::vector<uint8_t>(text.begin(), text.end()));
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
    const std::filesystem::path root = argv[1];
    const std::filesystem::path dir = root / "images";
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

    write(root / "text" / "ini_crlf", 0,
          "[TAVIRON]\r\nSERIAL=01234\r\nDIGITS=2\r\nTCPIPPORT=0x1F4\r\n; comment\r\n"
          "[TAVIRONCAL]\r\nSEDGE=\"1,9\"\r\n[IMGSEQ]\r\nIMGSEQ01= -12 \r\n");
    write(root / "text" / "ini_utf16", 0,
          std::string("\xFF\xFE[\0T\0A\0V\0I\0R\0O\0N\0]\0\n\0", 20));
    // The selector byte of lines/ chooses the size of the pieces the bytes arrive in.
    write(root / "lines" / "session", 3,
          "Networkname:pc\r\nUser:\xC3\xA4\nGetData\r\nGetImg\nSaveImg  sub/dir\r\n"
          "SaveMess x\\a\nSaveGraphC:\\Temp\nGetMess\nLocalUser:\xFF\xFE\n GetData\n");
    write(root / "lines" / "long", 200, std::string(70000, 'x') + "\r\nGetData\n");
    return 0;
}
