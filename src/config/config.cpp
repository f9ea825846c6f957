#include "config/config.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "config/service_password.h"

#include <cmath>

namespace taviron {

namespace {

const char* const SecMain = "TAVIRON";
const char* const SecCal = "TAVIRONCAL";
const char* const SecSeq = "IMGSEQ";
const char* const SecDebug = "DEBUG";
const char* const SecService = "SERVICE";

// clang-format off
#define TAV_INT(sec, name) \
    ConfigKey{sec, QStringLiteral(#name), true, 0, [](Config& c) { return &c.name; }, nullptr}
#define TAV_TEXT(sec, name, buf) \
    ConfigKey{sec, QStringLiteral(#name), false, buf, nullptr, [](Config& c) { return &c.name; }}
#define TAV_SEQ(r, c) \
    ConfigKey{SecSeq, QStringLiteral("IMGSEQ" #r #c), true, 0, \
              [](Config& cfg) { return &cfg.IMGSEQ[r][c]; }, nullptr}
// clang-format on

std::vector<ConfigKey> buildKeys() {
    constexpr int T = Profile::TextBufferSize;
    return {
        TAV_TEXT(SecMain, SERIAL, T),
        TAV_INT(SecMain, BRAND),
        TAV_TEXT(SecMain, Language, T),
        TAV_INT(SecMain, DIGITS),
        TAV_INT(SecMain, MULTIBEAM),
        TAV_TEXT(SecMain, UNITS_mm, T),
        TAV_INT(SecMain, SHOWSHARP),
        TAV_INT(SecMain, TCPIP),
        TAV_TEXT(SecMain, TCPIPBIND, 64),
        TAV_INT(SecMain, TCPIPPORT),
        TAV_TEXT(SecMain, TCPIPSAVEROOT, Profile::PathBufferSize),
        TAV_TEXT(SecMain, DATABASE, Profile::PathBufferSize),
        TAV_INT(SecMain, SHOWCAMERA),
        TAV_INT(SecMain, CALON),
        TAV_INT(SecMain, SHOWSTRUCTPAR),
        TAV_INT(SecMain, MASKPAGE),
        TAV_INT(SecMain, PLATEPAGE),
        TAV_INT(SecMain, STRUCTPAGE),
        TAV_INT(SecMain, FILMPAGE),
        TAV_INT(SecMain, DISPLAYBRIGHTNESS),
        TAV_INT(SecMain, DISPLAYGAMMA),
        TAV_INT(SecMain, BRDLAMS),
        TAV_INT(SecMain, GAMMALAMS),
        TAV_INT(SecMain, SHARPLAMS),
        TAV_INT(SecMain, BRDPLATE),
        TAV_INT(SecMain, GAMMAPLATE),
        TAV_INT(SecMain, SHARPPLATE),
        TAV_INT(SecMain, BRDSTRUCT),
        TAV_INT(SecMain, GAMMASTRUCT),
        TAV_INT(SecMain, SHARPSTRUCT),
        TAV_INT(SecMain, BRDFILM),
        TAV_INT(SecMain, GAMMAFILM),
        TAV_INT(SecMain, SHARPFILM),
        TAV_INT(SecMain, BRLAMS),
        TAV_INT(SecMain, BRPLATE),
        TAV_INT(SecMain, BRSTRUCT),
        TAV_INT(SecMain, BRFILM),
        TAV_INT(SecMain, SHOWPDF),
        TAV_TEXT(SecCal, PIXELPERINCH, T),
        TAV_TEXT(SecCal, GAIN, T),
        TAV_TEXT(SecCal, SEDGE, T),
        TAV_TEXT(SecCal, KEDGE, T),
        TAV_TEXT(SecCal, REFLCM, T),
        TAV_TEXT(SecCal, REFDOT, T),
        TAV_INT(SecCal, PREVIT),
        TAV_INT(SecCal, PREVGAIN),
        TAV_INT(SecCal, BRBAR),
        TAV_SEQ(0, 0),
        TAV_SEQ(0, 1),
        TAV_SEQ(1, 0),
        TAV_SEQ(1, 1),
        TAV_SEQ(2, 0),
        TAV_SEQ(2, 1),
        TAV_SEQ(3, 0),
        TAV_SEQ(3, 1),
        TAV_INT(SecSeq, WAITIMG),
        TAV_TEXT(SecService, SEQPASSWORD, 65),
        TAV_INT(SecDebug, TESTSHARP),
        TAV_INT(SecService, SERVICEVALUE),
        TAV_INT(SecService, DEBUGVALUE),
        TAV_TEXT(SecService, CALPASSWORD, PasswordDigestBufferSize),
    };
}

#undef TAV_INT
#undef TAV_TEXT
#undef TAV_SEQ

const ConfigKey* findConfigKey(QStringView key) {
    for (const ConfigKey& k : configKeys())
        if (k.key.compare(key, Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

QString keyValueText(const ConfigKey& k, Config& c) {
    return k.isInt ? QString::number(*k.intRef(c)) : *k.textRef(c);
}

} // namespace

const std::vector<ConfigKey>& configKeys() {
    static const std::vector<ConfigKey> keys = buildKeys();
    return keys;
}

void Config::load(const Profile& file) {
    Config defaults;
    for (const ConfigKey& k : configKeys()) {
        const QString section = QString::fromLatin1(k.section);
        if (k.isInt)
            *k.intRef(*this) = file.readInt(section, k.key, *k.intRef(defaults));
        else
            *k.textRef(*this) = file.readString(section, k.key, *k.textRef(defaults), k.bufferSize);
    }
}

bool Config::save(Profile& file, QString* error) const {
    Config copy = *this;
    std::vector<Profile::Entry> entries;
    entries.reserve(configKeys().size());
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
    const QString name = DATABASE.isEmpty() ? Config().DATABASE : DATABASE;
    if (name.contains(u'/') || name.contains(u'\\')) return name;
    return homeDir + QStringLiteral("/DATABASE/") + name;
}

QString Config::serverSaveRoot(const QString& homeDir) const {
    return TCPIPSAVEROOT.isEmpty() ? homeDir + QStringLiteral("/TCPIP") : TCPIPSAVEROOT;
}

const char* edgeModelName(EdgeModel m) {
    return m == EdgeModel::Subpixel ? "SUBPIXEL" : "WEIGHT";
}

bool parseEdgeModel(std::string_view text, EdgeModel& m) {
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
    entries.sort(Qt::CaseInsensitive);
    return entries;
}

bool selectDeviceConfig(const QString& homeDir, const QString& entry, QString& cf_inifile,
                        QString* copyError) {
    // Only a file actually listed can be chosen; the name is taken as found, so that a
    // "1234_taviron.ini" is found on a case-sensitive file system too.
    QString found;
    for (const QString& n : deviceConfigFileNames(homeDir)) {
        if (n.chopped(4) == entry) {
            found = n;
            break;
        }
        if (found.isEmpty() && n.chopped(4).compare(entry, Qt::CaseInsensitive) == 0) found = n;
    }
    if (found.isEmpty()) return false;
    cf_inifile = homeDir + u'/' + found;
    copyFileAtomic(cf_inifile, deviceCopyFile(homeDir), copyError);
    return true;
}

QString padSerial(QString serial) {
    while (serial.size() <= 4)
        serial.prepend(u'0');
    return serial;
}

bool isValidSerial(const QString& serial) {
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
    if (QFileInfo(templ).isFile() && !copyFileAtomic(templ, file, error)) return {};
    return file;
}

} // namespace taviron
