// One fuzz input = one reader selector byte followed by the file contents: the configuration
// (INI) reader with its writer, or the language file reader. Every reader must answer any bytes
// with values or defaults, never a crash, a leak or a hang.

#include <QByteArray>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "config/language.h"
#include "config/profile.h"

using namespace taviron;

namespace {

// The INI reader reads a path: the input lies in a memory file reached through /proc.
struct MemoryFile {
    int fd = ::memfd_create("fuzz_ini", 0);
    QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    bool hold(const uint8_t* data, size_t size) {
        if (fd < 0 || ::ftruncate(fd, 0) != 0) return false;
        size_t done = 0;
        while (done < size) {
            const ssize_t w = ::pwrite(fd, data + done, size - done, off_t(done));
            if (w <= 0) return false;
            done += size_t(w);
        }
        return true;
    }
};

void fuzzProfile(const uint8_t* data, size_t size) {
    static MemoryFile file;
    if (!file.hold(data, size)) return;
    const Profile p(file.path);
    for (const char16_t* section : {u"TAVIRON", u"TAVIRONCAL", u"IMGSEQ", u"SERVICE"}) {
        (void)p.readString(section, u"SERIAL", QStringLiteral("0000"));
        (void)p.readString(section, u"DATABASE", QString(), Profile::PathBufferSize);
        (void)p.readInt(section, u"TCPIPPORT", 50000);
        (void)p.readInt(section, u"IMGSEQ01", 18);
    }
    // The writer keeps every other line of what it read.
    (void)profileBytesWith(
        file.path, {{QStringLiteral("TAVIRON"), QStringLiteral("DIGITS"), QStringLiteral("3")},
                    {QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("a\nb")}});
}

void fuzzLanguage(const uint8_t* data, size_t size) {
    Language lang;
    lang.setBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)lang.GetMessageString(3);
    (void)lang.text(QStringLiteral("MMODES"), 2);
    (void)lang.GetLanguageString(lang.count() - 1);
    (void)lang.mmode(5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t which = data[0] % 2;
    if (which == 0)
        fuzzProfile(data + 1, size - 1);
    else
        fuzzLanguage(data + 1, size - 1);
    return 0;
}
