#include "settings/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "database/db_text_export.h"

namespace taviron {

const std::array<BackupKind, 4>& backupKinds() {
    static const std::array<BackupKind, 4> kinds = {{
        {DbTable::Mask, "MASK_", &BackupRow::Mask},
        {DbTable::Plate, "PLATE_", &BackupRow::Plate},
        {DbTable::Splate, "STRUCTURE_", &BackupRow::Structure},
        {DbTable::Film, "FILM_", &BackupRow::Film},
    }};
    return kinds;
}

QString backupStamp(const QDateTime& now) {
    return now.toLocalTime().toString(QStringLiteral("yyyyMMddHHmm"));
}

QString backupFilePath(const QString& dir, const QString& prefix, const QString& stamp) {
    const QDir d(dir);
    const QString base = prefix + stamp;
    auto taken = [](const QString& path) {
        const QFileInfo fi(path);
        return fi.exists() || fi.isSymLink(); // a dangling link is a taken name too
    };
    QString path = d.filePath(base + QStringLiteral(".txt"));
    for (int n = 2; taken(path); ++n)
        path = d.filePath(base + QStringLiteral("_%1.txt").arg(n));
    return path;
}

bool backupFolderExists(const QString& dir) {
    return !dir.isEmpty() && QDir::isAbsolutePath(dir) && QFileInfo(dir).isDir();
}

namespace {

// Writes one kind's new rows into its file: temporary name, sync, size check, final name.
// Empty text when the file is in place.
QString writeKind(DatabaseStore& store, const BackupKind& k, const DbFilter& f, const QString& path,
                  const BackupOptions& o, TxtExportCount& n) {
    std::unique_ptr<AtomicFileDevice> file =
        o.openFile ? o.openFile(path) : std::make_unique<AtomicFileDevice>(path);
    if (!file->open(QIODevice::WriteOnly)) return file->errorString();
    if (const DbError e = SaveToTxT(*file, store, k.table, f, o.locale, &n)) {
        file->cancelWriting();
        return e.text;
    }
    if (file->failed()) {
        const QString why = file->errorString();
        file->cancelWriting();
        return why;
    }
    // On the disk before it gets its name, and all of it.
    struct stat st {};
    if (::fsync(file->handle()) != 0 || ::fstat(file->handle(), &st) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file->cancelWriting();
        return why;
    }
    if (qint64(st.st_size) != n.bytes) {
        file->cancelWriting();
        return QStringLiteral("%1 of %2 bytes reached the disk.").arg(st.st_size).arg(n.bytes);
    }
    if (!file->commit()) return file->errorString();
    return {};
}

} // namespace

BackupResult PerformBackup(DatabaseStore& store, const BackupOptions& o) {
    BackupResult r;
    if (!store.isOpen()) {
        r.status = BackupResult::NoDatabase;
        return r;
    }
    // The backup row as the last backup of any station left it, under the write lock.
    if (const DbError e = store.beginBackup(r.row, o.lockWaitMs)) {
        r.status = BackupResult::Failed;
        r.reason = e.text.isEmpty() ? dbErrorDefaultText(e.code) : e.text;
        return r;
    }
    r.dir = r.row.DIR;
    if (!backupFolderExists(r.dir)) {
        store.abortBackup();
        r.status = BackupResult::FolderMissing;
        return r;
    }
    const QString stamp = backupStamp(o.now);
    auto fail = [&](const QString& file, const QString& why) {
        r.status = BackupResult::Failed;
        r.failedFile = file;
        r.reason = why;
    };

    for (const BackupKind& k : backupKinds()) {
        DbFilter f;
        f.after = r.row.*k.field; // invalid before the first export: every row
        bool any = false;
        if (const DbError e = store.streamRows(k.table, f, {QStringLiteral("ID")},
                                               [&](const std::vector<QVariant>&) {
                                                   any = true;
                                                   return false;
                                               })) {
            fail(r.dir, e.text);
            break;
        }
        if (!any) continue; // nothing new: no file, the time stays
        const QString path = backupFilePath(r.dir, QString::fromLatin1(k.prefix), stamp);
        if (const DbError e = store.markBackupStep()) {
            fail(path, e.text);
            break;
        }
        TxtExportCount n;
        if (const QString why = writeKind(store, k, f, path, o, n); !why.isEmpty()) {
            store.undoBackupStep();
            fail(path, why);
            break;
        }
        BackupRow next = r.row;
        if (n.newest.isValid()) next.*k.field = n.newest;
        if (const DbError e = store.writeBackup(next)) {
            // The rows were not marked as exported: they go out again next time, so the file
            // that holds them now is taken back.
            store.undoBackupStep();
            QFile::remove(path);
            fail(path, e.text.isEmpty() ? dbErrorDefaultText(e.code) : e.text);
            break;
        }
        r.row = next;
        r.files << path;
        r.exported.push_back(k.table);
    }

    if (const DbError e = store.endBackup()) {
        // Nothing was posted: the files written would only repeat at the next backup.
        for (const QString& f : r.files)
            QFile::remove(f);
        if (r.status != BackupResult::Failed) fail(r.files.value(0, r.dir), e.text);
        r.files.clear();
        r.exported.clear();
        store.readBackup(r.row);
    }
    return r;
}

} // namespace taviron
