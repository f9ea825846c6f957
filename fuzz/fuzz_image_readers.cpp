// One fuzz input = one reader selector byte followed by the file contents. Every reader must
// answer any bytes with either an image or a message, never a crash, a leak or a hang.

#include <cstddef>
#include <cstdint>

#include "files/image_files.h"
#include "files/nbr_zero.h"
#include "files/tvn.h"

using namespace taviron;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t which = data[0] % 5;
    ++data;
    --size;
    Plane p;
    switch (which) {
    case 0: {
        if (decodePng(data, size, p).ok) {
            TavironHeader h;
            GetTaviron(p, h);
        }
        break;
    }
    case 1: {
        TavironHeader h;
        bool magic = false;
        decodeTvn(data, size, p, h, magic);
        break;
    }
    case 2: {
        uint32_t maxbr = 0, minbr = 0;
        decodeNbr(data, size, p, maxbr, minbr);
        break;
    }
    case 3:
        decodeBmp(data, size, p);
        break;
    case 4:
        decodePng(data, size, p, PngSamples::Picture);
        break;
    }
    return 0;
}
