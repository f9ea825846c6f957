// Loading and saving the workbench image, and the density view.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <functional>

#include "../files/files_test_util.h"
#include "app/density.h"
#include "app/workbench_io.h"
#include "app/zero_images.h"
#include "files/image_files.h"
#include "files/nbr_zero.h"
#include "files/tvn.h"
#include "imaging/grey_planes.h"

namespace taviron {
namespace {

using testing::ScratchDir;
using testing::writeBytes;

// Background of a microscope frame: bright with a vignette.
Plane zeroFrame() {
    // Values run from 30000 to 33999. At (300, 200) the value is 30000 + 700 = 30700.
    Plane z(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            z.setValue(x, y, 30000 + uint32_t((x + 2 * y) % 4000));
    return z;
}

// A raw frame of dark dots on a 16-pixel screen in front of the background, as a capture leaves
// it: robust maximum and minimum in row 0, content marker raw.
Plane rawFrame(const Plane& zero) {
    Plane f(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            // dx and dy run from -8 to 7 in each 16-pixel cell. dx² + dy² < 20 marks a disc at the
            // cell centre at 10 % of the background, and the rest is at 90 %.
            const int dx = x % 16 - 8, dy = y % 16 - 8;
            const double share = dx * dx + dy * dy < 20 ? 0.1 : 0.9;
            f.setValue(x, y, uint32_t(std::lround(zero.value(x, y) * share)));
        }
    // Matches the maxbr and minbr that putRawCapture sets.
    f.setValue(0, 0, 31000);
    f.setValue(1, 0, 3000);
    setContentMarker(f, CM_RAW);
    return f;
}

// A workbench holding a fresh raw capture on the given page.
void putRawCapture(Workbench& wb, int page) {
    // Page, background, raw image and brightness range, with no header and no display image.
    wb.page = page;
    wb.bgimg = zeroFrame();
    wb.ibmp = rawFrame(wb.bgimg);
    wb.maxbr = 31000;
    wb.minbr = 3000;
}

// The capture's own container: zero-corrected with the page's display pair and a header.
void putCorrectedCapture(Workbench& wb, int page, uint32_t sn) {
    putRawCapture(wb, page);
    // BRConv gives the page's display m and c. The call builds aHist and dbmp from ibmp against
    // bgimg. SetTaviron then writes serial, page as atype, m, c, the scale in hundredths (4300000
    // for 43000) and the brightness range.
    const TBRConv bc = BRConv[size_t(page)];
    GetGraybmpAndHistZero(wb.aHist, wb.ibmp, wb.dbmp, wb.bgimg, bc.m, bc.c, wb.maxbr, wb.minbr, 1);
    SetTaviron(wb.ibmp, sn, uint8_t(page), uint32_t(bc.m), int32_t(bc.c), 4300000, wb.maxbr,
               wb.minbr);
}

// Everything a failed load or save must leave as it was.
struct Snapshot {
    // Copies of every field a failed load or save must leave unchanged.
    Plane ibmp, dbmp, rbmp, bgimg;
    std::array<int32_t, 10001> hist;
    uint16_t th;
    uint32_t maxbr, minbr;
    int page;
    double ppi;
    bool isDens;
    explicit Snapshot(const Workbench& wb)
        : ibmp(wb.ibmp), dbmp(wb.dbmp), rbmp(wb.rbmp), bgimg(wb.bgimg), hist(wb.aHist.Hist),
          th(wb.aHist.TH), maxbr(wb.maxbr), minbr(wb.minbr), page(wb.page),
          ppi(wb.units.PixelperInch), isDens(wb.isDens) {}
    // Each mismatch is reported with the case name in what.
    void expectSame(const Workbench& wb, const std::string& what) const {
        EXPECT_TRUE(ibmp == wb.ibmp) << what;
        EXPECT_TRUE(dbmp == wb.dbmp) << what;
        EXPECT_TRUE(rbmp == wb.rbmp) << what;
        EXPECT_TRUE(bgimg == wb.bgimg) << what;
        EXPECT_TRUE(hist == wb.aHist.Hist) << what;
        EXPECT_EQ(th, wb.aHist.TH) << what;
        EXPECT_EQ(maxbr, wb.maxbr) << what;
        EXPECT_EQ(minbr, wb.minbr) << what;
        EXPECT_EQ(page, wb.page) << what;
        EXPECT_EQ(ppi, wb.units.PixelperInch) << what;
        EXPECT_EQ(isDens, wb.isDens) << what;
    }
};

class Files_Workbench : public ::testing::Test {
protected:
    ScratchDir dir;
    // The serial "1234" is the device's own, matched against the serial in loaded headers.
    ImageFileOptions opt{dir.path(), "1234", 1.0};
};

// A file saved on LAMS and loaded on the plate page switches the page to LAMS. The header serial
// 1234 matches the device, so the calibrated 41000 stays, and density and MESSTYPE are reset.
TEST_F(Files_Workbench, capturedContainerLoadsOnItsOwnPage) {
    auto wb = std::make_unique<Workbench>();
    putCorrectedCapture(*wb, PG_LAMS, 1234);
    SaveResult s = saveImageFile(*wb, dir / "lams.tvn", opt); // extension in any case
    ASSERT_TRUE(s.ok) << s.message;
    EXPECT_TRUE(s.dbmpRebuilt);
    // On success the status text is the full path of the written file.
    EXPECT_EQ(s.status.toStdString(), (dir / "lams.tvn").string());

    auto wb2 = std::make_unique<Workbench>();
    wb2->page = PG_PLATE;
    wb2->units.PixelperInch = 41000; // calibrated scale of this device
    wb2->isDens = true;
    wb2->MESSTYPE = MT_LAMSWSI;
    LoadResult r = loadImageFile(*wb2, dir / "lams.tvn", opt);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.pageChanged);
    EXPECT_EQ(wb2->page, PG_LAMS);
    EXPECT_EQ(wb2->units.PixelperInch, 41000); // same device: the calibration stays
    EXPECT_EQ(contentMarker(wb2->ibmp), CM_CORRECTED);
    EXPECT_TRUE(wb2->ibmp == wb->ibmp); // the container is written and read back unchanged
    EXPECT_TRUE(wb2->dbmp == wb->dbmp);
    // After a load rbmp starts as a copy of the new display image.
    EXPECT_TRUE(wb2->rbmp == wb2->dbmp);
    EXPECT_EQ(wb2->maxbr, wb->maxbr);
    EXPECT_EQ(wb2->minbr, wb->minbr);
    EXPECT_FALSE(wb2->isDens);
    EXPECT_EQ(wb2->MESSTYPE, MT_NONE);
    // Dots at 10 % and space at 90 % of the background show as grey 22 and 201 (gain 280):
    // the threshold lies between them.
    EXPECT_GT(wb2->aHist.TH, 22);
    EXPECT_LT(wb2->aHist.TH, 201);
    EXPECT_GT(wb2->aHist.pc, 0);
}

// Only the measuring page LAMS switches to the file's page FILM. Calibration and none keep their
// own page but show the same picture.
TEST_F(Files_Workbench, calibrationAndCameraPagesKeepTheirPage) {
    auto wb = std::make_unique<Workbench>();
    putCorrectedCapture(*wb, PG_FILM, 1234);
    ASSERT_TRUE(saveImageFile(*wb, dir / "target.TVN", opt).ok);
    for (int page : {int(PG_CALIBRATION), int(PG_NONE), int(PG_LAMS)}) {
        auto wb2 = std::make_unique<Workbench>();
        wb2->page = page;
        const LoadResult r = loadImageFile(*wb2, dir / "target.TVN", opt);
        ASSERT_TRUE(r.ok) << r.message;
        const bool measuring = page == PG_LAMS;
        EXPECT_EQ(r.pageChanged, measuring) << page;
        EXPECT_EQ(wb2->page, measuring ? int(PG_FILM) : page) << page;
        EXPECT_TRUE(wb2->dbmp == wb->dbmp) << page; // the same picture on every page
    }
}

TEST_F(Files_Workbench, scaleOfAnotherDevice) {
    auto wb = std::make_unique<Workbench>();
    putCorrectedCapture(*wb, PG_PLATE, 999);
    TavironHeader h;
    GetTaviron(wb->ibmp, h);
    // The header scale becomes 43100 pixels per inch while the serial stays 999.
    h.ppi = 4310000;
    SetTaviron(wb->ibmp, h);
    // Written directly as PNG, so the changed header reaches the file as set.
    ASSERT_TRUE(SaveBmpAsPNG(wb->ibmp, dir / "other.TVN").ok);

    struct Case {
        std::string serial;
        double expect;
    };
    // Device 1234 differs from the header's 999, so the file's 43100 is taken. "999" and " 0999 "
    // both match the header despite the spaces and leading zero, so the device's 42000 stays.
    for (const Case& c : {Case{"1234", 43100}, Case{"999", 42000}, Case{" 0999 ", 42000}}) {
        auto wb2 = std::make_unique<Workbench>();
        wb2->units.PixelperInch = 42000;
        ImageFileOptions o = opt;
        o.serialNo = c.serial;
        LoadResult r = loadImageFile(*wb2, dir / "other.TVN", o);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(wb2->units.PixelperInch, c.expect) << c.serial;
        EXPECT_EQ(wb2->page, PG_PLATE);
    }
}

TEST_F(Files_Workbench, pictureSavedAsContainerHasNoHeader) {
    Plane pic(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            // Three bytes per pixel, so byte 2 holds x ^ y: 100 ^ 50 at (100, 50).
            uint8_t* p = pic.row(y) + 3 * x;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y);
        }
    ASSERT_TRUE(SaveBmpAsPNG(pic, dir / "pic.png").ok);

    auto wb = std::make_unique<Workbench>();
    LoadResult r = loadImageFile(*wb, dir / "pic.png", opt);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(contentMarker(wb->ibmp), CM_PICTURE);
    EXPECT_EQ(wb->ibmp.value(100, 50), uint32_t(100 ^ 50)); // only the red byte is kept
    EXPECT_NE(wb->aHist.TH, 0);

    // Saving a picture as TVN writes no header (magic false). Loading it then sets the scale to
    // 43000, replacing the device's 40000.
    ASSERT_TRUE(saveImageFile(*wb, dir / "pic.TVN", opt).ok);
    Plane back;
    TavironHeader h;
    bool magic = true;
    ASSERT_TRUE(LoadTvn(dir / "pic.TVN", back, h, magic).ok);
    EXPECT_FALSE(magic);

    auto wb2 = std::make_unique<Workbench>();
    wb2->units.PixelperInch = 40000;
    ASSERT_TRUE(loadImageFile(*wb2, dir / "pic.TVN", opt).ok);
    EXPECT_EQ(wb2->units.PixelperInch, 43000);
}

// A grey picture loads like a colour one; as a container (working values) the same file is
// refused and the workbench keeps its image.
TEST_F(Files_Workbench, greyPictureLoadsButNotAsContainer) {
    testing::writeRawPng(dir / "grey.png", ImWidth, ImHeight, PNG_COLOR_TYPE_GRAY, 8);
    auto wb = std::make_unique<Workbench>();
    LoadResult r = loadImageFile(*wb, dir / "grey.png", opt);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(contentMarker(wb->ibmp), CM_PICTURE);
    EXPECT_EQ(wb->ibmp.value(100, 50), uint32_t(150));
    EXPECT_EQ(wb->dbmp.grey(100, 50), 150);

    // The same bytes under the TVN extension are refused with a message naming grey, and ibmp is
    // unchanged.
    std::filesystem::copy_file(dir / "grey.png", dir / "grey.TVN");
    const Plane before = wb->ibmp;
    LoadResult t = loadImageFile(*wb, dir / "grey.TVN", opt);
    EXPECT_FALSE(t.ok);
    EXPECT_NE(t.message.find("grey"), std::string::npos) << t.message;
    EXPECT_EQ(wb->ibmp, before);
}

TEST_F(Files_Workbench, rawImageBecomesAContainerOnSave) {
    for (int page : {PG_FILM, PG_NONE}) {
        auto wb = std::make_unique<Workbench>();
        putRawCapture(*wb, page);
        wb->units.PixelperInch = 43123.456;
        const Plane raw = wb->ibmp;
        SaveResult s = saveImageFile(*wb, dir / "raw.TVN", opt);
        ASSERT_TRUE(s.ok) << s.message;

        Plane file;
        TavironHeader h;
        bool magic = false;
        ASSERT_TRUE(LoadTvn(dir / "raw.TVN", file, h, magic).ok);
        ASSERT_TRUE(magic);
        // The header has ATYPE_NONE and m 255 on both pages, and 43123.456 is stored as 4312346
        // hundredths.
        EXPECT_EQ(h, (TavironHeader{1234, ATYPE_NONE, 255, 0, 4312346, 31000, 3000}));
        const int x = 300, y = 200; // inside a screen cell, away from the header row
        const double v = raw.value(x, y);
        // At (300, 200) the pixel is a dot: the background is 30700 and the raw value 3070. FILM
        // gives 3070 · 10000 / 30700 = 1000, and NONE gives (3070 − 3000) / 28000 · 10000 = 25.
        const double want = page == PG_NONE ? (v - 3000) / (31000 - 3000) * 10000
                                            : v * 10000 / wb->bgimg.value(x, y);
        EXPECT_EQ(file.value(x, y), uint32_t(std::lround(want))) << page;
        // The converted plane replaces ibmp and is marked as corrected.
        EXPECT_EQ(contentMarker(wb->ibmp), CM_CORRECTED);
        EXPECT_EQ(wb->ibmp.value(x, y), file.value(x, y));
    }

    // The scale is stored rounded to the nearest hundredth, an exact half to the even neighbour.
    for (auto [ppi, stored] : {std::pair{43000.125, 4300012u}, std::pair{43000.375, 4300038u},
                               std::pair{43000.004, 4300000u}}) {
        auto wb = std::make_unique<Workbench>();
        putRawCapture(*wb, PG_LAMS);
        wb->units.PixelperInch = ppi;
        ASSERT_TRUE(saveImageFile(*wb, dir / "ppi.TVN", opt).ok);
        Plane file;
        TavironHeader h;
        bool magic = false;
        ASSERT_TRUE(LoadTvn(dir / "ppi.TVN", file, h, magic).ok);
        EXPECT_EQ(h.ppi, stored) << ppi;
    }
}

// The structure page takes gamma 25 limited to 10 and corrects as (v / z)^10 · 10000. At the dot
// pixel v / z = 0.1, so the value is 10000 · 1e-10 and rounds to 0.
TEST_F(Files_Workbench, nubraImageIsCorrectedAgainstThePageZero) {
    const Plane zero = zeroFrame();
    ASSERT_TRUE(SaveZeroImages(dir.path(), zero).ok);
    ASSERT_TRUE(SaveBmpAsPNG(rawFrame(zero), dir / "a.NBR").ok);

    auto wb = std::make_unique<Workbench>();
    wb->page = PG_STRUCTURE;
    ImageFileOptions o = opt;
    o.structGamma = 25;
    LoadResult r = loadImageFile(*wb, dir / "a.NBR", o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.structGamma, 10.0);
    ASSERT_TRUE(r.zeroCaption.has_value());
    EXPECT_NE(*r.zeroCaption, "ZERO!");
    EXPECT_TRUE(wb->bgimg == zero);
    EXPECT_EQ(contentMarker(wb->ibmp), CM_CORRECTED);
    EXPECT_EQ(wb->maxbr, 31000u);
    EXPECT_EQ(wb->minbr, 3000u);
    const double v = rawFrame(zero).value(300, 200), z = zero.value(300, 200);
    EXPECT_EQ(wb->ibmp.value(300, 200), uint32_t(std::lround(std::pow(v / z, 10.0) * 10000)));

    // The calibration page keeps raw values and takes "background.nbr".
    std::filesystem::remove(dir / "background.nbr");
    // With background.nbr removed, the calibration page finds no zero image. The caption is then
    // "ZERO!", bgimg stays the workbench's empty plane and the values stay raw.
    auto wb2 = std::make_unique<Workbench>();
    wb2->page = PG_CALIBRATION;
    r = loadImageFile(*wb2, dir / "a.NBR", opt);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(*r.zeroCaption, "ZERO!");
    EXPECT_TRUE(wb2->bgimg == Plane(ImWidth, ImHeight)); // missing file: bgimg kept
    EXPECT_EQ(contentMarker(wb2->ibmp), CM_RAW);
}

// Every kind of bad file leaves the workbench exactly as it was.
TEST_F(Files_Workbench, failedLoadKeepsEverything) {
    auto src = std::make_unique<Workbench>();
    putCorrectedCapture(*src, PG_LAMS, 1234);
    ASSERT_TRUE(SaveBmpAsPNG(src->ibmp, dir / "good.TVN").ok);
    const auto good = testing::fileBytes(dir / "good.TVN");

    using Make = std::function<void(const std::filesystem::path&)>;
    struct Case {
        const char* file;
        Make make;
        const char* expect;
        std::string serial = "1234";
    };
    // Each case names a file, how it is made and a fragment the error message must contain. A
    // missing make leaves the file as already written.
    const std::vector<Case> cases = {
        {"missing.TVN", [](auto&) {}, "does not exist"},
        {"empty.TVN", [](auto& f) { writeBytes(f, {}); }, "empty"},
        {"cut.TVN",
         [&](auto& f) {
             // Keeps the first third of a valid container, so decoding runs out of data.
             writeBytes(f, {good.begin(), good.begin() + std::ptrdiff_t(good.size() / 3)});
         },
         "truncated"},
        {"photo.PNG",
         [](auto& f) {
             std::vector<uint8_t> j;
             ASSERT_TRUE(encodeJpeg(Plane(ImWidth, ImHeight), 75, j).ok);
             writeBytes(f, j);
         },
         "JPEG"},
        {"deep.NBR",
         [](auto& f) { testing::writeRawPng(f, ImWidth, ImHeight, PNG_COLOR_TYPE_RGB, 16); },
         "16-bit"},
        {"grey.TVN",
         [](auto& f) { testing::writeRawPng(f, ImWidth, ImHeight, PNG_COLOR_TYPE_GRAY, 8); },
         "grey"},
        {"alpha.NBR",
         [](auto& f) { testing::writeRawPng(f, ImWidth, ImHeight, PNG_COLOR_TYPE_RGB_ALPHA, 8); },
         "alpha"},
        {"small.PNG", [](auto& f) { ASSERT_TRUE(SaveBmpAsPNG(Plane(640, 480), f).ok); },
         "1280 x 1024"},
        {"small.TVN", [](auto& f) { ASSERT_TRUE(SaveBmpAsPNG(Plane(1280, 1023), f).ok); },
         "1280 x 1024"},
        {"small.BMP", [](auto& f) { ASSERT_TRUE(SaveBmpFile(Plane(1024, 1280), f).ok); },
         "1280 x 1024"},
        {"liar.BMP",
         [](auto& f) {
             auto b = encodeBmp(Plane(ImWidth, ImHeight));
             // Offset 22 is the little-endian height field of the BMP info header, so these bytes
             // claim 2048 rows against the data for 1024.
             b[22] = 0x00, b[23] = 0x08; // height 2048
             writeBytes(f, b);
         },
         "more pixel data"},
        {"image.GIF",
         [](auto& f) {
             writeBytes(f, {'G', 'I', 'F'});
         },
         "unknown image type"},
        {"good.TVN", nullptr, "serial number", "SERIAL"},
    };
    // The prototype sets page, rbmp, scale and density to values a load would overwrite. It is
    // copied into wb before each case, so any change shows in expectSame.
    auto proto = std::make_unique<Workbench>();
    putCorrectedCapture(*proto, PG_FILM, 77);
    proto->rbmp = testing::noisePlane(ImWidth, ImHeight, 4);
    proto->units.PixelperInch = 41234;
    proto->isDens = true;
    const Snapshot before(*proto);
    auto wb = std::make_unique<Workbench>();
    for (const Case& c : cases) {
        const auto fn = dir / c.file;
        if (c.make) c.make(fn);
        *wb = *proto;
        ImageFileOptions o = opt;
        o.serialNo = c.serial;
        LoadResult r = loadImageFile(*wb, fn, o);
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_NE(r.message.find(c.expect), std::string::npos) << c.file << ": " << r.message;
        before.expectSame(*wb, c.file);
    }

    // A zero image that exists but cannot be read stops a NUBRA load as well.
    ASSERT_TRUE(SaveBmpAsPNG(rawFrame(zeroFrame()), dir / "a.NBR").ok);
    // Three bytes are no readable zero image. The FILM page's NUBRA load must fail, name that file
    // and keep everything.
    writeBytes(dir / "BGFILM.nbr", {1, 2, 3});
    *wb = *proto;
    LoadResult r = loadImageFile(*wb, dir / "a.NBR", opt);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("BGFILM.nbr"), std::string::npos) << r.message;
    before.expectSame(*wb, "zero image");
}

TEST_F(Files_Workbench, failedSaveKeepsTheImage) {
    auto wb = std::make_unique<Workbench>();
    putRawCapture(*wb, PG_LAMS);
    const Snapshot before(*wb);
    // Two cases target a folder that does not exist and one an unsupported extension. Each must
    // fail with a message and change nothing.
    for (const char* name : {"no-folder/a.TVN", "no-folder/a.PNG", "a.GIF"}) {
        SaveResult s = saveImageFile(*wb, dir / name, opt);
        EXPECT_FALSE(s.ok) << name;
        EXPECT_FALSE(s.message.empty()) << name;
        before.expectSame(*wb, name);
    }
    ImageFileOptions o = opt;
    // A serial that is not numeric refuses the TVN save before any file is created.
    o.serialNo = "12ab";
    SaveResult s = saveImageFile(*wb, dir / "a.TVN", o);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.TVN"));
    before.expectSame(*wb, "serial");
}

// The display image is written as it is, without a rebuild. PNG and BMP read back identical, and
// the JPEG is checked only for its FF D8 start marker.
TEST_F(Files_Workbench, displayImageFormats) {
    auto wb = std::make_unique<Workbench>();
    wb->dbmp = testing::noisePlane(ImWidth, ImHeight, 11);
    for (const char* name : {"d.png", "d.BMP", "d.jpg"}) {
        SaveResult s = saveImageFile(*wb, dir / name, opt);
        ASSERT_TRUE(s.ok) << s.message;
        EXPECT_FALSE(s.dbmpRebuilt);
    }
    Plane p;
    ASSERT_TRUE(LoadBmpAsPng(p, dir / "d.png").ok);
    EXPECT_TRUE(p == wb->dbmp);
    ASSERT_TRUE(LoadBmpFile(p, dir / "d.BMP").ok);
    EXPECT_TRUE(p == wb->dbmp);
    const auto jpg = testing::fileBytes(dir / "d.jpg");
    ASSERT_GE(jpg.size(), 3u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
}

TEST(Files_Density, toggleTwiceOnARawFrame) {
    auto wb = std::make_unique<Workbench>();
    putRawCapture(*wb, PG_LAMS);
    const Plane raw = wb->ibmp;
    wb->MESSTYPE = MT_LAMSWSI;

    // True means the density view is now on. (8, 24) is a cell centre, a dot at 10 % of the
    // background.
    EXPECT_TRUE(toggleDensity(*wb));
    EXPECT_EQ(wb->MESSTYPE, MT_NONE);
    EXPECT_TRUE(wb->ibmp == raw); // the density view leaves the raw values alone
    // A dot at 10 % of the background has density 1, shown as grey 100.
    EXPECT_NEAR(wb->dbmp.grey(8, 8 + 16), 100, 2);
    EXPECT_TRUE(wb->rbmp == wb->dbmp);

    // Switching off corrects ibmp against bgimg at 10000 times the ratio and sets a new threshold.
    EXPECT_FALSE(toggleDensity(*wb));
    EXPECT_EQ(contentMarker(wb->ibmp), CM_CORRECTED);
    EXPECT_EQ(wb->ibmp.value(300, 200),
              uint32_t(std::lround(10000.0 * raw.value(300, 200) / wb->bgimg.value(300, 200))));
    EXPECT_GT(wb->aHist.TH, 0);

    // On corrected values the density view no longer needs the background.
    EXPECT_TRUE(toggleDensity(*wb));
    EXPECT_EQ(contentMarker(wb->ibmp), CM_CORRECTED);
    EXPECT_NEAR(wb->dbmp.grey(8, 8 + 16), 100, 3); // 150 · 1 − 50
}

TEST(Files_RoundTrip, zeroImagesUnderAllFiveNames) {
    ScratchDir dir;
    Plane zero = testing::noisePlane(ImWidth, ImHeight, 5);
    ASSERT_TRUE(SaveZeroImages(dir.path(), zero).ok);
    // Six pages are read back from the five files listed below, and each gives the saved plane
    // with a real caption.
    for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE, PG_FILM, PG_CALIBRATION, PG_NONE}) {
        Plane bg;
        ZeroImageLoad z = LoadZeroImage(dir.path(), page, bg);
        EXPECT_TRUE(z.found && z.result.ok) << page;
        EXPECT_NE(z.caption, "ZERO!");
        EXPECT_EQ(bg, zero) << page;
    }
    for (const char* n :
         {"BGLAMS.nbr", "BGPLATE.nbr", "BGSTRUCTURE.nbr", "BGFILM.nbr", "background.nbr"})
        EXPECT_TRUE(std::filesystem::exists(dir / n)) << n;

    ScratchDir empty;
    Plane keep = testing::noisePlane(4, 4, 6), kept = keep;
    // In an empty folder nothing is found, the caption is "ZERO!" and the given plane is left as
    // it was.
    ZeroImageLoad none = LoadZeroImage(empty.path(), PG_PLATE, kept);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.caption, "ZERO!");
    EXPECT_EQ(kept, keep);
}

} // namespace
} // namespace taviron
