// Queries of the database window, the exports and the backup: filters, ordered ID lists, page
// reads, streaming, one-cell edits, deletes, the backup row and the sorting indexes.

#include <QHash>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include "database/database_store.h"
#include "database/db_dialect.h"

namespace taviron {

namespace {

DbError notOpen() {
    return DbError::other(QStringLiteral("No database is open."));
}

DbError unknownColumn(DbTable t, const QString& c) {
    return DbError::other(
        QStringLiteral("The table \"%1\" has no column \"%2\".").arg(tableName(t), c));
}

// A value bound for a column: times as their stored text.
QVariant bindFor(const ColumnDef& c, const QVariant& v) {
    // DateTime values are bound as the text from dateTimeText, the same form as the stored rows. A
    // null text or value column becomes the empty text; any other value passes unchanged.
    if (c.kind == ColumnKind::DateTime && v.metaType().id() == QMetaType::QDateTime)
        return dateTimeText(v.toDateTime());
    // Texts are stored never NULL: an empty edit is the empty text.
    if ((c.kind == ColumnKind::Text || c.kind == ColumnKind::Value) &&
        (v.isNull() || v.metaType().id() == QMetaType::QString) && v.toString().isNull())
        return QStringLiteral("");
    return v;
}

} // namespace

// Builds the WHERE part, with binds in the same order as its placeholders. from and to are
// inclusive and after is exclusive. Each non-empty pattern goes through the dialect's like
// operator, and the measurement types become an IN list. E.g. from set, job "A%" and types {"X"}
// give " WHERE DateTime >= ? AND JOBID like ? AND Algorithm IN (?)", with driver-quoted names and
// binds [from text, "A%", "X"]. No filter gives an empty sql.
DbError DatabaseStore::whereClause(DbTable t, const DbFilter& f, QString& sql,
                                   QVariantList& binds) const {
    Q_UNUSED(t);
    const QSqlDriver* drv = connection().driver();
    auto col = [&](const char* n) {
        return drv->escapeIdentifier(QString::fromLatin1(n), QSqlDriver::FieldName);
    };
    QStringList parts;
    if (f.from.isValid()) {
        parts << col("DateTime") + QStringLiteral(" >= ?");
        binds << dateTimeText(f.from);
    }
    if (f.to.isValid()) {
        parts << col("DateTime") + QStringLiteral(" <= ?");
        binds << dateTimeText(f.to);
    }
    if (f.after.isValid()) {
        parts << col("DateTime") + QStringLiteral(" > ?");
        binds << dateTimeText(f.after);
    }
    const std::pair<const char*, const QString*> patterns[] = {
        {"JOBID", &f.job}, {"Plate", &f.plate}, {"Operator", &f.user}};
    for (const auto& [name, pattern] : patterns) {
        if (pattern->isEmpty()) continue;
        parts << col(name) + QLatin1Char(' ') + QString::fromLatin1(dialect_->like) +
                     QStringLiteral(" ?");
        binds << *pattern;
    }
    // More than two types is refused before sql is written, but binds may already hold the date
    // and pattern values.
    if (f.types.size() > 2)
        return DbError::other(QStringLiteral("At most two measurement types can be chosen."));
    if (!f.types.isEmpty()) {
        QStringList marks;
        for (const QString& ty : f.types) {
            marks << QStringLiteral("?");
            binds << ty;
        }
        parts << col("Algorithm") + QStringLiteral(" IN (") + marks.join(", ") + QLatin1Char(')');
    }
    sql = parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(" AND ");
    return {};
}

// Lists the IDs that pass the filter, sorted by the chosen column and then by ID in the same
// direction, so rows with equal values keep a fixed order between reads. An empty orderBy sorts by
// ID alone.
DbError DatabaseStore::listIds(DbTable t, const DbFilter& f, const QString& orderBy,
                               bool descending, std::vector<qint64>& ids) {
    if (!open_) return notOpen();
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    const QString id = drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName);
    QString order = id;
    if (!orderBy.isEmpty()) {
        const ColumnDef* c = findColumn(t, orderBy);
        if (!c) return unknownColumn(t, orderBy);
        const QString q = drv->escapeIdentifier(c->name, QSqlDriver::FieldName);
        // Value columns sort through the dialect's number expression instead of their stored text.
        order = c->kind == ColumnKind::Value ? dialect_->number(q) : q;
    }
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    QString where;
    QVariantList binds;
    if (DbError e = whereClause(t, f, where, binds)) return e;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!dbRun(q,
               QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4%5, %1%5")
                   .arg(id, drv->escapeIdentifier(tableName(t), QSqlDriver::TableName), where,
                        order, dir),
               binds))
        return DbError::other(sqlErrorText(q.lastError()));
    std::vector<qint64> out;
    while (q.next())
        out.push_back(q.value(0).toLongLong());
    // ids is replaced only after the whole result is read; on any error it keeps its old contents.
    ids = std::move(out);
    return {};
}

// Appends one select expression per column after checking that the table knows the column. The
// first unknown column ends with an error, and the expressions of earlier columns stay appended.
DbError DatabaseStore::selectExprs(DbTable t, const QStringList& columns,
                                   QStringList& exprs) const {
    for (const QString& c : columns) {
        if (!findColumn(t, c)) return unknownColumn(t, c);
        exprs << selectExpr(t, c);
    }
    return {};
}

// Calls row once per result row with one vector reused across rows, so the callback must copy what
// it keeps; returning false stops early. An error that ended next() is reported after the loop.
DbError streamQuery(QSqlQuery& q, const std::function<bool(const std::vector<QVariant>&)>& row) {
    const int n = q.record().count();
    std::vector<QVariant> values(static_cast<size_t>(n));
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            values[size_t(i)] = q.value(i);
        if (!row(values)) break;
    }
    if (q.lastError().isValid()) return DbError::other(sqlErrorText(q.lastError()));
    return {};
}

// Reads the chosen columns for the given IDs with at most 500 placeholders per statement, e.g.
// 1200 IDs run queries of 500, 500 and 200. The first expression is the ID, used in the WHERE and
// as the hash key; rows come back in the order of ids, each without the ID.
DbError DatabaseStore::readRows(DbTable t, const std::vector<qint64>& ids,
                                const QStringList& columns,
                                std::vector<std::vector<QVariant>>& rows) {
    if (!open_) return notOpen();
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    QStringList exprs{drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName)};
    if (DbError e = selectExprs(t, columns, exprs)) return e;
    QHash<qint64, std::vector<QVariant>> found;
    constexpr size_t Chunk = 500;
    for (size_t at = 0; at < ids.size(); at += Chunk) {
        const size_t n = std::min(Chunk, ids.size() - at);
        QStringList marks;
        QVariantList binds;
        for (size_t i = 0; i < n; ++i) {
            marks << QStringLiteral("?");
            binds << ids[at + i];
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!dbRun(q,
                   QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                       .arg(exprs.join(", "),
                            drv->escapeIdentifier(tableName(t), QSqlDriver::TableName),
                            exprs.first(), marks.join(", ")),
                   binds))
            return DbError::other(sqlErrorText(q.lastError()));
        while (q.next()) {
            std::vector<QVariant> row;
            for (int i = 1; i < exprs.size(); ++i)
                row.push_back(q.value(i));
            found.insert(q.value(0).toLongLong(), std::move(row));
        }
    }
    // IDs with no row found are dropped, so rows can be shorter than ids.
    std::vector<std::vector<QVariant>> out;
    out.reserve(ids.size());
    for (qint64 id : ids) {
        auto it = found.find(id);
        if (it == found.end()) continue; // deleted meanwhile by another station
        out.push_back(std::move(*it));
    }
    rows = std::move(out);
    return {};
}

// Streams every filtered row to the callback in order of DateTime, then ID; with no column chosen
// it refuses rather than build an empty select list.
DbError DatabaseStore::streamRows(DbTable t, const DbFilter& f, const QStringList& columns,
                                  const std::function<bool(const std::vector<QVariant>&)>& row) {
    if (!open_) return notOpen();
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    QStringList exprs;
    if (DbError e = selectExprs(t, columns, exprs)) return e;
    if (exprs.isEmpty()) return DbError::other(QStringLiteral("No column chosen."));
    QString where;
    QVariantList binds;
    if (DbError e = whereClause(t, f, where, binds)) return e;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!dbRun(q,
               QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4, %5")
                   .arg(exprs.join(", "),
                        drv->escapeIdentifier(tableName(t), QSqlDriver::TableName), where,
                        drv->escapeIdentifier(QStringLiteral("DateTime"), QSqlDriver::FieldName),
                        drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName)),
               binds))
        return DbError::other(sqlErrorText(q.lastError()));
    return streamQuery(q, row);
}

// Writes one cell only while it still holds old, compared through the dialect's isSame operator,
// so a change made elsewhere in the meantime is detected, not overwritten. The ID column cannot be
// edited.
DbError DatabaseStore::updateCell(DbTable t, qint64 id, const QString& column, const QVariant& old,
                                  const QVariant& value) {
    if (!open_) return notOpen();
    const ColumnDef* c = findColumn(t, column);
    if (!c || c->kind == ColumnKind::Id) return unknownColumn(t, column);
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    const QString table = drv->escapeIdentifier(tableName(t), QSqlDriver::TableName);
    const QString idCol = drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName);
    const QString col = drv->escapeIdentifier(c->name, QSqlDriver::FieldName);
    QSqlQuery q(db);
    if (!dbRun(q,
               QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 %4 ?")
                   .arg(table, col, idCol, QString::fromLatin1(dialect_->isSame)),
               {bindFor(*c, value), id, bindFor(*c, old)}))
        return HandleMultiUserError(dialect_->engine, q.lastError());
    if (q.numRowsAffected() > 0) return {};
    // No row took the change: it was changed or deleted by another station.
    QSqlQuery e(db);
    // The existence lookup tells the two cases apart: found gives RowChanged, missing gives
    // RowDeleted.
    if (!dbRun(e, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, idCol), {id}))
        return HandleMultiUserError(dialect_->engine, e.lastError());
    if (e.next()) return {DbError::RowChanged, {}};
    return {DbError::RowDeleted, {}};
}

// Deletes the row and its picture in one transaction; each failure rolls back before returning.
DbError DatabaseStore::deleteRow(DbTable t, qint64 id) {
    if (!open_) return notOpen();
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    const QString idCol = drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName);
    if (DbError e = beginWrite()) return e;
    QSqlQuery q(db);
    if (!dbRun(q,
               QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                   .arg(drv->escapeIdentifier(tableName(t), QSqlDriver::TableName), idCol),
               {id})) {
        const DbError e = HandleMultiUserError(dialect_->engine, q.lastError());
        rollback();
        return e;
    }
    // Nothing deleted means the row was already gone; the transaction is rolled back and
    // RowDeleted is reported.
    if (q.numRowsAffected() <= 0) {
        rollback();
        return {DbError::RowDeleted, {}};
    }
    // The picture delete's affected count is not checked, so a row without a picture still
    // commits.
    if (!dbRun(q,
               QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                   .arg(drv->escapeIdentifier(imageTableName(t), QSqlDriver::TableName), idCol),
               {id})) {
        const DbError e = HandleMultiUserError(dialect_->engine, q.lastError());
        rollback();
        return e;
    }
    return commit();
}

// Reads the lowest-ID row of BACKUP; time columns are selected through the dialect's dateText and
// parsed back. Value indexes 0 to 5 follow the order of backupColumns(), which must stay DIR,
// Time, Mask, Plate, Structure, Film.
DbError DatabaseStore::readBackup(BackupRow& out) {
    if (!open_) return notOpen();
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    QStringList exprs;
    for (const ColumnDef& c : backupColumns()) {
        const QString q = drv->escapeIdentifier(c.name, QSqlDriver::FieldName);
        exprs << (c.kind == ColumnKind::DateTime ? dialect_->dateText(q) : q);
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!dbRun(q, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT 1")
                      .arg(exprs.join(", "),
                           drv->escapeIdentifier(QStringLiteral("BACKUP"), QSqlDriver::TableName),
                           drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName))))
        return DbError::other(sqlErrorText(q.lastError()));
    if (!q.next()) return DbError::other(QStringLiteral("The backup settings row is missing."));
    BackupRow r;
    r.DIR = q.value(0).toString();
    r.Time = q.value(1).toInt();
    r.Mask = dateTimeFromText(q.value(2).toString());
    r.Plate = dateTimeFromText(q.value(3).toString());
    r.Structure = dateTimeFromText(q.value(4).toString());
    r.Film = dateTimeFromText(q.value(5).toString());
    // out is written only when the row was read.
    out = r;
    return {};
}

// Updates the same lowest-ID row that readBackup reads, with binds in the order of
// backupColumns(). An invalid time is stored as a typed null text, and DIR is cut to its first 255
// characters.
DbError DatabaseStore::writeBackup(const BackupRow& row) {
    if (!open_) return notOpen();
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    QStringList sets;
    for (const ColumnDef& c : backupColumns())
        sets << drv->escapeIdentifier(c.name, QSqlDriver::FieldName) + QStringLiteral(" = ?");
    auto when = [](const QDateTime& dt) {
        return dt.isValid() ? QVariant(dateTimeText(dt)) : QVariant(QMetaType(QMetaType::QString));
    };
    const QString table = drv->escapeIdentifier(QStringLiteral("BACKUP"), QSqlDriver::TableName);
    const QString id = drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName);
    QSqlQuery q(db);
    if (!dbRun(q,
               QStringLiteral("UPDATE %1 SET %2 WHERE %3 = (SELECT MIN(%3) FROM %1)")
                   .arg(table, sets.join(", "), id),
               {row.DIR.left(255), row.Time, when(row.Mask), when(row.Plate), when(row.Structure),
                when(row.Film)}))
        return HandleMultiUserError(dialect_->engine, q.lastError());
    // No affected row means BACKUP is empty; the row is never created here.
    if (q.numRowsAffected() <= 0)
        return DbError::other(QStringLiteral("The backup settings row is missing."));
    return {};
}

// Creates an index named table_column, descending when the lowest bit of options is set; an index
// of that name already present makes this do nothing. Value columns are indexed on the same number
// expression that listIds sorts by.
DbError DatabaseStore::CreateIndex(DbTable t, const QString& IName, int options) {
    if (!open_) return notOpen();
    const ColumnDef* c = findColumn(t, IName);
    if (!c) return unknownColumn(t, IName);
    if (IndexExists(t, IName)) return {};
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    const QString col = drv->escapeIdentifier(c->name, QSqlDriver::FieldName);
    const QString expr =
        c->kind == ColumnKind::Value ? QStringLiteral("(%1)").arg(dialect_->number(col)) : col;
    const QString dir = (options & 1) ? QStringLiteral(" DESC") : QString();
    QSqlQuery q(db);
    if (!dbRun(q, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3%4)")
                      .arg(drv->escapeIdentifier(tableName(t) + QLatin1Char('_') + c->name,
                                                 QSqlDriver::TableName),
                           drv->escapeIdentifier(tableName(t), QSqlDriver::TableName), expr, dir)))
        return HandleMultiUserError(dialect_->engine, q.lastError());
    return {};
}

// Looks the index name up in the engine's catalog: sqlite_master on SQLite, pg_indexes in the
// current schema otherwise. A closed store or an unknown column gives false.
bool DatabaseStore::IndexExists(DbTable t, const QString& IName) {
    if (!open_ || !findColumn(t, IName)) return false;
    QSqlQuery q(connection());
    const QString name = tableName(t) + QLatin1Char('_') + IName;
    const bool ok =
        dialect_->engine == DbEngine::Sqlite
            ? dbRun(q,
                    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' "
                                   "AND tbl_name = ? AND name = ?"),
                    {tableName(t), name})
            : dbRun(q,
                    QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = "
                                   "current_schema() AND tablename = ? AND indexname = ?"),
                    {tableName(t), name});
    return ok && q.next();
}

} // namespace taviron
