#pragma once
// A measurement report gathered from the workbench alone (the command-line tool and the
// benchmark): label texts from the result labels, captions from the language, the shown panels
// and the picture of rbmp at 1:1.

#include <QImage>

#include "reports/measurement_report.h"

namespace taviron {

class Language;
struct Workbench;

// Report kind of a page (PageIndex): LAMS 1, Plate 2, Structure 3, Film 4; 0 for other pages.
int reportIndexOfPage(int page);

// The picture of rbmp as the image view shows it at 1:1, with the overlay lines and the measured
// distances.
QImage reportPicture(const Workbench& wb);

// The report of the workbench's current measurement; the job fields are left to the caller.
// The label lookup reads the workbench, which must outlive the report.
MeasurementReport workbenchReport(const Workbench& wb, const Language* lang,
                                  const QString& tolerance, int brand, const QString& serialNo);

} // namespace taviron
