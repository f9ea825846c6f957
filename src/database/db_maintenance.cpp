/*
 * Runs the database maintenance command: it checks the service password and the typed number of
 * connections, closes the store, compacts the database and opens it again. For a file database, a
 * failed compaction leads to an integrity check, and only a failing check starts repairFile.
 * repairFile copies what can still be read, row by row, into a fresh file and swaps that file in
 * under the old name. FileConnection gives these steps a private connection, apart from the
 * store's own.
 */
#include "database/db_maintenance.h"

#include "config/service_password.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUuid>

#include "config/profile.h"
#include "database/db_dialect.h"

namespace taviron {

namespace {

// A connection of our own on a file; removed by the Scope.
struct FileConnection {
    QString name;
    // The UUID in the name keeps each instance apart from every other connection in the process; a
    // failed open shows only later, as failing queries.
    explicit FileConnection(const QString& path, const QString& options = {})
        : name(QStringLiteral("TAVIRON_maint_") + QUuid::createUuid().toString(QUuid::Id128)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        db.open();
    }
    // The handle is closed and dropped in an inner scope so that no QSqlDatabase copy is alive
    // when removeDatabase runs, as Qt requires.
    ~FileConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }
};

// "ok" when the file passes; else the engine's first complaint.
QString integrity(const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) return sqlErrorText(q.lastError());
    return q.next() ? q.value(0).toString() : QStringLiteral("no answer");
}

// Copies the readable rows of every table into a new file; the damaged file is kept beside.
bool repairFile(const QString& path, MaintenanceOutcome& out) {
    const QString fresh =
        path + QStringLiteral(".repair-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (const DbError e = DatabaseStore::createEmptyFile(fresh)) {
        out.log += e.text + QLatin1Char('\n');
        return false;
    }
    bool ok = true;
    {
        // The damaged file is only read; all rows go into the fresh file inside one transaction,
        // so a failed COMMIT leaves nothing half-written to swap in.
        FileConnection from(path, QStringLiteral("QSQLITE_OPEN_READONLY"));
        FileConnection to(fresh);
        QSqlDatabase src = from.db(), dst = to.db();
        QSqlQuery w(dst);
        w.exec(QStringLiteral("BEGIN IMMEDIATE"));
        const QStringList tables{"MASK", "PLATE", "SPLATE", "FILM"};
        for (const QString& t : tables) {
            const DbTable kind = *tableByName(t);
            // The IDs that can be read; a damaged stretch ends the list early.
            std::vector<qint64> ids;
            {
                QSqlQuery q(src);
                q.setForwardOnly(true);
                // IDs are read in ascending order; a read error partway ends the loop with the IDs
                // read so far.
                if (dbRun(q, QStringLiteral("SELECT \"ID\" FROM \"%1\" ORDER BY \"ID\"").arg(t)))
                    while (q.next())
                        ids.push_back(q.value(0).toLongLong());
            }
            // Columns both files have.
            QStringList cols;
            {
                QSqlQuery q(src);
                // Only columns that exist in the old file and that the table definition knows are
                // copied, so an older file with fewer columns still copies.
                dbRun(q, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {t});
                while (q.next())
                    if (findColumn(kind, q.value(0).toString())) cols << q.value(0).toString();
            }
            QStringList quoted, marks;
            for (const QString& c : cols) {
                quoted << QLatin1Char('"') + c + QLatin1Char('"');
                marks << QStringLiteral("?");
            }
            int copied = 0, skipped = 0;
            for (qint64 id : ids) {
                QSqlQuery r(src), p(src);
                // Each row and its picture are read separately; a row whose data or picture query
                // fails is skipped, while a row with no picture row is copied without one.
                const bool rowOk = dbRun(r,
                                         QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"ID\" = ?")
                                             .arg(quoted.join(", "), t),
                                         {id}) &&
                                   r.next();
                const bool picOk =
                    dbRun(p,
                          QStringLiteral("SELECT \"Image\" FROM \"%1_IMAGE\" WHERE \"ID\" = ?")
                              .arg(t),
                          {id}) &&
                    !p.lastError().isValid();
                const bool hasPic = picOk && p.next();
                if (!rowOk || !picOk) {
                    ++skipped;
                    continue;
                }
                QVariantList values;
                for (int i = 0; i < cols.size(); ++i)
                    values << r.value(i);
                QSqlQuery ins(dst);
                bool done = dbRun(ins,
                                  QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                      .arg(t, quoted.join(", "), marks.join(", ")),
                                  values);
                if (done && hasPic)
                    done = dbRun(
                        ins,
                        QStringLiteral("INSERT INTO \"%1_IMAGE\" (\"ID\", \"Image\") VALUES (?, ?)")
                            .arg(t),
                        {id, p.value(0).toByteArray()});
                // A failed insert into the new file also counts as skipped; the log gets one line
                // per table, e.g. "PLATE: 120 rows copied, 3 skipped".
                done ? ++copied : ++skipped;
            }
            out.log +=
                QStringLiteral("%1: %2 rows copied, %3 skipped\n").arg(t).arg(copied).arg(skipped);
        }
        // The backup settings row.
        QSqlQuery b(src);
        // Only the lowest-ID backup row is carried over, always as ID 1; a failure here is not
        // logged.
        if (b.exec(QStringLiteral("SELECT \"DIR\", \"Time\", \"Mask\", \"Plate\", \"Structure\", "
                                  "\"Film\" FROM \"BACKUP\" ORDER BY \"ID\" LIMIT 1")) &&
            b.next()) {
            QSqlQuery ins(dst);
            dbRun(
                ins,
                QStringLiteral("INSERT INTO \"BACKUP\" (\"ID\", \"DIR\", \"Time\", \"Mask\", "
                               "\"Plate\", \"Structure\", \"Film\") VALUES (1, ?, ?, ?, ?, ?, ?)"),
                {b.value(0), b.value(1), b.value(2), b.value(3), b.value(4), b.value(5)});
        }
        ok = w.exec(QStringLiteral("COMMIT"));
        if (!ok) out.log += sqlErrorText(w.lastError()) + QLatin1Char('\n');
    }
    if (!ok) {
        QFile::remove(fresh);
        return false;
    }
    // The damaged file stays beside the repaired one.
    const QString kept = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, kept)) {
        out.log += QStringLiteral("The damaged file cannot be set aside.\n");
        QFile::remove(fresh);
        return false;
    }
    // The write-ahead log and shared-memory side files move with it, so they do not attach to the
    // repaired file under the old name.
    for (const char* side : {"-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(side)))
            QFile::rename(path + QLatin1String(side), kept + QLatin1String(side));
    // If the repaired file cannot take the name, the damaged one is renamed back so the database
    // path still holds a file.
    if (!QFile::rename(fresh, path)) {
        QFile::rename(kept, path);
        out.log += QStringLiteral("The repaired file cannot take the name of the database.\n");
        return false;
    }
    out.damagedCopy = kept;
    out.log += QStringLiteral("The damaged file is kept as \"%1\".\n").arg(kept);
    return true;
}

} // namespace

// The digest is compared as trimmed lower-case text; a missing key falls back to the digest of the
// built-in password.
QString dbPasswordDigest(const Profile& cf) {
    return cf
        .readString(u"SERVICE", u"DBPASSWORD", passwordDigest(u"kavo7tmsz"),
                    PasswordDigestBufferSize)
        .trimmed()
        .toLower();
}

bool parseConnections(const QString& text, int& n) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) return false;
    // "12" gives 12; "0", "-3" and "600" give 1; "abc" returns false and leaves n unchanged.
    n = (v <= 0 || v > 500) ? 1 : int(v);
    return true;
}

MaintenanceOutcome CompressDB(DatabaseStore& store, const QString& value, const QString& homeDir,
                              const QString& passwordDigest, bool passwordOk,
                              const QString& password, bool connectionsOk,
                              const QString& connections) {
    MaintenanceOutcome out;
    // A wrong password or a cancelled question ends with no message and ran false; only a
    // connection count that is not a number is reported.
    if (!passwordOk || !passwordMatches(password, passwordDigest)) return out;
    if (!connectionsOk || connections.trimmed().isEmpty()) return out;
    if (!parseConnections(connections, out.connections)) {
        out.message = QStringLiteral("\"%1\" is not a number of connections.").arg(connections);
        return out;
    }
    out.ran = true;
    DbTarget t;
    QString error;
    if (!parseDbTarget(value, t, error)) {
        out.message = error;
        return out;
    }
    out.log = QStringLiteral("Connections: %1 (the database takes any number of stations; the "
                             "setting does not apply)\nPassword, encryption and extents do not "
                             "apply to this database.\n")
                  .arg(out.connections);
    // The store is closed so that its own connection does not hold the database during compaction;
    // its busy timeout is kept for the maintenance connection and set back before reopening.
    const int timeout = store.busyTimeoutMs;
    store.close();
    if (t.engine == DbEngine::Postgres) {
        // The server is compacted through a second store with its own connection name, opened from
        // the same value.
        DatabaseStore s(QStringLiteral("TAVIRON_maint"));
        s.busyTimeoutMs = timeout;
        if (const DbError e = s.OpenTVDB(value, homeDir)) {
            out.message = e.text;
        } else {
            QSqlQuery q(s.connection());
            if (q.exec(QStringLiteral("VACUUM ANALYZE")))
                out.log += QStringLiteral("Compaction finished.\n");
            else
                out.message = sqlErrorText(q.lastError());
        }
    } else {
        QString verdict;
        {
            FileConnection c(t.path, QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timeout));
            QSqlQuery q(c.db());
            // The page size changes only outside the write-ahead log mode; opening the store
            // again returns to it.
            const bool compacted =
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) &&
                (q.finish(), q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))) &&
                (q.finish(), q.exec(QStringLiteral("PRAGMA page_size=8192"))) &&
                q.exec(QStringLiteral("VACUUM"));
            if (compacted) {
                QSqlQuery ps(c.db());
                const int pageSize = ps.exec(QStringLiteral("PRAGMA page_size")) && ps.next()
                                         ? ps.value(0).toInt()
                                         : 0;
                out.log += QStringLiteral("Compaction finished, page size %1.\n").arg(pageSize);
            } else {
                // The error is saved before the integrity check replaces it. With an "ok" verdict,
                // only that error is shown; any other verdict is logged and leads to the repair
                // below.
                const QSqlError e = q.lastError();
                q.finish();
                verdict = integrity(c.db());
                if (verdict == QStringLiteral("ok")) {
                    // Busy or another passing trouble: nothing is repaired.
                    out.message = QStringLiteral("The database could not be compacted: %1")
                                      .arg(sqlErrorText(e));
                } else {
                    out.log += QStringLiteral("Integrity check: %1\n").arg(verdict);
                }
            }
        }
        // verdict stays empty when compaction worked, so a repair runs only after a failed
        // compaction on a file that fails its check.
        if (!verdict.isEmpty() && verdict != QStringLiteral("ok")) {
            out.repaired = repairFile(t.path, out);
            out.message = out.log.isEmpty() ? QStringLiteral("Database Repair Finished!") : out.log;
        }
    }
    store.busyTimeoutMs = timeout;
    // The store is reopened whether or not anything failed; a reopen error is added below any
    // earlier message.
    if (const DbError e = store.OpenTVDB(value, homeDir)) {
        if (!out.message.isEmpty()) out.message += QLatin1Char('\n');
        out.message += e.text;
    }
    return out;
}

} // namespace taviron
