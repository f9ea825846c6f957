#pragma once
// Errors of the measurement database. A row operation that meets another station's lock or
// change ends with one of the four texts of the language section "DBERROR"; anything else
// carries the engine's own text for an error box.

#include <QSqlError>
#include <QString>

namespace taviron {

struct DbError {
    // 0: no error. 1 record locked, 2 table locked, 3 row changed by another user, 4 row deleted
    // by another user or another engine error on a row (the offsets in "DBERROR").
    // Other: an error to show with its text.
    enum Code {
        None = 0,
        RecordLocked = 1,
        TableLocked = 2,
        RowChanged = 3,
        RowDeleted = 4,
        Other = 100
    };
    int code = None;
    QString text; // the engine's or our own text

    bool ok() const { return code == None; }
    explicit operator bool() const { return !ok(); }
    // A row error the window answers by refreshing its table.
    bool needsRefresh() const { return code == RowChanged || code == RowDeleted; }

    static DbError other(QString t) { return {Other, std::move(t)}; }
};

// English texts of the "DBERROR" section, for callers without a language file.
QString dbErrorDefaultText(int code);

// The text to show for an error: the language text for the row codes (lookup(code) when given
// and not empty, else the English one), else the error's own text.
template <typename Lookup> QString dbErrorMessage(const DbError& e, Lookup lookup) {
    if (e.code >= DbError::RecordLocked && e.code <= DbError::RowDeleted) {
        const QString t = lookup(e.code);
        return t.isEmpty() ? dbErrorDefaultText(e.code) : t;
    }
    return e.text;
}

// The engine a connection speaks, for the meaning of its error codes.
enum class DbEngine { Sqlite, Postgres };

// Maps an engine error of a row operation (append, post, delete) onto the codes above: a lock
// met past the waiting time → 1, a table lock → 2, a serialisation failure → 3, any other engine
// error on a row → 4; the engine's text is kept.
DbError HandleMultiUserError(DbEngine engine, const QSqlError& e);

} // namespace taviron
