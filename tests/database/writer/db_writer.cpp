// Test helper: stores marked rows into a database, one transaction each, and prints the ID of
// every committed row at once. Usage: db_writer FILE MARK COUNT small|full
// "full" stores a pre-encoded camera-size picture of noise (about 4 MB of PNG) with each row.

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "database/database_store.h"
#include "files/image_files.h"

using namespace taviron;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: db_writer FILE MARK COUNT small|full\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString mark = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const bool full = std::string(argv[4]) == "full";
    Plane pic(full ? ImWidth : 16, full ? ImHeight : 16);
    QRandomGenerator gen(42);
    if (full)
        for (size_t i = 0; i < pic.byteSize(); ++i)
            pic.data()[i] = uint8_t(gen.bounded(256));
    std::vector<uint8_t> png;
    if (!encodePng(pic, png).ok) return 1;
    const QByteArray bytes(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    DatabaseStore store;
    store.busyTimeoutMs = 30000;
    if (const DbError e = store.OpenTVDB(file, {})) {
        std::fprintf(stderr, "%s\n", e.text.toLocal8Bit().constData());
        return 1;
    }
    TMessung m;
    m.aType = MT_LAMSDOT;
    for (int i = 0; i < count; ++i) {
        qint64 id = 0;
        const TJobDesc job{mark + QLatin1Char('-') + QString::number(i), {}, {}, {}};
        if (const DbError e = store.addEncoded(DbTable::Mask, QDateTime::currentDateTime(), bytes,
                                               m, {}, job, &id)) {
            std::fprintf(stderr, "row %d: %s\n", i, e.text.toLocal8Bit().constData());
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(id));
        std::fflush(stdout);
    }
    return 0;
}
