#pragma once
// Whole-file reads and writes of the profile, configuration and program folder tests.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "config/profile.h"

namespace taviron::testing {

// Writes bytes as the whole file, making its folder first where needed.
inline void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The whole file, or nothing when it cannot be opened.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A configuration file "TAVIRON.INI" with the given content in a scratch folder.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    Profile file(const QByteArray& content) {
        const QString p = dir.filePath("TAVIRON.INI");
        writeAll(p, content);
        return Profile(p);
    }
    QTemporaryDir dir;
};

} // namespace taviron::testing
