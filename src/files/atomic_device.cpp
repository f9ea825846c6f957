/*
 * Adapts a write-only QIODevice to an AtomicFile: open() starts the temporary file, each write
 * goes straight to it, and commit() or cancelWriting() ends it. failed_ carries a write failure
 * forward so that commit() refuses to finish.
 */
#include "files/atomic_device.h"

#include <QFile>

namespace taviron {

AtomicFileDevice::AtomicFileDevice(const QString& path, FinalLink finalLink)
    : path_(path), finalLink_(finalLink) {}

AtomicFileDevice::~AtomicFileDevice() {
    cancelWriting();
}

bool AtomicFileDevice::open(OpenMode mode) {
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append)) {
        setErrorString(QStringLiteral("only a new file can be written"));
        return false;
    }
    if (path_.isEmpty()) {
        setErrorString(QStringLiteral("no file name"));
        return false;
    }
    if (const FsResult r = file_.open(QFile::encodeName(path_).toStdString(), finalLink_); !r.ok) {
        setErrorString(QString::fromStdString(r.reason));
        return false;
    }
    failed_ = false;
    // Unbuffered sends every write() straight to writeData, so a failure shows at the call that
    // caused it.
    return QIODevice::open(mode | Unbuffered);
}

qint64 AtomicFileDevice::writeData(const char* data, qint64 size) {
    if (failed_) return -1;
    if (const FsResult r = file_.write(data, size_t(size)); !r.ok) {
        setWriteError(QString::fromStdString(r.reason));
        return -1;
    }
    return size;
}

void AtomicFileDevice::setWriteError(const QString& why) {
    failed_ = true;
    setErrorString(why);
    file_.abandon();
}

bool AtomicFileDevice::commit() {
    if (!isOpen()) return false;
    // The device is closed before the outcome is known, so it ends up closed whether commit
    // succeeds or not.
    QIODevice::close();
    if (failed_) return false;
    if (const FsResult r = file_.commit(); !r.ok) {
        failed_ = true;
        setErrorString(QString::fromStdString(r.reason));
        return false;
    }
    return true;
}

void AtomicFileDevice::cancelWriting() {
    file_.abandon();
    if (isOpen()) QIODevice::close();
}

} // namespace taviron
