#include "app/workbench_io.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/zero_images.h"
#include "files/image_files.h"
#include "files/nbr_zero.h"
#include "files/tvn.h"
#include "imaging/geometry.h"
#include "imaging/grey_planes.h"
#include "imaging/sharpness.h"
#include "imaging/threshold.h"

namespace taviron {

namespace {

QString fileText(const std::filesystem::path& fn) {
    return QString::fromStdString(fn.string());
}

bool isMeasuringPage(int page) {
    return page >= PG_LAMS && page <= PG_FILM;
}

// The live-view page keeps raw values without a zero image; it is the page without an index.
bool isCameraPage(int page) {
    return page == PG_NONE;
}

void runThreshold(THist& h, int32_t von, int32_t limit) {
    int32_t prozent = 0, th = 0, l = 0, r = 0;
    GetThreshold(h, von, limit, prozent, th, l, r);
}

std::string serialError(const std::string& serialNo) {
    return "the device serial number \"" + serialNo + "\" is not a decimal number";
}

// Everything a load builds before it is put into the workbench.
struct Loaded {
    Plane ibmp, dbmp;
    std::optional<Plane> bgimg; // a zero image read from its file
    THist hist;
    uint32_t maxbr = 0, minbr = 0;
    int page = PG_LAMS;
    double pixelPerInch = DefaultPixelperInch;
};

std::string loadPicture(Loaded& t, const std::filesystem::path& fn, bool bmp) {
    IoResult r = bmp ? LoadBmpFile(t.dbmp, fn) : LoadPngPicture(t.dbmp, fn);
    if (r.ok) r = requireCameraSize(t.dbmp, fn);
    if (!r.ok) return r.message;
    GetHistTH(t.hist, t.dbmp);
    t.ibmp = t.dbmp;
    ImgRed(t.ibmp);
    setContentMarker(t.ibmp, CM_PICTURE);
    return {};
}

std::string loadNubra(Loaded& t, const Workbench& wb, const std::filesystem::path& fn,
                      const ImageFileOptions& opt, LoadResult& res) {
    if (IoResult r = LoadNbr(fn, t.ibmp, t.maxbr, t.minbr); !r.ok) return r.message;
    const double gamma = limitStructGamma(opt.structGamma);
    res.structGamma = gamma;

    // Measuring pages correct against their own zero image, the others use "background.nbr".
    const int zeroPage = isMeasuringPage(t.page) ? t.page : PG_NONE;
    Plane bg;
    ZeroImageLoad z = LoadZeroImage(opt.homeDir, zeroPage, bg);
    if (z.found && !z.result.ok) return "zero image: " + z.result.message;
    res.zeroCaption = z.caption;
    if (z.found) t.bgimg = std::move(bg);
    const Plane& zero = t.bgimg ? *t.bgimg : wb.bgimg;

    if (isMeasuringPage(t.page))
        GetGraybmpAndHistZero(t.hist, t.ibmp, t.dbmp, zero, 255, 0, t.maxbr, t.minbr,
                              t.page == PG_STRUCTURE ? gamma : 1.0);
    else
        GetGraybmpAndHist(t.hist, t.ibmp, t.dbmp, t.maxbr, t.minbr);
    runThreshold(t.hist, 0, t.page == PG_LAMS ? 10000 : 257);
    return {};
}

std::string loadContainer(Loaded& t, const std::filesystem::path& fn, const ImageFileOptions& opt,
                          LoadResult& res) {
    TavironHeader h;
    bool magic = false;
    if (IoResult r = LoadTvn(fn, t.ibmp, h, magic); !r.ok) return r.message;
    const double gamma = t.page == PG_STRUCTURE ? limitStructGamma(opt.structGamma) : 1.0;
    if (magic) {
        const auto sn = serialNumber(opt.serialNo);
        if (!sn) return serialError(opt.serialNo);
        t.maxbr = h.max;
        t.minbr = h.min;
        GetGrayBmp16Hist(0, 10000, 255, t.hist, t.ibmp, t.dbmp, h.m, h.c, gamma, t.maxbr, t.minbr);
        // A container of a measuring page opens that page; the Calibration and Camera pages
        // stay where the operator loads their target.
        if (h.atype < 4 && isMeasuringPage(t.page)) {
            res.pageChanged = t.page != h.atype;
            t.page = h.atype;
        }
        // An image of another device brings its own scale; a scale of 0 means none was known.
        if (headerSerial(uint64_t(*sn)) != h.sn)
            t.pixelPerInch = h.ppi > 0 ? h.ppi / 100.0 : DefaultPixelperInch;
    } else {
        GetGrayBmp16Hist(0, 10000, 255, t.hist, t.ibmp, t.dbmp, 255, 0, gamma, t.maxbr, t.minbr);
        GetHist(t.hist, t.dbmp);
        t.pixelPerInch = DefaultPixelperInch;
    }
    runThreshold(t.hist, 0, 255);
    return {};
}

} // namespace

std::optional<int64_t> serialNumber(const std::string& serialNo) {
    const auto first = serialNo.find_first_not_of(" \t");
    const auto last = serialNo.find_last_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const char* b = serialNo.data() + first;
    const char* e = serialNo.data() + last + 1;
    if (*b == '+') ++b;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return v;
}

double limitStructGamma(double gamma) {
    if (std::isnan(gamma)) return 1.0;
    return std::clamp(gamma, 0.1, 10.0);
}

LoadResult loadImageFile(Workbench& wb, const std::filesystem::path& fn,
                         const ImageFileOptions& opt) {
    LoadResult res;
    Loaded t;
    // Read into the storage the last load left over; the workbench's own planes stay as they are
    // until everything is read.
    t.ibmp = std::move(wb.loadSpareI);
    t.dbmp = std::move(wb.loadSpareD);
    t.maxbr = wb.maxbr;
    t.minbr = wb.minbr;
    t.page = wb.page;
    t.pixelPerInch = wb.units.PixelperInch;

    const std::string ext = upperExtension(fn);
    std::string error;
    if (ext == ".NBR")
        error = loadNubra(t, wb, fn, opt, res);
    else if (ext == ".TVN")
        error = loadContainer(t, fn, opt, res);
    else if (ext == ".PNG" || ext == ".BMP")
        error = loadPicture(t, fn, ext == ".BMP");
    else
        error = fileMessage(fn, "unknown image type (use .TVN, .NBR, .PNG or .BMP)");
    if (!error.empty()) {
        // The spare planes go back, so that the next load reads into their storage instead of
        // mapping new planes.
        wb.loadSpareI = std::move(t.ibmp);
        wb.loadSpareD = std::move(t.dbmp);
        res = LoadResult{};
        res.message = error;
        return res;
    }

    if (!opt.leaveUnsmoothed) DrawSharp(t.dbmp);

    // Everything is read: now the workbench takes it over, and the planes it had become the
    // storage of the next load.
    std::swap(wb.ibmp, t.ibmp);
    wb.rbmp.assign(t.dbmp);
    std::swap(wb.dbmp, t.dbmp);
    wb.loadSpareI = std::move(t.ibmp);
    wb.loadSpareD = std::move(t.dbmp);
    if (t.bgimg) wb.bgimg = std::move(*t.bgimg);
    wb.aHist = t.hist;
    wb.maxbr = t.maxbr;
    wb.minbr = t.minbr;
    wb.page = t.page;
    wb.units.PixelperInch = t.pixelPerInch;
    wb.isDens = false;
    wb.MESSTYPE = MT_NONE;
    wb.MyMess.clear();
    wb.overlayLines.clear(); // the lines belonged to the previous picture
    res.ok = true;
    res.status = fileText(fn);
    return res;
}

SaveResult saveImageFile(Workbench& wb, const std::filesystem::path& fn,
                         const ImageFileOptions& opt) {
    SaveResult res;
    const std::string ext = upperExtension(fn);
    IoResult w;
    if (ext == ".JPG") {
        w = SaveJpegFile(wb.dbmp, fn, JpegQuality);
    } else if (ext == ".PNG") {
        w = SaveBmpAsPNG(wb.dbmp, fn);
    } else if (ext == ".BMP") {
        w = SaveBmpFile(wb.dbmp, fn);
    } else if (ext == ".TVN") {
        // A raw image becomes a container first: scaled to its range on the live-view page,
        // divided by the zero image elsewhere.
        std::optional<Plane> converted;
        if (wb.ibmp.at(2, 0, 0) == CM_RAW) {
            const auto sn = serialNumber(opt.serialNo);
            if (!sn) {
                res.message = serialError(opt.serialNo);
                return res;
            }
            converted.emplace();
            if (isCameraPage(wb.page))
                Get16BitBmp(wb.ibmp, *converted, int32_t(wb.maxbr), int32_t(wb.minbr));
            else
                Get16bitBmpZero(wb.ibmp, wb.bgimg, *converted);
            setContentMarker(*converted, CM_CORRECTED);
            SetTaviron(*converted, headerSerial(uint64_t(*sn)), ATYPE_NONE, 255, 0,
                       uint32_t(roundEven(wb.units.PixelperInch * 100)), wb.maxbr, wb.minbr);
        }
        const Plane& src = converted ? *converted : wb.ibmp;
        w = SaveBmpAsPNG(src, fn);
        if (w.ok) {
            // Rebuild the display from what was written, with the header's gain and offset.
            TavironHeader h;
            const bool magic = GetTaviron(src, h);
            uint32_t maxbr = magic ? h.max : wb.maxbr, minbr = magic ? h.min : wb.minbr;
            double gamma = 1.0;
            if (wb.page == PG_STRUCTURE) {
                gamma = limitStructGamma(opt.structGamma);
                res.structGamma = gamma;
            }
            THist hist;
            Plane d;
            GetGrayBmp16Hist(0, 10000, 255, hist, src, d, magic ? double(h.m) : 255.0,
                             magic ? double(h.c) : 0.0, gamma, maxbr, minbr);
            runThreshold(hist, 0, 255);
            DrawSharp(d);
            if (converted) wb.ibmp = std::move(*converted);
            wb.dbmp = std::move(d);
            wb.aHist = hist;
            wb.maxbr = maxbr;
            wb.minbr = minbr;
            wb.isDens = false;
            res.dbmpRebuilt = true;
        }
    } else {
        res.message = fileMessage(fn, "unknown image type (use .TVN, .PNG, .JPG or .BMP)");
        return res;
    }
    if (!w.ok) {
        res = SaveResult{};
        res.message = w.message;
        return res;
    }
    res.ok = true;
    res.status = fileText(fn);
    return res;
}

} // namespace taviron
