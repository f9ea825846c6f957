#pragma once
// An atomic file on a disk that fills up after `room` bytes: the backup tests' full disk.

#include <QString>

#include <algorithm>

#include "files/atomic_device.h"

namespace taviron::testing_backup {

class FullDisk : public AtomicFileDevice {
public:
    FullDisk(const QString& path, qint64 room) : AtomicFileDevice(path), room_(room) {}

protected:
    qint64 writeData(const char* d, qint64 n) override {
        const qint64 take = std::min(n, room_ - written_);
        if (take <= 0) {
            setWriteError(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 done = AtomicFileDevice::writeData(d, take);
        if (done > 0) written_ += done;
        return done;
    }

private:
    qint64 room_;
    qint64 written_ = 0;
};

} // namespace taviron::testing_backup
