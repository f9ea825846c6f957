#pragma once
// The keys of the configuration files with their defaults, the choice of the active
// configuration file, and the program-wide values set from the keys.
//
// Files in the program folder: "TAVIRON.INI" (active until a device is chosen), one device file
// per camera (serial + "_TAVIRON.INI"), "QUORVEN.INI" (copy of the last chosen device file, never
// read) and the template "DEFAULT_TAVIRON.INI" of new device files.

#include <QString>
#include <QStringList>

#include <array>
#include <string_view>
#include <vector>

#include "config/profile.h"

namespace taviron {

using ImgSeqTable = std::array<std::array<int, 2>, 4>; // [page][first, last] shutter index

// Every key of the configuration files. Member names are the key names; the initialisers are
// the defaults used for a missing file or key.
struct Config {
    // --- section "TAVIRON"
    QString SERIAL = QStringLiteral("0000");
    int BRAND = 0;
    QString Language = QStringLiteral("English");
    int DIGITS = 2;
    int MULTIBEAM = 240;
    QString UNITS_mm = QStringLiteral("0");
    int SHOWSHARP = 0;
    int TCPIP = 0;
    // The network server: address listened on (empty: all), port, and the folder peers' save
    // commands write into (empty: the folder "TCPIP" of the program folder).
    QString TCPIPBIND;
    int TCPIPPORT = 50000;
    QString TCPIPSAVEROOT;
    // Milliseconds a network connection may stay without sending a complete line.
    int TCPIPIDLE = 10000;
    QString DATABASE = QStringLiteral("TAVIRON.abs");
    int SHOWCAMERA = 0;
    int CALON = 0;
    int SHOWSTRUCTPAR = 0;
    int MASKPAGE = 0, PLATEPAGE = 0, STRUCTPAGE = 0, FILMPAGE = 0;
    int DISPLAYBRIGHTNESS = 0, DISPLAYGAMMA = 0;
    int BRDLAMS = 0, GAMMALAMS = 0, SHARPLAMS = 0;
    int BRDPLATE = 0, GAMMAPLATE = 0, SHARPPLATE = 0;
    int BRDSTRUCT = 0, GAMMASTRUCT = 0, SHARPSTRUCT = 0;
    int BRDFILM = 0, GAMMAFILM = 0, SHARPFILM = 0;
    int BRLAMS = 0, BRPLATE = 0, BRSTRUCT = 0, BRFILM = 0;
    int SHOWPDF = 1;

    // --- section "TAVIRONCAL"
    QString PIXELPERINCH = QStringLiteral("43000");
    QString GAIN = QStringLiteral("80");
    QString SEDGE = QStringLiteral("1.9");
    QString KEDGE = QStringLiteral("-2.9");
    QString REFLCM = QStringLiteral("50.0");
    QString REFDOT = QStringLiteral("9.5");
    int PREVIT = 14;
    int PREVGAIN = 100;
    int BRBAR = 0;

    // --- section "IMGSEQ": IMGSEQrc, r = page 0..3, c = 0 first / 1 last shutter index
    ImgSeqTable IMGSEQ = {{{1, 18}, {1, 18}, {1, 18}, {1, 18}}};
    int WAITIMG = 2;
    // Section "SERVICE": digest of the password that opens the capture sequence table of the
    // settings window (see service_password.h); the default is the digest of the delivered one.
    QString SEQPASSWORD =
        QStringLiteral("5db8a2c7c5b139fa615b11fd4220e14f6ab4691b5fe2e3893441b4992f623cd6");

    // --- section "DEBUG"
    int TESTSHARP = 0;

    // --- section "SERVICE": the values that unlock the service pages and the sharpness test
    // controls. They are settings (not built into the program) with these defaults.
    int SERVICEVALUE = 70958;
    int DEBUGVALUE = 4711;
    // Digest of the calibration password (see service_password.h); the default is the digest of
    // the delivered password.
    QString CALPASSWORD =
        QStringLiteral("446b62489fef40a720d8d9da2d3a716dbcb9de8b9a6931be53658e34284c4452");

    // Reads every key; missing keys keep their defaults. A number outside its key's range (see
    // configKeys) gives the default too; each such key gives one line in the returned list,
    // which is also logged (qWarning).
    QStringList load(const Profile& file);
    // Writes every key in one atomic rewrite.
    bool save(Profile& file, QString* error = nullptr) const;

    // Sets one key (by its name, as in the file) and writes it to the file at once. Unknown keys
    // are refused. The value in memory changes even when the file cannot be written.
    bool setInt(Profile& file, QStringView key, int value, QString* error = nullptr);
    bool setText(Profile& file, QStringView key, const QString& value, QString* error = nullptr);

    // Switches guarded by the service and debug values. A service or debug value of 0 or less
    // (a broken setting) never unlocks anything.
    bool showCamera() const { return unlocks(SERVICEVALUE, SHOWCAMERA); }
    bool calOn() const { return unlocks(SERVICEVALUE, CALON); }
    bool showStructPar() const { return unlocks(SERVICEVALUE, SHOWSTRUCTPAR); }
    bool testSharp() const { return unlocks(DEBUGVALUE, TESTSHARP); }

    // Brand index for the product names and logos (0..4); anything else is brand 0.
    int brandIndex() const { return BRAND >= 0 && BRAND <= 4 ? BRAND : 0; }
    // Database file: a name without folder lies in the folder "DATABASE" of the program folder.
    QString databasePath(const QString& homeDir) const;
    // Save folder of the network server: TCPIPSAVEROOT, or HomeDir/TCPIP when it is empty.
    QString serverSaveRoot(const QString& homeDir) const;

private:
    static bool unlocks(int secret, int value) { return secret > 0 && value == secret; }
};

// One key: section, name, kind, where it lives in Config, and the range of its numbers.
struct ConfigKey {
    const char* section;
    QString key;
    bool isInt;
    int bufferSize; // text keys: buffer in bytes (characters + 1)
    int* (*intRef)(Config&);
    QString* (*textRef)(Config&);
    // Integer keys and text keys holding a number: the values taken (inclusive). Text keys
    // that hold no number have no range (hasRange false).
    bool hasRange = false;
    double min = 0, max = 0;
};
// The one table of every key with its default (in Config) and range.
const std::vector<ConfigKey>& configKeys();
// The key of that name (without regard to case), or nullptr.
const ConfigKey* findConfigKey(QStringView key);

// Why a value is refused for the key: empty when it lies in the key's range (or the key has
// no range, or a text key's value is not a number at all, which its reader handles).
QString configRangeProblem(const ConfigKey& k, const QString& value);
// A numeric text key read from the file with the range applied: the default (and one qWarning
// line) for a number outside the range.
QString readRangedText(const Profile& file, QStringView key);

// How dot sizes and widths are measured (device key "EDGEMODEL" of "TAVIRONCAL"): whole pixels
// plus the edge length times the edge weight "SEDGE" (the default), or sub-pixel edges.
enum class EdgeModel { Weight = 0, Subpixel = 1 };
// "WEIGHT" or "SUBPIXEL".
const char* edgeModelName(EdgeModel m);
// Reads "WEIGHT" or "SUBPIXEL", case and surrounding blanks ignored; false (m unchanged) for
// anything else.
bool parseEdgeModel(std::string_view text, EdgeModel& m);

// Program-wide values set from the configuration besides the units.
struct ProgramValues {
    double ADDEDGE = 1.9;   // edge weight of the dot size
    EdgeModel edgeModel = EdgeModel::Weight;
    double ADDEDGEK = -2.9; // second edge weight, kept for the plate
    int GGain = 80;         // camera gain of the Camera page's live view
    int Gravurewidth = 240; // multibeam engraving width
    bool ShowSharp = false; // sharpness indicator during the live preview
    ImgSeqTable Imgseq = {{{1, 18}, {1, 18}, {1, 18}, {1, 18}}};
    int WaitImg = 2; // frames waited per capture step
};

// Brings every row of the capture sequence table into 0 <= first, last <= 18, last - first >= 8.
void CheckImgSeq(ImgSeqTable& Imgseq);

// --- configuration files of the program folder
QString mainConfigFile(const QString& homeDir);        // HomeDir/TAVIRON.INI
QString defaultConfigTemplate(const QString& homeDir); // HomeDir/DEFAULT_TAVIRON.INI
QString deviceCopyFile(const QString& homeDir);        // HomeDir/QUORVEN.INI

// Entries of the device selection: names, without their last four characters, of the files in
// the program folder matching "*_TAVIRON.INI" without regard to case, sorted.
QStringList deviceConfigEntries(const QString& homeDir);

// Makes the device file of an entry (one of deviceConfigEntries) the active configuration file
// and overwrites "QUORVEN.INI" with a copy of it; the file keeps the exact name found in the
// folder. Returns false, with cf_inifile unchanged, when the entry has no file. A failed copy
// does not stop the selection (the copy is never read); it is reported in copyError.
bool selectDeviceConfig(const QString& homeDir, const QString& entry, QString& cf_inifile,
                        QString* copyError = nullptr);

// Serial number of a new device file: leading "0" added while it has 4 characters or fewer.
QString padSerial(QString serial);

// A serial number that may name a device file and be read back whole from "SERIAL": 1 to 24
// characters, only ASCII letters, digits, "-" and "_". Checked after padSerial.
bool isValidSerial(const QString& serial);

// Path of a new device file HomeDir/CALReports/serial_TAVIRON.INI; the folder is created and the
// template "DEFAULT_TAVIRON.INI" copied into it when present (an existing file is overwritten).
// A serial that would name another folder is refused. Returns an empty string on failure.
QString newDeviceConfigFile(const QString& homeDir, const QString& serial,
                            QString* error = nullptr);

} // namespace taviron
