#pragma once
// The conversion after a capture: the combined exposure series becomes the zero image (ZERO
// command) or is corrected against the active page's zero image, turned into the grey plane,
// histogrammed and thresholded. The window shows what the result says (status panel 8, the
// ZERO button caption, messages) and plays the sound.
//
// Nothing of the workbench changes unless the capture is taken: a zero image that is too dark,
// a black series, a one-frame ZERO or a zero image that cannot be written keep the previous image
// and the zero files.

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/workbench.h"

namespace taviron {

// How a page turns a capture into planes and what its image header says.
struct CapturePageRow {
    bool zeroCorrect; // false: linear grey plane between minbr and maxbr (Camera page)
    double m, c;      // conversion of the corrected values to grey
    bool pageGamma;   // the Structure page's gamma applies
    uint8_t atype;    // header: page of acquisition
    uint32_t hm;      // header conversion pair (stored files carry these values)
    int32_t hc;
};
// The row of a page (PG_NONE: the Camera page).
CapturePageRow capturePageRow(int page);

// Shutter indexes of a page's series: the page's row of the sequence table, 1..18 on the
// Calibration page; on the Camera page numImgs indexes around itBar (its shutter bar), or itBar
// alone when numImgs is at most 1.
struct ShutterRange {
    int first = 0, last = 0;
};
ShutterRange captureRange(int page, const ImgSeqTable& Imgseq, int itBar, int numImgs);

// Average combined brightness below which a series is no zero image.
constexpr uint32_t MinZeroBrightness = 8000;

struct CaptureInput {
    Plane* combined = nullptr; // the combined series (moved into the workbench when taken)
    uint32_t avgbr = 0, minbr = 0, maxbr = 0;
    int frames = 0;        // stored frames of the series
    int64_t elapsedMs = 0; // since the Capture command
    std::filesystem::path homeDir;
    std::string serialNo = "0000";
    double gamma = 1.0; // GammaEdit
};

enum class CaptureMessage {
    ZeroTooDark,     // MESSAGES text 6
    ZeroMissing,     // MESSAGES text 6 (the page's zero file is missing)
    ZeroUnreadable,  // detail says why; the zero image in memory is used
    ZeroWriteFailed, // detail says why
    Black,           // the series is black: nothing stored
    ZeroNeedsSeries, // a zero image of one frame
};

struct CaptureResult {
    bool taken = false;       // the workbench holds the new image (ImgCaptured)
    bool zeroWritten = false; // the five zero files were written
    QString panel8;           // elapsed time, "123ms"
    double gamma = 1.0;       // GammaEdit written back (limited, two decimals)
    std::optional<QString> zeroCaption;
    std::vector<std::pair<CaptureMessage, std::string>> messages;
};

// The conversion; wb.isZeroImg chooses the ZERO case, wb.page the page row.
CaptureResult convertCapture(Workbench& wb, const CaptureInput& in);

} // namespace taviron
