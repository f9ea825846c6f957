#pragma once
// The prose of a Markdown manual: its text without the code blocks.

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

inline QString manualProse(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList out;
    bool code = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("```"))) {
            code = !code;
            continue;
        }
        if (!code) out << line;
    }
    return out.join(u'\n');
}
