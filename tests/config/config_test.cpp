/*
 * Tests the configuration: the key table, loading INI files through a Profile with range checks,
 * duplicate keys and sections, saving, immediate writes, image sequence clamping, the service and
 * debug unlocks, database paths, brand index, and choosing or creating device files. Every
 * comparison of whole configurations goes through configKeys(), whose accessor pointers reach each
 * field without naming it. The Config_File fixture provides a temporary folder `dir` and
 * `file(contents)`, which writes the given bytes and returns a Profile on them. A Config is loaded
 * from a Profile, and its setInt and setText calls write to that same Profile.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "config/config.h"
#include "text_file_test_util.h"

namespace taviron {
namespace {

using testing::readAll;
using testing::writeAll;

// Every key of two configurations, as written to a file.
void expectSameKeys(Config a, Config b) {
    // The configurations arrive as copies. Each key of the table is compared through its int or
    // text accessor, so a new key is covered as soon as it is in the table.
    for (const ConfigKey& k : configKeys()) {
        if (k.isInt)
            EXPECT_EQ(*k.intRef(a), *k.intRef(b)) << k.key.toStdString();
        else
            EXPECT_EQ(*k.textRef(a), *k.textRef(b)) << k.key.toStdString();
    }
}

using Config_File = testing::ConfigFileTest;

// Names are compared in upper case, so "digits" and "DIGITS" would count as a duplicate. Each key
// must have exactly the accessor that its isInt flag names.
TEST(Config_Keys, tableCoversEveryKeyOnce) {
    QSet<QString> names;
    for (const ConfigKey& k : configKeys()) {
        EXPECT_FALSE(names.contains(k.key.toUpper())) << k.key.toStdString();
        names.insert(k.key.toUpper());
        EXPECT_TRUE((k.intRef != nullptr) == k.isInt);
        EXPECT_TRUE((k.textRef != nullptr) == !k.isInt);
    }
    // The key count is pinned, so adding or removing a key means changing this number.
    EXPECT_EQ(configKeys().size(), 62u);
    for (const char* n : {"SERIAL", "DATABASE", "SHOWPDF", "BRBAR", "IMGSEQ31", "WAITIMG",
                          "TESTSHARP", "SERVICEVALUE", "DEBUGVALUE", "CALPASSWORD", "SEQPASSWORD"})
        EXPECT_TRUE(names.contains(n)) << n;
    const Config d;
    EXPECT_EQ(d.SHOWPDF, 1);
    EXPECT_EQ(d.PREVIT, 14);
    EXPECT_EQ(d.PREVGAIN, 100);
    EXPECT_EQ(d.SERVICEVALUE, 70958);
    EXPECT_EQ(d.IMGSEQ[2][0], 1);
    EXPECT_EQ(d.IMGSEQ[2][1], 18);
    EXPECT_EQ(d.TCPIPPORT, 50000);
    EXPECT_EQ(d.TCPIPBIND, QString());
    // An empty TCPIPBIND is the default, and the default save root is the TCPIP folder under the
    // given home.
    EXPECT_EQ(d.serverSaveRoot(QStringLiteral("/home")), QStringLiteral("/home/TCPIP"));
}

TEST_F(Config_File, badFilesGiveTheDefaults) {
    // Multiplying by a prime and keeping the low byte gives the same non-text bytes on every run.
    QByteArray garbage;
    for (int i = 0; i < 2000; ++i)
        garbage += static_cast<char>((i * 7919) & 0xFF);
    // The cases are an empty file, binary bytes, an unclosed section header and a key before any
    // section. Presetting DIGITS to 99 shows that load resets every key, not only the keys it
    // finds.
    const QByteArray contents[] = {"", garbage, "[TAVIRON\nDIGITS=3\n", "DIGITS=3\n[X]\n"};
    for (const QByteArray& c : contents) {
        Config cfg;
        cfg.DIGITS = 99;
        cfg.load(file(c));
        expectSameKeys(cfg, Config());
    }
    Config cfg;
    cfg.load(Profile(dir.filePath("missing.ini")));
    expectSameKeys(cfg, Config());
}

// Every number key must have a range that holds its default. Text keys with a range must pass
// configRangeProblem with their default.
TEST(Config_Keys, everyNumberHasARangeHoldingItsDefault) {
    Config d;
    for (const ConfigKey& k : configKeys()) {
        SCOPED_TRACE(k.key.toStdString());
        if (k.isInt) {
            ASSERT_TRUE(k.hasRange);
            EXPECT_LE(k.min, *k.intRef(d));
            EXPECT_GE(k.max, *k.intRef(d));
        } else if (k.hasRange) {
            EXPECT_TRUE(configRangeProblem(k, *k.textRef(d)).isEmpty());
        }
    }
    for (const char* n : {"PIXELPERINCH", "GAIN", "SEDGE", "KEDGE", "REFLCM", "REFDOT"})
        EXPECT_TRUE(findConfigKey(QString::fromLatin1(n))->hasRange) << n;
}

TEST_F(Config_File, numbersOutsideTheirRangeGiveTheDefaultAndOneLineEach) {
    struct Case {
        const char* line; // in its section
        const char* key;
        QString expect; // the value loaded
        bool refused;
    };
    // Each case is one line in its section; `expect` is the loaded value as text.
    // GAMMALAMS=2147483648 does not fit an int and falls back to 0 with one note. -10 is accepted
    // but 11 is refused. The hex form 0x1F4 is read as 500. SEDGE=2,5 is kept as text without a
    // note, while PIXELPERINCH=0 is accepted and -43000 is refused.
    const Case cases[] = {
        {"[TAVIRON]\nGAMMALAMS=2147483648", "GAMMALAMS", "0", true},
        {"[TAVIRON]\nGAMMALAMS=-10", "GAMMALAMS", "-10", false},
        {"[TAVIRON]\nGAMMALAMS=11", "GAMMALAMS", "0", true},
        {"[TAVIRON]\nDIGITS=3", "DIGITS", "3", false},
        {"[TAVIRON]\nDIGITS=0", "DIGITS", "2", true},
        {"[TAVIRON]\nTCPIPPORT=70000", "TCPIPPORT", "50000", true},
        {"[TAVIRON]\nTCPIPPORT=0x1F4", "TCPIPPORT", "500", false},
        {"[TAVIRON]\nTCPIPIDLE=10", "TCPIPIDLE", "10000", true},
        {"[TAVIRON]\nBRDFILM=-11", "BRDFILM", "0", true},
        {"[TAVIRON]\nSHARPLAMS=123456", "SHARPLAMS", "123456", false},
        {"[TAVIRONCAL]\nSEDGE=2147483648", "SEDGE", "1.9", true},
        {"[TAVIRONCAL]\nSEDGE=2,5", "SEDGE", "2,5", false},
        {"[TAVIRONCAL]\nKEDGE=-1e300", "KEDGE", "-2.9", true},
        {"[TAVIRONCAL]\nPIXELPERINCH=-43000", "PIXELPERINCH", "43000", true},
        {"[TAVIRONCAL]\nPIXELPERINCH=0", "PIXELPERINCH", "0", false},
        {"[TAVIRONCAL]\nREFDOT=150", "REFDOT", "9.5", true},
        {"[TAVIRONCAL]\nGAIN=5", "GAIN", "5", false},
        {"[IMGSEQ]\nIMGSEQ21=30", "IMGSEQ21", "30", false}, // CheckImgSeq clamps it
        {"[IMGSEQ]\nIMGSEQ21=4294967297", "IMGSEQ21", "18", true},
        {"[SERVICE]\nSERVICEVALUE=-5", "SERVICEVALUE", "-5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Config cfg;
        const QStringList notes = cfg.load(file(QByteArray(c.line) + "\n"));
        const ConfigKey* k = findConfigKey(QString::fromLatin1(c.key));
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->isInt ? QString::number(*k->intRef(cfg)) : *k->textRef(cfg), c.expect);
        // The assertion stops the case before notes[0] is read when the count is wrong.
        ASSERT_EQ(notes.size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_TRUE(notes[0].contains(QString::fromLatin1(c.key)));
        }
    }
    // The readers of the calibration keys apply the same table.
    EXPECT_EQ(readRangedText(file("[TAVIRONCAL]\nSEDGE=2147483648\n"), u"SEDGE"),
              QStringLiteral("1.9"));
    EXPECT_EQ(readRangedText(file("[TAVIRONCAL]\nSEDGE=-3.5\n"), u"SEDGE"), QStringLiteral("-3.5"));
}

TEST_F(Config_File, duplicatesFirstOneWins) {
    Config cfg;
    // "digits" after "DIGITS" is the same key, and the first value wins. "[taviron]" repeats the
    // TAVIRON section, so the BRAND inside it is not loaded.
    cfg.load(file("[TAVIRON]\nDIGITS=3\ndigits=1\n[TAVIRONCAL]\nGAIN=50\n[taviron]\nBRAND=2\n"));
    EXPECT_EQ(cfg.DIGITS, 3);
    EXPECT_EQ(cfg.GAIN, "50");
    EXPECT_EQ(cfg.BRAND, 0); // only in the second "TAVIRON" section
}

TEST_F(Config_File, saveAndLoadRoundTrip) {
    Config a;
    a.SERIAL = "00042";
    a.Language = "Deutsch";
    a.DATABASE = "/data/x.abs";
    a.IMGSEQ[3] = {4, 17};
    a.SHARPFILM = 55;
    // A number key stored as text keeps its exponent form exactly through save and load.
    a.PIXELPERINCH = "4.343434343434e+04";
    Profile p(dir.filePath("round.ini"));
    ASSERT_TRUE(a.save(p));
    Config b;
    b.load(p);
    expectSameKeys(a, b);
    // The saved file uses CRLF line ends, and its IMGSEQ section starts with IMGSEQ00.
    EXPECT_TRUE(readAll(p.path()).contains("[IMGSEQ]\r\nIMGSEQ00=1\r\n"));
}

TEST_F(Config_File, setWritesAtOnce) {
    Profile p = file("[TAVIRON]\n; keep me\nMASKPAGE=0\n");
    Config cfg;
    cfg.load(p);
    // setInt and setText update the field and write the file at once. The key name is matched
    // without regard to case ("units_mm"), and the comment line in the file survives the rewrite.
    ASSERT_TRUE(cfg.setInt(p, u"MASKPAGE", 2));
    ASSERT_TRUE(cfg.setText(p, u"units_mm", "1"));
    EXPECT_EQ(cfg.UNITS_mm, "1");
    Config again;
    again.load(p);
    EXPECT_EQ(again.MASKPAGE, 2);
    EXPECT_EQ(again.UNITS_mm, "1");
    EXPECT_TRUE(readAll(p.path()).contains("; keep me"));
    QString error;
    // An unknown key and an int write to a text key both return false and fill `error`.
    EXPECT_FALSE(cfg.setInt(p, u"NOSUCHKEY", 1, &error));
    EXPECT_FALSE(cfg.setInt(p, u"SERIAL", 1, &error)); // a text key
    EXPECT_FALSE(error.isEmpty());
}

TEST(Config_ImgSeq, checkTable) {
    struct Case {
        int f, l, ef, el;
    };
    // Each case is {first, last, expected first, expected last} for row 0. The expectations agree
    // with first held to 0..10 and last held between first+8 and 18. For example, {5,9} becomes
    // {5,13} and {12,15} becomes {10,18}. Row 1 must stay {1,18}.
    const Case cases[] = {{-3, 30, 0, 18},  {5, 9, 5, 13},  {12, 15, 10, 18}, {1, 18, 1, 18},
                          {25, 30, 10, 18}, {-4, -9, 0, 8}, {10, 18, 10, 18}, {0, 8, 0, 8}};
    for (const Case& c : cases) {
        ImgSeqTable t = {{{c.f, c.l}, {1, 18}, {1, 18}, {1, 18}}};
        CheckImgSeq(t);
        EXPECT_EQ(t[0][0], c.ef) << c.f << "," << c.l;
        EXPECT_EQ(t[0][1], c.el) << c.f << "," << c.l;
        EXPECT_EQ(t[1][0], 1);
        EXPECT_EQ(t[1][1], 18);
    }
}

TEST_F(Config_File, serviceAndDebugValues) {
    struct Case {
        QByteArray content;
        bool camera, cal, structPar, testSharp;
    };
    // Each flag holds only when its key equals the service value: CALON=70957 unlocks nothing
    // against the default. In the fifth case, SERVICEVALUE=1234 makes CALON=1234 unlock
    // calibration while SHOWCAMERA=70958 no longer works. In the fourth case, TESTSHARP=4711 in
    // [DEBUG] turns testSharp on.
    const Case cases[] = {
        {"", false, false, false, false},
        {"[TAVIRON]\nCALON=70958\n", false, true, false, false},
        {"[TAVIRON]\nSHOWCAMERA=70958\nSHOWSTRUCTPAR=70958\nCALON=70957\n", true, false, true,
         false},
        {"[DEBUG]\nTESTSHARP=4711\n", false, false, false, true},
        {"[SERVICE]\nSERVICEVALUE=1234\n[TAVIRON]\nCALON=1234\nSHOWCAMERA=70958\n", false, true,
         false, false},
        // a broken service value unlocks nothing, even with the keys at their default 0
        {"[SERVICE]\nSERVICEVALUE=0\nDEBUGVALUE=abc\n", false, false, false, false},
    };
    for (const Case& c : cases) {
        Config cfg;
        cfg.load(file(c.content));
        EXPECT_EQ(cfg.showCamera(), c.camera) << c.content.toStdString();
        EXPECT_EQ(cfg.calOn(), c.cal) << c.content.toStdString();
        EXPECT_EQ(cfg.showStructPar(), c.structPar) << c.content.toStdString();
        EXPECT_EQ(cfg.testSharp(), c.testSharp) << c.content.toStdString();
    }
}

TEST(Config_Values, databasePathAndBrand) {
    Config cfg;
    // Empty or bare file names go under home/DATABASE. A Windows drive path or an absolute Unix
    // path is kept as given.
    EXPECT_EQ(cfg.databasePath("/home/t"), "/home/t/DATABASE/TAVIRON.abs");
    cfg.DATABASE = "x.abs";
    EXPECT_EQ(cfg.databasePath("/home/t"), "/home/t/DATABASE/x.abs");
    cfg.DATABASE = "C:\\Data\\x.abs";
    EXPECT_EQ(cfg.databasePath("/home/t"), "C:\\Data\\x.abs");
    cfg.DATABASE = "/srv/db/x.abs";
    EXPECT_EQ(cfg.databasePath("/home/t"), "/srv/db/x.abs");
    cfg.DATABASE = "";
    EXPECT_EQ(cfg.databasePath("/home/t"), "/home/t/DATABASE/TAVIRON.abs");
    // Brands 0, 3 and 4 map to themselves, while 5 and -1 map to index 0.
    for (auto [brand, index] : {std::pair{0, 0}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}}) {
        cfg.BRAND = brand;
        EXPECT_EQ(cfg.brandIndex(), index) << brand;
    }
}

TEST_F(Config_File, deviceSelection) {
    // Device files are "<name>_TAVIRON.INI" in any letter case. The plain TAVIRON.INI, other .ini
    // files and a folder with a matching name are left out. Entries are listed sorted and without
    // their extension.
    const QString home = dir.path();
    writeAll(home + "/TAVIRON.INI", "[TAVIRON]\nSERIAL=0000\n");
    writeAll(home + "/5678_taviron.ini", "[TAVIRON]\nSERIAL=5678\n");
    writeAll(home + "/1234_TAVIRON.INI", "[TAVIRON]\nSERIAL=1234\n");
    writeAll(home + "/notes.ini", "");
    ASSERT_TRUE(QDir(home).mkdir("9999_TAVIRON.INI")); // a folder is no device file
    EXPECT_EQ(deviceConfigEntries(home), (QStringList{"1234_TAVIRON", "5678_taviron"}));

    QString cf = mainConfigFile(home);
    // The device copy holds old text here. Selecting must replace it with the chosen file's bytes
    // and point `cf` at the chosen file.
    writeAll(deviceCopyFile(home), "old copy");
    ASSERT_TRUE(selectDeviceConfig(home, "5678_taviron", cf));
    EXPECT_EQ(cf, home + "/5678_taviron.ini");
    EXPECT_EQ(readAll(deviceCopyFile(home)), "[TAVIRON]\nSERIAL=5678\n");
    Config cfg;
    cfg.load(Profile(cf));
    EXPECT_EQ(cfg.SERIAL, "5678");

    // only listed entries can be chosen
    for (const char* bad : {"4321_TAVIRON", "../5678_taviron", "", "TAVIRON"}) {
        // A refused name must leave the passed path unchanged. This includes a relative path that
        // leads to a listed file.
        QString keep = mainConfigFile(home);
        EXPECT_FALSE(selectDeviceConfig(home, bad, keep)) << bad;
        EXPECT_EQ(keep, mainConfigFile(home));
    }
}

TEST(Config_NewDevice, serialPadding) {
    // Serials shorter than five characters are padded with leading zeros; longer ones are kept as
    // given.
    EXPECT_EQ(padSerial("42"), "00042");
    EXPECT_EQ(padSerial("1234"), "01234");
    EXPECT_EQ(padSerial("12345"), "12345");
    EXPECT_EQ(padSerial("ABCDEFG"), "ABCDEFG");
    EXPECT_EQ(padSerial(""), "00000");
}

TEST_F(Config_File, newDeviceFileFromTemplate) {
    const QString home = dir.path();
    QString error;
    // without the template the file is only named (the caller writes its keys)
    const QString f1 = newDeviceConfigFile(home, "00042", &error);
    EXPECT_EQ(f1, home + "/CALReports/00042_TAVIRON.INI");
    EXPECT_TRUE(QFileInfo(home + "/CALReports").isDir());
    EXPECT_FALSE(QFileInfo::exists(f1));

    writeAll(defaultConfigTemplate(home), "[TAVIRONCAL]\nGAIN=90\n");
    writeAll(f1, "old");
    // With a template present, its bytes replace an existing device file of the same serial.
    ASSERT_EQ(newDeviceConfigFile(home, "00042"), f1);
    EXPECT_EQ(readAll(f1), "[TAVIRONCAL]\nGAIN=90\n");

    // Serials holding path separators, "..", or line or tab characters give an empty name and set
    // `error`.
    for (const char* bad : {"../../etc/x", "a\\b", "..", "12\n34", "00\t42"}) {
        EXPECT_TRUE(newDeviceConfigFile(home, bad, &error).isEmpty()) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace taviron
