#pragma once
// Configuration (INI) files with the semantics the program's files were made for:
//  - sections and keys are compared without regard to case; the first matching section and,
//    inside it, the first matching key win (later duplicates are never seen);
//  - a missing file, section or key gives the default; blanks around keys and values are
//    ignored, and a value enclosed in matching quotes loses them;
//  - texts are read into a buffer of a given size in bytes: at most size - 1 characters come
//    back (24 for the usual 25-byte buffer, 254 for the database path);
//  - integers are read from the text: blanks, a sign, an optional 0x/0o/0b base prefix and then
//    digits up to the first other character; no digits give 0; an empty value gives the default;
//  - every write goes to the file at once and atomically (temp file + rename); every other
//    line of the file (comments, unknown keys, other sections) is kept byte for byte.
// QSettings cannot serve: it mangles backslashes, turns commas into lists and re-sorts keys.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace taviron {

class Profile {
public:
    static constexpr int TextBufferSize = 25;  // 24 characters
    static constexpr int PathBufferSize = 255; // 254 characters
    static constexpr int IntBufferSize = 30;   // text read behind an integer

    Profile() = default;
    explicit Profile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    bool exists() const;
    // Why the file cannot serve as a configuration file (a FIFO, a device, a folder ...);
    // empty when it is a regular file or missing. Such a file reads as empty and is never
    // replaced.
    QString problem() const;

    // Text of a key, at most bufferSize - 1 characters. The default loses trailing blanks.
    QString readString(QStringView section, QStringView key, const QString& def,
                       int bufferSize = TextBufferSize) const;
    // Integer of a key; the default when the file, key or value is missing.
    int readInt(QStringView section, QStringView key, int def) const;

    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    // Writes one or more keys in one atomic rewrite of the file. Line breaks inside a value
    // become blanks (a value must not add lines of its own). On failure the previous file stays
    // as it was and 'error' says why.
    bool write(const std::vector<Entry>& entries, QString* error = nullptr);
    bool writeString(QStringView section, QStringView key, const QString& value,
                     QString* error = nullptr);
    bool writeInt(QStringView section, QStringView key, int value, QString* error = nullptr);

private:
    QString path_;
};

// The integer conversion behind Profile::readInt, exposed for tests: blanks, sign, base prefix,
// digits up to the first other character, wrapping at 32 bits.
int profileTextToInt(QStringView text);

// Copies a file atomically (temp file + rename), overwriting the target.
bool copyFileAtomic(const QString& from, const QString& to, QString* error = nullptr);

// The bytes Profile::write would store for the file at basePath (a missing file counts as empty)
// with the entries set; nullopt, with 'error', when basePath exists but cannot be read. Lets a
// caller put a template and its keys into another file in one write.
std::optional<QByteArray> profileBytesWith(const QString& basePath,
                                           const std::vector<Profile::Entry>& entries,
                                           QString* error = nullptr);

// Writes the bytes atomically (temp file + rename). beforeCommit, when set, runs just before the
// rename; returning false abandons the write as a crash at that point would (tests).
bool saveFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    const std::function<bool()>& beforeCommit = {});

} // namespace taviron
