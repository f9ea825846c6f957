#pragma once
// The calibration certificate of the calibration page: the brand's title and logo, the serial
// line, the sharpness, scale and ruling rows with their ranges, the picture of the target and,
// when all three checks pass, the seal.

#include <QImage>
#include <QString>

#include "measure/calibration.h"
#include "reports/measurement_report.h"

namespace taviron {

// What the certificate prints, as the calibration page shows it.
struct CalCertificateInput {
    // Captions of the page's labels.
    QString SharpnesLabel, Sharplabel, PPILabel, PPIValLabel, ScrLabel, CalLCMREs, BrTitleLabel,
        BRLabel;
    QString ScreenEdit;
    // The title and the serial number's caption in the operator's language.
    QString title = QStringLiteral("Calibration Certification");
    QString serialCaption = QStringLiteral("Serial Number:");
    QString SerialEdit; // padded; the file name part
    bool serialValid = false;
    bool BrandPanel = false; // the brightness row is shown
    int BrandGrp = 0;
    double Maxsharp = 0, ActSharp = 0, PixelperInch = 0;
    QImage picture; // the image view's picture at 1:1
};

// The input from the page's sheet (the captions of the sheet; the window puts its own labels'
// texts over them) and the picture.
CalCertificateInput calCertificateInput(const CalibrationSheet& sheet, const QImage& picture);

// The three checks of the seal: sharpness difference below 30, scale strictly inside
// 41500 .. 43500, and target ruling and measured ruling both numbers at most 1 apart.
bool sealGranted(const CalCertificateInput& in);

// The seal picture (270 x 170).
QImage calibrationSeal();

// The body of the certificate.
void drawCalibrationCertificate(ReportCanvas& c, const QString& font,
                                const CalCertificateInput& in);

} // namespace taviron
