/*
 * Decodes NUBRA images: a camera-size PNG of working values whose top-row pixels 0 and 1 carry
 * maxbr and minbr. Everything is decoded into a local plane first, so ibmp, maxbr and minbr change
 * only on success.
 */
#include "files/nbr_zero.h"

#include <array>

namespace taviron {

IoResult decodeNbr(const uint8_t* data, size_t size, Plane& ibmp, uint32_t& maxbr,
                   uint32_t& minbr) {
    Plane p;
    if (IoResult r = decodePng(data, size, p); !r.ok) return r;
    if (IoResult r = requireCameraSize(p); !r.ok) return r;
    maxbr = p.value(0, 0);
    minbr = p.value(1, 0);
    setContentMarker(p, CM_RAW);
    ibmp = std::move(p);
    return IoResult::success();
}

IoResult LoadNbr(const std::filesystem::path& fn, Plane& ibmp, uint32_t& maxbr, uint32_t& minbr) {
    std::vector<uint8_t> bytes;
    if (IoResult r = readFileBytes(fn, bytes); !r.ok) return r;
    IoResult r = decodeNbr(bytes.data(), bytes.size(), ibmp, maxbr, minbr);
    return r.ok ? r : IoResult::failure(fileMessage(fn, r.message));
}

} // namespace taviron
