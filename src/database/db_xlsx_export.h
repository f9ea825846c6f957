#pragma once
// Spreadsheet export of a measurement table: an .xlsx workbook written row by row (constant
// memory), one sheet per table named "LAMS", "PLATE", "STRUCTURE" or "FILM"; past the sheet's
// last row the rows go on in "LAMS 2", "LAMS 3", ...

#include <QString>

#include <functional>
#include <vector>

#include "database/database_store.h"

namespace taviron {

// Sheet name of a table.
QString xlsxSheetName(DbTable t);

// Data rows per sheet below the header row (the format's row limit less one).
constexpr int XlsxRowsPerSheet = 1048575;

// Writes the rows with these IDs, in this order, from A1: a header row (every column but "ID",
// Arial bold 10 pt), then one row per record (Arial 10 pt): "DateTime" as a date cell, integer
// and value columns as numbers (a value that is no number as its text), texts as strings and
// never as formulas, "Image" empty. Column widths follow the data. The workbook is written
// beside the target and renamed over it: a failure keeps the old file. rowsPerSheet exists for
// the tests of the sheet change.
DbError SaveToXlsx(const QString& Filename, DatabaseStore& store, DbTable mytable,
                   const std::vector<qint64>& ids,
                   const std::function<void(int done, int total)>& progress = {},
                   int rowsPerSheet = XlsxRowsPerSheet);

} // namespace taviron
