// Calibration page: writing the device configuration file and the calibration keys of the active
// configuration file, all or nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/config_apply.h"
#include "measure/calibration.h"

namespace taviron {
namespace {

// Returns the marker "<missing>" when the file cannot be opened, so an absent file never compares
// equal to expected bytes, not even to an empty file's.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERT inside this void helper only leaves the helper on failure; the calling test goes on
// and fails later on the missing content.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The device template has CRLF line ends and comment lines, so the byte-for-byte check below can
// see whether they stay. Its SERIAL line is expected to be rewritten.
const QByteArray Template = "; device template\r\n[TAVIRON]\r\nLanguage=English\r\nSERIAL=0000\r\n"
                            "\r\n[TAVIRONCAL]\r\nGAIN=80\r\nKEDGE=-2.9\r\n; end\r\n";
// The active configuration file before each run. Failure cases compare the file with exactly these
// bytes, and the comment line and DIGITS key must survive a successful write.
const QByteArray Active = "[TAVIRON]\r\nDIGITS=2\r\n[TAVIRONCAL]\r\nPIXELPERINCH=43000\r\n"
                          "REFLCM=50.0\r\n; keep me\r\n";

// Each Home has its own temporary folder, so the cases built in the loops below never see files
// left by another case.
struct Home {
    QTemporaryDir dir;
    QString home() const { return dir.path(); }
    // For example, serial "00042" gives <home>/CALReports/00042_TAVIRON.INI.
    QString device(const QString& s) const { return home() + "/CALReports/" + s + "_TAVIRON.INI"; }
    // Declared after dir, so dir is already built when dir.path() is read here.
    Profile cf{dir.path() + "/TAVIRON.INI"};
    Workbench wb;
    CalibrationState st;
    // Passed to CreateINIClick and expected to hold the padded serial after success and to stay
    // "0000" after any failure.
    QString SerialNo = QStringLiteral("0000");

    Home() {
        // The active file must exist before create(). The scale is not round, so the exact round
        // trip of all its digits is tested.
        writeFile(home() + "/TAVIRON.INI", Active);
        st.unlocked = true;
        st.ScreenEdit = "50.00";
        st.CalDotAreaEdit = "9.5";
        wb.units.PixelperInch = 43434.343434343434;
    }
    // An empty hook means no interference. The failure tests pass a hook that returns false for
    // one path, so the write of that file fails.
    CalOutcome create(const std::function<bool(const QString&)>& hook = {}) {
        return CreateINIClick(home(), cf, wb, st, SerialNo, hook);
    }
};

TEST(CalibrationFiles, newDeviceFileHoldsTemplateAndKeys) {
    Home h;
    writeFile(h.home() + "/DEFAULT_TAVIRON.INI", Template);
    // A short numeric serial is padded to five digits: "42" becomes "00042".
    h.st.SerialEdit = "42";
    h.st.BrandGrp = 2;
    const CalOutcome o = h.create();
    ASSERT_TRUE(o.ok) << o.reason;
    EXPECT_EQ(h.SerialNo, "00042");

    const QByteArray dev = readAll(h.device("00042"));
    // Every line of the template stays, byte for byte and in order.
    qsizetype at = 0;
    // Splitting at '\n' keeps the '\r' on each piece, so the line ends are checked too. Each
    // search starts after the previous match, which enforces the order. The SERIAL line is skipped
    // because its value changes.
    for (const QByteArray& line : Template.split('\n')) {
        if (line.isEmpty() || line.startsWith("SERIAL=")) continue;
        const qsizetype pos = dev.indexOf(line, at);
        ASSERT_GE(pos, 0) << line.toStdString();
        at = pos + line.size();
    }
    const Profile p(h.device("00042"));
    EXPECT_EQ(p.readString(u"TAVIRON", u"SERIAL", {}), "00042");
    EXPECT_EQ(p.readInt(u"TAVIRON", u"BRAND", -1), 2);
    EXPECT_EQ(p.readString(u"TAVIRON", u"Language", {}), "English");
    // Neither the template nor this run's state leads to a SEDGE text in the device file.
    EXPECT_FALSE(dev.contains("SEDGE"));

    // Both files give back the scale exactly.
    for (const Profile& f : {p, h.cf}) {
        Units u;
        ProgramValues v;
        LoadCal(f, u, v);
        EXPECT_EQ(u.PixelperInch, h.wb.units.PixelperInch);
    }
    // The edit texts are stored as typed: "50.00" as REFLCM and "9.5" as REFDOT.
    EXPECT_EQ(h.cf.readString(u"TAVIRONCAL", u"REFLCM", {}), "50.00");
    EXPECT_EQ(h.cf.readString(u"TAVIRONCAL", u"REFDOT", {}), "9.5");
    EXPECT_TRUE(readAll(h.cf.path()).contains("; keep me\r\n"));
    EXPECT_TRUE(readAll(h.cf.path()).contains("DIGITS=2\r\n"));
}

// Short numeric serials are zero-padded and longer ones are kept. Letters, '-' and '_' are
// allowed, and empty becomes "00000". Separators, "..", spaces and the 25-character serial are
// refused.
TEST(CalibrationFiles, serialsArePaddedCheckedAndKept) {
    struct {
        const char* typed;
        const char* file; // nullptr: refused
    } const cases[] = {{"42", "00042"},    {"123456", "123456"},
                       {"A-7_b", "A-7_b"}, {"", "00000"},
                       {"../x", nullptr},  {"a/b", nullptr},
                       {"x y", nullptr},   {"..", nullptr},
                       {"a\\b", nullptr},  {"1234567890123456789012345", nullptr}};
    for (const auto& c : cases) {
        Home h;
        h.st.SerialEdit = c.typed;
        const CalOutcome o = h.create();
        EXPECT_EQ(o.ok, c.file != nullptr) << c.typed << ": " << o.reason;
        if (c.file) {
            EXPECT_TRUE(QFile::exists(h.device(c.file))) << c.typed;
            EXPECT_EQ(h.SerialNo, c.file);
        } else {
            EXPECT_FALSE(o.reason.empty());
            EXPECT_FALSE(QDir(h.home() + "/CALReports").exists()) << c.typed;
            EXPECT_EQ(readAll(h.cf.path()), Active);
            EXPECT_EQ(h.SerialNo, "0000");
        }
    }
}

TEST(CalibrationFiles, withoutTemplateOnlyTheKeys) {
    Home h;
    h.st.SerialEdit = "7";
    ASSERT_TRUE(h.create().ok);
    QList<QByteArray> lines;
    for (const QByteArray& l : readAll(h.device("00007")).split('\n'))
        if (!l.trimmed().isEmpty()) lines.push_back(l.trimmed());
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "[TAVIRON]");
    EXPECT_EQ(lines[1], "BRAND=0");
    EXPECT_EQ(lines[2], "SERIAL=00007");
    EXPECT_EQ(lines[3], "[TAVIRONCAL]");
    EXPECT_TRUE(lines[4].startsWith("PIXELPERINCH="));
}

TEST(CalibrationFiles, derivedEdgeWeightGoesIntoBothFiles) {
    Home h;
    h.st.EdgeWeight = 1.0816219119226615;
    ASSERT_TRUE(h.create().ok);
    // The device file is "00000" because no serial was typed. The derived weight must read back
    // exactly as ADDEDGE from both files.
    for (const Profile& f : {Profile(h.device("00000")), h.cf}) {
        Units u;
        ProgramValues v;
        LoadCal(f, u, v);
        EXPECT_EQ(v.ADDEDGE, *h.st.EdgeWeight) << f.path().toStdString();
    }
}

// Failures: the reason names the file, and both files keep their bytes.
TEST(CalibrationFiles, failuresLeaveBothFilesAsTheyWere) {
    // An older device file for the same serial, which must keep its bytes whichever step fails.
    const QByteArray OldDevice =
        "[TAVIRON]\r\nSERIAL=00042\r\n[TAVIRONCAL]\r\nPIXELPERINCH=41000\r\n";
    // Locked state, failing device write, failing active write, a file where the CALReports folder
    // should be, a folder at the template path, and a folder at the active path.
    enum Fault { Locked, CutDevice, CutActive, FolderIsFile, TemplateUnreadable, ActiveIsFolder };
    for (Fault fault :
         {Locked, CutDevice, CutActive, FolderIsFile, TemplateUnreadable, ActiveIsFolder}) {
        Home h;
        h.st.SerialEdit = "42";
        // Here no old device file can exist, so the blocking file's own content is checked
        // instead.
        if (fault == FolderIsFile) {
            writeFile(h.home() + "/CALReports", "not a folder");
        } else {
            QDir().mkpath(h.home() + "/CALReports");
            writeFile(h.device("00042"), OldDevice);
        }
        if (fault == TemplateUnreadable) QDir().mkpath(h.home() + "/DEFAULT_TAVIRON.INI");
        // The active path is a folder, so reading it gives "<missing>"; the unchanged-bytes check
        // below is skipped for this case.
        if (fault == ActiveIsFolder) h.cf = Profile(h.home() + "/ActiveFolder");
        if (fault == ActiveIsFolder) QDir().mkpath(h.cf.path());
        if (fault == Locked) h.st.unlocked = false;
        std::function<bool(const QString&)> hook;
        // The hook is called with the path about to be written; returning false makes that one
        // write fail.
        if (fault == CutDevice) hook = [&](const QString& p) { return p != h.device("00042"); };
        if (fault == CutActive) hook = [&](const QString& p) { return p != h.cf.path(); };

        const CalOutcome o = h.create(hook);
        EXPECT_FALSE(o.ok) << fault;
        EXPECT_FALSE(o.reason.empty()) << fault;
        if (fault == CutDevice || fault == FolderIsFile) {
            EXPECT_NE(o.reason.find("CALReports"), std::string::npos) << o.reason;
        }
        if (fault == CutActive) {
            EXPECT_NE(o.reason.find("TAVIRON.INI"), std::string::npos);
        }
        if (fault == TemplateUnreadable) {
            EXPECT_NE(o.reason.find("DEFAULT_TAVIRON.INI"), std::string::npos) << o.reason;
        }
        if (fault == FolderIsFile) {
            EXPECT_EQ(readAll(h.home() + "/CALReports"), "not a folder");
        } else {
            EXPECT_EQ(readAll(h.device("00042")), OldDevice) << fault;
        }
        if (fault != ActiveIsFolder) {
            EXPECT_EQ(readAll(h.cf.path()), Active) << fault;
        }
        EXPECT_EQ(h.SerialNo, "0000");
    }
}

// Serial 99 has no earlier device file. When the active file's write fails afterwards, the newly
// created device file is deleted again, so nothing new stays behind.
TEST(CalibrationFiles, aNewDeviceFileIsRemovedWhenTheActiveFileFails) {
    Home h;
    h.st.SerialEdit = "99";
    const CalOutcome o = h.create([&](const QString& p) { return p != h.cf.path(); });
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(QFile::exists(h.device("00099")));
    EXPECT_EQ(readAll(h.cf.path()), Active);
}

TEST(CalibrationFiles, sheetCarriesWhatTheCertificateReads) {
    Workbench wb;
    wb.labels.set("PPIValLabel", "43434.34");
    wb.labels.set("CalLCMREs", "50.00");
    wb.labels.set("CalDotArea", "9.61%");
    wb.labels.set("Sharplabel", "812  -3");
    wb.labels.set("BRLabel", "128");
    wb.Maxsharp = 815;
    wb.ActSharp = 812;
    CalibrationState st;
    st.SerialEdit = "42";
    st.BrandGrp = 1;
    st.unlocked = true;
    // The sheet copies the label texts verbatim. Maxsharp minus ActSharp (815 − 812 = 3) matches
    // the "-3" in the sharpness label.
    const CalibrationSheet s = calibrationSheet(wb, st);
    EXPECT_EQ(s.paddedSerial, "00042");
    EXPECT_TRUE(s.serialValid);
    EXPECT_TRUE(s.BrandPanelVisible);
    EXPECT_EQ(s.BrandGrp, 1);
    EXPECT_EQ(s.PPIValLabel, "43434.34");
    EXPECT_EQ(s.CalLCMREs, "50.00");
    EXPECT_EQ(s.CalDotArea, "9.61%");
    EXPECT_EQ(s.Sharplabel, "812  -3");
    EXPECT_EQ(s.BRLabel, "128");
    EXPECT_EQ(s.Maxsharp - s.ActSharp, 3);
    st.SerialEdit = "../x";
    st.unlocked = false;
    // An unsafe serial together with a locked state makes the serial invalid and hides the brand
    // panel.
    const CalibrationSheet bad = calibrationSheet(wb, st);
    EXPECT_FALSE(bad.serialValid);
    EXPECT_FALSE(bad.BrandPanelVisible);
}

} // namespace
} // namespace taviron
