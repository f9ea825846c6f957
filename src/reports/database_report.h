#pragma once
// The database report: the filter of the database window, its chart, and the list of the rows of
// the active table in their current order, on as many pages as they need.

#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <map>
#include <vector>

#include "app/measurement.h"
#include "app/units.h"
#include "reports/measurement_report.h"

namespace taviron {

// Index of the database report.
constexpr int RI_DATABASE = 10;

// Pages of the database window, in order.
enum DbReportPage : int { DBP_MASK = 0, DBP_PLATE = 1, DBP_STRUCTURE = 2, DBP_FILM = 3 };

// One row of the active table: column name -> stored text, and its "DateTime".
struct DbReportRow {
    std::map<QString, QString> text;
    QDateTime dateTime;
};

struct DbReportInput {
    struct Filter {
        QString caption, value;
    };
    // From, To (dates as short-date text), job ID, plate, operator, algorithm.
    std::array<Filter, 6> filters;
    QImage chart; // the chart as it is shown; a null picture gives the frame alone
    int page = DBP_MASK;
    MType atype = MT_NONE; // selected type: the algorithm list's index + the page's base
    QString sizeTol;       // "SizeTol" of the table's current row
    std::vector<DbReportRow> rows;
    Units units;
    int brand = 0;
    // MEASRESULT texts of the language by entry number (missing: empty heading).
    std::map<int, QString> measResult;
    // Date part of the "DateTime" column (the system's short date format).
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
};

// Measurement type of the database window's page and algorithm list index.
MType dbReportType(int page, int algIndex);

// The body: title, filter rows, chart; then the list pages. Returns the number of list pages.
int drawDatabaseReport(ReportCanvas& c, const QString& font, const DbReportInput& in);

} // namespace taviron
