/*
 * Describes every configuration key in one static table and drives loading, saving and single-key
 * writes through it. Each ConfigKey holds several things: its section, its name, whether it is an
 * integer, a text buffer size, an accessor to the matching Config member and an optional numeric
 * range. load reads every key from a Profile and falls back to the default of a fresh Config for
 * any value outside its range, returning one note per fallback. The functions at the end build the
 * paths of the main, template and device configuration files, and choose or create device files in
 * the home folder.
 */
#include "config/config.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "config/service_password.h"

#include <cmath>
#include <limits>
#include <optional>

namespace taviron {

namespace {

// Section names as they stand in the INI file; each key in the table names one of them.
const char* const SecMain = "TAVIRON";
const char* const SecCal = "TAVIRONCAL";
const char* const SecSeq = "IMGSEQ";
const char* const SecDebug = "DEBUG";
const char* const SecService = "SERVICE";

// clang-format off
#define TAV_INT(sec, name, lo, hi) \
    ConfigKey{sec, QStringLiteral(#name), true, 0, [](Config& c) { return &c.name; }, nullptr, \
              true, double(lo), double(hi)}
// A text key without a range, reached through textRef and read with the given buffer size.
#define TAV_TEXT(sec, name, buf) \
    ConfigKey{sec, QStringLiteral(#name), false, buf, nullptr, [](Config& c) { return &c.name; }}
// A text key whose value, when it holds a number at all, must lie within lo..hi.
#define TAV_NUM(sec, name, buf, lo, hi) \
    ConfigKey{sec, QStringLiteral(#name), false, buf, nullptr, [](Config& c) { return &c.name; }, \
              true, double(lo), double(hi)}
// One cell of IMGSEQ. The key name is "IMGSEQ" followed by the row and column digits, so row 2
// column 1 is IMGSEQ21, with range -100..100.
#define TAV_SEQ(r, c) \
    ConfigKey{SecSeq, QStringLiteral("IMGSEQ" #r #c), true, 0, \
              [](Config& cfg) { return &cfg.IMGSEQ[r][c]; }, nullptr, true, -100.0, 100.0}
// clang-format on

std::vector<ConfigKey> buildKeys() {
    // T is the buffer size of text keys without one of their own.
    constexpr int T = Profile::TextBufferSize;
    // Keys ranged Any0..Any1 accept every int, and only text beyond the int range, such as
    // "2147483648", fails their check.
    constexpr int Any0 = std::numeric_limits<int>::min(), Any1 = std::numeric_limits<int>::max();
    // Display bars: brightness -10..20, gamma -10..10; sharpening 0..10 (the SHARP keys also
    // hold a stored focus reference, any value from 0 up). The camera brightness bar (-4..6)
    // and the capture sequence (0..18, CheckImgSeq) keep their own clamps for values near
    // their range; the table keeps far-off values out.
    return {
        TAV_TEXT(SecMain, SERIAL, T),
        TAV_INT(SecMain, BRAND, 0, 4),
        TAV_TEXT(SecMain, Language, T),
        TAV_INT(SecMain, DIGITS, 1, 3),
        TAV_INT(SecMain, MULTIBEAM, 1, 100000),
        TAV_NUM(SecMain, UNITS_mm, T, 0, 3),
        TAV_INT(SecMain, SHOWSHARP, 0, 1),
        TAV_INT(SecMain, TCPIP, 0, 1),
        TAV_TEXT(SecMain, TCPIPBIND, 64),
        TAV_INT(SecMain, TCPIPPORT, 0, 65535),
        TAV_TEXT(SecMain, TCPIPSAVEROOT, Profile::PathBufferSize),
        TAV_INT(SecMain, TCPIPIDLE, 50, 3600000),
        TAV_TEXT(SecMain, DATABASE, Profile::PathBufferSize),
        TAV_INT(SecMain, SHOWCAMERA, Any0, Any1),
        TAV_INT(SecMain, CALON, Any0, Any1),
        TAV_INT(SecMain, SHOWSTRUCTPAR, Any0, Any1),
        TAV_INT(SecMain, MASKPAGE, 0, 20),
        TAV_INT(SecMain, PLATEPAGE, 0, 20),
        TAV_INT(SecMain, STRUCTPAGE, 0, 20),
        TAV_INT(SecMain, FILMPAGE, 0, 20),
        TAV_INT(SecMain, DISPLAYBRIGHTNESS, -10, 20),
        TAV_INT(SecMain, DISPLAYGAMMA, -10, 10),
        TAV_INT(SecMain, BRDLAMS, -10, 20),
        TAV_INT(SecMain, GAMMALAMS, -10, 10),
        TAV_INT(SecMain, SHARPLAMS, 0, Any1),
        TAV_INT(SecMain, BRDPLATE, -10, 20),
        TAV_INT(SecMain, GAMMAPLATE, -10, 10),
        TAV_INT(SecMain, SHARPPLATE, 0, Any1),
        TAV_INT(SecMain, BRDSTRUCT, -10, 20),
        TAV_INT(SecMain, GAMMASTRUCT, -10, 10),
        TAV_INT(SecMain, SHARPSTRUCT, 0, Any1),
        TAV_INT(SecMain, BRDFILM, -10, 20),
        TAV_INT(SecMain, GAMMAFILM, -10, 10),
        TAV_INT(SecMain, SHARPFILM, 0, Any1),
        TAV_INT(SecMain, BRLAMS, -100, 100),
        TAV_INT(SecMain, BRPLATE, -100, 100),
        TAV_INT(SecMain, BRSTRUCT, -100, 100),
        TAV_INT(SecMain, BRFILM, -100, 100),
        TAV_INT(SecMain, SHOWPDF, 0, 1),
        // Image scale (0 stands for the default), camera gain (below 10 counts as 10), edge
        // corrections in pixels, and the calibration target's ruling (L/cm) and dot area (%).
        TAV_NUM(SecCal, PIXELPERINCH, T, 0, 1000000),
        TAV_NUM(SecCal, GAIN, T, 0, 1000),
        TAV_NUM(SecCal, SEDGE, T, -20, 20),
        TAV_NUM(SecCal, KEDGE, T, -20, 20),
        TAV_NUM(SecCal, REFLCM, T, 1, 1000),
        TAV_NUM(SecCal, REFDOT, T, 0, 100),
        TAV_INT(SecCal, PREVIT, 0, 18),
        TAV_INT(SecCal, PREVGAIN, 0, 1000),
        TAV_INT(SecCal, BRBAR, -100, 100),
        TAV_SEQ(0, 0),
        TAV_SEQ(0, 1),
        TAV_SEQ(1, 0),
        TAV_SEQ(1, 1),
        TAV_SEQ(2, 0),
        TAV_SEQ(2, 1),
        TAV_SEQ(3, 0),
        TAV_SEQ(3, 1),
        TAV_INT(SecSeq, WAITIMG, 0, 100),
        TAV_TEXT(SecService, SEQPASSWORD, 65),
        TAV_INT(SecDebug, TESTSHARP, Any0, Any1),
        TAV_INT(SecService, SERVICEVALUE, Any0, Any1),
        TAV_INT(SecService, DEBUGVALUE, Any0, Any1),
        TAV_TEXT(SecService, CALPASSWORD, PasswordDigestBufferSize),
    };
}

#undef TAV_INT
#undef TAV_TEXT
#undef TAV_NUM
#undef TAV_SEQ

// Integer keys are written as decimal numbers and text keys as they are held.
QString keyValueText(const ConfigKey& k, Config& c) {
    return k.isInt ? QString::number(*k.intRef(c)) : *k.textRef(c);
}

// The number a text holds (a comma counts as the decimal point); nullopt when it holds none.
std::optional<double> numberOf(QString text) {
    // For example, " 1,5 " gives 1.5, and "abc" gives nullopt.
    text = text.trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString rangeText(double v) {
    // Twelve significant digits print bounds such as 3600000 or the int limits in full, without an
    // exponent.
    return QString::number(v, 'g', 12);
}

QString outOfRangeLine(const ConfigKey& k, const Profile& file, const QString& why,
                       const QString& def) {
    // The line is printed as a warning and also returned, so load can collect it in its notes.
    const QString line = QStringLiteral("%1: [%2] %3 %4: the default %5 is used")
                             .arg(file.path(), QString::fromLatin1(k.section), k.key, why, def);
    qWarning().noquote() << line;
    return line;
}

} // namespace

const ConfigKey* findConfigKey(QStringView key) {
    // The search is linear and case-insensitive, and the first matching key in table order is
    // returned.
    for (const ConfigKey& k : configKeys())
        if (k.key.compare(key, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

QString configRangeProblem(const ConfigKey& k, const QString& value) {
    // Keys without a range and values that hold no number pass. For example, UNITS_mm "abc"
    // passes, "5" fails its range 0..3, and any value that is not finite fails.
    if (!k.hasRange) return {};
    const std::optional<double> v = numberOf(value);
    if (!v) return {};
    if (std::isfinite(*v) && *v >= k.min && *v <= k.max) return {};
    return QStringLiteral("= %1 lies outside %2 .. %3")
        .arg(value.trimmed(), rangeText(k.min), rangeText(k.max));
}

namespace {

// The default of a text key, from one default Config made on first use.
const QString& textDefault(const ConfigKey& k) {
    // The defaults are computed once, one entry per key in table order, with an empty text for
    // integer keys.
    static const std::vector<QString> texts = [] {
        Config defaults;
        std::vector<QString> t;
        for (const ConfigKey& key : configKeys())
            t.push_back(key.isInt ? QString() : *key.textRef(defaults));
        return t;
    }();
    // The index is the key's position in the static table, so k must point into configKeys() and
    // not into a copy.
    return texts[size_t(&k - configKeys().data())];
}

} // namespace

// Reads one text key the way load does, with the default of a fresh Config as fallback; an
// out-of-range note is printed but not returned.
QString readRangedText(const Profile& file, QStringView key) {
    const ConfigKey* k = findConfigKey(key);
    // Unknown keys and integer keys give an empty text.
    if (!k || k->isInt) return {};
    const QString& def = textDefault(*k);
    const QString v = file.readString(QString::fromLatin1(k->section), k->key, def, k->bufferSize);
    const QString why = configRangeProblem(*k, v);
    if (why.isEmpty()) return v;
    outOfRangeLine(*k, file, why, def);
    return def;
}

const std::vector<ConfigKey>& configKeys() {
    // Built on the first call and never changed afterwards, so pointers into it, as findConfigKey
    // returns, stay valid.
    static const std::vector<ConfigKey> keys = buildKeys();
    return keys;
}

QStringList Config::load(const Profile& file) {
    // A fresh Config gives the fallback value of every key.
    Config defaults;
    QStringList notes;
    for (const ConfigKey& k : configKeys()) {
        const QString section = QString::fromLatin1(k.section);
        if (k.isInt) {
            // The text is checked, not the wrapped 32-bit integer, so "2147483648" is refused
            // rather than read as a large negative number.
            const int def = *k.intRef(defaults);
            // The raw text is read as well, so the range check sees what the file holds and not
            // the converted integer.
            const QString text = file.readString(section, k.key, QString(), Profile::IntBufferSize);
            const int v = file.readInt(section, k.key, def);
            // A missing key gives empty text, and then the number readInt returned is checked
            // instead.
            QString why = configRangeProblem(k, text.isEmpty() ? QString::number(v) : text);
            // When the text holds no number, configRangeProblem passes it, so the integer readInt
            // gave is checked against the range here.
            if (why.isEmpty() && (v < k.min || v > k.max))
                why = QStringLiteral("= %1 lies outside %2 .. %3")
                          .arg(text.trimmed(), rangeText(k.min), rangeText(k.max));
            // A value in range is kept; otherwise the default is used and a note is added.
            if (why.isEmpty()) {
                *k.intRef(*this) = v;
            } else {
                *k.intRef(*this) = def;
                notes << outOfRangeLine(k, file, why, QString::number(def));
            }
        } else {
            const QString def = *k.textRef(defaults);
            // Text keys are read with their default; text that holds no number is taken as it is.
            const QString v = file.readString(section, k.key, def, k.bufferSize);
            const QString why = configRangeProblem(k, v);
            if (why.isEmpty()) {
                *k.textRef(*this) = v;
            } else {
                *k.textRef(*this) = def;
                notes << outOfRangeLine(k, file, why, def);
            }
        }
    }
    return notes;
}

bool Config::save(Profile& file, QString* error) const {
    // A copy is made because the key accessors take a non-const Config.
    Config copy = *this;
    std::vector<Profile::Entry> entries;
    entries.reserve(configKeys().size());
    // Every key in the table is written, in table order, with one write call.
    for (const ConfigKey& k : configKeys())
        entries.push_back({QString::fromLatin1(k.section), k.key, keyValueText(k, copy)});
    return file.write(entries, error);
}

bool Config::setInt(Profile& file, QStringView key, int value, QString* error) {
    const ConfigKey* k = findConfigKey(key);
    if (!k || !k->isInt) {
        if (error) *error = QStringLiteral("Unknown integer key %1").arg(key);
        return false;
    }
    *k->intRef(*this) = value;
    return file.writeInt(QString::fromLatin1(k->section), k->key, value, error);
}

bool Config::setText(Profile& file, QStringView key, const QString& value, QString* error) {
    const ConfigKey* k = findConfigKey(key);
    if (!k || k->isInt) {
        if (error) *error = QStringLiteral("Unknown text key %1").arg(key);
        return false;
    }
    *k->textRef(*this) = value;
    return file.writeString(QString::fromLatin1(k->section), k->key, value, error);
}

QString Config::databasePath(const QString& homeDir) const {
    // An empty DATABASE falls back to the DATABASE value of a fresh Config.
    const QString name = DATABASE.isEmpty() ? Config().DATABASE : DATABASE;
    // A name with either kind of slash is used as a path as it is; otherwise it is placed in the
    // DATABASE folder of the home folder, so "tv.db" becomes HOME/DATABASE/tv.db.
    if (name.contains(u'/') || name.contains(u'\\')) return name;
    return homeDir + QStringLiteral("/DATABASE/") + name;
}

QString Config::serverSaveRoot(const QString& homeDir) const {
    // An empty TCPIPSAVEROOT gives the TCPIP folder of the home folder.
    return TCPIPSAVEROOT.isEmpty() ? homeDir + QStringLiteral("/TCPIP") : TCPIPSAVEROOT;
}

const char* edgeModelName(EdgeModel m) {
    // Every value other than Subpixel gives "WEIGHT".
    return m == EdgeModel::Subpixel ? "SUBPIXEL" : "WEIGHT";
}

bool parseEdgeModel(std::string_view text, EdgeModel& m) {
    // The text is trimmed and compared in upper case, so " subpixel " is accepted.
    const QString t = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toUpper();
    if (t == QLatin1String("WEIGHT")) {
        m = EdgeModel::Weight;
        return true;
    }
    if (t == QLatin1String("SUBPIXEL")) {
        m = EdgeModel::Subpixel;
        return true;
    }
    return false;
}

// Each row ends up with its first value at least 0 and its last at most 18, at least 8 apart. For
// example, {12, 15} first becomes {12, 20} and then {10, 18}, while {-3, 2} becomes {0, 8}.
void CheckImgSeq(ImgSeqTable& Imgseq) {
    for (auto& row : Imgseq) {
        int& f = row[0];
        int& l = row[1];
        if (f < 0) f = 0;
        if (l > 18) l = 18;
        if (l - f < 8) {
            l = f + 8;
            if (l > 18) {
                f = 10;
                l = 18;
            }
        }
    }
}

QString mainConfigFile(const QString& homeDir) {
    return homeDir + QStringLiteral("/TAVIRON.INI");
}

QString defaultConfigTemplate(const QString& homeDir) {
    return homeDir + QStringLiteral("/DEFAULT_TAVIRON.INI");
}

QString deviceCopyFile(const QString& homeDir) {
    return homeDir + QStringLiteral("/QUORVEN.INI");
}

namespace {
QStringList deviceConfigFileNames(const QString& homeDir) {
    QStringList names;
    // Hidden files are included, and the list is sorted by name.
    const QStringList all = QDir(homeDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& n : all)
        if (n.toLower().endsWith(QStringLiteral("_taviron.ini"))) names << n;
    return names;
}
} // namespace

QStringList deviceConfigEntries(const QString& homeDir) {
    QStringList entries;
    for (const QString& n : deviceConfigFileNames(homeDir))
        entries << n.chopped(4);
    // The entries are sorted again case-insensitively, apart from the listing's own order.
    entries.sort(Qt::CaseInsensitive);
    return entries;
}

bool selectDeviceConfig(const QString& homeDir, const QString& entry, QString& cf_inifile,
                        QString* copyError) {
    // Only a file actually listed can be chosen; the name is taken as found, so that a
    // "1234_taviron.ini" is found on a case-sensitive file system too.
    QString found;
    for (const QString& n : deviceConfigFileNames(homeDir)) {
        // An exact match ends the search; otherwise the first case-insensitive match is kept.
        if (n.chopped(4) == entry) {
            found = n;
            break;
        }
        if (found.isEmpty() && n.chopped(4).compare(entry, Qt::CaseInsensitive) == 0) found = n;
    }
    if (found.isEmpty()) return false;
    cf_inifile = homeDir + u'/' + found;
    // The copy's outcome goes only to copyError; true is returned once a file was found.
    copyFileAtomic(cf_inifile, deviceCopyFile(homeDir), copyError);
    return true;
}

QString padSerial(QString serial) {
    // Zeros are prepended until the text has at least five characters, so "42" becomes "00042" and
    // "12345" stays unchanged.
    while (serial.size() <= 4)
        serial.prepend(u'0');
    return serial;
}

bool isValidSerial(const QString& serial) {
    // The length must fit a text buffer of the profile, leaving one place over.
    if (serial.isEmpty() || serial.size() > Profile::TextBufferSize - 1) return false;
    for (QChar c : serial) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                        (u >= u'A' && u <= u'Z') || u == u'-' || u == u'_';
        if (!ok) return false;
    }
    return true;
}

QString newDeviceConfigFile(const QString& homeDir, const QString& serial, QString* error) {
    // Control characters, slashes, "." and ".." are refused, so the name makes one file directly
    // in CALReports.
    const bool control = std::any_of(serial.begin(), serial.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
    if (control || serial.contains(u'/') || serial.contains(u'\\') || serial == u"." ||
        serial == u"..") {
        if (error) *error = QStringLiteral("Invalid serial number %1").arg(serial);
        return {};
    }
    const QString folder = homeDir + QStringLiteral("/CALReports");
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Cannot create folder %1").arg(folder);
        return {};
    }
    const QString file = folder + u'/' + serial + QStringLiteral("_TAVIRON.INI");
    const QString templ = defaultConfigTemplate(homeDir);
    // Without a template file, the path is returned and no file is made; with one, the copy must
    // succeed or an empty path is returned.
    if (QFileInfo(templ).isFile() && !copyFileAtomic(templ, file, error)) return {};
    return file;
}

} // namespace taviron
