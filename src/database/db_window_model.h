#pragma once
// The model behind the database window: the measurement types of each page, the filter the
// window's controls select, the grid model over a table, the plot points and the text export.
// Nothing here needs a window; the database report walks the same filter and order.

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "database/database_store.h"

namespace taviron {

// --- pages and types

// The first measurement type of a page (MASK 1, PLATE 5, STRUCTURE 10, FILM 13).
int pageBaseType(DbTable t);
// Entries of the type lists of a page; FILM also lists its line width (type 16).
int pageTypeCount(DbTable t);
// The stored type name of an entry ("" outside the page's entries).
QString pageTypeName(DbTable t, int entry);
// The page caption ("MASK", "PLATE", "STRUCTURE", "FILM").
QString pageCaption(DbTable t);

// The entry of the type of the table's newest row, where the type lists start so that a first
// plot shows something; 0 for an empty table or on a read error.
int newestTypeEntry(DatabaseStore& store, DbTable t);

// --- filter

// What the filter panel holds.
struct DbWindowCriteria {
    QDate from{2017, 1, 1}, to; // whole days
    QString job = QStringLiteral("%"), plate = QStringLiteral("%"), user = QStringLiteral("%");
    bool showAll = false;
};

// The criteria as bound values: from the start of `from` up to the end of `to` (the last
// millisecond before the next day), the three patterns as LIKE patterns, and the chosen types.
// With showAll only the types select.
DbFilter makeDbFilter(const DbWindowCriteria& c, const QStringList& types);

// --- plot

enum class PlotRoutine {
    MaskData,
    MaskWSIData,
    MaskMGData,
    MaskLineData,
    PlateData,
    PlateLine,
    StructData,
    StructMG,
    FilmData,
    FilmLine,
};
PlotRoutine plotRoutineFor(DbTable t, int entry);

struct PlotSeriesData {
    bool used = false;
    QString title;
    std::vector<QPointF> points;
    std::vector<qint64> ids; // the row of each point
};

// Series Index .. Index + 3 of the chart, relative to Index.
struct PlotData {
    std::array<PlotSeriesData, 4> series;
};

// Fills the series of one routine with the rows of type `alg` the filter selects, in "DateTime"
// order: X the time (milliseconds since the epoch) when byDate, else the row count 1, 2, ...
// measResult(i) gives the language text MEASRESULT i; unitMode 1 shows lengths in mil and the
// ruling in LPI.
DbError plotData(DatabaseStore& store, DbTable t, const DbFilter& f, PlotRoutine r,
                 const QString& alg, bool byDate, int unitMode,
                 const std::function<QString(int)>& measResult, PlotData& out);

// --- chart axes

// Range of a value axis over data from lo to hi: the data padded by 5 % of its spread, and never
// narrower than a tenth of the values' size (at least 1), so that a difference of hundredths on a
// value of 60 is not drawn as a full-height step.
struct ValueAxisRange {
    double min = 0, max = 1;
};
ValueAxisRange valueAxisRange(double lo, double hi);

// The time axis over points from loMs to hiMs (milliseconds since the epoch) with `ticks`
// labels: the range padded a little, and a label format fine enough that every tick reads
// differently (days, minutes or seconds).
struct TimeAxisRange {
    qint64 min = 0, max = 0;
    QString format;
};
TimeAxisRange timeAxisRange(qint64 loMs, qint64 hiMs, int ticks);

// --- grid model

// A table of the store as a grid: the ordered ID list of the filter, rows read by ID in pages
// into a small cache, never the picture ("Image" shows "(PNG)"). Edits are held for the current
// row and written on post.
class DbGridModel : public QAbstractTableModel {
public:
    static constexpr int PageSize = 200;
    static constexpr int CachedPages = 8;

    DbGridModel(DatabaseStore& store, DbTable t, QObject* parent = nullptr);

    DbTable table() const { return table_; }
    // The columns shown: the table's columns ("ID" first) and "Image" last.
    const QStringList& columnNames() const { return columns_; }
    int imageColumn() const { return int(columns_.size()) - 1; }

    // Changes the filter (filtered false: all rows) and reloads the ID list.
    DbError setFilter(const DbFilter& f, bool filtered);
    // Orders by a column name ("" = by ID) and reloads.
    DbError setOrder(const QString& column);
    // Reloads the ID list (keeps the filter and order).
    DbError refresh();

    // The current filter and order, as the database report reads them.
    const DbFilter& filter() const { return filter_; }
    bool filtered() const { return filtered_; }
    const QString& orderColumn() const { return order_; }
    const std::vector<qint64>& ids() const { return ids_; }
    int rowOfId(qint64 id) const;
    qint64 idAt(int row) const;
    // Pages read from the store since the last reload (tests).
    int pagesRead() const { return pagesRead_; }

    // The current row: leaving a row with held edits posts them first.
    DbError setCurrentRow(int row);
    int currentRow() const { return current_; }
    bool hasPendingEdits() const { return !pending_.empty(); }
    DbError post();
    void cancel();
    DbError deleteRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The stored value of a cell (DateTime as its stored text); reads its page when needed.
    QVariant storedValue(int row, int column) const;

private:
    DbError reload();
    const std::vector<QVariant>* rowData(int row) const;

    DatabaseStore& store_;
    DbTable table_;
    QStringList columns_;     // shown columns
    QStringList readColumns_; // the columns read (without "ID" and "Image")
    DbFilter filter_;
    bool filtered_ = false;
    QString order_;
    std::vector<qint64> ids_;
    mutable QHash<int, std::vector<std::vector<QVariant>>> pages_;
    mutable std::vector<int> pageOrder_;
    mutable int pagesRead_ = 0;
    int current_ = -1;
    std::map<int, QVariant> pending_; // column -> new value of the current row
};

// --- text export

// Writes the rows with these IDs (in this order) as tab-separated UTF-8 text with a byte-order
// mark and CR LF line ends: a header with every column but "ID", each cell followed by a tab.
// Integers as integers, times in the locale's short date and long time, "Image" empty, value
// columns as numbers with two decimals, texts as stored (tab, CR and LF become blanks). The
// file is written beside the target and renamed: a failure keeps the old file.
DbError SaveToTxT(const QString& Filename, DatabaseStore& store, DbTable mytable,
                  const std::vector<qint64>& ids, const QLocale& locale = QLocale(),
                  const std::function<void(int done, int total)>& progress = {});

// The text of a stored cell in the export.
QString exportCellText(const ColumnDef& c, const QVariant& v, const QLocale& locale);

} // namespace taviron
