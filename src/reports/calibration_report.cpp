/*
 * Builds the calibration certificate PDF. calCertificateInput copies the sheet's captions and
 * values into Qt strings. drawCalibrationCertificate lays out the title, the serial line, a table
 * of values with their accepted ranges, and the picture. It adds the seal from calibrationSeal
 * only when sealGranted accepts the values. TCalRepFrm::CreatePDF rejects an invalid serial and
 * otherwise passes the drawing to writeDocument, filed under CALReports with the serial as name
 * prefix.
 */
#include "reports/calibration_report.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/brand_logo.h"
#include "app/value_text.h"
#include "app/view_startup.h"
#include "reports/report_canvas.h"

namespace taviron {

CalCertificateInput calCertificateInput(const CalibrationSheet& sheet, const QImage& picture) {
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    CalCertificateInput in;
    in.SharpnesLabel = q(sheet.captions.SharpnesLabel);
    in.Sharplabel = q(sheet.Sharplabel);
    in.PPILabel = q(sheet.captions.PPILabel);
    in.PPIValLabel = q(sheet.PPIValLabel);
    in.ScrLabel = q(sheet.captions.ScrLabel);
    in.CalLCMREs = q(sheet.CalLCMREs);
    in.BrTitleLabel = q(sheet.captions.BrTitleLabel);
    in.BRLabel = q(sheet.BRLabel);
    in.ScreenEdit = q(sheet.ScreenEdit);
    in.SerialEdit = q(sheet.paddedSerial);
    in.serialValid = sheet.serialValid;
    in.BrandPanel = sheet.BrandPanelVisible;
    in.BrandGrp = sheet.BrandGrp;
    in.Maxsharp = sheet.Maxsharp;
    in.ActSharp = sheet.ActSharp;
    in.PixelperInch = sheet.PixelperInch;
    in.picture = picture;
    return in;
}

// Three limits must all hold: sharpness within 30 of its maximum, PixelperInch strictly between
// 41500 and 43500, and measured ruling within 1 of the target. For example, target 60 and measured
// 60.8 pass (0.8 ≤ 1), while PixelperInch 43500 fails because the bound is strict. These are the
// ranges printed in the table.
bool sealGranted(const CalCertificateInput& in) {
    // An unmeasured ruling or an unreadable target would both read as 0 and pass; both must be
    // numbers.
    double target = 0, measured = 0;
    if (!IsVal(in.ScreenEdit.toStdString(), target) || !IsVal(in.CalLCMREs.toStdString(), measured))
        return false;
    return in.Maxsharp - in.ActSharp < 30 && in.PixelperInch > 41500 && in.PixelperInch < 43500 &&
           std::abs(target - measured) <= 1;
}

// A 270 × 170 image with a white background, blue ribbon tails, a gold serrated rim, a white disc,
// a gold inner ring, and the text with a check mark.
QImage calibrationSeal() {
    QImage img(270, 170, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor gold(176, 128, 16), blue(0, 86, 150);
    // Ribbon tails behind a round seal with a serrated rim.
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPolygon(QPolygonF({QPointF(100, 110), QPointF(80, 165), QPointF(100, 152),
                             QPointF(115, 168), QPointF(125, 118)}));
    p.drawPolygon(QPolygonF({QPointF(170, 110), QPointF(190, 165), QPointF(170, 152),
                             QPointF(155, 168), QPointF(145, 118)}));
    QPainterPath rim;
    const QPointF centre(135, 78);
    for (int i = 0; i < 48; ++i) {
        // Each step is π/24, or 7.5°, so 48 points make one full turn. Even points at radius 70
        // and odd points at 62 give 24 teeth.
        const double a = i * M_PI / 24;
        const double r = (i % 2) ? 62 : 70;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            rim.moveTo(pt);
        else
            rim.lineTo(pt);
    }
    rim.closeSubpath();
    p.setBrush(gold);
    p.drawPath(rim);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 54, 54);
    p.setPen(QPen(gold, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 48, 48);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(blue);
    p.drawText(QRectF(81, 48, 108, 24), Qt::AlignCenter, QStringLiteral("CALIBRATED"));
    f.setPixelSize(26);
    p.setFont(f);
    p.drawText(QRectF(81, 70, 108, 36), Qt::AlignCenter, QStringLiteral("\u2713"));
    return img;
}

void drawCalibrationCertificate(ReportCanvas& c, const QString& font,
                                const CalCertificateInput& in) {
    const QString product = productName(in.BrandGrp);
    ShowTitle(c, font, product, in.title);
    c.setFont(font, false, 9);
    fitText(c, 24, 102, product + u' ' + in.serialCaption + u' ' + in.SerialEdit);
    struct Row {
        QString a, b, range;
    };
    std::vector<Row> rows = {
        {in.SharpnesLabel, in.Sharplabel, QStringLiteral("[-30..0]")},
        {in.PPILabel, in.PPIValLabel, QStringLiteral("[41500..43500]")},
        {in.ScrLabel + QLatin1Char(' ') + in.ScreenEdit + QStringLiteral(" L/cm"), in.CalLCMREs,
         QStringLiteral("\u00B1 1")},
    };
    // The brand row appears only when the brand panel is visible. Its range is empty, so the range
    // column is skipped for it.
    if (in.BrandPanel) rows.push_back({in.BrTitleLabel, in.BRLabel, QString()});
    int y = 120;
    for (const Row& r : rows) {
        c.textOut(24, y, r.a);
        c.textOut(150, y, r.b);
        if (!r.range.isEmpty()) c.textOut(200, y, r.range);
        y += 12;
    }
    // Rows are 12 apart from y = 120, and the picture follows three blank rows. With three rows
    // the picture starts at 156 + 36 = 192; with the brand row, at 204.
    y += 3 * 12;
    if (!in.picture.isNull()) c.drawImage(QRectF(24, y, 320, 256), in.picture);
    // The seal is drawn at 135 × 85, exactly half its 270 × 170 size, so its proportions stay the
    // same.
    if (sealGranted(in)) c.drawImage(QRectF(380, 500, 135, 85), calibrationSeal());
}

} // namespace taviron

namespace taviron {

TCalRepFrm::Outcome TCalRepFrm::CreatePDF(const CalCertificateInput& in, const QDateTime& now,
                                          ProgressSink* sink) {
    // The serial becomes part of the file name, so an invalid one returns an Outcome carrying only
    // the error, and nothing is written.
    if (!in.serialValid) {
        Outcome out;
        out.error = QStringLiteral("Invalid serial number \"%1\": only letters, digits, \"-\" and "
                                   "\"_\" may name the certificate.")
                        .arg(in.SerialEdit);
        return out;
    }
    return writeDocument(
        now, QStringLiteral("CALReports"), in.SerialEdit + QLatin1Char('_'), brandLogo(in.BrandGrp),
        [&](ReportCanvas& c, const QString& font) { drawCalibrationCertificate(c, font, in); },
        sink);
}

} // namespace taviron
