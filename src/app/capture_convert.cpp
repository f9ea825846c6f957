/*
 * Turns a captured exposure series into the workbench's planes. capturePageRow and captureRange
 * are per-page lookups. convertCapture checks the series, then does one of three things: it keeps
 * a single frame as a plain picture, it writes the series as the zero images, or it corrects it
 * against the page's zero image, builds the grey plane and histogram, stamps the header and
 * thresholds. Every rejection returns before the workbench is touched.
 */
#include "app/capture_convert.h"

#include <algorithm>
#include <cmath>

#include "app/workbench_io.h"
#include "app/zero_images.h"
#include "files/tvn.h"
#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/threshold.h"

namespace taviron {

CapturePageRow capturePageRow(int page) {
    switch (page) {
    case PG_LAMS:
        // The fields in order are zeroCorrect, m, c, pageGamma, atype, hm, hc. The Film and
        // Calibration rows convert with one pair and write the other pair into the header.
        return {true, 280, 0, false, 0, 280, 0};
    case PG_PLATE:
        return {true, 300, -20, false, 1, 300, -20};
    case PG_STRUCTURE:
        return {true, 280, 0, true, 2, 280, 0};
    case PG_FILM:
        return {true, 300, -20, false, 3, 280, 0};
    case PG_CALIBRATION:
        return {true, 255, 0, false, 3, 300, -20};
    default:
        return {false, 255, 0, false, ATYPE_NONE, 255, 0};
    }
}

ShutterRange captureRange(int page, const ImgSeqTable& Imgseq, int itBar, int numImgs) {
    // The page number itself serves as the row of the sequence table.
    if (page >= PG_LAMS && page <= PG_FILM)
        return {Imgseq[size_t(page)][0], Imgseq[size_t(page)][1]};
    if (page == PG_CALIBRATION) return {1, 18};
    itBar = std::clamp(itBar, 0, 18);
    if (numImgs <= 1) return {itBar, itBar};
    // Example: itBar 9 and numImgs 6 give first = 9 - 2 - 1 = 6 and last = 12. itBar 1 clamps
    // first to 0, giving last 6.
    const int first = std::max(0, itBar - numImgs / 3 - 1);
    return {first, std::min(18, first + numImgs)};
}

namespace {

void threshold(THist& h) {
    int32_t prozent = 0, th = 0, l = 0, r = 0;
    GetThreshold(h, 0, 257, prozent, th, l, r);
}

// One frame is no exposure series: it becomes a plain picture of its red byte, like a loaded
// picture file, and never a zero image.
void takePicture(Workbench& wb, const Plane& frame) {
    wb.dbmp.resize(frame.width(), frame.height());
    for (int y = 0; y < frame.height(); ++y) {
        const uint8_t* s = frame.row(y);
        uint8_t* d = wb.dbmp.row(y);
        for (int x = 0; x < frame.width(); ++x)
            d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[3 * x + 2];
    }
    GetHistTH(wb.aHist, wb.dbmp);
    wb.ibmp = wb.dbmp;
    ImgRed(wb.ibmp);
    setContentMarker(wb.ibmp, CM_PICTURE);
    wb.maxbr = wb.minbr = wb.avgbr = 0;
}

} // namespace

CaptureResult convertCapture(Workbench& wb, const CaptureInput& in) {
    CaptureResult res;
    res.panel8 = QString::number(in.elapsedMs) + QStringLiteral("ms");
    // A non-finite gamma becomes 1.0, and other values are limited to 0.1 ... 10 and rounded to
    // two decimals, e.g. 2.346 becomes 2.35.
    const double g = std::isfinite(in.gamma) ? std::clamp(in.gamma, 0.1, 10.0) : 1.0;
    res.gamma = std::round(g * 100) / 100;
    if (!in.combined || in.combined->empty()) {
        res.messages.push_back({CaptureMessage::Black, "no frames"});
        return res;
    }
    Plane& cap = *in.combined;

    // A single frame cannot become a zero image; otherwise it replaces the picture and rbmp copies
    // it.
    if (in.frames <= 1) {
        if (wb.isZeroImg) {
            res.messages.push_back({CaptureMessage::ZeroNeedsSeries, {}});
            return res;
        }
        wb.isDens = false;
        takePicture(wb, cap);
        wb.rbmp = wb.dbmp;
        res.taken = true;
        return res;
    }
    // A zero series needs an average brightness of at least MinZeroBrightness, while an ordinary
    // series is refused only when its maximum is 0.
    if (wb.isZeroImg && in.avgbr < MinZeroBrightness) {
        res.messages.push_back({CaptureMessage::ZeroTooDark, {}});
        return res;
    }
    if (!wb.isZeroImg && in.maxbr == 0) {
        res.messages.push_back({CaptureMessage::Black, {}});
        return res;
    }

    // The marker is set before SaveZeroImages sees the plane and before the plane is moved into
    // ibmp.
    setContentMarker(cap, CM_RAW);
    if (wb.isZeroImg) {
        // The files first: a zero image that cannot be written changes nothing.
        if (IoResult w = SaveZeroImages(in.homeDir, cap); !w.ok) {
            res.messages.push_back({CaptureMessage::ZeroWriteFailed, w.message});
            return res;
        }
        res.zeroWritten = true;
        res.zeroCaption = zeroCaption(zeroImageFile(in.homeDir, PG_LAMS));
        wb.isDens = false;
        wb.ibmp = std::move(cap);
        // bgimg becomes the zero image in memory that later captures pass to LoadZeroImage.
        wb.bgimg = wb.ibmp;
        wb.maxbr = in.maxbr;
        wb.minbr = in.minbr;
        wb.avgbr = in.avgbr;
        // Fixed values 255 and 0 stand in for the series brightness here.
        GetGraybmpAndHist(wb.aHist, wb.ibmp, wb.dbmp, 255, 0);
        wb.rbmp = wb.dbmp;
        res.taken = true;
        return res;
    }

    const CapturePageRow row = capturePageRow(wb.page);
    if (row.zeroCorrect) {
        const ZeroImageLoad z = LoadZeroImage(in.homeDir, wb.page, wb.bgimg);
        res.zeroCaption = z.caption;
        // A missing or unreadable zero file only adds a message, and the conversion goes on.
        if (!z.found)
            res.messages.push_back({CaptureMessage::ZeroMissing, {}});
        else if (!z.result.ok)
            res.messages.push_back({CaptureMessage::ZeroUnreadable, z.result.message});
    }
    wb.isDens = false;
    wb.ibmp = std::move(cap);
    wb.maxbr = in.maxbr;
    wb.minbr = in.minbr;
    wb.avgbr = in.avgbr;
    if (row.zeroCorrect)
        GetGraybmpAndHistZero(wb.aHist, wb.ibmp, wb.dbmp, wb.bgimg, row.m, row.c, wb.maxbr,
                              wb.minbr, row.pageGamma ? res.gamma : 1.0);
    else
        GetGraybmpAndHist(wb.aHist, wb.ibmp, wb.dbmp, wb.maxbr, wb.minbr);
    const auto sn = serialNumber(in.serialNo);
    // An unparsable serial is stored as 0, and pixels per inch are stored times 100, e.g. 600
    // becomes 60000.
    SetTaviron(wb.ibmp, headerSerial(uint64_t(sn.value_or(0))), row.atype, row.hm, row.hc,
               uint32_t(roundEven(wb.units.PixelperInch * 100)), wb.maxbr, wb.minbr);
    threshold(wb.aHist);
    wb.rbmp = wb.dbmp;
    res.taken = true;
    return res;
}

} // namespace taviron
