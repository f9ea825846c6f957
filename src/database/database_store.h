#pragma once
// The measurement database: one named connection on the GUI thread, shared by the main window,
// the database window, the reports and the settings. The "DATABASE" key picks the engine: a file
// is an SQLite database, a "postgresql://host:port/db?user=..." text a PostgreSQL server (the
// password comes from ~/.pgpass, never from the configuration file). Both engines go through one
// code path; their differences sit in one small table in the implementation. Every value reaches
// SQL as a bound parameter; every identifier comes from the schema's column lists.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "app/record_store.h"
#include "database/db_error.h"
#include "database/db_schema.h"
#include "imaging/plane.h"

class QSqlQuery;

namespace taviron {

struct Dialect;

// Where the "DATABASE" key points.
struct DbTarget {
    DbEngine engine = DbEngine::Sqlite;
    QString path; // SQLite: the file
    QString host; // server
    int port = 5432;
    QString name; // server: database name
    QString user; // server
    QString sslmode;

    // Panel 6 of the main window: the file name, or host/database for a server.
    QString displayName() const;
};

// Parses the key's value (already made into a path by Config::databasePath); false with a
// message for a malformed server address.
bool parseDbTarget(const QString& value, DbTarget& out, QString& error);
// The key's value as it may be shown or logged: the password of a server address replaced by
// "***" (also when the address is malformed). Other values come back unchanged.
QString maskedDbValue(const QString& value);

// What the filters of the database window select. Empty patterns match everything (also empty
// job data); patterns use % and _ as wildcards.
struct DbFilter {
    QDateTime from, to;       // inclusive; invalid = open
    QString job, plate, user; // patterns of "JOBID", "Plate", "Operator"
    QStringList types;        // up to two "Algorithm" names; empty = all
    QDateTime after;          // rows stored after this time (backup); invalid = all
};

// The row of "BACKUP".
struct BackupRow {
    QString DIR;
    int Time = 0;
    QDateTime Mask, Plate, Structure, Film;
};

// A stored measurement read back.
struct StoredRecord {
    qint64 id = 0;
    QDateTime dt;
    TMessung mess;
    TJobDesc job;
    QString pdf;
};

class DatabaseStore : public RecordStore {
public:
    explicit DatabaseStore(QString connectionName = QStringLiteral("TAVIRON"));
    ~DatabaseStore() override;
    DatabaseStore(const DatabaseStore&) = delete;
    DatabaseStore& operator=(const DatabaseStore&) = delete;

    // Waiting time for another station's lock, milliseconds.
    int busyTimeoutMs = 10000;

    // (Re)opens the database the key's value names (homeDir: the program folder, where the
    // default file may be created). Checks before writing: the file exists (only the default
    // "DATABASE/TAVIRON.abs" of the program folder is created), is an SQLite file and ours; then
    // brings the tables up to date in one write transaction and tells the listeners. On failure
    // the previous database stays open.
    DbError OpenTVDB(const QString& value, const QString& homeDir);
    void close();
    bool isOpen() const;
    const DbTarget& target() const { return target_; }
    // A remark of the last opening for the operator (a shared folder), else empty.
    const QString& notice() const { return notice_; }

    // Called after every opening (the settings window refreshes its export configuration).
    void addListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }

    // Writes an empty database with the current schema into a new file (the template
    // "DATABASE/TAVIRON.GEN" is made this way); refuses an existing file.
    static DbError createEmptyFile(const QString& path);

    // --- storing and reading back. Each store is one transaction; the picture is encoded first.
    DbError AddLAMSMessung(const QDateTime& DT, const Plane& abmp, const TMessung& aMess,
                           const QString& fn, const TJobDesc& job, qint64* id = nullptr);
    DbError AddPLATEMessung(const QDateTime& DT, const Plane& abmp, const TMessung& aMess,
                            const QString& fn, const TJobDesc& job, qint64* id = nullptr);
    DbError AddSPLATEMessung(const QDateTime& DT, const Plane& abmp, const TMessung& aMess,
                             const QString& fn, const TJobDesc& job, qint64* id = nullptr);
    DbError AddFILMMessung(const QDateTime& DT, const Plane& abmp, const TMessung& aMess,
                           const QString& fn, const TJobDesc& job, qint64* id = nullptr);
    DbError addMessung(DbTable t, const QDateTime& DT, const Plane& abmp, const TMessung& aMess,
                       const QString& fn, const TJobDesc& job, qint64* id = nullptr);
    // Stores an already encoded PNG picture.
    DbError addEncoded(DbTable t, const QDateTime& DT, const QByteArray& png, const TMessung& aMess,
                       const QString& fn, const TJobDesc& job, qint64* id = nullptr);

    // Reads the row with that ID; abmp changes only when the whole row and a camera-size
    // picture were read.
    DbError GetLAMSMessung(qint64 id, QDateTime& DT, Plane& abmp, TMessung& aMess, TJobDesc& Job,
                           QString& fn);
    DbError GetPLATEMessung(qint64 id, QDateTime& DT, Plane& abmp, TMessung& aMess, TJobDesc& Job,
                            QString& fn);
    DbError GetSPLATEMessung(qint64 id, QDateTime& DT, Plane& abmp, TMessung& aMess, TJobDesc& Job,
                             QString& fn);
    DbError GetFILMMessung(qint64 id, QDateTime& DT, Plane& abmp, TMessung& aMess, TJobDesc& Job,
                           QString& fn);
    DbError getMessung(DbTable t, qint64 id, QDateTime& DT, Plane& abmp, TMessung& aMess,
                       TJobDesc& Job, QString& fn);
    // The row without its picture.
    DbError getRecord(DbTable t, qint64 id, StoredRecord& out);

    // --- RecordStore: the reports and the command-line tool store through this.
    QString add(const QString& table, const QDateTime& dt, const Plane& ibmp, const TMessung& mess,
                const QString& pdfPath, const TJobDesc& job) override;

    // --- queries
    // IDs of the rows the filter selects, ordered by a column of the table (value columns by
    // their number), "ID" breaking ties. An unknown column is refused.
    DbError listIds(DbTable t, const DbFilter& f, const QString& orderBy, bool descending,
                    std::vector<qint64>& ids);
    // The chosen columns of the rows with these IDs, in the order of the IDs (never the picture).
    DbError readRows(DbTable t, const std::vector<qint64>& ids, const QStringList& columns,
                     std::vector<std::vector<QVariant>>& rows);
    // Hands each selected row's chosen columns to f, oldest first, reading forward only;
    // f returns false to stop.
    DbError streamRows(DbTable t, const DbFilter& f, const QStringList& columns,
                       const std::function<bool(const std::vector<QVariant>&)>& row);
    // Changes one cell if it still holds `old` (another station's change gives RowChanged, a
    // deleted row RowDeleted).
    DbError updateCell(DbTable t, qint64 id, const QString& column, const QVariant& old,
                       const QVariant& value);
    // Deletes a row and its picture; a row already gone gives RowDeleted.
    DbError deleteRow(DbTable t, qint64 id);
    DbError readBackup(BackupRow& out);
    DbError writeBackup(const BackupRow& row);
    // Hands each row whose "ID" lies from `first` to `last` to f in ID order: "ID" first, then
    // the chosen columns (never the picture); f returns false to stop. The text export reads runs
    // of neighbouring rows this way instead of binding long lists of IDs.
    DbError streamIdRange(DbTable t, qint64 first, qint64 last, const QStringList& columns,
                          const std::function<bool(const std::vector<QVariant>&)>& row);
    // Hands the rows with these IDs to f in the order of the list (rows deleted meanwhile are
    // left out), "ID" first; the list travels as one bound value where the engine allows.
    DbError streamIdList(DbTable t, const std::vector<qint64>& ids, const QStringList& columns,
                         const std::function<bool(const std::vector<QVariant>&)>& row);

    // --- the backup's transaction. beginBackup takes the write lock (waiting up to waitMs for
    // another station's backup) and reads the backup row inside it, so that stations sharing the
    // database export each row once; other stations cannot store rows until it ends. Each kind
    // of export is a step that can be undone alone; endBackup commits what was posted.
    DbError beginBackup(BackupRow& row, int waitMs);
    DbError markBackupStep();
    void undoBackupStep();
    DbError endBackup();
    void abortBackup();

    // Sorting index on a column (value columns by number); named per table.
    DbError CreateIndex(DbTable t, const QString& IName, int options = 0);
    bool IndexExists(DbTable t, const QString& IName);

    // The connection (tests and maintenance).
    QSqlDatabase connection() const;
    DbEngine engine() const { return target_.engine; }

private:
    DbError openChecked(const DbTarget& t, const QString& homeDir);
    DbError upgrade();
    bool upToDate();
    DbError beginWrite();
    DbError commit();
    void rollback();
    DbError whereClause(DbTable t, const DbFilter& f, QString& sql, QVariantList& binds) const;
    QString selectExpr(DbTable t, const QString& column) const;
    // Appends the select expression of each column to exprs; an unknown column is an error.
    DbError selectExprs(DbTable t, const QStringList& columns, QStringList& exprs) const;
    DbError readPicture(DbTable t, qint64 id, Plane& out);

    QString conn_;
    DbTarget target_;
    bool open_ = false;
    QString notice_;
    bool networkNoticeGiven_ = false;
    QString backupHome_; // "DIR" of a new backup row: the program folder
    const Dialect* dialect_ = nullptr;
    std::vector<std::function<void()>> listeners_;
};

// Text of an engine error with its native code, for the error box.
QString sqlErrorText(const QSqlError& e);

// Hands the rows of an executed query to row until it returns false; an engine error on the way
// is returned.
DbError streamQuery(QSqlQuery& q, const std::function<bool(const std::vector<QVariant>&)>& row);

} // namespace taviron
