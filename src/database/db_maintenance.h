#pragma once
// Maintenance of the measurement database (the database window's "Compact and repair database.
// Configure connections" command): the service password, the number of connections, compaction,
// and a repair that runs only when the file fails its integrity check.

#include <QString>

#include "database/database_store.h"

namespace taviron {

class Profile;

// The maintenance password: the "DBPASSWORD" key of the "SERVICE" section holds the lower-case
// hex SHA-256 digest; by default the digest of the built-in password.
QString dbPasswordDigest(const Profile& cf);

// Number of connections typed by the operator: 1 for 0, negative or more than 500; false for
// a text that is no number.
bool parseConnections(const QString& text, int& n);

struct MaintenanceOutcome {
    bool ran = false; // false: ended silently (wrong password, cancelled)
    QString message;  // for a message box (errors, "Database Repair Finished!", the log)
    QString log;      // what was done
    int connections = 0;
    bool repaired = false;
    QString damagedCopy; // where the damaged file was kept
};

// The whole command after the two questions: password (confirmed, text) and connections
// (confirmed, text). Closes the store, compacts (SQLite: checkpoint and VACUUM with page size
// 8192; server: VACUUM ANALYZE), repairs a file whose integrity check fails (readable rows into
// a new file, the damaged one kept beside it), and opens the database again.
MaintenanceOutcome CompressDB(DatabaseStore& store, const QString& value, const QString& homeDir,
                              const QString& passwordDigest, bool passwordOk,
                              const QString& password, bool connectionsOk,
                              const QString& connections);

} // namespace taviron
