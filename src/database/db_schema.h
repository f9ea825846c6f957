#pragma once
// The tables of the measurement database and how a measurement record maps onto their columns.
//
// "MASK", "PLATE", "SPLATE" and "FILM" hold one measurement per row: a hidden key "ID", the time
// of storing, the type name, the report path, the job data and the measured values as texts with
// their units (integers for counts and rounded lengths). The picture of a row lives in a
// companion table ("MASK_IMAGE", ...) keyed by the same "ID", so that filters scanning the rows
// never read the megabytes of the pictures. "BACKUP" holds the one row of the backup settings.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

#include "app/measurement.h"
#include "app/record_store.h"

namespace taviron {

// The four kinds of stored measurements.
enum class DbTable { Mask, Plate, Splate, Film };
constexpr int DbTableCount = 4;

// "MASK", "PLATE", "SPLATE", "FILM".
QString tableName(DbTable t);
// The table with that name (exact spelling); nullopt for any other text.
std::optional<DbTable> tableByName(const QString& name);
// Name of the companion table holding the pictures of a table ("MASK_IMAGE", ...).
QString imageTableName(DbTable t);

enum class ColumnKind {
    Id,       // the hidden key "ID"
    DateTime, // time of storing, milliseconds, local time
    Text,     // job data, type name, report path
    Value,    // a measured value as text with its unit ("12.35%")
    Integer,  // counts and rounded values
};

struct ColumnDef {
    QString name;
    ColumnKind kind;
};

// Columns of a measurement table in their order, "ID" first ("Image" lives apart).
const std::vector<ColumnDef>& tableColumns(DbTable t);
// The column of that name in the table (exact spelling); nullptr for any other text. Every
// identifier that reaches SQL is taken from here, never from outside input.
const ColumnDef* findColumn(DbTable t, const QString& name);

// Columns of "BACKUP" (besides its fixed key "ID").
const std::vector<ColumnDef>& backupColumns();

// The job data and values of a record as the table's columns ("ID" and "DateTime" left out).
// Values are texts of five significant digits and two decimals with their unit; integers are
// rounded halves to even; a value that is no finite number stores "NAN" (texts) or 0 (integers).
std::vector<std::pair<QString, QVariant>>
recordColumns(DbTable t, const TMessung& mess, const QString& pdfPath, const TJobDesc& job);

// Reads a record back from the columns of a row (by column name): the type from "Algorithm"
// (MT_NONE when it names no type), each value through the number reader that drops the unit.
void recordFromColumns(DbTable t, const std::vector<std::pair<QString, QVariant>>& row,
                       TMessung& mess, QString& pdfPath, TJobDesc& job);

// The type whose display name equals the text, among the first 18 names; MT_NONE otherwise.
MType typeFromName(const QString& name);

// Integer stored for a length or tolerance: rounded halves to even, 0 for no finite number,
// limited to the 32-bit range.
qint64 roundedInt(double v);

// Text of a stored time ("yyyy-MM-ddTHH:mm:ss.zzz", local time) and back.
QString dateTimeText(const QDateTime& dt);
QDateTime dateTimeFromText(const QString& text);

// Schema version kept in the database; raised whenever the upgrade adds something.
constexpr int SchemaVersion = 1;
// Marks a database file as ours.
constexpr int ApplicationId = 0x54415652;

} // namespace taviron
