// Queries of the exports: runs of rows by ID for the text export, and the write transaction of
// the daily backup.

#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>

#include "database/database_store.h"
#include "database/db_dialect.h"

namespace taviron {

DbError DatabaseStore::streamIdRange(DbTable t, qint64 first, qint64 last,
                                     const QStringList& columns,
                                     const std::function<bool(const std::vector<QVariant>&)>& row) {
    if (!open_) return DbError::other(QStringLiteral("No database is open."));
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    const QString id = drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName);
    // ID always comes first in each row handed out, ahead of the chosen columns. selectExprs
    // appends the rest and refuses unknown names before any SQL is built.
    QStringList exprs{id};
    if (DbError e = selectExprs(t, columns, exprs)) return e;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Both bounds are inclusive and travel as bound values, while the table and column names are
    // escaped by the driver. With first 10 and last 12, the rows 10, 11 and 12 that still exist
    // come back in ID order.
    if (!dbRun(q,
               QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? AND %3 <= ? ORDER BY %3")
                   .arg(exprs.join(", "),
                        drv->escapeIdentifier(tableName(t), QSqlDriver::TableName), id),
               {first, last}))
        return DbError::other(sqlErrorText(q.lastError()));
    return streamQuery(q, row);
}

DbError DatabaseStore::streamIdList(DbTable t, const std::vector<qint64>& ids,
                                    const QStringList& columns,
                                    const std::function<bool(const std::vector<QVariant>&)>& row) {
    if (!open_) return DbError::other(QStringLiteral("No database is open."));
    // An empty list succeeds without touching the connection.
    if (ids.empty()) return {};
    if (dialect_->engine != DbEngine::Sqlite) {
        // The server: short lists of bound IDs.
        constexpr size_t List = 100;
        // IDs go to readRows in chunks of 100, so 250 IDs become three calls covering 100, 100 and
        // 50.
        for (size_t at = 0; at < ids.size(); at += List) {
            const std::vector<qint64> part(ids.begin() + qsizetype(at),
                                           ids.begin() +
                                               qsizetype(std::min(ids.size(), at + List)));
            std::vector<std::vector<QVariant>> rows;
            if (DbError e = readRows(t, part, columns, rows)) return e;
            std::vector<QVariant> values;
            for (size_t i = 0; i < rows.size(); ++i) {
                // In this branch the first slot holds an empty QVariant rather than the ID, with
                // the chosen columns after it.
                values.assign(1, QVariant());
                values.insert(values.end(), rows[i].begin(), rows[i].end());
                // A false from row ends the whole stream, not just the current chunk.
                if (!row(values)) return {};
            }
        }
        return {};
    }
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    const QString table = drv->escapeIdentifier(tableName(t), QSqlDriver::TableName);
    const QString id = drv->escapeIdentifier(QStringLiteral("ID"), QSqlDriver::FieldName);
    // ID is qualified with the table name because the joined list subquery brings columns of its
    // own.
    QStringList exprs{table + QLatin1Char('.') + id};
    if (DbError e = selectExprs(t, columns, exprs)) return e;
    // The IDs as one JSON array: no list of bound values to parse and bind.
    QByteArray list("[");
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) list += ',';
        list += QByteArray::number(ids[i]);
    }
    list += ']';
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!dbRun(q,
               QStringLiteral("SELECT %1 FROM (SELECT key AS list_pos, value AS list_id FROM "
                              "json_each(?)) AS list JOIN %2 ON %2.%3 = list.list_id "
                              "ORDER BY list.list_pos")
                   .arg(exprs.join(", "), table, id),
               {QString::fromLatin1(list)}))
        return DbError::other(sqlErrorText(q.lastError()));
    return streamQuery(q, row);
}

DbError DatabaseStore::beginBackup(BackupRow& row, int waitMs) {
    if (!open_) return DbError::other(QStringLiteral("No database is open."));
    QSqlDatabase db = connection();
    const QSqlDriver* drv = db.driver();
    QSqlQuery q(db);
    // A negative wait is clamped to zero.
    const int wait = std::max(waitMs, 0);
    if (dialect_->engine == DbEngine::Sqlite) {
        // The write lock at once; another station's backup is waited for longer than a row.
        dbRun(q, QStringLiteral("PRAGMA busy_timeout=%1").arg(wait));
        const DbError e = beginWrite();
        dbRun(q, QStringLiteral("PRAGMA busy_timeout=%1").arg(busyTimeoutMs));
        if (e) return e;
    } else {
        if (DbError e = beginWrite()) return e;
        // One backup at a time, and no rows stored meanwhile: a row stored during the export
        // with an older time would otherwise never be exported.
        QStringList tables;
        for (DbTable t : {DbTable::Mask, DbTable::Plate, DbTable::Splate, DbTable::Film})
            tables << drv->escapeIdentifier(tableName(t), QSqlDriver::TableName);
        // SET LOCAL holds only for this transaction. The exclusive lock on BACKUP lets one
        // station's backup run at a time, and the share locks on the four measurement tables block
        // new rows while still allowing reads.
        if (!dbRun(q, QStringLiteral("SET LOCAL lock_timeout = %1").arg(wait)) ||
            !dbRun(q, QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE")
                          .arg(drv->escapeIdentifier(QStringLiteral("BACKUP"),
                                                     QSqlDriver::TableName))) ||
            !dbRun(q, QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(tables.join(", ")))) {
            // The error is read from q before rollback, so the lock failure is what gets reported.
            const DbError e = HandleMultiUserError(dialect_->engine, q.lastError());
            rollback();
            return e;
        }
    }
    // The backup row is read after the locks are held, so another station waiting on them sees
    // this backup's result. A failed read releases the lock.
    if (DbError e = readBackup(row)) {
        rollback();
        return e;
    }
    return {};
}

DbError DatabaseStore::markBackupStep() {
    QSqlQuery q(connection());
    // Every call sets a savepoint of the same name, and undoBackupStep returns to the most recent
    // one, discarding only what was posted since then.
    if (!dbRun(q, QStringLiteral("SAVEPOINT backup_step")))
        return DbError::other(sqlErrorText(q.lastError()));
    return {};
}

void DatabaseStore::undoBackupStep() {
    QSqlQuery q(connection());
    // The result of the rollback is not checked.
    dbRun(q, QStringLiteral("ROLLBACK TO SAVEPOINT backup_step"));
}

DbError DatabaseStore::endBackup() {
    // Ends the transaction started by beginBackup, committing every step that was not undone.
    return commit();
}

void DatabaseStore::abortBackup() {
    rollback();
}

} // namespace taviron
