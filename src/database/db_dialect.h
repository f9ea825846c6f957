#pragma once
// Where SQLite and the PostgreSQL server differ, in one small table; used only inside the store.

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "database/db_error.h"

namespace taviron {

struct Dialect {
    DbEngine engine;
    const char* driver;
    const char* idType;        // the hidden key
    const char* dateType;      // "DateTime": text in SQLite, timestamp(3) on the server
    const char* blobType;      // the picture
    const char* backupDirType; // "DIR" of "BACKUP"
    const char* beginWrite;    // a transaction that takes the write lock at once
    const char* like;          // case-insensitive pattern match
    const char* isSame;        // null-safe equality

    // Numeric value of a value text ("100.00%" → 100) for sorting.
    QString number(const QString& col) const {
        if (engine == DbEngine::Sqlite) return QStringLiteral("CAST(%1 AS REAL)").arg(col);
        return QStringLiteral("CAST(NULLIF(substring(%1 from '^ *[-+]?[0-9]*\\.?[0-9]*'), '') "
                              "AS double precision)")
            .arg(col);
    }
    // The stored time as text "yyyy-MM-ddTHH:mm:ss.zzz".
    QString dateText(const QString& col) const {
        if (engine == DbEngine::Sqlite) return col;
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')").arg(col);
    }
};

const Dialect& dialectOf(DbEngine e);

// Runs a statement with its bound values; false leaves the error in q. Outside values always
// travel as bound values, never inside the text.
inline bool dbRun(QSqlQuery& q, const QString& sql, const QVariantList& binds = {}) {
    // Statements without values run as they are: the server cannot prepare BEGIN, SET, PRAGMA.
    if (binds.isEmpty()) return q.exec(sql);
    if (!q.prepare(sql)) return false;
    for (const QVariant& b : binds)
        q.addBindValue(b);
    return q.exec();
}

} // namespace taviron
