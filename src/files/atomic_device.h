#pragma once
// A write-only QIODevice over the one atomic writer, for writers that stream (text exports,
// PDF documents, backups): the bytes go into the temporary file beside the target and take
// the target's name only at commit(). Used like QSaveFile: open(WriteOnly), write, commit() or
// cancelWriting(). A write that fails makes commit() fail; a device dropped without commit()
// leaves the old file as it was and no temporary file.

#include <QIODevice>
#include <QString>

#include "fsio/atomic_file.h"

namespace taviron {

class AtomicFileDevice : public QIODevice {
public:
    explicit AtomicFileDevice(const QString& path, FinalLink finalLink = FinalLink::Replace);
    ~AtomicFileDevice() override;

    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Syncs the file and gives it its name; false (errorString() says why) leaves the old file.
    bool commit();
    void cancelWriting();
    // A write has failed (commit() will fail).
    bool failed() const { return failed_; }
    // The temporary file's descriptor while open (a size check before commit()).
    int handle() const { return file_.fd(); }
    const QString& fileName() const { return path_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;
    // Writers that fail on purpose (tests) report through this.
    void setWriteError(const QString& why);

private:
    QString path_;
    FinalLink finalLink_;
    AtomicFile file_;
    bool failed_ = false;
};

} // namespace taviron
