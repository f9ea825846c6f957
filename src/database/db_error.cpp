/*
 * Supplies English fallback texts for the four row error codes. It also maps engine errors onto
 * those codes: SQLite errors by their numeric result code, PostgreSQL errors by their SQLSTATE
 * text.
 */
#include "database/db_error.h"

namespace taviron {

QString dbErrorDefaultText(int code) {
    switch (code) {
    case DbError::RecordLocked:
        return QStringLiteral("The record is locked by another user. Please try again later.");
    case DbError::TableLocked:
        return QStringLiteral("The table is locked by another user. Please try again later.");
    case DbError::RowChanged:
        return QStringLiteral("The record has been changed by another user. The table has been "
                              "refreshed; please check your change and enter it again.");
    case DbError::RowDeleted:
        return QStringLiteral("The record has been deleted by another user, or the database "
                              "reported an error. Your change was not saved.");
    default:
        return {};
    }
}

DbError HandleMultiUserError(DbEngine engine, const QSqlError& e) {
    const QString native = e.nativeErrorCode();
    const QString text = e.text();
    if (engine == DbEngine::Sqlite) {
        bool isNumber = false;
        const int c = native.toInt(&isNumber);
        // SQLite extended result codes keep the primary code in the low byte, so 261 (5 + 256)
        // still counts as busy. A non-numeric code gives -1 and ends as RowDeleted.
        const int primary = isNumber ? (c & 0xff) : -1;
        if (primary == 5) return {DbError::RecordLocked, text}; // SQLITE_BUSY
        if (primary == 6) return {DbError::TableLocked, text};  // SQLITE_LOCKED
        return {DbError::RowDeleted, text};
    }
    // Any SQLSTATE not listed here, an empty one included, ends as RowDeleted with the engine's
    // text kept.
    if (native == QStringLiteral("55P03")) return {DbError::RecordLocked, text}; // lock timeout
    if (native == QStringLiteral("40001") || native == QStringLiteral("40P01"))
        return {DbError::RowChanged, text}; // serialisation failure, deadlock
    return {DbError::RowDeleted, text};
}

} // namespace taviron
