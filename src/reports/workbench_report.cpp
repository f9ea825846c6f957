/*
 * Turns the workbench's current state into a MeasurementReport: the page gives the report kind,
 * rbmp and its overlays the picture, and labels, panels and language sections the texts. Job
 * fields stay empty for the caller.
 */
#include "reports/workbench_report.h"

#include <QPainter>

#include "app/result_captions.h"
#include "app/view_ruler.h"
#include "app/view_startup.h"
#include "app/workbench.h"
#include "config/language.h"
#include "config/language_ids.h"

namespace taviron {

int reportIndexOfPage(int page) {
    switch (page) {
    case PG_LAMS:
        return RI_LAMS;
    case PG_PLATE:
        return RI_PLATE;
    case PG_STRUCTURE:
        return RI_STRUCTURE;
    case PG_FILM:
        return RI_FILM;
    default:
        return 0;
    }
}

QImage reportPicture(const Workbench& wb) {
    const Plane& p = wb.rbmp;
    // An empty plane gives a null image.
    if (p.empty()) return {};
    // The wrapper reads the plane's bytes through its stride without copying; the converted RGB32
    // image is the separate copy that the painter draws on and that is returned.
    const QImage wrap(p.data(), p.width(), p.height(), qsizetype(p.stride()),
                      QImage::Format_BGR888);
    QImage img = wrap.convertToFormat(QImage::Format_RGB32);
    // A painter is opened only when there are lines or rulers to draw.
    if (!wb.overlayLines.empty() || !wb.rulers.empty()) {
        QPainter painter(&img);
        for (const OverlayLine& l : wb.overlayLines) {
            painter.setPen(QPen(QColor::fromRgb(l.rgb), l.width));
            painter.drawLine(QPointF(l.x0, l.y0), QPointF(l.x1, l.y1));
        }
        for (const DistanceRuler& r : wb.rulers)
            drawDistanceRuler(painter, r, 1);
    }
    return img;
}

MeasurementReport workbenchReport(const Workbench& wb, const Language* lang,
                                  const QString& tolerance, int brand, const QString& serialNo) {
    MeasurementReport r;
    r.Index = reportIndexOfPage(wb.page);
    r.picture = reportPicture(wb);
    r.MESSTYPE = wb.MESSTYPE;
    // The lambda holds a reference to wb; a workbench label text takes precedence over the
    // language caption.
    r.label = [&wb, lang](std::string_view name) {
        if (wb.labels.contains(name)) return QString::fromStdString(wb.labels.text(name));
        return resultCaption(name, lang);
    };
    r.panelShown = [&wb](std::string_view name) { return wb.panels.isShown(name); };
    r.maskValues = wb.panels.MaskValues;
    r.tolerance = tolerance;
    r.productName = productName(brand);
    r.serialNo = serialNo;
    const QString section = QString::fromLatin1(lang::FRMREPORT);
    // With no language, or without the section, the captions keep their defaults.
    if (lang && lang->hasSection(section)) {
        r.jobIdCaption = lang->text(section, lang::frmreport::JobId);
        r.plateCaption = lang->text(section, lang::frmreport::Plate);
        r.operatorCaption = lang->text(section, lang::frmreport::Operator);
    }
    const QString other = QString::fromLatin1(lang::FRMOTHER);
    if (lang && lang->hasSection(other)) {
        r.reportTitle = lang->text(other, lang::frmother::ReportTitle);
        r.serialCaption = lang->text(other, lang::frmother::SerialNumber);
    }
    return r;
}

} // namespace taviron
