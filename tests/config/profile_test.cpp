/*
 * Tests for Profile, which reads and writes INI-style files, and for the helpers profileTextToInt
 * and copyFileAtomic. Most tests write the Sample text into a fresh temporary folder through the
 * Profile_File fixture, then open it with a Profile. Reads use section, key, default and an
 * optional buffer size. The tests also check which bytes a write leaves in the file: the line
 * endings, the text encoding, other lines and unreadable content. Special files such as a FIFO or
 * a device must be neither read nor replaced.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/profile.h"
#include "text_file_test_util.h"

namespace taviron {
namespace {

using testing::readAll;
using testing::writeAll;

// Each line tests one rule: blanks around key and value, quotes, a key with no '=', an empty
// value, a value longer than the default buffer, integer texts, a key given twice under different
// case, and a second TAVIRON section after [Other] whose keys are hidden behind the first.
const QByteArray Sample = "; comment line\r\n"
                          "[taviron]\r\n"
                          "Serial = 1234\r\n"
                          "  language=Deutsch  \r\n"
                          "Quoted=\"  spaced  \"\r\n"
                          "Single='x'\r\n"
                          "OneQuote=\"abc\r\n"
                          "Novalue\r\n"
                          "Empty=\r\n"
                          "LongText=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\n"
                          "Int1= -42\r\n"
                          "Int2=12abc\r\n"
                          "Int3=abc\r\n"
                          "Int4=0x1F\r\n"
                          "Int5=+7\r\n"
                          "Int6=4294967297\r\n"
                          "Dup=first\r\n"
                          "DUP=second\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "Key=other\r\n"
                          "\r\n"
                          "[TAVIRON]\r\n"
                          "Serial=9999\r\n"
                          "Late=hidden\r\n";

class Profile_File : public ::testing::Test {
protected:
    // SetUp runs before each test, so every test gets its own temporary folder and an unchanged
    // copy of Sample, even after another test has written to its file.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("TAVIRON.INI");
        writeAll(path, Sample);
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(Profile_File, readStringTable) {
    const Profile p(path);
    struct Case {
        const char *section, *key, *def, *expected;
    };
    // Columns are section, key, default and expected result. The comments name the rule that each
    // row checks.
    const Case cases[] = {
        {"TAVIRON", "SERIAL", "0000", "1234"},         // sections and keys without regard to case
        {"Taviron", "Language", "English", "Deutsch"}, // blanks around key and value
        {"TAVIRON", "Quoted", "", "  spaced  "},       // matching quotes removed
        {"TAVIRON", "Single", "", "x"},
        {"TAVIRON", "OneQuote", "", "\"abc"}, // unmatched quote kept
        {"TAVIRON", "Novalue", "dflt", "dflt"},
        {"TAVIRON", "Empty", "dflt", ""},                        // present but empty: no default
        {"TAVIRON", "LongText", "", "ABCDEFGHIJKLMNOPQRSTUVWX"}, // 24 characters
        {"TAVIRON", "Dup", "", "first"},                         // first key wins
        {"TAVIRON", "Late", "dflt", "dflt"},                     // a repeated section is never seen
        {"TAVIRON", "Missing", "abc  ", "abc"}, // the default loses trailing blanks
        {"NOSECTION", "Key", "dflt", "dflt"},
        {"other", "KEY", "", "other"},
        {"TAVIRON", "Missing", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWX"},
    };
    // The section and key are streamed after a failure so that the failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(p.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                               QString::fromUtf8(c.def)),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    // With a buffer size of 5 only four characters come back, so the last place of the buffer
    // holds no character. LongText needs a default larger than this to show it.
    EXPECT_EQ(p.readString(u"TAVIRON", u"LongText", QString(), 5), "ABCD");
}

TEST_F(Profile_File, readIntTable) {
    const Profile p(path);
    struct Case {
        const char* key;
        int expected;
    };
    // Int6 is 4294967297, which is 2^32 + 1, so dropping the bits above 32 leaves 1. Int4 shows
    // that the "0x" prefix is read as hex: 1F is 31.
    const Case cases[] = {
        {"Int1", -42}, {"Int2", 12},                // digits up to the first other character
        {"Int3", 0},                                // no digits: 0, not the default
        {"Int4", 31},  {"Int5", 7},    {"Int6", 1}, // wraps at 32 bits
        {"Empty", 5},  {"Novalue", 5}, {"Missing", 5}, {"Serial", 1234},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.readInt(u"TAVIRON", QString::fromUtf8(c.key), 5), c.expected) << c.key;
}

TEST(Profile_IntText, conversionTable) {
    struct Case {
        const char* text;
        int v;
    };
    // Octal and binary prefixes are read too: 0o17 is 15 and 0b101 is 5. A prefix with no valid
    // digit gives 0. "1e3" and "12.9" stop at the first character that is not a digit.
    // "2147483648" is 2^31 and wraps to INT32_MIN. A second sign makes the text invalid, so "+-3"
    // gives 0.
    const Case cases[] = {{"  12", 12},   {"-0", 0},   {"0o17", 15},
                          {"0b101", 5},   {"0x", 0},   {"0xG", 0},
                          {"-0x10", -16}, {"1e3", 1},  {"2147483648", INT32_MIN},
                          {"+-3", 0},     {"12.9", 12}};
    for (const Case& c : cases)
        EXPECT_EQ(profileTextToInt(QString::fromUtf8(c.text)), c.v) << c.text;
}

TEST_F(Profile_File, missingFileGivesDefaults) {
    const Profile p(dir.filePath("nothere.ini"));
    EXPECT_FALSE(p.exists());
    EXPECT_EQ(p.readString(u"TAVIRON", u"SERIAL", "0000"), "0000");
    EXPECT_EQ(p.readInt(u"TAVIRON", u"DIGITS", 2), 2);
    // A default-constructed Profile has no file, and its reads still return the default.
    const Profile none;
    EXPECT_EQ(none.readInt(u"TAVIRON", u"DIGITS", 3), 3);
}

TEST_F(Profile_File, longPathValueCutTo254) {
    Profile p(path);
    const QString longPath = QString(300, u'a');
    ASSERT_TRUE(p.writeString(u"TAVIRON", u"DATABASE", longPath));
    // With PathBufferSize the 300-character value comes back as 254 characters, while the default
    // buffer size gives 24. The write itself keeps all 300 characters.
    EXPECT_EQ(p.readString(u"TAVIRON", u"DATABASE", "", Profile::PathBufferSize).size(), 254);
    EXPECT_EQ(p.readString(u"TAVIRON", u"DATABASE", "").size(), 24);
}

TEST_F(Profile_File, writeExistingKeyKeepsEveryOtherByte) {
    Profile p(path);
    ASSERT_TRUE(p.writeString(u"TAVIRON", u"serial", "5678"));
    QByteArray expected = Sample;
    // Only the matched line is rewritten, in the form key=value without the blanks. The key keeps
    // its spelling from the file ("Serial"), not the "serial" passed to the write.
    expected.replace("Serial = 1234\r\n", "Serial=5678\r\n");
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(p.readString(u"TAVIRON", u"SERIAL", ""), "5678");
    // the hidden duplicate section is not touched
    EXPECT_TRUE(readAll(path).contains("Serial=9999"));
}

TEST_F(Profile_File, newKeyGoesIntoFirstSectionNewSectionAtTheEnd) {
    Profile p(path);
    ASSERT_TRUE(p.writeInt(u"Other", u"NewKey", 3));
    ASSERT_TRUE(p.writeInt(u"IMGSEQ", u"WAITIMG", 4));
    const QByteArray bytes = readAll(path);
    // A new key is appended at the end of the first section with that name, before the blank line
    // that ends it. A section that does not exist yet is appended after the last line of the file,
    // with one blank line before it.
    EXPECT_TRUE(bytes.contains("Key=other\r\nNewKey=3\r\n\r\n[TAVIRON]"));
    EXPECT_TRUE(bytes.endsWith("Late=hidden\r\n\r\n[IMGSEQ]\r\nWAITIMG=4\r\n"));
    EXPECT_EQ(p.readInt(u"other", u"newkey", 0), 3);
    EXPECT_EQ(p.readInt(u"imgseq", u"waitimg", 0), 4);
    // a key of the hidden duplicate section is added to the first one, where it is seen
    ASSERT_TRUE(p.writeString(u"TAVIRON", u"Late", "seen"));
    EXPECT_EQ(p.readString(u"TAVIRON", u"Late", ""), "seen");
}

TEST_F(Profile_File, writeCreatesMissingFileAndKeepsLineEndings) {
    Profile fresh(dir.filePath("new.ini"));
    ASSERT_TRUE(fresh.write({{"TAVIRON", "SERIAL", "42"}, {"TAVIRONCAL", "GAIN", "80"}}));
    // A new file uses CRLF line endings and puts a blank line between sections. The LF file below
    // shows that an existing file keeps its own line ending for the lines that are added.
    EXPECT_EQ(readAll(fresh.path()), "[TAVIRON]\r\nSERIAL=42\r\n\r\n[TAVIRONCAL]\r\nGAIN=80\r\n");

    const QString lf = dir.filePath("lf.ini");
    writeAll(lf, "[A]\nx=1\n");
    Profile p(lf);
    ASSERT_TRUE(p.writeString(u"A", u"y", "2"));
    EXPECT_EQ(readAll(lf), "[A]\nx=1\ny=2\n");
}

TEST_F(Profile_File, valueCannotAddLines) {
    Profile p(path);
    ASSERT_TRUE(p.writeString(u"TAVIRON", u"Language", "x\r\n[DEBUG]\nTESTSHARP=4711"));
    EXPECT_EQ(p.readInt(u"DEBUG", u"TESTSHARP", 0), 0);
    // Line breaks in a written value become spaces: "\r\n" turns into two spaces and "\n" into
    // one. The value therefore stays on one line, and no [DEBUG] section appears.
    EXPECT_EQ(p.readString(u"TAVIRON", u"Language", "", 100), "x  [DEBUG] TESTSHARP=4711");
}

TEST_F(Profile_File, failedWriteLeavesTheFile) {
    Profile bad(dir.filePath("no/such/folder/x.ini"));
    QString error;
    EXPECT_FALSE(bad.writeString(u"A", u"b", "c", &error));
    EXPECT_FALSE(error.isEmpty());
    // a path that cannot be read (a folder) is not replaced
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    Profile folder(dir.filePath("folder.ini"));
    EXPECT_FALSE(folder.writeString(u"A", u"b", "c", &error));
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.ini")).isDir());
}

TEST_F(Profile_File, specialFilesAreNeitherReadNorReplaced) {
    // A FIFO would block the reader for ever; a device never ends.
    const QString fifo = dir.filePath("fifo.ini");
    // mkfifo creates a named pipe. /dev/zero in the loop below stands for a device, a second
    // special file that is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        Profile p(path);
        // problem() reports the special file as soon as the Profile is constructed. Reads then
        // return their defaults without opening the file.
        EXPECT_TRUE(p.problem().contains(QStringLiteral("not a regular file")))
            << p.problem().toStdString();
        EXPECT_EQ(p.readString(u"TAVIRON", u"Serial", "dflt"), "dflt");
        EXPECT_EQ(p.readInt(u"TAVIRON", u"Int1", 5), 5);
    }
    Profile p(fifo);
    QString error;
    EXPECT_FALSE(p.writeString(u"A", u"b", "c", &error));
    // The FIFO must still exist and still not be a regular file, so the failed write did not
    // replace it with a regular file.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_FALSE(copyFileAtomic(fifo, dir.filePath("copy.ini"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("FIFO"))) << error.toStdString();
    // Here path is the fixture's Sample file, not the loop variable. A regular file gives an empty
    // problem().
    EXPECT_TRUE(Profile(path).problem().isEmpty());
}

TEST_F(Profile_File, latin1FileStaysLatin1) {
    const QString f = dir.filePath("ansi.ini");
    writeAll(f, "[TAVIRON]\r\nDATABASE=D:\\Dat\xe4n\\x.abs\r\nLanguage=English\r\n");
    Profile p(f);
    EXPECT_EQ(p.readString(u"TAVIRON", u"DATABASE", "", 255),
              QString::fromUtf8("D:\\Datän\\x.abs"));
    ASSERT_TRUE(p.writeString(u"TAVIRON", u"Language", QString::fromUtf8("Français")));
    // Text that fits Latin-1 is written back as Latin-1, and the other lines keep their bytes.
    EXPECT_EQ(readAll(f), "[TAVIRON]\r\nDATABASE=D:\\Dat\xe4n\\x.abs\r\nLanguage=Fran\xe7"
                          "ais\r\n");
    EXPECT_EQ(p.readString(u"TAVIRON", u"Language", ""), QString::fromUtf8("Français"));
}

// When a written value does not fit Latin-1, the whole file is rewritten as UTF-8. The existing
// Latin-1 path and the Latin-1 comment are converted as well, as the expected bytes below show.
TEST_F(Profile_File, latin1FileTakesTextsBeyondLatin1AsUtf8) {
    const QString f = dir.filePath("ansi.ini");
    writeAll(f, "[TAVIRON]\r\nDATABASE=D:\\Dat\xe4n\\x.abs\r\n; M\xfcller\r\n");
    Profile p(f);
    const QString greek = QString::fromUtf8("Ελληνικά");
    ASSERT_TRUE(p.writeString(u"TAVIRON", u"Language", greek));
    EXPECT_EQ(p.readString(u"TAVIRON", u"Language", ""), greek);
    EXPECT_EQ(p.readString(u"TAVIRON", u"DATABASE", "", 255),
              QString::fromUtf8("D:\\Datän\\x.abs"));
    EXPECT_EQ(readAll(f), QString::fromUtf8("[TAVIRON]\r\nDATABASE=D:\\Datän\\x.abs\r\n"
                                            "; Müller\r\nLanguage=Ελληνικά\r\n")
                              .toUtf8());
}

TEST_F(Profile_File, utf8WithBomRoundTrips) {
    const QString f = dir.filePath("bom.ini");
    writeAll(f, "\xEF\xBB\xBF[TAVIRON]\nLanguage=Fran\xC3\xA7"
                "ais\n");
    Profile p(f);
    EXPECT_EQ(p.readString(u"TAVIRON", u"Language", ""), QString::fromUtf8("Français"));
    ASSERT_TRUE(p.writeInt(u"TAVIRON", u"DIGITS", 3));
    // The byte order mark stays at the start of the file and the LF line ending is kept for the
    // new key.
    EXPECT_EQ(readAll(f), "\xEF\xBB\xBF[TAVIRON]\nLanguage=Fran\xC3\xA7"
                          "ais\nDIGITS=3\n");
}

TEST_F(Profile_File, utf16FilesAreReadAndStayUtf16) {
    // Builds a UTF-16 file: a byte order mark, then each 16-bit code unit in little- or big-endian
    // order. It handles only single code units, which is enough for the characters used here.
    const auto utf16 = [](const QString& text, bool le) {
        QByteArray b(le ? "\xFF\xFE" : "\xFE\xFF");
        for (QChar c : text) {
            const char hi = static_cast<char>(c.unicode() >> 8);
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            b.append(le ? lo : hi).append(le ? hi : lo);
        }
        return b;
    };
    const QString before = QString::fromUtf8("[TAVIRON]\r\nSERIAL=Ä1234\r\nDIGITS=3\r\n");
    const QString after = QString::fromUtf8("[TAVIRON]\r\nSERIAL=Ä1234\r\nDIGITS=1\r\n");
    // Both byte orders must be detected from the mark, and a write must keep the file in the same
    // byte order.
    for (const bool le : {true, false}) {
        SCOPED_TRACE(le ? "UTF-16 LE" : "UTF-16 BE");
        const QString f = dir.filePath("wide.ini");
        writeAll(f, utf16(before, le));
        Profile p(f);
        EXPECT_EQ(p.readString(u"TAVIRON", u"SERIAL", "0000"), QString::fromUtf8("Ä1234"));
        EXPECT_EQ(p.readInt(u"TAVIRON", u"DIGITS", 2), 3);
        ASSERT_TRUE(p.writeInt(u"TAVIRON", u"DIGITS", 1));
        EXPECT_EQ(readAll(f), utf16(after, le));
    }
}

TEST_F(Profile_File, garbageIsReadAsDefaultsAndKeptOnWrite) {
    QByteArray garbage;
    // A fixed seed makes the pseudo-random bytes the same on every run. Each step keeps the top
    // byte of the state.
    uint32_t s = 12345;
    for (int i = 0; i < 4096; ++i) {
        s = s * 1103515245u + 12345u;
        garbage += static_cast<char>(s >> 24);
    }
    const QString f = dir.filePath("garbage.ini");
    writeAll(f, garbage);
    Profile p(f);
    EXPECT_EQ(p.readString(u"TAVIRON", u"SERIAL", "0000"), "0000");
    EXPECT_EQ(p.readInt(u"TAVIRON", u"DIGITS", 2), 2);
    ASSERT_TRUE(p.writeInt(u"TAVIRON", u"DIGITS", 3));
    EXPECT_EQ(p.readInt(u"TAVIRON", u"DIGITS", 2), 3);
    // everything of the old file is still there, line by line
    const QByteArray after = readAll(f);
    // Splitting on '\n' and dropping a trailing '\r' gives the pieces a line reader would see.
    // Each piece must still appear somewhere after the write, so unreadable lines are kept.
    for (QByteArray line : garbage.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        EXPECT_TRUE(after.contains(line));
    }
}

TEST_F(Profile_File, copyFileAtomicOverwrites) {
    const QString to = dir.filePath("QUORVEN.INI");
    writeAll(to, "old");
    ASSERT_TRUE(copyFileAtomic(path, to));
    EXPECT_EQ(readAll(to), Sample);
    QString error;
    // The source does not exist. The copy fails with a message and leaves the target with its
    // earlier content.
    EXPECT_FALSE(copyFileAtomic(dir.filePath("missing.ini"), to, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(to), Sample);
}

} // namespace
} // namespace taviron
