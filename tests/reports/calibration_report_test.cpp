// The calibration certificate: serial padding and refusal, file name and folder, row and picture
// positions, the seal's three checks, and the written file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>

#include "app/view_startup.h"
#include "app/workbench.h"
#include "report_fixture.h"
#include "reports/calibration_report.h"
#include "reports/report_canvas.h"

namespace taviron {
namespace {

using namespace testing_reports;
using Op = RecordingCanvas::Op;

// Values that pass all three seal checks: 42000 pixel per inch, a sharpness difference of 100 − 90
// = 10, and a measured 50.40 against a target of 50.00, 0.40 apart.
CalCertificateInput goodInput() {
    CalCertificateInput in;
    in.SharpnesLabel = QStringLiteral("Sharpness:");
    in.Sharplabel = QStringLiteral("-12");
    in.PPILabel = QStringLiteral("Image scale (pixel/inch):");
    in.PPIValLabel = QStringLiteral("42000.0");
    in.ScrLabel = QStringLiteral("Target ruling:");
    in.ScreenEdit = QStringLiteral("50.00");
    in.CalLCMREs = QStringLiteral("50.40");
    in.BrTitleLabel = QStringLiteral("Brightness:");
    in.BRLabel = QStringLiteral("128");
    in.SerialEdit = QStringLiteral("00042");
    in.serialValid = true;
    in.Maxsharp = 100;
    in.ActSharp = 90;
    in.PixelperInch = 42000;
    in.picture = testPicture();
    return in;
}

class CalCertificate : public ::testing::Test {
protected:
    // Every test calls app() from the report fixture before drawing or writing anything.
    void SetUp() override { app(); }
};

// Serials are left-padded with zeros to five characters, and longer ones are kept whole. A slash,
// a backslash, a line break or ".." makes a serial invalid, but it is padded all the same: "../x"
// becomes "0../x". "12\n34" is already five characters long.
TEST_F(CalCertificate, SerialIsPaddedAndUnsafeSerialsAreRefused) {
    struct Case {
        const char* typed;
        const char* padded;
        bool valid;
    };
    const Case cases[] = {
        {"42", "00042", true},   {"123456", "123456", true}, {"../x", "0../x", false},
        {"a/b", "00a/b", false}, {"a\\b", "00a\\b", false},  {"12\n34", "12\n34", false},
        {"..", "000..", false},
    };
    Workbench wb;
    for (const Case& k : cases) {
        CalibrationState st;
        st.SerialEdit = k.typed;
        const CalibrationSheet sheet = calibrationSheet(wb, st);
        EXPECT_EQ(sheet.paddedSerial, k.padded) << k.typed;
        EXPECT_EQ(sheet.serialValid, k.valid) << k.typed;
        // calCertificateInput passes on the padded serial even when it is invalid, so the refusal
        // must come from serialValid.
        EXPECT_EQ(calCertificateInput(sheet, {}).SerialEdit.toStdString(), k.padded);
    }
}

// Checks the drawn positions in points. With BrandPanel the brightness row is added at y 156, and
// the picture moves down one 12-point row, from 192 to 204.
TEST_F(CalCertificate, RowsPictureAndBrightnessRow) {
    for (bool brand : {false, true}) {
        CalCertificateInput in = goodInput();
        in.BrandPanel = brand;
        RecordingCanvas c;
        drawCalibrationCertificate(c, QStringLiteral("DejaVu Sans"), in);
        EXPECT_NE(c.findText(QStringLiteral("Calibration Certification")), nullptr);
        EXPECT_EQ(c.findText(QStringLiteral("Calibration Certification"))->rect.topLeft(),
                  QPointF(24, 38));
        EXPECT_EQ(c.findText(productName(0) + " Serial Number: 00042")->rect.topLeft(),
                  QPointF(24, 102));
        EXPECT_EQ(c.findText("Sharpness:")->rect.topLeft(), QPointF(24, 120));
        EXPECT_EQ(c.findText("[-30..0]")->rect.topLeft(), QPointF(200, 120));
        EXPECT_EQ(c.findText("42000.0")->rect.topLeft(), QPointF(150, 132));
        EXPECT_EQ(c.findText("Target ruling: 50.00 L/cm")->rect.topLeft(), QPointF(24, 144));
        EXPECT_EQ(c.findText("50.40")->rect.topLeft(), QPointF(150, 144));
        EXPECT_EQ(c.findText(QStringLiteral("\u00B1 1"))->rect.topLeft(), QPointF(200, 144));
        const auto* br = c.findText("Brightness:");
        EXPECT_EQ(br != nullptr, brand);
        if (br) EXPECT_EQ(br->rect.topLeft(), QPointF(24, 156));
        // The first image is the picture. The second is the seal, drawn at 135 × 85 from a 270 ×
        // 170 source, which is twice the drawn size.
        const auto images = c.ofKind(Op::Image);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].rect, QRectF(24, brand ? 204 : 192, 320, 256));
        EXPECT_EQ(images[1].rect, QRectF(380, 500, 135, 85));
        EXPECT_EQ(images[1].image.size(), QSize(270, 170));
    }
}

// The cases bound each check. Pixel per inch must lie above 41500 and at or below 42000 (43500
// fails). The sharpness difference must stay below 30, so 100 − 70 fails and 100 − 70.5 passes.
// The measured ruling may be at most 1 from the target. A comma reads as a decimal point, and an
// unreadable field reads 0 and fails, even when both fields read 0.
TEST_F(CalCertificate, SealNeedsAllThreeChecks) {
    struct Case {
        double ppi, maxsharp, actsharp;
        const char* screen;
        const char* measured;
        bool seal;
    };
    const Case cases[] = {
        {42000, 100, 90, "50.00", "50.40", true},
        {41500, 100, 90, "50.00", "50.40", false},
        {43500, 100, 90, "50.00", "50.40", false},
        {41500.1, 100, 90, "50.00", "50.40", true},
        {42000, 100, 70, "50.00", "50.40", false}, // difference exactly 30
        {42000, 100, 70.5, "50.00", "50.40", true},
        {42000, 100, 90, "50.00", "51.00", true}, // exactly 1 apart
        {42000, 100, 90, "50.00", "51.01", false},
        {42000, 100, 90, "50,00", "49.5", true}, // a typed comma
        {42000, 100, 90, "", "", false},         // unmeasured and unreadable: both read 0
        {42000, 100, 90, "abc", "0", false},
        {42000, 100, 90, "50.00", "---", false},
    };
    for (const Case& k : cases) {
        CalCertificateInput in = goodInput();
        in.PixelperInch = k.ppi;
        in.Maxsharp = k.maxsharp;
        in.ActSharp = k.actsharp;
        in.ScreenEdit = k.screen;
        in.CalLCMREs = k.measured;
        EXPECT_EQ(sealGranted(in), k.seal)
            << k.ppi << " " << k.actsharp << " " << k.screen << " / " << k.measured;
        RecordingCanvas c;
        drawCalibrationCertificate(c, QStringLiteral("DejaVu Sans"), in);
        // A refused seal leaves out only the seal image; the picture is still drawn.
        EXPECT_EQ(c.ofKind(Op::Image).size(), k.seal ? 2u : 1u);
    }
}

// Mean brightness of the seal's place on the rendered first page (1 pixel per point).
double sealBrightness(const QString& path) {
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None) return -1;
    // A 595 × 842 page is A4 at one pixel per point. The page is filled white first, so any
    // transparent parts of the render count as white.
    QImage page(595, 842, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, doc.render(0, QSize(595, 842)));
    double sum = 0;
    int n = 0;
    // The sampled window, x 385..509 and y 505..579, lies inside the seal's rectangle at 380, 500,
    // 135 × 85, so a drawn seal darkens the mean.
    for (int y = 505; y < 580; ++y)
        for (int x = 385; x < 510; ++x, ++n)
            sum += qGray(page.pixel(x, y));
    return sum / n;
}

// The file name is the padded serial, a fixed name and the time stamp of now, written under
// CALReports. A refused seal still writes a certificate, but the seal area stays almost pure white
// (above 254).
TEST_F(CalCertificate, WrittenFileNameTextsAndSeal) {
    QTemporaryDir home;
    TCalRepFrm frm;
    frm.HomeDir = home.path();
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    const auto granted = frm.CreatePDF(goodInput(), now, nullptr);
    ASSERT_TRUE(granted.ok()) << granted.error.toStdString();
    EXPECT_EQ(granted.path,
              QDir(home.path()).filePath("CALReports/00042_TAVIRON_20260102_030405.pdf"));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(granted.path), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
    const QString text = doc.getAllText(0).text();
    EXPECT_TRUE(text.contains("Calibration Certification"));
    EXPECT_TRUE(text.contains("Serial Number: 00042"));
    EXPECT_LT(sealBrightness(granted.path), 240);

    CalCertificateInput off = goodInput();
    off.PixelperInch = 43500;
    const auto refused = frm.CreatePDF(off, now, nullptr);
    ASSERT_TRUE(refused.ok());
    EXPECT_NE(refused.path, granted.path); // the first free name
    EXPECT_GT(sealBrightness(refused.path), 254);
}

// An invalid serial stops the write before any folder or file is created, so the home folder stays
// empty.
TEST_F(CalCertificate, NothingWrittenForABadSerialOrABlockedFolder) {
    QTemporaryDir home;
    TCalRepFrm frm;
    frm.HomeDir = home.path();
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    CalCertificateInput bad = goodInput();
    bad.SerialEdit = "0../x";
    bad.serialValid = false;
    const auto o = frm.CreatePDF(bad, now, nullptr);
    EXPECT_FALSE(o.error.isEmpty());
    EXPECT_TRUE(o.path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.filePath("CALReports")));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);

    // "CALReports" is a regular file: a message, no PDF and no temporary file.
    QFile block(home.filePath("CALReports"));
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    // A plain file named CALReports blocks the folder. The error names it, and that file is the
    // only entry left afterwards.
    const auto blocked = frm.CreatePDF(goodInput(), now, nullptr);
    EXPECT_TRUE(blocked.error.contains("CALReports"));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"CALReports"});
}

} // namespace
} // namespace taviron
