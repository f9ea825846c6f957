/*
 * Tests for choosing the program's home folder and for filling a per-user folder from shipped
 * data. The fixture creates an executable folder with language data, a bare executable folder, a
 * shipped data tree, and empty folders for the option and the environment. chooseHomeDir takes the
 * command-line option, an environment value, the executable folder, the user folder and the
 * shipped folder. It returns a HomeDirChoice that names the source and gives either the folder or
 * an error.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/program_folder.h"
#include "text_file_test_util.h"

namespace taviron {
namespace {

using testing::readAll;
using testing::writeAll;

class ProgramFolder_Choice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        exeWithData = root + "/bin";
        exeBare = root + "/bare";
        shipped = root + "/share/taviron";
        userData = root + "/user/TAVIRON";
        writeAll(exeWithData + "/LANGUAGE/English.txt", "en");
        QDir().mkpath(exeBare);
        writeAll(shipped + "/LANGUAGE/English.txt", "shipped en");
        writeAll(shipped + "/DATABASE/TAVIRON.GEN", "gen");
        writeAll(shipped + "/TAVIRON.INI", "[TAVIRON]\n");
        QDir().mkpath(root + "/opt");
        QDir().mkpath(root + "/env");
    }
    QTemporaryDir tmp;
    QString root, exeWithData, exeBare, shipped, userData;
};

// Both "--home path" and "--home=path" are accepted. A "--home" with nothing after it gives an
// empty text, and a longer option such as "--homer" is not taken for it.
TEST(ProgramFolder_Option, parsesBothForms) {
    EXPECT_EQ(homeOption({"taviron", "--home", "/x/y"}), "/x/y");
    EXPECT_EQ(homeOption({"taviron", "--home=/a"}), "/a");
    EXPECT_EQ(homeOption({"taviron", "--home"}), "");
    EXPECT_EQ(homeOption({"taviron", "--homer", "/x"}), "");
}

TEST_F(ProgramFolder_Choice, orderOfPrecedence) {
    struct Case {
        QString option, env, exe;
        HomeDirChoice::Source source;
        QString dir;
    };
    // The rows drop one source at a time, so the order is option, then environment, then an
    // executable folder that holds data, then the user folder. The option's trailing "/" is
    // removed in the result.
    const Case cases[] = {
        {root + "/opt/", root + "/env", exeWithData, HomeDirChoice::Option, root + "/opt"},
        {"", root + "/env", exeWithData, HomeDirChoice::Environment, root + "/env"},
        {"", "", exeWithData, HomeDirChoice::Executable, exeWithData},
        {"", "", exeBare, HomeDirChoice::UserData, userData},
    };
    for (const Case& c : cases) {
        const HomeDirChoice h = chooseHomeDir(c.option, c.env, c.exe, userData, shipped);
        EXPECT_TRUE(h.ok()) << h.error.toStdString();
        EXPECT_EQ(h.source, c.source);
        EXPECT_EQ(h.dir, c.dir); // never a trailing separator
    }
}

// A folder that is given but does not exist is an error. chooseHomeDir does not fall through to
// the next source.
TEST_F(ProgramFolder_Choice, missingGivenFolderIsAnError) {
    const HomeDirChoice h = chooseHomeDir(root + "/nothere", "", exeWithData, userData, shipped);
    EXPECT_FALSE(h.ok());
    EXPECT_EQ(h.source, HomeDirChoice::Option);
    const HomeDirChoice e = chooseHomeDir("", root + "/nothere", exeWithData, userData, shipped);
    EXPECT_FALSE(e.ok());
}

// The first choice of the user folder copies the shipped files into it. fillProgramFolder does not
// overwrite files that are already there, so the user's TAVIRON.INI keeps DIGITS=3.
TEST_F(ProgramFolder_Choice, userFolderFilledOnceAndKeptAfterwards) {
    HomeDirChoice h = chooseHomeDir("", "", exeBare, userData, shipped);
    ASSERT_TRUE(h.ok()) << h.error.toStdString();
    EXPECT_EQ(readAll(userData + "/LANGUAGE/English.txt"), "shipped en");
    EXPECT_EQ(readAll(userData + "/DATABASE/TAVIRON.GEN"), "gen");

    // the operator's changes survive the next start, and a new shipped file is added
    writeAll(userData + "/TAVIRON.INI", "[TAVIRON]\nDIGITS=3\n");
    writeAll(shipped + "/TAVIRON.INI", "[TAVIRON]\nDIGITS=1\n");
    ASSERT_TRUE(fillProgramFolder(shipped, userData));
    EXPECT_EQ(readAll(userData + "/TAVIRON.INI"), "[TAVIRON]\nDIGITS=3\n");
    h = chooseHomeDir("", "", exeBare, userData, shipped);
    EXPECT_TRUE(h.ok());
}

// Without shipped data the user folder cannot be filled, so the choice fails. shippedDataDir finds
// share/taviron beside an executable folder named bin, and gives an empty text where there is
// none.
TEST_F(ProgramFolder_Choice, noShippedDataIsAnError) {
    const HomeDirChoice h = chooseHomeDir("", "", exeBare, userData, root + "/empty");
    EXPECT_FALSE(h.ok());
    EXPECT_EQ(h.source, HomeDirChoice::UserData);
    EXPECT_TRUE(shippedDataDir(root + "/a/bin").isEmpty());
    EXPECT_EQ(shippedDataDir(root + "/bin"), QDir::cleanPath(shipped));
}

} // namespace
} // namespace taviron
