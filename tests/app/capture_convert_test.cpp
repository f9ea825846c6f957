// The conversion after a capture: zero images, page rows, black and one-frame captures, failures
// that must leave the image and the zero files alone.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "app/capture_convert.h"
#include "app/zero_images.h"
#include "files/tvn.h"

using namespace taviron;
namespace fs = std::filesystem;

namespace {

// A combined series: working values rising to the right (1000 .. 40000).
Plane series(uint32_t base = 1000) {
    // The value grows by 30 per column and is the same in every row, so with base 1000 the pixel
    // at x = 100 holds 4000.
    Plane p(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            p.setValue(x, y, base + uint32_t(x) * 30);
    return p;
}

// The series as the zero image holds it: marked as raw values.
Plane rawSeries() {
    Plane p = series();
    // The tests compare bgimg and ibmp against this plane, so a written zero image must be the
    // series with the raw marker, not the bare series.
    setContentMarker(p, CM_RAW);
    return p;
}

// Reads the whole file as bytes, so a refused capture can be checked to leave a zero file
// unchanged down to the last byte.
std::string fileBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

class CaptureConvert : public ::testing::Test {
protected:
    // Each test gets its own temporary home folder. ibmp is filled with 7 and copied to previous,
    // so a refused capture can be checked to leave the image as it was.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = dir.path().toStdString();
        wb.ibmp.fill(7); // the previous image
        previous = wb.ibmp;
    }
    // in.combined points at p rather than holding a copy, so p must outlive the call. The fixed
    // 1234 ms and serial "4711" come back as the "1234ms" panel text and the header serial 4711.
    // 18 frames is a series and 1 is a single frame.
    CaptureInput input(Plane& p, uint32_t avg, uint32_t max, int frames = 18) {
        CaptureInput in;
        in.combined = &p;
        in.avgbr = avg;
        in.minbr = 1000;
        in.maxbr = max;
        in.frames = frames;
        in.elapsedMs = 1234;
        in.homeDir = home;
        in.serialNo = "4711";
        return in;
    }
    // Matches only the message kind and ignores the text that comes with it.
    bool hasMessage(const CaptureResult& r, CaptureMessage m) {
        for (const auto& [k, d] : r.messages)
            if (k == m) return true;
        return false;
    }
    QTemporaryDir dir;
    fs::path home;
    Workbench wb;
    Plane previous;
};

// The limit lies between avg 7999 (refused as too dark) and 8000 (written). A single frame is
// refused even when bright, and avg 0 counts as too dark.
TEST_F(CaptureConvert, ZeroImageNeedsBrightnessAndASeries) {
    struct Case {
        uint32_t avg;
        int frames;
        bool written;
        std::optional<CaptureMessage> msg;
    } cases[] = {
        {7999, 18, false, CaptureMessage::ZeroTooDark},
        {8000, 18, true, std::nullopt},
        {20000, 1, false, CaptureMessage::ZeroNeedsSeries},
        {0, 18, false, CaptureMessage::ZeroTooDark}, // a black ZERO series is no zero image
    };
    for (const auto& c : cases) {
        // A fresh folder and workbench for each case, so a zero file written by an earlier case
        // cannot make a later exists check pass. input() reads the reassigned home.
        QTemporaryDir d;
        home = d.path().toStdString();
        Workbench w;
        w.ibmp.fill(7);
        w.isZeroImg = true;
        Plane p = series();
        const CaptureResult r = convertCapture(w, input(p, c.avg, 40000, c.frames));
        SCOPED_TRACE(c.avg);
        EXPECT_EQ(r.zeroWritten, c.written);
        EXPECT_EQ(r.taken, c.written);
        EXPECT_EQ(r.panel8, QStringLiteral("1234ms"));
        // A written zero image must appear under the file name of every page, and a refused one
        // under none.
        for (int page : {PG_LAMS, PG_PLATE, PG_STRUCTURE, PG_FILM, PG_NONE})
            EXPECT_EQ(fs::exists(zeroImageFile(home, page)), c.written);
        if (c.msg)
            EXPECT_TRUE(hasMessage(r, *c.msg));
        else
            EXPECT_TRUE(r.messages.empty());
        if (c.written) {
            EXPECT_EQ(w.bgimg, rawSeries());
            EXPECT_EQ(w.ibmp, rawSeries());
            ASSERT_TRUE(r.zeroCaption);
            EXPECT_NE(*r.zeroCaption, QStringLiteral("ZERO!"));
            // Reading the film page's file back must give the raw-marked series.
            Plane back;
            EXPECT_TRUE(LoadZeroImage(home, PG_FILM, back).result.ok);
            EXPECT_EQ(back, rawSeries());
        } else {
            EXPECT_EQ(w.ibmp.at(100, 100, 0), 7); // the previous image stays
        }
    }
}

TEST_F(CaptureConvert, BlackCaptureKeepsImageAndZeroFiles) {
    // Saved zero files come first, so the check can show that a black capture neither overwrites
    // nor deletes them.
    Plane zero = series(2000);
    ASSERT_TRUE(SaveZeroImages(home, zero).ok);
    const std::string before = fileBytes(zeroImageFile(home, PG_LAMS));
    Plane p(ImWidth, ImHeight);
    const CaptureResult r = convertCapture(wb, input(p, 0, 0));
    EXPECT_FALSE(r.taken);
    EXPECT_TRUE(hasMessage(r, CaptureMessage::Black));
    EXPECT_EQ(wb.ibmp, previous);
    EXPECT_EQ(fileBytes(zeroImageFile(home, PG_LAMS)), before);
}

// A one-frame capture is taken even with avg 0 and writes no zero file. Column 5, set to 200 in
// byte 2, shows as grey 200 in dbmp, while its neighbour keeps 30.
TEST_F(CaptureConvert, OneFrameBecomesAPicture) {
    Plane frame(ImWidth, ImHeight);
    frame.fill(30);
    for (int y = 0; y < ImHeight; ++y)
        frame.at(5, y, 2) = 200;
    const CaptureResult r = convertCapture(wb, input(frame, 0, 0, 1));
    EXPECT_TRUE(r.taken);
    EXPECT_FALSE(r.zeroWritten);
    EXPECT_FALSE(fs::exists(zeroImageFile(home, PG_LAMS)));
    EXPECT_EQ(contentMarker(wb.ibmp), CM_PICTURE);
    EXPECT_EQ(wb.dbmp.grey(5, 10), 200);
    EXPECT_EQ(wb.dbmp.grey(6, 10), 30);
}

// For each page this gives the expected header atype, m and c and the content marker. Only PG_NONE
// keeps raw values, with m 255 and no atype.
TEST_F(CaptureConvert, PageRowsWriteTheirHeaders) {
    // page, atype, header m, header c
    struct Case {
        int page;
        uint8_t atype;
        uint32_t m;
        int32_t c;
        uint8_t marker;
    } cases[] = {
        {PG_LAMS, 0, 280, 0, CM_CORRECTED},          {PG_PLATE, 1, 300, -20, CM_CORRECTED},
        {PG_STRUCTURE, 2, 280, 0, CM_CORRECTED},     {PG_FILM, 3, 280, 0, CM_CORRECTED},
        {PG_CALIBRATION, 3, 300, -20, CM_CORRECTED}, {PG_NONE, ATYPE_NONE, 255, 0, CM_RAW},
    };
    // Zero images with base 2000 are saved once. Each page then corrects a base-4000 series
    // against them.
    ASSERT_TRUE(SaveZeroImages(home, series(2000)).ok);
    for (const auto& c : cases) {
        Workbench w;
        w.page = c.page;
        Plane p = series(4000);
        const CaptureResult r = convertCapture(w, input(p, 20000, 40000));
        SCOPED_TRACE(c.page);
        EXPECT_TRUE(r.taken);
        EXPECT_TRUE(r.messages.empty());
        TavironHeader h;
        EXPECT_TRUE(GetTaviron(w.ibmp, h));
        EXPECT_EQ(h.atype, c.atype);
        EXPECT_EQ(h.m, c.m);
        EXPECT_EQ(h.c, c.c);
        EXPECT_EQ(h.sn, 4711u);
        EXPECT_EQ(h.max, 40000u);
        EXPECT_EQ(contentMarker(w.ibmp), c.marker);
        if (c.marker == CM_CORRECTED) { // 4000+30x against 2000+30x: ratio above 1 at the left
            EXPECT_GT(w.ibmp.value(100, 500), 10000u);
        }
        // A corrected capture must also leave a computed threshold in the histogram.
        EXPECT_GT(w.aHist.TH, 0);
    }
}

// With no zero file the capture is still taken, with ZeroMissing and the "ZERO!" caption, and
// correction uses the bgimg already in memory. A file that exists but holds text gives
// ZeroUnreadable instead, and bgimg still stays.
TEST_F(CaptureConvert, MissingOrUnreadableZeroKeepsZeroInMemory) {
    Plane memo = series(3000);
    wb.bgimg = memo;
    {
        Plane p = series(4000);
        const CaptureResult r = convertCapture(wb, input(p, 20000, 40000));
        EXPECT_TRUE(r.taken);
        EXPECT_TRUE(hasMessage(r, CaptureMessage::ZeroMissing));
        ASSERT_TRUE(r.zeroCaption);
        EXPECT_EQ(*r.zeroCaption, QStringLiteral("ZERO!"));
        EXPECT_EQ(wb.bgimg, memo);
    }
    {
        std::ofstream(zeroImageFile(home, PG_LAMS), std::ios::binary) << "not a picture";
        Plane p = series(4000);
        const CaptureResult r = convertCapture(wb, input(p, 20000, 40000));
        EXPECT_TRUE(hasMessage(r, CaptureMessage::ZeroUnreadable));
        EXPECT_EQ(wb.bgimg, memo);
    }
}

// The home folder points at a folder that does not exist, so the zero write fails. The capture is
// then not taken, the old zero files under the real home are unchanged, and so is ibmp.
TEST_F(CaptureConvert, FailedZeroWriteKeepsOldFilesAndImage) {
    ASSERT_TRUE(SaveZeroImages(home, series(2000)).ok);
    const std::string before = fileBytes(zeroImageFile(home, PG_LAMS));
    wb.isZeroImg = true;
    Plane p = series(9000);
    CaptureInput in = input(p, 20000, 40000);
    in.homeDir = home / "missing-folder";
    const CaptureResult r = convertCapture(wb, in);
    EXPECT_FALSE(r.taken);
    EXPECT_TRUE(hasMessage(r, CaptureMessage::ZeroWriteFailed));
    EXPECT_EQ(fileBytes(zeroImageFile(home, PG_LAMS)), before);
    EXPECT_EQ(wb.ibmp, previous);
}

// The gamma comes back limited to 0.1 .. 10 and rounded to two decimals: 0.05 gives 0.1, 12 gives
// 10, 1.234 gives 1.23 and 2.5 stays.
TEST(CaptureGamma, LimitedAndRounded) {
    struct Case {
        double in, out;
    } cases[] = {{0.05, 0.1}, {12, 10}, {1.234, 1.23}, {2.5, 2.5}};
    for (const auto& c : cases) {
        Workbench w;
        Plane p(ImWidth, ImHeight);
        CaptureInput in;
        in.combined = &p;
        in.gamma = c.in;
        EXPECT_DOUBLE_EQ(convertCapture(w, in).gamma, c.out);
    }
}

} // namespace
