// The streaming device over the atomic writer: a link at the target is replaced and its file
// never written; a failed write or a dropped device leaves the old file and no temporary one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/atomic_device.h"

namespace taviron {
namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void putFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every name in the folder, hidden ones too.
QStringList names(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A device whose disk is full after `room` bytes.
class FullAfter : public AtomicFileDevice {
public:
    FullAfter(const QString& path, qint64 room) : AtomicFileDevice(path), room_(room) {}

protected:
    qint64 writeData(const char* d, qint64 n) override {
        if (room_ < n) {
            setWriteError(QStringLiteral("No space left on device"));
            return -1;
        }
        room_ -= n;
        return AtomicFileDevice::writeData(d, n);
    }

private:
    qint64 room_;
};

TEST(Files_AtomicDevice, aLinkAtTheTargetIsReplacedAndTheFileItNamesIsNotWritten) {
    QTemporaryDir home, outside;
    const QString secret = outside.filePath(QStringLiteral("secret"));
    putFile(secret, "keep");
    const QString target = home.filePath(QStringLiteral("export.txt"));
    ASSERT_TRUE(QFile::link(secret, target));

    AtomicFileDevice d(target);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly)) << d.errorString().toStdString();
    EXPECT_EQ(d.write("rows\n"), 5);
    EXPECT_TRUE(d.commit()) << d.errorString().toStdString();
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(contents(target), QByteArray("rows\n"));
    EXPECT_EQ(contents(secret), QByteArray("keep"));
    EXPECT_EQ(names(home.path()), QStringList{QStringLiteral("export.txt")});
}

TEST(Files_AtomicDevice, aFailedWriteOrADroppedDeviceKeepsTheOldFileAndLeavesNoTemporary) {
    QTemporaryDir home;
    const QString target = home.filePath(QStringLiteral("report.pdf"));
    putFile(target, "old");
    {
        FullAfter d(target, 6);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        EXPECT_EQ(d.write("first"), 5);
        EXPECT_EQ(d.write("second"), -1);
        EXPECT_TRUE(d.failed());
        EXPECT_EQ(d.write("x"), -1); // nothing after a failure
        EXPECT_FALSE(d.commit());
        EXPECT_EQ(d.errorString(), QStringLiteral("No space left on device"));
    }
    EXPECT_EQ(contents(target), QByteArray("old"));
    EXPECT_EQ(names(home.path()), QStringList{QStringLiteral("report.pdf")});
    {
        AtomicFileDevice d(target);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("half");
        EXPECT_EQ(names(home.path()).size(), 2); // the temporary file beside the old one
    }
    EXPECT_EQ(contents(target), QByteArray("old"));
    EXPECT_EQ(names(home.path()), QStringList{QStringLiteral("report.pdf")});

    AtomicFileDevice missing(home.filePath(QStringLiteral("no/such/folder/x.txt")));
    EXPECT_FALSE(missing.open(QIODevice::WriteOnly));
    EXPECT_FALSE(missing.errorString().isEmpty());
    AtomicFileDevice reading(target);
    EXPECT_FALSE(reading.open(QIODevice::ReadWrite));
}

} // namespace
} // namespace taviron
