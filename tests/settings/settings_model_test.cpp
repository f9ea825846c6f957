// The settings model without a window: what the window shows when it opens, what its close
// writes (one atomic write, bad input keeps the previous value), the fixed texts of the window.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings/settings_model.h"

using namespace taviron;

namespace {

// A temporary folder with a profile on TAVIRON.INI inside it; dir is declared before cf, so the
// folder exists when cf's path is built.
struct Ini {
    QTemporaryDir dir;
    Profile cf;
    explicit Ini(const QByteArray& text = {}) : cf(dir.filePath(QStringLiteral("TAVIRON.INI"))) {
        // An empty text writes no file at all, which gives the missing-file case.
        if (!text.isEmpty()) {
            QFile f(cf.path());
            f.open(QIODevice::WriteOnly);
            f.write(text);
        }
    }
    // Gives "-" for an absent key, so a key written empty can still be told apart from one never
    // written.
    QString key(const char* sec, const char* k) const {
        return cf.readString(QString::fromLatin1(sec), QString::fromLatin1(k), QStringLiteral("-"));
    }
};

} // namespace

// Mode 0 names L/cm, mode 1 names mil and LPI, and mode 2, like any other value such as −1, uses
// µm with LPI.
TEST(SettingsTexts, digitsEntriesFollowTheUnitMode) {
    struct Case {
        int mode;
        const char* one;
        const char* two;
    } cases[] = {
        {0, "0.0 µm / 0.0% / 0.0 L/cm", "0.00 µm / 0.00% / 0.00 L/cm"},
        {1, "0.0 mil / 0.0% / 0.0 LPI", "0.00 mil / 0.00% /0.00 LPI"},
        {2, "0.0 µm / 0.0% / 0.0 LPI", "0.00 µm / 0.00% / 0.00 LPI"},
        {-1, "0.0 µm / 0.0% / 0.0 LPI", "0.00 µm / 0.00% / 0.00 LPI"},
    };
    for (const Case& c : cases) {
        const auto e = digitsEntries(c.mode);
        EXPECT_EQ(e[0], QString::fromUtf8(c.one)) << c.mode;
        EXPECT_EQ(e[1], QString::fromUtf8(c.two)) << c.mode;
    }
}

// Entry 0 is the text given for never; entry i from 1 to 48 is the time (i − 1) × 30 minutes, so i
// = 6 is 150 minutes, 02:30 AM. The full hour 0 is written 12 and its half hour 00:30.
TEST(SettingsTexts, backupTimesAreTheHalfHoursInTwelveHourForm) {
    const QStringList e = backUpTimeEntries(QStringLiteral("Nie"));
    ASSERT_EQ(e.size(), 49);
    const std::pair<int, const char*> cases[] = {
        {0, "Nie"},       {1, "12:00 AM"},  {2, "00:30 AM"},  {3, "01:00 AM"},  {6, "02:30 AM"},
        {24, "11:30 AM"}, {25, "12:00 PM"}, {26, "00:30 PM"}, {27, "01:00 PM"}, {48, "11:30 PM"},
    };
    for (const auto& [i, text] : cases)
        EXPECT_EQ(e[i], QString::fromLatin1(text)) << i;
}

// digitsIndex is Digits − 1 where an entry exists and −1 otherwise; the form cells hold the table
// values as text.
TEST(SettingsModel, loadReadsTheFileIntoValuesAndForm) {
    struct Case {
        QByteArray ini;
        int digits, digitsIndex, gravure;
        bool sharp;
        ImgSeqTable seq;
        int wait;
    } cases[] = {
        // Missing file: the defaults.
        {{}, 2, 1, 240, false, {{{1, 18}, {1, 18}, {1, 18}, {1, 18}}}, 2},
        // DIGITS 3 has no entry; the table is range-checked.
        {"[TAVIRON]\nDIGITS=3\nMULTIBEAM=300\nSHOWSHARP=1\n[IMGSEQ]\nIMGSEQ00=2\nIMGSEQ01=12\n"
         "IMGSEQ10=-4\nIMGSEQ11=30\nIMGSEQ20=15\nIMGSEQ21=16\nWAITIMG=4\n",
         3,
         -1,
         300,
         true,
         {{{2, 12}, {0, 18}, {10, 18}, {1, 18}}},
         4},
        // Out-of-range keys get the defaults used at start.
        {"[TAVIRON]\nDIGITS=7\nMULTIBEAM=-5\nSHOWSHARP=2\n[IMGSEQ]\nWAITIMG=-1\n",
         2,
         1,
         240,
         false,
         {{{1, 18}, {1, 18}, {1, 18}, {1, 18}}},
         2},
        {"[TAVIRON]\nDIGITS=1\n", 1, 0, 240, false, {{{1, 18}, {1, 18}, {1, 18}, {1, 18}}}, 2},
    };
    for (const Case& c : cases) {
        Ini ini(c.ini);
        Units units;
        // The units are set to inch/mil beforehand: loading leaves the unit mode alone, and the
        // form reports the mode already in units.
        units.applyMode(UM_INCH_MIL);
        ProgramValues values;
        const SettingsForm f = loadSettings(ini.cf, units, values);
        SCOPED_TRACE(c.ini.toStdString());
        EXPECT_EQ(f.unitMode, UM_INCH_MIL);
        EXPECT_EQ(units.Digits, c.digits);
        EXPECT_EQ(f.digitsIndex, c.digitsIndex);
        EXPECT_EQ(values.Gravurewidth, c.gravure);
        EXPECT_EQ(f.gravureText, QString::number(c.gravure));
        EXPECT_EQ(values.ShowSharp, c.sharp);
        EXPECT_EQ(f.sharp, c.sharp);
        // In the second case, row 1 comes back as −4 to 0 and 30 to 18, while row 2's pair 15, 16
        // comes back as 10, 18; rows without keys keep 1, 18.
        EXPECT_EQ(values.Imgseq, c.seq);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(f.imgSeqCells[r][k], QString::number(c.seq[r][k]));
        EXPECT_EQ(values.WaitImg, c.wait);
        EXPECT_EQ(f.waitImg, c.wait);
    }
}

TEST(SettingsModel, storeWritesEveryKeyAndAppliesThem) {
    // The comment line and the SERIAL key are not settings; the checks at the end show that a
    // store keeps both.
    Ini ini("; kept\n[TAVIRON]\nSERIAL=4711\nDIGITS=2\n");
    Units units;
    ProgramValues values;
    Config cfg;
    // The form starts from the file, then each field is changed as a user would change it.
    SettingsForm f = loadSettings(ini.cf, units, values);
    f.unitMode = UM_INCH_MIL;
    // Index 0 is the one-digit entry, so Digits becomes 1.
    f.digitsIndex = 0;
    // The comma is read as a decimal point, and 250.5 rounds half to even, to 250; the form text
    // is rewritten to the stored value.
    f.gravureText = QStringLiteral("250,5"); // comma accepted, halves to even
    f.sharp = true;
    // Spaces around a number are trimmed.
    f.imgSeqCells[1] = {QStringLiteral(" 3 "), QStringLiteral("15")};
    // This pair, 14 and 16, is stored as 10 and 18, and the form cell is rewritten to match.
    f.imgSeqCells[2] = {QStringLiteral("14"), QStringLiteral("16")}; // range check: 10 .. 18
    f.waitImg = 5;
    // The language and the flag passed here come out as the Language and TCPIP keys and in cfg.
    const SettingsStore s =
        storeSettings(f, QStringLiteral("German"), true, ini.cf, cfg, units, values);
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    // The inch/mil mode sets both the length factor and the dot factor to 1.
    EXPECT_EQ(units.SUnits, UM_INCH_MIL);
    EXPECT_DOUBLE_EQ(units.LUnits, 1.0);
    EXPECT_DOUBLE_EQ(units.DUnits, 1.0);
    EXPECT_EQ(units.Digits, 1);
    EXPECT_EQ(values.Gravurewidth, 250);
    EXPECT_EQ(f.gravureText, QStringLiteral("250"));
    EXPECT_TRUE(values.ShowSharp);
    EXPECT_EQ(values.Imgseq[1], (std::array<int, 2>{3, 15}));
    EXPECT_EQ(values.Imgseq[2], (std::array<int, 2>{10, 18}));
    EXPECT_EQ(f.imgSeqCells[2][0], QStringLiteral("10"));
    EXPECT_EQ(values.WaitImg, 5);
    const std::pair<const char*, const char*> keys[] = {
        {"DIGITS", "1"}, {"MULTIBEAM", "250"},   {"SHOWSHARP", "1"}, {"UNITS_mm", "1"},
        {"TCPIP", "1"},  {"Language", "German"}, {"SERIAL", "4711"},
    };
    for (const auto& [k, v] : keys)
        EXPECT_EQ(ini.key("TAVIRON", k), QString::fromLatin1(v)) << k;
    EXPECT_EQ(ini.key("IMGSEQ", "IMGSEQ10"), QStringLiteral("3"));
    EXPECT_EQ(ini.key("IMGSEQ", "IMGSEQ21"), QStringLiteral("18"));
    // Row 3 was never given, yet its key is written with the default 18: every key is written.
    EXPECT_EQ(ini.key("IMGSEQ", "IMGSEQ31"), QStringLiteral("18"));
    EXPECT_EQ(ini.key("IMGSEQ", "WAITIMG"), QStringLiteral("5"));
    EXPECT_EQ(cfg.DIGITS, 1);
    EXPECT_EQ(cfg.Language, QStringLiteral("German"));
    QFile file(ini.cf.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file still starts with its comment, so the write keeps content that is not one of its
    // keys.
    EXPECT_TRUE(file.readAll().startsWith("; kept\n"));
}

// Each case pairs a bad gravure width (text, empty, zero, negative), a bad table cell (text,
// empty, fraction, too large for an int) and a digits index with no entry.
TEST(SettingsModel, badInputKeepsThePreviousValues) {
    struct Case {
        const char* gravure;
        const char* cell;
        int digitsIndex;
    } cases[] = {
        {"abc", "x", -1},
        {"", "", -1},
        {"0", "1.5", 5},
        {"-12", "9999999999", -1},
    };
    for (const Case& c : cases) {
        Ini ini("[TAVIRON]\nDIGITS=3\nMULTIBEAM=300\n[IMGSEQ]\nIMGSEQ30=4\nIMGSEQ31=14\n");
        Units units;
        ProgramValues values;
        Config cfg;
        SettingsForm f = loadSettings(ini.cf, units, values);
        f.gravureText = QString::fromLatin1(c.gravure);
        f.imgSeqCells[3][0] = QString::fromLatin1(c.cell);
        f.digitsIndex = c.digitsIndex;
        // Bad input is not an error: the store succeeds and keeps each previous value.
        ASSERT_TRUE(
            storeSettings(f, QStringLiteral("English"), false, ini.cf, cfg, units, values).ok);
        SCOPED_TRACE(c.gravure);
        EXPECT_EQ(values.Gravurewidth, 300);
        // The form shows the kept value again in place of the refused text.
        EXPECT_EQ(f.gravureText, QStringLiteral("300"));
        EXPECT_EQ(ini.key("TAVIRON", "MULTIBEAM"), QStringLiteral("300"));
        EXPECT_EQ(values.Imgseq[3][0], 4);
        EXPECT_EQ(f.imgSeqCells[3][0], QStringLiteral("4"));
        EXPECT_EQ(units.Digits, 3);
        // The file keeps DIGITS=3, though the index was out of range.
        EXPECT_EQ(ini.key("TAVIRON", "DIGITS"), QStringLiteral("3"));
    }
}

TEST(SettingsModel, failedWriteNamesFileAndKeepsIt) {
    QTemporaryDir dir;
    // The configuration file's folder is a file: nothing can be written there.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile b(blocker);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.close();
    // The profile's folder is a regular file, so the write cannot even start.
    Profile cf(blocker + QStringLiteral("/TAVIRON.INI"));
    Units units;
    ProgramValues values;
    Config cfg;
    // Loading from that path gives the defaults without failing.
    SettingsForm f = loadSettings(cf, units, values);
    const SettingsStore s =
        storeSettings(f, QStringLiteral("English"), false, cf, cfg, units, values);
    EXPECT_FALSE(s.ok);
    // The error message names the configuration file.
    EXPECT_TRUE(s.error.contains(QStringLiteral("TAVIRON.INI"))) << s.error.toStdString();
    // The blocking file is left as it is and is not turned into a folder.
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}
