#pragma once
// The statistics report of the LAMS, Plate and Structure pages: the head lines with the job data,
// the picture, the value table of the page, the grid of means and deviations and one line per
// collected record.

#include <QString>

#include "app/statistics.h"
#include "app/units.h"
#include "reports/measurement_report.h"

namespace taviron {

// Index of the statistics report kinds.
enum StatReportIndex : int { RI_STAT_LAMS = 5, RI_STAT_PLATE = 6, RI_STAT_STRUCTURE = 7 };

// Page (PG_LAMS, PG_PLATE, PG_STRUCTURE) of a statistics report kind; PG_NONE else.
int statReportPage(int index);

struct StatReportInput {
    int Index = RI_STAT_LAMS;
    // The page as the measurement report sees it (labels, panels, picture, job data); its Index
    // is the measurement report kind of the page (1..3).
    MeasurementReport page;
    StatGrid grid;            // the page's grid texts
    MType MESSTYPE = MT_NONE; // the main window's current type
    Units units;
};

// Whether the mean record of the list belongs to the report's page (and is worth storing).
bool statRecordBelongs(const Statistics& s, int index);

// The body of the statistics report.
void drawStatisticsReport(ReportCanvas& c, const QString& font, const StatReportInput& in,
                          const Statistics& stats);

} // namespace taviron
