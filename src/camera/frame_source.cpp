#include "camera/frame_source.h"

#include <cstring>

namespace taviron::camera {

namespace {
constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

struct Subtype {
    uint32_t code;
    const char* name;
};
// Formats named in the mode text.
constexpr Subtype Subtypes[] = {
    {fourcc('Y', 'V', 'U', '9'), "YVU9"},   {fourcc('Y', '4', '1', 'P'), "Y41P"},
    {fourcc('Y', 'U', 'Y', 'V'), "YUY2"},   {fourcc('Y', 'V', 'Y', 'U'), "YVYU"},
    {fourcc('U', 'Y', 'V', 'Y'), "UYVY"},   {fourcc('B', 'G', 'R', '3'), "RGB24"},
    {fourcc('R', 'G', 'B', '3'), "RGB24"},  {fourcc('B', 'G', 'R', '4'), "RGB32"},
    {fourcc('X', 'R', '2', '4'), "RGB32"},  {fourcc('R', 'G', 'B', 'P'), "RGB565"},
    {fourcc('R', 'G', 'B', 'O'), "RGB555"}, {fourcc('A', 'R', '2', '4'), "ARGB32"},
};
} // namespace

std::string fourccText(uint32_t c) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char ch = char((c >> (8 * i)) & 0xFF);
        s += (ch >= 32 && ch < 127) ? ch : '?';
    }
    return s;
}

std::string modeString(const VideoMode& m) {
    std::string s = std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
                    std::to_string(m.bitCount) + "b";
    for (const Subtype& t : Subtypes)
        if (t.code == m.fourcc) return s + " (" + t.name + ")";
    return s;
}

bool isEqualModes(const VideoMode& a, const VideoMode& b) {
    return a.fourcc == b.fourcc && a.width == b.width && a.height == b.height &&
           a.bitCount == b.bitCount;
}

void copyFrame(const FrameView& v, Plane& dst) {
    if (dst.width() != FrameWidth || dst.height() != FrameHeight)
        dst.resize(FrameWidth, FrameHeight);
    const size_t rowBytes = size_t(FrameWidth) * 3;
    for (int y = 0; y < FrameHeight; ++y) {
        const int sy = v.flip ? FrameHeight - 1 - y : y;
        const uint8_t* src = v.data + size_t(v.y0 + sy) * v.stride + size_t(v.x0) * 3;
        uint8_t* out = dst.row(y);
        if (!v.mirror) {
            std::memcpy(out, src, rowBytes);
            continue;
        }
        // Mirrored row: the inner pixels are moved with one 4-byte load and store each (the
        // fourth byte read belongs to the pixel to the right, the fourth byte written is
        // overwritten next); the outer two by bytes, so nothing outside the row is touched.
        const uint8_t* s = src + rowBytes - 3;
        out[0] = s[0];
        out[1] = s[1];
        out[2] = s[2];
        s -= 3;
        out += 3;
        for (int x = 1; x < FrameWidth - 1; ++x, s -= 3, out += 3) {
            uint32_t p;
            std::memcpy(&p, s, 4);
            std::memcpy(out, &p, 4);
        }
        out[0] = s[0];
        out[1] = s[1];
        out[2] = s[2];
    }
}

} // namespace taviron::camera
