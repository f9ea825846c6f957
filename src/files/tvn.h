#pragma once
// The header of the TVN container: a PNG of zero-corrected working values whose bottom row starts
// with 27 header bytes (the first nine pixels, bytes taken in the plane's order blue, green, red):
//
//   0..7   "TAVIRON" and a zero byte     15..17 c    display offset, signed 24-bit
//   8      atype  page of acquisition    18..20 ppi  pixels per inch × 100
//   9..11  sn     device serial number   21..23 max  maxbr of the raw image
//   12..14 m      display gain           24..26 min  minbr of the raw image
//
// Every 24-bit field is stored most significant byte first; values are taken modulo 2^24.

#include <cstdint>

#include <cstddef>
#include <string>

#include "files/image_files.h"
#include "imaging/plane.h"

namespace taviron {

constexpr int TavironHeaderBytes = 27;
// atype of an image taken on no measuring page.
constexpr uint8_t ATYPE_NONE = 127;

struct TavironHeader {
    uint32_t sn = 0;
    uint8_t atype = ATYPE_NONE;
    uint32_t m = 255;
    int32_t c = 0;
    uint32_t ppi = 0;
    uint32_t max = 0;
    uint32_t min = 0;

    bool operator==(const TavironHeader&) const = default;
};

// Writes the header into the bottom row of ibmp (nothing on a plane narrower than nine pixels).
void SetTaviron(Plane& ibmp, uint32_t sn, uint8_t atype, uint32_t m, int32_t c, uint32_t ppi,
                uint32_t max, uint32_t min);
inline void SetTaviron(Plane& ibmp, const TavironHeader& h) {
    SetTaviron(ibmp, h.sn, h.atype, h.m, h.c, h.ppi, h.max, h.min);
}

// Reads every field whatever the magic holds; returns whether the magic matched. A plane too
// small to hold a header gives a default header and false.
bool GetTaviron(const Plane& ibmp, TavironHeader& h);

// Why the fields of a header with matching magic cannot be used: empty when every field lies in
// its range. atype 0..3 or 127; m (display gain) 1..100000; c (display offset) -100000..100000;
// ppi 0 (scale unknown) or 1000..167772 pixels per inch; min <= max.
std::string tavironHeaderProblem(const TavironHeader& h);

// Decodes a TVN container of camera size from memory into ibmp, marked as zero-corrected, with
// its header; magic tells whether the header's magic matched. A header with matching magic and
// a field out of range refuses the file. A refused file leaves ibmp, h and magic as they were.
IoResult decodeTvn(const uint8_t* data, size_t size, Plane& ibmp, TavironHeader& h, bool& magic);
IoResult LoadTvn(const std::filesystem::path& fn, Plane& ibmp, TavironHeader& h, bool& magic);

// Serial number as stored in a header (modulo 2^24).
constexpr uint32_t headerSerial(uint64_t sn) {
    return uint32_t(sn & 0xFFFFFF);
}

} // namespace taviron
