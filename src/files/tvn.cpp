/*
 * Reads and writes the 27-byte TVN header in the first nine pixels of a plane's bottom row, checks
 * its fields against their ranges, and decodes whole TVN files. SetTaviron and GetTaviron share
 * one layout: magic at bytes 0..7, atype at 8, then six 24-bit fields from byte 9, most
 * significant byte first. decodeTvn decodes the PNG, checks the camera size, marks the plane,
 * reads the header and range-checks it only when the magic matched, and only then hands results to
 * the caller. LoadTvn reads the file's bytes first and adds the file name to any failure.
 */
#include "files/tvn.h"

#include <cstring>

#include "files/png_fast.h"

namespace taviron {

namespace {

constexpr char Magic[8] = {'T', 'A', 'V', 'I', 'R', 'O', 'N', '\0'};
constexpr uint32_t MinHeaderPpi = 100000; // 1000 pixels per inch, x 100

// Whether the PNG header (the first chunk) gives the camera's image size.
bool declaresCameraSize(const uint8_t* data, size_t size) {
    uint32_t w = 0, h = 0;
    return pngDeclaredSize(data, size, w, h) && w == uint32_t(ImWidth) && h == uint32_t(ImHeight);
}

bool canHoldHeader(const Plane& p) {
    // Nine pixels of three bytes hold the 27 header bytes: a plane 9 pixels wide passes (27 >=
    // 27), one 8 wide fails (24), and a plane with no rows fails on its height.
    return p.height() > 0 && p.width() * 3 >= TavironHeaderBytes;
}

void put24(uint8_t* b, uint32_t v) {
    // Only the low 24 bits are kept: v = 0x01ABCDEF is stored as AB CD EF and the 01 is lost.
    b[0] = uint8_t(v >> 16);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v);
}
uint32_t get24(const uint8_t* b) {
    return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
}

} // namespace

void SetTaviron(Plane& ibmp, uint32_t sn, uint8_t atype, uint32_t m, int32_t c, uint32_t ppi,
                uint32_t max, uint32_t min) {
    if (!canHoldHeader(ibmp)) return;
    uint8_t* b = ibmp.row(ibmp.height() - 1);
    std::memcpy(b, Magic, sizeof Magic);
    b[8] = atype;
    put24(b + 9, sn);
    put24(b + 12, m);
    // c = -1 is 0xFFFFFFFF as unsigned and is stored as FF FF FF; GetTaviron sign-extends it back
    // to -1.
    put24(b + 15, uint32_t(c)); // two's complement, low 24 bits
    put24(b + 18, ppi);
    put24(b + 21, max);
    put24(b + 24, min);
}

bool GetTaviron(const Plane& ibmp, TavironHeader& h) {
    // Reset first so that a plane too small for a header leaves h at its defaults.
    h = TavironHeader{};
    if (!canHoldHeader(ibmp)) return false;
    const uint8_t* b = ibmp.row(ibmp.height() - 1);
    h.atype = b[8];
    h.sn = get24(b + 9);
    h.m = get24(b + 12);
    const uint32_t c = get24(b + 15);
    // Bit 23 set means negative: 0xFFFFFF - 0x1000000 = -1, while 0x7FFFFF stays 8388607.
    h.c = (c & 0x800000) ? int32_t(c) - 0x1000000 : int32_t(c);
    h.ppi = get24(b + 18);
    h.max = get24(b + 21);
    h.min = get24(b + 24);
    // The fields are read before the magic is compared, so the caller gets them even when it does
    // not match.
    return std::memcmp(b, Magic, sizeof Magic) == 0;
}

std::string tavironHeaderProblem(const TavironHeader& h) {
    auto field = [](const char* name, long long v, const char* range) {
        return std::string("damaged TVN header: ") + name + " " + std::to_string(v) +
               " lies outside " + range;
    };
    // atype 4..126 and 128..255 are refused.
    if (h.atype > 3 && h.atype != ATYPE_NONE) return field("page", h.atype, "0..3 and 127");
    if (h.m < 1 || h.m > 100000) return field("display gain", h.m, "1..100000");
    if (h.c < -100000 || h.c > 100000) return field("display offset", h.c, "-100000..100000");
    // ppi 0 (scale unknown) passes; 1..99999 is refused.
    if (h.ppi != 0 && h.ppi < MinHeaderPpi)
        return field("scale (pixels per inch x 100)", h.ppi, "0 and 100000..16777215");
    if (h.min > h.max)
        return "damaged TVN header: the brightness minimum " + std::to_string(h.min) +
               " lies above the maximum " + std::to_string(h.max);
    return {};
}

IoResult decodeTvn(const uint8_t* data, size_t size, Plane& ibmp, TavironHeader& h, bool& magic) {
    // Pixels and header are decoded into locals and handed over only when both are good: a file
    // refused for its pixels or its header leaves the caller's plane and header as they were.
    Plane p;
    if (IoResult r = decodePng(data, size, p); !r.ok) return r;
    // The PNG's own header is looked at first; the decoded plane is checked only when that header
    // does not declare the camera size.
    if (!declaresCameraSize(data, size))
        if (IoResult r = requireCameraSize(p); !r.ok) return r;
    setContentMarker(p, CM_CORRECTED);
    TavironHeader read;
    const bool matched = GetTaviron(p, read);
    // A file whose magic does not match is accepted with whatever fields were read, and magic is
    // set to false.
    if (matched)
        if (std::string why = tavironHeaderProblem(read); !why.empty())
            return IoResult::failure(why);
    // This is the only point where the caller's plane, header and flag change.
    ibmp = std::move(p);
    h = read;
    magic = matched;
    return IoResult::success();
}

IoResult LoadTvn(const std::filesystem::path& fn, Plane& ibmp, TavironHeader& h, bool& magic) {
    std::vector<uint8_t> bytes;
    if (IoResult r = readFileBytes(fn, bytes); !r.ok) return r;
    IoResult r = decodeTvn(bytes.data(), bytes.size(), ibmp, h, magic);
    // Success is passed on unchanged; a failure gets the file name through fileMessage.
    return r.ok ? r : IoResult::failure(fileMessage(fn, r.message));
}

} // namespace taviron
