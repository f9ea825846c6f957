/*
 * Reads a language file into a list of lines and answers texts by their position below section
 * headers. A load runs LoadLanguage, then languageFilePath (folder and file matched regardless of
 * case), then loadFile (existence, size and read checks), then setBytes, which decodes, splits and
 * refills the cached measurement type names. Decoding picks the encoding from a byte-order mark,
 * else valid UTF-8, else Windows-1252. Lookups never fail: a missing line comes back as the
 * decimal number plus " not found", so the gap shows on screen.
 */
#include "config/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <initializer_list>

namespace taviron {

namespace {

// A language file holds a few hundred short lines; anything far larger is not one.
constexpr qint64 MaxLanguageFileSize = 16 * 1024 * 1024;

// U+FFFD takes the place of any byte or code unit that cannot be decoded.
constexpr char16_t Replacement = 0xFFFD;

// Bytes 0x80 .. 0x9F of Windows-1252; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// UTF-8 continuation bytes have the bit pattern 10xxxxxx, that is 0x80..0xBF.
bool isCont(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// A text shorter than the mark never matches, so an empty file falls through to the UTF-8 test.
bool startsWith(const QByteArray& b, std::initializer_list<unsigned char> mark) {
    if (b.size() < static_cast<qsizetype>(mark.size())) return false;
    qsizetype i = 0;
    for (unsigned char m : mark)
        if (static_cast<unsigned char>(b[i++]) != m) return false;
    return true;
}

// Units are built from byte pairs after start in the given order; bytes 0x41 0x00 give U+0041
// little-endian and U+4100 big-endian. Surrogates are kept only as a high unit directly followed
// by a low one; any other surrogate becomes one replacement character.
QString decodeUtf16(const QByteArray& bytes, qsizetype start, bool bigEndian) {
    const qsizetype units = (bytes.size() - start) / 2; // a dangling odd byte is dropped
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + start;
    auto unitAt = [&](qsizetype i) -> char16_t {
        const unsigned a = p[2 * i], b = p[2 * i + 1];
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    QString out;
    out.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unitAt(i);
        // An unpaired high surrogate is replaced, and the unit after it is then read on its own in
        // the next round.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < units) {
                const char16_t lo = unitAt(i + 1);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    out.append(QChar(u));
                    out.append(QChar(lo));
                    ++i;
                    continue;
                }
            }
            out.append(QChar(Replacement));
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out.append(QChar(Replacement));
        } else {
            out.append(QChar(u));
        }
    }
    return out;
}

// A language name is a plain file name; anything that could walk out of the folder is refused.
bool isPlainName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Separators of either platform and control characters, DEL included, make the name unusable.
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// Entry of `dir` equal to `want`, else the first whose name matches without regard to case.
QString findEntry(const QDir& dir, const QString& want, QDir::Filters kind) {
    // The exact spelling is tried first and needs no listing; hidden entries are listed too, and
    // with no match the wanted name is returned so the caller's path and message still show it.
    if (QFileInfo(dir.filePath(want)).exists()) return want;
    const QStringList entries = dir.entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(want, Qt::CaseInsensitive) == 0) return e;
    return want;
}

QString notFoundText(int j) {
    return QString::number(j) + QLatin1String(" not found");
}

// The result keeps ok false; the path is shown with the platform's separators before the tail.
LanguageLoadResult failure(const QString& path, const char* tail) {
    LanguageLoadResult r;
    r.path = path;
    r.message =
        QLatin1String("Language file ") + QDir::toNativeSeparators(path) + QLatin1String(tail);
    return r;
}

} // namespace

// C2..DF, E0..EF and F0..F4 start sequences of 2, 3 and 4 bytes; C0, C1, F5..FF and stray
// continuation bytes are refused. Narrowing the second byte's range for E0, ED, F0 and F4 is what
// excludes overlong forms, surrogates and values above U+10FFFF.
bool isValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0; // no overlong forms
            if (c == 0xED) hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        // The length test comes first so p[i + 1] is never read past the end; a lone 0xC3 as the
        // last byte gives i + 2 > n and false.
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
        for (int k = 2; k < len; ++k)
            if (!isCont(p[i + k])) return false;
        i += len;
    }
    return true;
}

QString decodeWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Only 0x80..0x9F differ from Latin-1; a 0 entry of the table becomes the replacement
        // character.
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t u = Cp1252High[b - 0x80];
            out.append(QChar(u ? u : Replacement));
        } else {
            out.append(QChar(static_cast<char16_t>(b))); // the rest equals Latin-1
        }
    }
    return out;
}

// The marks are tested before the content, and each branch decodes from after its mark; the
// encoding is reported only when used is non-null.
QString decodeLanguageBytes(const QByteArray& bytes, TextEncoding* used) {
    TextEncoding enc;
    QString text;
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        enc = TextEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (startsWith(bytes, {0xFF, 0xFE})) {
        enc = TextEncoding::Utf16LE;
        text = decodeUtf16(bytes, 2, false);
    } else if (startsWith(bytes, {0xFE, 0xFF})) {
        enc = TextEncoding::Utf16BE;
        text = decodeUtf16(bytes, 2, true);
    } else if (isValidUtf8(bytes)) {
        enc = TextEncoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        enc = TextEncoding::Windows1252;
        text = decodeWindows1252(bytes);
    }
    if (used) *used = enc;
    return text;
}

// "a\n\nb" gives "a", "", "b"; "a\r\nb\n" gives "a", "b", since a final break adds no line; "\n\r"
// counts as two breaks.
QStringList splitLanguageLines(const QString& text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        // Only CR followed by LF is merged; otherwise the LF would end an extra empty line and
        // shift every later offset.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

// An unsafe name is joined as given, without matching, only so the message can show it; a relative
// homeDir is resolved against the working directory.
QString languageFilePath(const QString& homeDir, const QString& name) {
    QDir home(homeDir);
    const QString folder = findEntry(home, QStringLiteral("LANGUAGE"), QDir::Dirs);
    const QDir langDir(home.filePath(folder));
    QString file = name + QLatin1String(".txt");
    if (isPlainName(name)) file = findEntry(langDir, file, QDir::Files);
    return QFileInfo(langDir.filePath(file)).absoluteFilePath();
}

// On the empty list every type name becomes "1 not found" .. "19 not found".
Language::Language() {
    fillMmodes();
}

// The path is worked out before the name check so the refusal can name where the file would lie.
LanguageLoadResult Language::LoadLanguage(const QString& homeDir, const QString& alang) {
    const QString path = languageFilePath(homeDir, alang);
    if (!isPlainName(alang)) return failure(path, " not found!");
    return loadFile(path, alang);
}

// Every check returns before setBytes, so a failed load leaves lines, name, encoding and type
// names untouched; an error after opening also counts as failure. An empty name takes the file
// name up to its last dot.
LanguageLoadResult Language::loadFile(const QString& path, const QString& name) {
    const QFileInfo info(path);
    const QString full = info.absoluteFilePath();
    if (!info.exists() || !info.isFile()) return failure(full, " not found!");
    if (info.size() > MaxLanguageFileSize)
        return failure(full, " is too large to be a language file!");
    QFile f(full);
    if (!f.open(QIODevice::ReadOnly)) return failure(full, " cannot be read!");
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return failure(full, " cannot be read!");
    setBytes(bytes, name.isEmpty() ? info.completeBaseName() : name);
    LanguageLoadResult r;
    r.ok = true;
    r.path = full;
    return r;
}

// The type names are cached copies of lines, so they must be rebuilt whenever the lines change.
void Language::setBytes(const QByteArray& bytes, const QString& name) {
    lines_ = splitLanguageLines(decodeLanguageBytes(bytes, &encoding_));
    name_ = name;
    fillMmodes();
}

// Whole-line match: a header must stand alone on its line, and the first match wins.
int Language::IndexOf(const QString& s) const {
    for (int i = 0; i < count(); ++i)
        if (lines_[i].compare(s, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString Language::GetLanguageString(int j) const {
    if (j < 0 || j >= count()) return notFoundText(j);
    return lines_[j];
}

QString Language::messageLine(int j, bool replaceHash) const {
    const int head = IndexOf(QStringLiteral("MESSAGES"));
    // Offsets at or before the header would read the header or the section above it.
    if (head < 0 || j <= 0 || head + j >= count()) return notFoundText(j);
    QString s = lines_[head + j];
    if (replaceHash) s.replace(u'#', u'\n');
    return s;
}

QString Language::GetMessageString(int j) const {
    return messageLine(j, true);
}

QString Language::messagePlain(int j) const {
    return messageLine(j, false);
}

// A section that exists but is too short gives the absolute line number: header 10, offset 5, 12
// lines gives "15 not found".
QString Language::text(const QString& section, int offset) const {
    const int head = IndexOf(section);
    if (head < 0) return notFoundText(offset);
    return GetLanguageString(head + offset);
}

// Only the trimmed line right after "LANGNAME" counts; a blank one falls back.
QString Language::ownName(const QString& fallback) const {
    const int head = IndexOf(QStringLiteral("LANGNAME"));
    if (head < 0 || head + 1 >= count()) return fallback;
    const QString own = lines_[head + 1].trimmed();
    return own.isEmpty() ? fallback : own;
}

// A separate object is loaded, so the caller's texts stay as they are; every call reads the file
// again.
QString languageOwnName(const QString& homeDir, const QString& name) {
    Language l;
    if (!l.LoadLanguage(homeDir, name).ok) return name;
    return l.ownName(name);
}

QString Language::mmode(int t) const {
    if (t < 0 || t >= MModeCount) return {};
    return mmodes_[static_cast<size_t>(t)];
}

// Offset 0 is the "MMODES" header itself, hence t + 1.
void Language::fillMmodes() {
    for (int t = 0; t < MModeCount; ++t)
        mmodes_[static_cast<size_t>(t)] = text(QStringLiteral("MMODES"), t + 1);
}

} // namespace taviron
