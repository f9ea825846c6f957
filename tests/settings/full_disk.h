#pragma once
// A QSaveFile on a disk that fills up after `room` bytes: the backup tests' full disk.

#include <QSaveFile>
#include <QString>

#include <algorithm>

namespace taviron::testing_backup {

class FullDisk : public QSaveFile {
public:
    FullDisk(const QString& path, qint64 room) : QSaveFile(path), room_(room) {}

protected:
    qint64 writeData(const char* d, qint64 n) override {
        const qint64 take = std::min(n, room_ - written_);
        if (take <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 done = QSaveFile::writeData(d, take);
        if (done > 0) written_ += done;
        return done;
    }

private:
    qint64 room_;
    qint64 written_ = 0;
};

} // namespace taviron::testing_backup
