#pragma once
// The daily backup: the rows of each measurement table stored since its last export are written
// as a text file (the database window's text export) into the folder of the backup row, and the
// time of the newest row written is posted back, so the next backup starts after it. Files are
// never replaced nor pruned.
//
// Each file is written under a temporary name in the folder, synced, checked against the bytes
// written and only then given its name; only then is its kind's time posted. A kind that fails
// leaves no file and its time unchanged (its rows go out with the next backup); the kinds before
// it stay done. The whole run is one write transaction, so stations sharing the database export
// each row once.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "database/database_store.h"
#include "files/atomic_device.h"

namespace taviron {

// One kind of export, in the order of the backup.
struct BackupKind {
    DbTable table;
    const char* prefix;          // of the file name: "MASK_", "PLATE_", "STRUCTURE_", "FILM_"
    QDateTime BackupRow::*field; // the time of the newest row exported
};
const std::array<BackupKind, 4>& backupKinds();

// The stamp of a backup's files: "yyyyMMddhhmm" of the local time.
QString backupStamp(const QDateTime& now);

// The file of a kind: dir + "/" + prefix + stamp + ".txt"; when that name is taken, "_2", "_3",
// ... before ".txt", so no earlier file is ever replaced.
QString backupFilePath(const QString& dir, const QString& prefix, const QString& stamp);

// A destination folder the backup can use: an absolute path of an existing folder. An empty
// folder, a relative path or one of another machine (a drive letter, a network share) is not.
bool backupFolderExists(const QString& dir);

struct BackupOptions {
    QDateTime now = QDateTime::currentDateTime(); // the stamp of the files
    QLocale locale = QLocale();                   // dates and times in the files
    int lockWaitMs = 60000;                       // how long another station's backup is waited for
    // Makes the file for a path; by default an AtomicFileDevice. Tests pass one that fails.
    std::function<std::unique_ptr<AtomicFileDevice>(const QString& path)> openFile;
};

struct BackupResult {
    enum Status { Done, NoDatabase, FolderMissing, Failed };
    Status status = Done;
    QString dir;
    QStringList files;             // written, in the order of the kinds
    std::vector<DbTable> exported; // the kinds whose file was written
    QString failedFile;            // the file being written when the backup stopped
    QString reason;                // the system's reason
    BackupRow row;                 // the backup row as the run left it
};

// Runs one backup on the open database.
BackupResult PerformBackup(DatabaseStore& store, const BackupOptions& options);

} // namespace taviron
