#pragma once
// Shared set-up of the window tests: one QApplication for the program, a temporary program
// folder with the shipped language files, and a synthetic mask image written as a TVN container.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "files/image_files.h"
#include "files/tvn.h"
#include "imaging/plane.h"

namespace taviron::testing_ui {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        auto* q = new QApplication(argc, argv); // lives for the whole test program
        QApplication::setApplicationVersion(QStringLiteral("0.1.0.0"));
        return q;
    }();
    return *a;
}

// A program folder with LANGUAGE/English.txt and German.txt from the sources.
struct TempHome {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    explicit TempHome(bool withLanguages = true) {
        QDir(dir.path()).mkpath(QStringLiteral("LANGUAGE"));
        if (withLanguages)
            for (const char* f : {"English.txt", "German.txt"})
                QFile::copy(QStringLiteral(TAVIRON_SOURCE_DIR "/data/LANGUAGE/") + QLatin1String(f),
                            dir.filePath(QStringLiteral("LANGUAGE/") + QLatin1String(f)));
    }
    void writeFile(const QString& name, const QByteArray& content) const {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
};

// A zero-corrected mask image: dark round dots on a 12-pixel grid on a bright ground, with a
// valid container header (page LAMS unless atype says otherwise, serial 1234, gain 255, offset 0,
// 43000 pixels per inch).
inline QString writeMaskTvn(const QString& folder, int period = 12, double radius = 3.5,
                            uint8_t atype = 0) {
    Plane p(ImWidth, ImHeight);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x) {
            const double dx = std::fmod(x, double(period)) - period / 2.0;
            const double dy = std::fmod(y, double(period)) - period / 2.0;
            const bool dot = dx * dx + dy * dy < radius * radius;
            p.setValue(x, y, dot ? 1500 : 9500);
        }
    setContentMarker(p, CM_CORRECTED);
    SetTaviron(p, 1234, atype, 255, 0, 4300000, 60000, 1000);
    const QString fn =
        folder + (atype == 0 ? QStringLiteral("/mask.TVN") : QStringLiteral("/plate.TVN"));
    SaveBmpAsPNG(p, fn.toStdString());
    return fn;
}

// Messages the windows show: without a screen they are written as warnings, which this
// collects while it lives.
struct ShownMessages {
    static std::vector<std::string>& list() {
        static std::vector<std::string> l;
        return l;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& m) {
        list().push_back(m.toStdString());
    }
    QtMessageHandler old;
    ShownMessages() : old(qInstallMessageHandler(&handler)) { list().clear(); }
    ~ShownMessages() { qInstallMessageHandler(old); }
    bool contains(const std::string& s) const {
        for (const auto& m : list())
            if (m.find(s) != std::string::npos) return true;
        return false;
    }
    bool contains(const QString& s) const { return contains(s.toStdString()); }
    bool contains(const char* s) const { return contains(std::string(s)); }
    void clear() { list().clear(); }
};

} // namespace taviron::testing_ui
