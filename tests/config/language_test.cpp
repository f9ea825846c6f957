/*
 * Tests Language, which turns the bytes of a language file into lines and answers lookups by
 * section header and offset. It decodes UTF-8, UTF-8 with BOM, UTF-16 in both byte orders, and a
 * Windows-1252 fallback. A section header is found with IndexOf (first match, any letter case),
 * and text(section, k) returns the line k below it. Messages are lines below MESSAGES, with '#'
 * turned into a line break. Any lookup that finds no line returns "<number> not found" instead of
 * failing. Further tests cover loading by name from the LANGUAGE folder, refusing path-like names,
 * and checking the shipped files against the English layout and lang::Sections.
 */
#include "config/language.h"
#include "config/language_ids.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>
#include <random>

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace taviron {
namespace {

QByteArray utf8(const char* s) {
    return QByteArray(s);
}

// Writes each UTF-16 code unit as two bytes in the chosen order, after an optional byte-order mark
// (FF FE little, FE FF big). Characters outside the BMP pass through as their two surrogate units.
QByteArray utf16(const QString& s, bool bigEndian, bool bom = true) {
    QByteArray out;
    if (bom) out += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : s) {
        const char hi = static_cast<char>(c.unicode() >> 8), lo = static_cast<char>(c.unicode());
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

Language fromText(const char* text) {
    Language l;
    l.setBytes(utf8(text));
    return l;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lines are numbered from 0, so this text holds 9 lines: the last one ends with a line break,
// which adds no empty line.
const char* Sample = "intro\n"
                     "mainmenu\n" // 1: header written in lower case
                     "File\n"     // 2
                     "Load Image\n"
                     "\n"         // 4: empty lines count
                     "MESSAGES\n" // 5
                     "First.#Second.\n"
                     "No hash\n"
                     "MAINMENU\n"; // 8: a later copy of a header is not the header

TEST(Language_Lookup, headersTextsAndMessages) {
    const Language l = fromText(Sample);
    ASSERT_EQ(l.count(), 9);
    EXPECT_EQ(l.IndexOf("MAINMENU"), 1);
    EXPECT_EQ(l.IndexOf("MainMenu"), 1);
    EXPECT_EQ(l.IndexOf("HINT"), -1);
    EXPECT_EQ(l.GetLanguageString(l.IndexOf("MAINMENU") + 2), "Load Image");
    EXPECT_EQ(l.GetLanguageString(4), "");
    EXPECT_EQ(l.text(lang::MAINMENU, 1), "File");

    // Beyond the end, or before the start: the number and " not found".
    EXPECT_EQ(l.GetLanguageString(9), "9 not found");
    EXPECT_EQ(l.GetLanguageString(-1), "-1 not found");
    EXPECT_EQ(l.text(lang::MAINMENU, 20), "21 not found");
    EXPECT_EQ(l.text(lang::HINT, 10), "10 not found"); // missing section: not the top of the file

    EXPECT_EQ(l.GetMessageString(1), "First.\nSecond.");
    EXPECT_EQ(l.messagePlain(1), "First.#Second.");
    EXPECT_EQ(l.GetMessageString(2), "No hash");
    EXPECT_EQ(l.GetMessageString(4), "4 not found");
    EXPECT_EQ(l.GetMessageString(0), "0 not found");
    EXPECT_EQ(fromText("File\nText\n").GetMessageString(1), "1 not found");
}

TEST(Language_Lookup, offsetBeyondEndOfHundredLineFile) {
    QByteArray text;
    for (int i = 0; i < 100; ++i)
        text += (i == 90 ? QByteArray("MEASRESULT") : "line " + QByteArray::number(i)) + "\r\n";
    Language l;
    l.setBytes(text);
    ASSERT_EQ(l.count(), 100);
    EXPECT_EQ(l.text(lang::MEASRESULT, 9), "line 99");
    EXPECT_EQ(l.text(lang::MEASRESULT, 120), "210 not found");
}

// mmode(t) reads line t+1 below the MMODES header. An index outside 0..MModeCount-1 gives an empty
// text, but a line missing within range gives "not found" with t+1, or with the absolute index
// when the header exists.
TEST(Language_Lookup, mmodesFollowTheSection) {
    QByteArray text = "MMODES\n";
    for (int t = 0; t < Language::MModeCount; ++t)
        text += "type " + QByteArray::number(t) + "\n";
    Language l;
    l.setBytes(text);
    EXPECT_EQ(l.mmodes()[0], "type 0");
    EXPECT_EQ(l.mmode(18), "type 18");
    EXPECT_EQ(l.mmode(19), "");
    EXPECT_EQ(l.mmode(-1), "");

    l.setBytes("MMODES\nNONE\nMASK\n"); // a shortened section: the rest is not found
    EXPECT_EQ(l.mmode(1), "MASK");
    EXPECT_EQ(l.mmode(2), "3 not found");
    l.setBytes("nothing here\n");
    EXPECT_EQ(l.mmode(5), "6 not found");
    EXPECT_EQ(Language().mmode(0), "1 not found"); // a fresh list is empty
}

// CR, LF and CRLF each end a line, and LF followed by CR counts as two breaks. A final break adds
// no empty line, so "\n" alone gives one empty line.
TEST(Language_Lines, lineBreaks) {
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"a\n\rb", {"a", "", "b"}}, // LF CR is two breaks
        {"a\r\n\n", {"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLanguageLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
    QStringList lines;
};

class Language_Encoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(Language_Encoding, decodesToTheSameLines) {
    const EncodingCase& c = GetParam();
    Language l;
    l.setBytes(c.bytes);
    EXPECT_EQ(l.encoding(), c.encoding);
    EXPECT_EQ(l.lines(), c.lines);
}

// Holds letters whose bytes differ between UTF-8, UTF-16 and Windows-1252, so a wrong decoding
// would change the lines.
const QString Umlauts = QString::fromUtf8("Schärfe löschen ÄÖÜß µm €");

// Without a BOM, bytes that are valid UTF-8 are read as UTF-8, and anything else is read as
// Windows-1252. There, the undefined byte 0x81 becomes U+FFFD. A BOM alone yields no lines.
INSTANTIATE_TEST_SUITE_P(
    Files, Language_Encoding,
    testing::Values(
        EncodingCase{
            "Utf8NoBom", Umlauts.toUtf8() + "\nHINT\n", TextEncoding::Utf8, {Umlauts, "HINT"}},
        EncodingCase{"Utf8Bom",
                     "\xEF\xBB\xBF" + Umlauts.toUtf8() + "\r\nx",
                     TextEncoding::Utf8Bom,
                     {Umlauts, "x"}},
        EncodingCase{
            "Utf16LE", utf16(Umlauts + "\r\nx\r\n", false), TextEncoding::Utf16LE, {Umlauts, "x"}},
        EncodingCase{
            "Utf16BE", utf16(Umlauts + "\nx", true), TextEncoding::Utf16BE, {Umlauts, "x"}},
        // Written with the ANSI code page: ä ö € “ ” and the undefined byte 0x81.
        EncodingCase{"Windows1252",
                     QByteArray("Sch\xE4rfe l\xF6schen \x80 \x93q\x94 \x81\r\n"),
                     TextEncoding::Windows1252,
                     {QString::fromUtf8("Schärfe löschen € “q” \xEF\xBF\xBD")}},
        // Valid-looking lead bytes that are not UTF-8 send the whole file to Windows-1252.
        EncodingCase{"OverlongIsNotUtf8",
                     QByteArray("a\xC0\xAF"),
                     TextEncoding::Windows1252,
                     {QString::fromUtf8("aÀ¯")}},
        // A UTF-16 file with an odd byte count loses the dangling byte, nothing else.
        EncodingCase{"Utf16OddLength",
                     utf16("ab\ncd", false) + QByteArray("\x41", 1),
                     TextEncoding::Utf16LE,
                     {"ab", "cd"}},
        // Unpaired surrogates are replaced; a proper pair is kept.
        EncodingCase{"Utf16Surrogates",
                     QByteArray("\xFF\xFE\x00\xD8\x41\x00\x3D\xD8\x00\xDE\x00\xDC", 12),
                     TextEncoding::Utf16LE,
                     {QString::fromUtf8("\xEF\xBF\xBD"
                                        "A😀\xEF\xBF\xBD")}},
        EncodingCase{"BomOnly", QByteArray("\xFF\xFE", 2), TextEncoding::Utf16LE, {}}),
    [](const testing::TestParamInfo<EncodingCase>& i) { return std::string(i.param.name); });

// Overlong forms, surrogates, values above U+10FFFF, truncated sequences and bad continuation
// bytes are all invalid. An embedded NUL byte is valid.
TEST(Language_Encoding, utf8Validation) {
    const struct {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"plain ascii", true},
        {QString::fromUtf8("ä€😀").toUtf8(), true},
        {QByteArray("\xC3", 1), false},             // truncated
        {QByteArray("\xC1\xBF", 2), false},         // overlong 2-byte
        {QByteArray("\xE0\x9F\xBF", 3), false},     // overlong 3-byte
        {QByteArray("\xED\xA0\x80", 3), false},     // surrogate
        {QByteArray("\xF4\x90\x80\x80", 4), false}, // above U+10FFFF
        {QByteArray("\xF0\x9F\x98", 3), false},     // truncated 4-byte
        {QByteArray("\xE2\x82\x41", 3), false},     // bad continuation
        {QByteArray("\xFF", 1), false},
        {QByteArray("a\0b", 3), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
}

// Whatever the file holds, every lookup answers with a text and nothing crashes.
void expectLookupsAnswer(const Language& l) {
    for (const auto& s : lang::Sections)
        for (int k = -2; k <= s.lines + 2; ++k)
            EXPECT_FALSE(l.text(s.name, k).isNull());
    for (int j = -1; j <= lang::msg::Lines + 1; ++j) {
        EXPECT_FALSE(l.GetMessageString(j).isNull());
        EXPECT_FALSE(l.messagePlain(j).isNull());
    }
    EXPECT_EQ(l.GetLanguageString(l.count()), QString::number(l.count()) + " not found");
}

TEST(Language_BadInput, emptyGarbageAndPartialFiles) {
    Language empty;
    empty.setBytes({});
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.text(lang::MAINMENU, 1), "1 not found");
    EXPECT_EQ(empty.GetMessageString(7), "7 not found");
    EXPECT_EQ(empty.GetLanguageString(0), "0 not found");
    expectLookupsAnswer(empty);

    // A fixed seed gives the same 64 KiB of random bytes on every run.
    std::mt19937 rng(1234);
    QByteArray garbage(64 * 1024, '\0');
    for (char& c : garbage)
        c = static_cast<char>(rng());
    // BOM prefixes send the same bytes through the UTF-16 and UTF-8 decoders. The big-endian case
    // is cut to 1001 bytes, so it also has a dangling odd byte.
    for (const QByteArray& bytes :
         {garbage, QByteArray("\xFF\xFE") + garbage, QByteArray("\xFE\xFF") + garbage.left(1001),
          QByteArray("\xEF\xBB\xBF") + garbage}) {
        Language l;
        l.setBytes(bytes);
        EXPECT_EQ(l.IndexOf("MESSAGES"), -1);
        EXPECT_EQ(l.GetMessageString(6), "6 not found");
        expectLookupsAnswer(l);
    }

    // Only some sections: present ones answer, missing ones say "not found".
    const Language part = fromText("HINT\nh1\nh2\nMESSAGES\nCamera missing.#Check the cable.\n");
    EXPECT_EQ(part.text(lang::HINT, lang::hint::NewStatistics), "h2");
    EXPECT_EQ(part.text(lang::HINT, lang::hint::DisplayGamma), "11 not found");
    EXPECT_EQ(part.GetMessageString(lang::msg::CameraNotAvailable),
              "Camera missing.\nCheck the cable.");
    EXPECT_EQ(part.GetMessageString(lang::msg::BackupInProgress), "8 not found");
    EXPECT_EQ(part.text(lang::MAINMENU, lang::mainmenu::Close), "5 not found");
    EXPECT_FALSE(part.hasSection(lang::FRMDB));
    expectLookupsAnswer(part);
}

// Each test gets an empty temporary home with a LANGUAGE folder. The Language_Load tests put their
// own files there.
class Language_Load : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("LANGUAGE"));
        langDir = home.path() + "/LANGUAGE";
    }
    QTemporaryDir home;
    QString langDir;
};

TEST_F(Language_Load, missingFileKeepsThePreviousTexts) {
    writeFile(langDir + "/English.txt", "MAINMENU\nFile\n");
    Language l;
    // LoadLanguage looks for "<name>.txt" in the LANGUAGE folder under the given home.
    const LanguageLoadResult ok = l.LoadLanguage(home.path(), "English");
    ASSERT_TRUE(ok.ok) << ok.message.toStdString();
    EXPECT_EQ(l.name(), "English");
    EXPECT_EQ(l.text(lang::MAINMENU, 1), "File");

    const LanguageLoadResult bad = l.LoadLanguage(home.path(), "Klingon");
    EXPECT_FALSE(bad.ok);
    const QString path = QDir(langDir).absoluteFilePath("Klingon.txt");
    // The message names the absolute path with native separators. The name and texts loaded before
    // are kept.
    EXPECT_EQ(bad.message, "Language file " + QDir::toNativeSeparators(path) + " not found!");
    EXPECT_EQ(l.name(), "English");
    EXPECT_EQ(l.text(lang::MAINMENU, 1), "File");
}

TEST_F(Language_Load, namesAreMatchedWithoutRegardToCase) {
    // The settings window lists "*.TXT" in any case; the folder may be spelled "Language".
    ASSERT_TRUE(QDir(langDir).removeRecursively());
    ASSERT_TRUE(QDir(home.path()).mkpath("Language"));
    writeFile(home.path() + "/Language/Deutsch.TXT", "MAINMENU\nDatei\n");
    Language l;
    // Both the folder name and the .TXT extension are matched without regard to letter case.
    const LanguageLoadResult r = l.LoadLanguage(home.path(), "Deutsch");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.path.endsWith("Language/Deutsch.TXT"));
    EXPECT_EQ(l.text(lang::MAINMENU, 1), "Datei");
}

TEST_F(Language_Load, namesThatAreNotPlainFileNamesAreNotOpened) {
    writeFile(home.path() + "/Secret.txt", "MAINMENU\nleaked\n");
    ASSERT_TRUE(QDir(langDir).mkpath("Folder.txt"));
    Language l;
    // Names that hold a path separator, are empty or "..", or name a folder are refused with the
    // same not-found message. "../Secret" must not reach the Secret.txt placed in home.
    for (const char* name : {"../Secret", "..", "", "a/b", "a\\b", "Folder"}) {
        const LanguageLoadResult r = l.LoadLanguage(home.path(), name);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_TRUE(r.message.startsWith("Language file ")) << name;
        EXPECT_TRUE(r.message.endsWith(" not found!")) << name;
    }
    // Nothing from any refused name was loaded.
    EXPECT_EQ(l.count(), 0);
}

// --- the shipped language files

QString languageDir() {
    // The shipped files are read from the source tree, so these tests check the files as they are
    // committed.
    return QStringLiteral(TAVIRON_SOURCE_DIR) + "/data/LANGUAGE";
}

Language shipped(const QString& file) {
    Language l;
    // loadFile takes a full path instead of a name. A failed load is reported, and the empty
    // Language is still returned so the test goes on.
    const LanguageLoadResult r = l.loadFile(languageDir() + "/" + file);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return l;
}

TEST(Language_Files, englishHoldsEverySectionInItsLayout) {
    const Language en = shipped("English.txt");
    int expectedHeader = 0;
    for (size_t i = 0; i < lang::Sections.size(); ++i) {
        const auto& s = lang::Sections[i];
        const int head = en.IndexOf(s.name);
        EXPECT_EQ(head, expectedHeader) << s.name;
        for (int k = 1; k <= s.lines; ++k) {
            const QString t = en.GetLanguageString(head + k);
            EXPECT_FALSE(t.trimmed().isEmpty()) << s.name << " " << k;
            // A text equal to a later header would be found in its place ("Camera" may follow
            // the header "CAMERA", not precede it).
            for (size_t j = i + 1; j < lang::Sections.size(); ++j)
                EXPECT_NE(t.compare(lang::Sections[j].name, Qt::CaseInsensitive), 0)
                    << s.name << " " << k;
        }
        expectedHeader = head + s.lines + 1;
    }
    // expectedHeader now points one past the last line of the last section.
    EXPECT_EQ(en.count(), expectedHeader);
}

TEST(Language_Files, englishCaptionsSitAtTheirOffsets) {
    const Language en = shipped("English.txt");
    namespace l = lang;
    const struct {
        const char* section;
        int offset;
        const char* text;
    } cases[] = {
        {l::MAINMENU, l::mainmenu::LoadImage, "Load Image"},
        {l::MAINMENU, l::mainmenu::Close, "Close"},
        {l::MAINMENU, l::mainmenu::Analyze, "Analyze"},
        {l::MAINMENU, l::mainmenu::PageLams, "LAMS Mask"},
        {l::MAINMENU, l::mainmenu::PageFilm, "FILM"},
        {l::MAINMENU, l::mainmenu::ClearSharpness, "Clear Sharpness"},
        {l::MEASRESULT, l::measresult::DotArea, "Dot Area"},
        {l::MEASRESULT, l::measresult::Tolerance, "Tolerance"},
        {l::MEASRESULT, l::measresult::DensityTh, "Density Th"},
        {l::MEASRESULT, l::measresult::Cycle, "Cycle:"},
        {l::MEASRESULT, l::measresult::MaxMicroDotSize, "Maximum Micro Dot Size"},
        {l::MEASRESULT, l::measresult::Contrast, "Contrast"},
        {l::FRMSETTINGS, l::frmsettings::TabExportData, "ExportData"},
        {l::FRMSETTINGS, l::frmsettings::Never, "Never"},
        {l::FRMSETTINGS, l::frmsettings::SharpnessOnPreview,
         "Calculate Sharpness Index when clicking Preview"},
        {l::FRMREPORT, l::frmreport::Comment, "Comment:"},
        {l::FRMREPORT, l::frmreport::ByDate, "by date"},
        {l::FRMDB, l::frmdb::ShowAllRecords, "Show all records"},
        {l::MMODES, 1, "NONE"},
        {l::MMODES, 19, "INVALID"},
    };
    // Each named offset constant must lead to its English caption. MMODES offsets start at 1, so
    // offset 19 is the twentieth line below the header.
    for (const auto& c : cases)
        EXPECT_EQ(en.text(c.section, c.offset), c.text) << c.section << " " << c.offset;
    // mmode(3) reads offset 4 of MMODES.
    EXPECT_EQ(en.mmode(3), "MASK DOT AREA");
}

TEST_F(Language_Load, ownNameNamesTheLanguageInItsOwnWords) {
    writeFile(langDir + "/German.txt", "MAINMENU\nDatei\nLANGNAME\n Deutsch \n");
    writeFile(langDir + "/Old.txt", "MAINMENU\nFile\n");              // a file of an older release
    writeFile(langDir + "/Blank.txt", "MAINMENU\nFile\nLANGNAME\n\n"); // the line left empty
    writeFile(langDir + "/Last.txt", "MAINMENU\nFile\nLANGNAME");      // no line below the header
    // The own name is the line below the LANGNAME header, trimmed. The file name is used instead
    // when there is no LANGNAME, the line is empty, the header is the last line, or the file is
    // missing.
    EXPECT_EQ(languageOwnName(home.path(), "German"), "Deutsch");
    for (const char* name : {"Old", "Blank", "Last", "Missing"})
        EXPECT_EQ(languageOwnName(home.path(), name), QString::fromLatin1(name)) << name;
    EXPECT_EQ(shipped("German.txt").ownName("German"), "Deutsch");
    // The English file's own name is "English" whatever name is passed.
    EXPECT_EQ(shipped("English.txt").ownName("x"), "English");
}

TEST(Language_Files, everyLanguageKeepsTheEnglishLineStructure) {
    const Language en = shipped("English.txt");
    // Both cases of the extension are listed, and the German file must be among them.
    const QStringList files = QDir(languageDir()).entryList({"*.txt", "*.TXT"}, QDir::Files);
    ASSERT_TRUE(files.contains("German.txt"));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const Language l = shipped(file);
        // Every shipped file must have the same line count and header positions as English. Every
        // line with English text must have text in the translation as well.
        EXPECT_EQ(l.count(), en.count());
        for (const auto& s : lang::Sections)
            EXPECT_EQ(l.IndexOf(s.name), en.IndexOf(s.name)) << s.name;
        for (int i = 0; i < en.count(); ++i)
            if (!en.GetLanguageString(i).trimmed().isEmpty()) {
                EXPECT_FALSE(l.GetLanguageString(i).trimmed().isEmpty()) << "line " << i;
            }
        // Read without "#" replacement, so a "#" would reach the operator as is.
        EXPECT_FALSE(l.messagePlain(lang::msg::ZeroImageQuestion).contains(u'#'));
        EXPECT_FALSE(l.messagePlain(lang::msg::ZeroImageTooDark).contains(u'#'));
        // A file decoded through the Windows-1252 fallback means its bytes were neither UTF-8 nor
        // UTF-16.
        EXPECT_NE(l.encoding(), TextEncoding::Windows1252); // shipped files are Unicode
    }
}

} // namespace
} // namespace taviron
