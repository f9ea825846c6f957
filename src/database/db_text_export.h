#pragma once
// The text export as a stream: the rows a filter selects, oldest first, written into any device
// in the form of the database window's text export (UTF-8 with a byte-order mark, a header line,
// one line per row, tab after each cell, CR LF). The daily backup writes its files this way.

#include <QDateTime>
#include <QIODevice>
#include <QLocale>

#include "database/database_store.h"

namespace taviron {

// What one streamed export wrote.
struct TxtExportCount {
    qint64 rows = 0;
    qint64 bytes = 0;         // handed to the device, the byte-order mark and the header included
    QDateTime newest;         // the newest valid "DateTime" among the rows written
    bool writeFailed = false; // the device refused a write (its errorString says why)
};

// Streams the rows of `mytable` that `f` selects, ordered by "DateTime" then "ID", into `out`
// (header first). The picture is never read; its cells stay empty. A database error or a failed
// write ends the export with the error (for a write: the device's own reason).
DbError SaveToTxT(QIODevice& out, DatabaseStore& store, DbTable mytable, const DbFilter& f,
                  const QLocale& locale = QLocale(), TxtExportCount* count = nullptr);

} // namespace taviron
