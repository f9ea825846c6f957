#include "database/db_window_model.h"

#include <algorithm>
#include <cmath>

#include "app/value_text.h"

namespace taviron {

// --- pages and types

int pageBaseType(DbTable t) {
    switch (t) {
    case DbTable::Mask:
        return MT_LAMSWSI;
    case DbTable::Plate:
        return MT_PLATEDOT;
    case DbTable::Splate:
        return MT_PLATEWSI;
    case DbTable::Film:
        break;
    }
    return MT_FILMDOT;
}

int pageTypeCount(DbTable t) {
    switch (t) {
    case DbTable::Mask:
        return 4;
    case DbTable::Plate:
        return 5;
    case DbTable::Splate:
        return 3;
    case DbTable::Film:
        break;
    }
    return 4; // the film page stores its line width too
}

QString pageTypeName(DbTable t, int entry) {
    if (entry < 0 || entry >= pageTypeCount(t)) return {};
    const std::string_view n = MTYPENAMES[size_t(pageBaseType(t) + entry)];
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

QString pageCaption(DbTable t) {
    return t == DbTable::Splate ? QStringLiteral("STRUCTURE") : tableName(t);
}

// --- filter

DbFilter makeDbFilter(const DbWindowCriteria& c, const QStringList& types) {
    DbFilter f;
    f.types = types;
    if (c.showAll) return f;
    if (c.from.isValid()) f.from = c.from.startOfDay();
    if (c.to.isValid()) f.to = c.to.addDays(1).startOfDay().addMSecs(-1);
    f.job = c.job.isEmpty() ? QStringLiteral("%") : c.job;
    f.plate = c.plate.isEmpty() ? QStringLiteral("%") : c.plate;
    f.user = c.user.isEmpty() ? QStringLiteral("%") : c.user;
    return f;
}

// --- plot

PlotRoutine plotRoutineFor(DbTable t, int entry) {
    switch (t) {
    case DbTable::Mask: {
        static constexpr PlotRoutine r[] = {PlotRoutine::MaskWSIData, PlotRoutine::MaskMGData,
                                            PlotRoutine::MaskData, PlotRoutine::MaskLineData};
        return r[std::clamp(entry, 0, 3)];
    }
    case DbTable::Plate:
        return entry == 4 ? PlotRoutine::PlateLine : PlotRoutine::PlateData;
    case DbTable::Splate:
        return entry == 2 ? PlotRoutine::StructMG : PlotRoutine::StructData;
    case DbTable::Film:
        break;
    }
    return entry == 3 ? PlotRoutine::FilmLine : PlotRoutine::FilmData;
}

namespace {

// Reads a stored time "yyyy-MM-ddTHH:mm:ss.zzz" quickly: the local-time conversion is looked up
// once per hour of a day (rows come in time order), the rest is arithmetic. Other texts go
// through the general reader.
class StoredTimeReader {
public:
    bool read(const QString& t, QDate& date, QTime& time) {
        if (t.size() == 23 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-') &&
            t[10] == QLatin1Char('T') && t[13] == QLatin1Char(':') && t[16] == QLatin1Char(':') &&
            t[19] == QLatin1Char('.')) {
            int v[7] = {};
            const int at[7][2] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 3}};
            for (int k = 0; k < 7; ++k)
                for (int i = 0; i < at[k][1]; ++i) {
                    const QChar c = t[at[k][0] + i];
                    if (!c.isDigit()) return slow(t, date, time);
                    v[k] = v[k] * 10 + c.digitValue();
                }
            date = QDate(v[0], v[1], v[2]);
            time = QTime(v[3], v[4], v[5], v[6]);
            if (date.isValid() && time.isValid()) return true;
        }
        return slow(t, date, time);
    }
    // Milliseconds since the epoch of a stored local time; false for no valid time.
    bool msecs(const QString& t, qint64& out) {
        QDate d;
        QTime tm;
        if (!read(t, d, tm)) return false;
        if (d != hourDate_ || tm.hour() != hour_) {
            const QDateTime h(d, QTime(tm.hour(), 0));
            if (!h.isValid()) return false;
            hourDate_ = d;
            hour_ = tm.hour();
            hourMs_ = h.toMSecsSinceEpoch();
        }
        out = hourMs_ + (tm.minute() * 60 + tm.second()) * 1000 + tm.msec();
        return true;
    }

private:
    static bool slow(const QString& t, QDate& date, QTime& time) {
        const QDateTime dt = dateTimeFromText(t);
        if (!dt.isValid()) return false;
        date = dt.date();
        time = dt.time();
        return true;
    }
    QDate hourDate_;
    int hour_ = -1;
    qint64 hourMs_ = 0;
};

struct SeriesSpec {
    int slot;       // relative to Index
    QString column; // stored column
    QString title;
    double factor = 1; // multiplied
};

std::vector<SeriesSpec> seriesOf(PlotRoutine r, int unitMode,
                                 const std::function<QString(int)>& mr) {
    const bool mil = unitMode == 1;
    const SeriesSpec lcm{1, QStringLiteral("LCM"),
                         unitMode == 0 ? QStringLiteral("L/cm") : QStringLiteral("LPI"),
                         unitMode == 0 ? 1.0 : 2.54};
    const SeriesSpec width{0, QStringLiteral("LineWidth"),
                           mr(7) + (mil ? QStringLiteral(" mil") : QStringLiteral(" \u00B5m")),
                           mil ? 1 / 25.4 : 1.0};
    switch (r) {
    case PlotRoutine::MaskData:
    case PlotRoutine::PlateData:
    case PlotRoutine::FilmData:
        return {
            {0, QStringLiteral("DOTAREA"), mr(1)}, lcm, {2, QStringLiteral("EdgeFaktor"), mr(6)}};
    case PlotRoutine::MaskWSIData:
        return {{0, QStringLiteral("DOTAREA"), mr(1)}, lcm};
    case PlotRoutine::MaskMGData: {
        SeriesSpec w = width;
        w.slot = 1;
        return {{0, QStringLiteral("DOTAREA"), mr(20)},
                w,
                {3, QStringLiteral("LineTol"),
                 mil ? QStringLiteral("+/- mil") : QStringLiteral("+/- \u00B5m"),
                 mil ? 1 / 25.4 : 1.0}};
    }
    case PlotRoutine::MaskLineData:
    case PlotRoutine::PlateLine:
    case PlotRoutine::FilmLine:
        return {width};
    case PlotRoutine::StructData:
        return {{0, QStringLiteral("Structure"), mr(18)}};
    case PlotRoutine::StructMG:
        return {{0, QStringLiteral("Structure"), mr(18)},
                {1, QStringLiteral("Line Structure"), mr(19)}};
    }
    return {};
}

} // namespace

DbError plotData(DatabaseStore& store, DbTable t, const DbFilter& f, PlotRoutine r,
                 const QString& alg, bool byDate, int unitMode,
                 const std::function<QString(int)>& measResult, PlotData& out) {
    const auto specs = seriesOf(r, unitMode, measResult);
    PlotData d;
    QStringList cols{QStringLiteral("ID"), QStringLiteral("DateTime"), QStringLiteral("Algorithm")};
    for (const SeriesSpec& s : specs) {
        d.series[size_t(s.slot)].used = true;
        d.series[size_t(s.slot)].title = s.title;
        cols << s.column;
    }
    qint64 n = 0;
    StoredTimeReader times;
    const DbError e = store.streamRows(t, f, cols, [&](const std::vector<QVariant>& row) {
        if (row[2].toString() != alg) return true;
        ++n;
        qint64 ms = 0;
        if (byDate && !times.msecs(row[1].toString(), ms)) return true; // no time, no point
        const double x = byDate ? double(ms) : double(n);
        const qint64 id = row[0].toLongLong();
        for (size_t i = 0; i < specs.size(); ++i) {
            const double y = GetVal(row[3 + i].toString().toStdString()) * specs[i].factor;
            PlotSeriesData& s = d.series[size_t(specs[i].slot)];
            s.points.emplace_back(x, y);
            s.ids.push_back(id);
        }
        return true;
    });
    if (e) return e;
    out = std::move(d);
    return {};
}

// --- grid model

DbGridModel::DbGridModel(DatabaseStore& store, DbTable t, QObject* parent)
    : QAbstractTableModel(parent), store_(store), table_(t) {
    for (const ColumnDef& c : tableColumns(t)) {
        columns_ << c.name;
        if (c.kind != ColumnKind::Id) readColumns_ << c.name;
    }
    columns_ << QStringLiteral("Image");
}

DbError DbGridModel::reload() {
    std::vector<qint64> ids;
    DbError e;
    if (store_.isOpen())
        e = store_.listIds(table_, filtered_ ? filter_ : DbFilter{}, order_, false, ids);
    beginResetModel();
    if (!e) ids_ = std::move(ids);
    pages_.clear();
    pageOrder_.clear();
    pagesRead_ = 0;
    pending_.clear();
    current_ = -1;
    endResetModel();
    return e;
}

DbError DbGridModel::setFilter(const DbFilter& f, bool filtered) {
    filter_ = f;
    filtered_ = filtered;
    return reload();
}

DbError DbGridModel::setOrder(const QString& column) {
    if (!column.isEmpty() && !findColumn(table_, column))
        return DbError::other(QStringLiteral("The table \"%1\" cannot be sorted by \"%2\".")
                                  .arg(tableName(table_), column));
    if (!column.isEmpty())
        if (DbError e = store_.CreateIndex(table_, column, 0)) return e;
    order_ = column;
    return reload();
}

DbError DbGridModel::refresh() {
    return reload();
}

int DbGridModel::rowOfId(qint64 id) const {
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : int(it - ids_.begin());
}

qint64 DbGridModel::idAt(int row) const {
    return row >= 0 && size_t(row) < ids_.size() ? ids_[size_t(row)] : 0;
}

const std::vector<QVariant>* DbGridModel::rowData(int row) const {
    if (row < 0 || size_t(row) >= ids_.size()) return nullptr;
    const int page = row / PageSize;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        const size_t first = size_t(page) * PageSize;
        const size_t last = std::min(ids_.size(), first + PageSize);
        std::vector<qint64> ids(ids_.begin() + qsizetype(first), ids_.begin() + qsizetype(last));
        std::vector<std::vector<QVariant>> rows;
        const_cast<DatabaseStore&>(store_).readRows(table_, ids, readColumns_, rows);
        // A row deleted meanwhile by another station is missing from the answer: then the
        // rows are placed one by one so that every row keeps its position (it shows empty).
        std::vector<std::vector<QVariant>> placed;
        if (rows.size() == ids.size()) {
            placed = std::move(rows);
        } else {
            placed.resize(ids.size());
            for (size_t j = 0; j < ids.size(); ++j) {
                std::vector<std::vector<QVariant>> one;
                const_cast<DatabaseStore&>(store_).readRows(table_, {ids[j]}, readColumns_, one);
                if (!one.empty()) placed[j] = std::move(one.front());
            }
        }
        ++pagesRead_;
        pageOrder_.push_back(page);
        if (int(pageOrder_.size()) > CachedPages) {
            pages_.remove(pageOrder_.front());
            pageOrder_.erase(pageOrder_.begin());
        }
        it = pages_.insert(page, std::move(placed));
    }
    const auto& r = (*it)[size_t(row % PageSize)];
    return r.empty() ? nullptr : &r;
}

QVariant DbGridModel::storedValue(int row, int column) const {
    if (column == 0) return idAt(row);
    if (column <= 0 || column >= imageColumn()) return {};
    const auto* r = rowData(row);
    return r ? (*r)[size_t(column - 1)] : QVariant();
}

int DbGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ids_.size());
}

int DbGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DbGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const int c = index.column();
    if (c == imageColumn()) return QStringLiteral("(PNG)");
    if (index.row() == current_) {
        auto it = pending_.find(c);
        if (it != pending_.end()) return it->second;
    }
    const QVariant v = storedValue(index.row(), c);
    if (columns_[c] == QStringLiteral("DateTime"))
        return dateTimeFromText(v.toString()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v;
}

QVariant DbGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < columns_.size() ? columns_[section] : QVariant();
    return section + 1;
}

Qt::ItemFlags DbGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != 0 && index.column() != imageColumn())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DbGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const ColumnDef* c = findColumn(table_, columns_[index.column()]);
    if (!c) return false;
    QVariant v = value;
    if (c->kind == ColumnKind::Integer) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX) return false;
        v = n;
    } else if (c->kind == ColumnKind::DateTime) {
        const QDateTime dt = QDateTime::fromString(value.toString().trimmed(),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) return false;
        v = dt;
    } else {
        v = value.toString();
    }
    if (current_ != index.row())
        if (setCurrentRow(index.row())) return false;
    pending_[index.column()] = v;
    emit dataChanged(index, index);
    return true;
}

DbError DbGridModel::setCurrentRow(int row) {
    if (row == current_) return {};
    if (!pending_.empty())
        if (DbError e = post()) return e;
    current_ = row;
    return {};
}

DbError DbGridModel::post() {
    if (pending_.empty()) return {};
    const qint64 id = idAt(current_);
    const auto edits = std::move(pending_);
    pending_.clear();
    for (const auto& [col, value] : edits) {
        QVariant old = storedValue(current_, col);
        if (columns_[col] == QStringLiteral("DateTime")) old = dateTimeFromText(old.toString());
        const DbError e = store_.updateCell(table_, id, columns_[col], old, value);
        if (e) {
            if (e.needsRefresh()) reload();
            return e;
        }
    }
    // Read the row's page again.
    const int page = current_ / PageSize;
    pages_.remove(page);
    pageOrder_.erase(std::remove(pageOrder_.begin(), pageOrder_.end(), page), pageOrder_.end());
    emit dataChanged(index(current_, 0), index(current_, columnCount() - 1));
    return {};
}

void DbGridModel::cancel() {
    if (pending_.empty()) return;
    pending_.clear();
    if (current_ >= 0) emit dataChanged(index(current_, 0), index(current_, columnCount() - 1));
}

DbError DbGridModel::deleteRow(int row) {
    const qint64 id = idAt(row);
    if (!id) return DbError::other(QStringLiteral("No row is chosen."));
    if (row == current_) pending_.clear();
    const DbError e = store_.deleteRow(table_, id);
    const DbError r = reload();
    return e ? e : r;
}

// --- text export: db_text_export.cpp

} // namespace taviron

namespace taviron {

ValueAxisRange valueAxisRange(double lo, double hi) {
    if (!(lo <= hi)) return {};
    const double spread = hi - lo;
    const double minSpan = std::max(1.0, 0.1 * std::max(std::abs(lo), std::abs(hi)));
    const double span = std::max(spread * 1.1, minSpan);
    const double mid = (lo + hi) / 2;
    return {mid - span / 2, mid + span / 2};
}

TimeAxisRange timeAxisRange(qint64 loMs, qint64 hiMs, int ticks) {
    constexpr qint64 Second = 1000, Minute = 60 * Second, Day = 24 * 60 * Minute;
    ticks = std::max(ticks, 2);
    if (hiMs < loMs) std::swap(loMs, hiMs);
    // At least a second between two ticks; a little room beside the outer points.
    const qint64 pad = std::max<qint64>((hiMs - loMs) / 20, 30 * Second);
    TimeAxisRange r{loMs - pad, hiMs + pad, {}};
    const qint64 minSpan = (ticks - 1) * Second;
    if (r.max - r.min < minSpan) r.max = r.min + minSpan;
    const qint64 step = (r.max - r.min) / (ticks - 1);
    r.format = step >= Day      ? QStringLiteral("yyyy-MM-dd")
               : step >= Minute ? QStringLiteral("MM-dd HH:mm")
                                : QStringLiteral("HH:mm:ss");
    return r;
}

} // namespace taviron

namespace taviron {

int newestTypeEntry(DatabaseStore& store, DbTable t) {
    if (!store.isOpen()) return 0;
    std::vector<qint64> ids;
    if (store.listIds(t, DbFilter{}, QStringLiteral("DateTime"), true, ids) || ids.empty())
        return 0;
    std::vector<std::vector<QVariant>> rows;
    if (store.readRows(t, {ids.front()}, {QStringLiteral("Algorithm")}, rows) || rows.empty() ||
        rows.front().empty())
        return 0;
    const QString name = rows.front().front().toString();
    for (int i = 0; i < pageTypeCount(t); ++i)
        if (pageTypeName(t, i) == name) return i;
    return 0;
}

} // namespace taviron
