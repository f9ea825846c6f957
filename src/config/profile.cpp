#include "config/profile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdint>
#include <optional>

#include "fsio/atomic_file.h"

namespace taviron {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

struct Line {
    enum Kind { Other, Section, Key };
    QByteArray raw;
    Kind kind = Other;
    QString name;
    QString value;
    bool hasValue = false; // a key line without "=" has no value and reads as missing
};

// A file as lines. Files written here are UTF-8; files kept from older installations are in an
// 8-bit code page, so a file that is not valid UTF-8 is read as Latin-1 and written back the same
// way. A file starting with a UTF-16 byte-order mark (an INI file an editor saved as "Unicode")
// is held as UTF-8 lines and written back as UTF-16, so the editor still reads it.
struct Parsed {
    enum Wide { Narrow, Utf16LE, Utf16BE };
    std::vector<Line> lines;
    bool latin1 = false;
    bool bom = false;
    Wide wide = Narrow;
    QByteArray eol = "\r\n";

    QString decode(const QByteArray& b) const {
        return latin1 ? QString::fromLatin1(b) : QString::fromUtf8(b);
    }
    QByteArray encode(const QString& s) const { return latin1 ? s.toLatin1() : s.toUtf8(); }

    // A Latin-1 file cannot hold a text with characters beyond U+00FF ('?' would be written in
    // their place); such a file is turned into UTF-8 as a whole, which keeps every other line's
    // text, so that the new value is stored as given.
    void makeRoomFor(const QString& s) {
        if (!latin1) return;
        for (QChar c : s)
            if (c.unicode() > 0xFF) {
                for (Line& l : lines)
                    l.raw = QString::fromLatin1(l.raw).toUtf8();
                latin1 = false;
                return;
            }
    }
};

Line parseLine(const Parsed& p, QByteArray raw) {
    Line l;
    l.raw = std::move(raw);
    const QString t = p.decode(l.raw).trimmed();
    if (t.isEmpty() || t.startsWith(u';')) return l;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            l.kind = Line::Section;
            l.name = t.mid(1, close - 1).trimmed();
            return l;
        }
    }
    l.kind = Line::Key;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0) {
        l.name = t;
        return l;
    }
    l.name = t.left(eq).trimmed();
    l.value = t.mid(eq + 1).trimmed();
    l.hasValue = true;
    return l;
}

Parsed parseBytes(QByteArray bytes) {
    Parsed p;
    if (bytes.startsWith(Utf8Bom)) {
        p.bom = true;
        bytes.remove(0, Utf8Bom.size());
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        p.wide = bytes.startsWith("\xFF\xFE") ? Parsed::Utf16LE : Parsed::Utf16BE;
        QStringDecoder dec(p.wide == Parsed::Utf16LE ? QStringDecoder::Utf16LE
                                                     : QStringDecoder::Utf16BE);
        const QString text = dec(QByteArrayView(bytes).sliced(2));
        bytes = text.toUtf8();
    }
    {
        QStringDecoder dec(QStringDecoder::Utf8);
        QString ignored = dec(bytes);
        p.latin1 = dec.hasError();
    }
    const qsizetype firstNl = bytes.indexOf('\n');
    if (firstNl >= 0 && !(firstNl > 0 && bytes[firstNl - 1] == '\r')) p.eol = "\n";
    QList<QByteArray> pieces = bytes.split('\n');
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast(); // the text after the final line break
    p.lines.reserve(static_cast<size_t>(pieces.size()));
    for (QByteArray& piece : pieces) {
        if (piece.endsWith('\r')) piece.chop(1);
        p.lines.push_back(parseLine(p, std::move(piece)));
    }
    return p;
}

// Reads and parses a file; a missing or unreadable file gives an empty one. 'readable' tells
// whether a file that exists could be read (a writer must not replace what it could not read).
Parsed readFile(const QString& path, bool* readable = nullptr) {
    if (readable) *readable = true;
    QFile f(path);
    if (path.isEmpty() || !f.exists()) return {};
    // A FIFO or a device would block the open or never end: only regular files are read.
    if (!notRegularFileReason(QFile::encodeName(path).toStdString()).empty() ||
        !f.open(QIODevice::ReadOnly)) {
        if (readable) *readable = false;
        return {};
    }
    return parseBytes(f.readAll());
}

bool sameName(const QString& a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line range [begin, end) of the body of the first section of that name; header index in 'header'.
bool findSection(const Parsed& p, QStringView section, size_t& header, size_t& end) {
    for (size_t i = 0; i < p.lines.size(); ++i) {
        if (p.lines[i].kind == Line::Section && sameName(p.lines[i].name, section)) {
            header = i;
            end = i + 1;
            while (end < p.lines.size() && p.lines[end].kind != Line::Section)
                ++end;
            return true;
        }
    }
    return false;
}

std::optional<size_t> findKey(const Parsed& p, QStringView section, QStringView key) {
    size_t header = 0, end = 0;
    if (!findSection(p, section, header, end)) return std::nullopt;
    for (size_t i = header + 1; i < end; ++i)
        if (p.lines[i].kind == Line::Key && sameName(p.lines[i].name, key)) return i;
    return std::nullopt;
}

QString stripQuotes(const QString& v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// At most n characters; a surrogate pair is never split.
QString cutTo(const QString& s, int n) {
    if (n <= 0) return {};
    if (s.size() <= n) return s;
    qsizetype len = n;
    if (s.at(len - 1).isHighSurrogate()) --len;
    return s.left(len);
}

QString oneLine(QString s) {
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

void setEntry(Parsed& p, const Profile::Entry& e) {
    const QString key = oneLine(e.key).trimmed();
    const QString section = oneLine(e.section).trimmed();
    const QString value = oneLine(e.value);
    if (auto k = findKey(p, section, key)) {
        Line& l = p.lines[*k];
        l.raw = p.encode(l.name + u'=' + value);
        l.value = value.trimmed();
        l.hasValue = true;
        return;
    }
    Line nl;
    nl.kind = Line::Key;
    nl.name = key;
    nl.value = value.trimmed();
    nl.hasValue = true;
    nl.raw = p.encode(key + u'=' + value);
    size_t header = 0, end = 0;
    if (findSection(p, section, header, end)) {
        size_t pos = end;
        while (pos > header + 1 && p.lines[pos - 1].raw.trimmed().isEmpty())
            --pos;
        p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(pos), std::move(nl));
        return;
    }
    if (!p.lines.empty() && !p.lines.back().raw.trimmed().isEmpty()) p.lines.push_back(Line{});
    Line sl;
    sl.kind = Line::Section;
    sl.name = section;
    sl.raw = p.encode(u'[' + section + u']');
    p.lines.push_back(std::move(sl));
    p.lines.push_back(std::move(nl));
}

bool saveBytes(const QString& path, const QByteArray& bytes, QString* error,
               const std::function<bool()>& beforeCommit = {}) {
    // A configuration file the operator replaced by a link keeps the link: the file it names
    // is rewritten.
    const FsResult r = writeFileAtomic(QFile::encodeName(path).toStdString(), bytes.constData(),
                                       size_t(bytes.size()), FinalLink::Follow, beforeCommit);
    if (!r.ok && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(r.reason));
    return r.ok;
}

} // namespace

QString Profile::problem() const {
    if (path_.isEmpty()) return {};
    const std::string why = notRegularFileReason(QFile::encodeName(path_).toStdString());
    return why.empty() ? QString() : path_ + QStringLiteral(": ") + QString::fromStdString(why);
}

bool Profile::exists() const {
    return !path_.isEmpty() && QFileInfo(path_).isFile();
}

QString Profile::readString(QStringView section, QStringView key, const QString& def,
                            int bufferSize) const {
    const Parsed p = readFile(path_);
    const auto k = findKey(p, section, key);
    QString v;
    if (k && p.lines[*k].hasValue) {
        v = stripQuotes(p.lines[*k].value);
    } else {
        v = def;
        while (!v.isEmpty() && v.back() == u' ')
            v.chop(1);
    }
    return cutTo(v, bufferSize - 1);
}

int Profile::readInt(QStringView section, QStringView key, int def) const {
    const QString s = readString(section, key, QString(), IntBufferSize);
    if (s.isEmpty()) return def;
    return profileTextToInt(s);
}

bool Profile::write(const std::vector<Entry>& entries, QString* error) {
    if (path_.isEmpty()) {
        if (error) *error = QStringLiteral("No configuration file");
        return false;
    }
    const std::optional<QByteArray> out = profileBytesWith(path_, entries, error);
    if (!out) return false;
    return saveBytes(path_, *out, error);
}

bool Profile::writeString(QStringView section, QStringView key, const QString& value,
                          QString* error) {
    return write({Entry{section.toString(), key.toString(), value}}, error);
}

bool Profile::writeInt(QStringView section, QStringView key, int value, QString* error) {
    return writeString(section, key, QString::number(value), error);
}

std::optional<QByteArray> profileBytesWith(const QString& basePath,
                                           const std::vector<Profile::Entry>& entries,
                                           QString* error) {
    bool readable = true;
    Parsed p = readFile(basePath, &readable);
    if (!readable) {
        if (error) *error = QStringLiteral("Cannot read %1").arg(basePath);
        return std::nullopt;
    }
    for (const Profile::Entry& e : entries)
        p.makeRoomFor(e.section + e.key + e.value);
    for (const Profile::Entry& e : entries)
        setEntry(p, e);
    QByteArray out;
    if (p.bom) out += Utf8Bom;
    for (const Line& l : p.lines) {
        out += l.raw;
        out += p.eol;
    }
    if (p.wide != Parsed::Narrow) {
        const bool le = p.wide == Parsed::Utf16LE;
        QStringEncoder enc(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        const QByteArray wide = enc(QString::fromUtf8(out));
        out = QByteArray(le ? "\xFF\xFE" : "\xFE\xFF") + wide;
    }
    return out;
}

bool saveFileAtomic(const QString& path, const QByteArray& bytes, QString* error,
                    const std::function<bool()>& beforeCommit) {
    return saveBytes(path, bytes, error, beforeCommit);
}

int profileTextToInt(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == u'0') {
        const char16_t c = text[i + 1].unicode();
        if (c == u'x' || c == u'X')
            base = 16;
        else if (c == u'o' || c == u'O')
            base = 8;
        else if (c == u'b' || c == u'B')
            base = 2;
        if (base != 10) i += 2;
    }
    uint32_t r = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        uint32_t d = 0;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = 10 + (c - u'a');
        else if (c >= u'A' && c <= u'F')
            d = 10 + (c - u'A');
        else
            break;
        if (d >= base) break;
        r = r * base + d; // wraps at 32 bits like the platform's conversion
    }
    if (negative) r = 0u - r;
    return static_cast<int32_t>(r);
}

bool copyFileAtomic(const QString& from, const QString& to, QString* error) {
    if (const std::string why = notRegularFileReason(QFile::encodeName(from).toStdString());
        !why.empty()) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(from, QString::fromStdString(why));
        return false;
    }
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    return saveBytes(to, bytes, error);
}

} // namespace taviron
