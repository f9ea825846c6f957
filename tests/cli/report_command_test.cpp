// taviron-cli report: the PDF holds every field of measure's result line, default names in the
// program folder, --out numbering, and failures that leave no file behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPdfDocument>

#include <filesystem>
#include <sstream>

#include "../files/files_test_util.h"
#include "cli/measure.h"
#include "cli/report_command.h"
#include "cli_pictures.h"
#include "files/image_files.h"
#include "files/tvn.h"

namespace taviron {
namespace {

using testing::ScratchDir;

void guiApp() {
    static int argc = 1;
    static char name[] = "test_cli";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv); // lives for the whole test program
}

// A zero-corrected LAMS container of round dots.
std::filesystem::path writeMaskTvn(const std::filesystem::path& folder) {
    Plane p(ImWidth, ImHeight);
    const Plane g = testing::dotLattice(40, 12, 30, 220);
    for (int y = 0; y < ImHeight; ++y)
        for (int x = 0; x < ImWidth; ++x)
            p.setValue(x, y, g.grey(x, y) < 100 ? 1500 : 9500);
    setContentMarker(p, CM_CORRECTED);
    SetTaviron(p, 1234, 0, 255, 0, 4300000, 60000, 1000);
    const auto fn = folder / "mask.TVN";
    EXPECT_TRUE(SaveBmpAsPNG(p, fn).ok);
    return fn;
}

QString pdfText(const std::string& path, int* pages = nullptr) {
    QPdfDocument doc;
    if (doc.load(QString::fromStdString(path)) != QPdfDocument::Error::None) return {};
    if (pages) *pages = doc.pageCount();
    return doc.getAllText(0).text();
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

class Cli_Report : public ::testing::Test {
protected:
    ScratchDir dir;
    std::filesystem::path home = dir / "home";
    std::filesystem::path tvn;
    void SetUp() override {
        guiApp();
        std::filesystem::create_directories(home / "LANGUAGE");
        std::filesystem::copy_file(TAVIRON_SOURCE_DIR "/data/LANGUAGE/English.txt",
                                   home / "LANGUAGE/English.txt");
        tvn = writeMaskTvn(dir.path());
    }
    int report(const std::vector<std::string>& args, std::string& out, std::string& err) {
        std::ostringstream o, e;
        const int rc = cli::runReport(args, home, o, e);
        out = o.str();
        err = e.str();
        return rc;
    }
};

TEST_F(Cli_Report, EveryFieldOfTheResultLineIsInTheReport) {
    std::ostringstream mo, me;
    ASSERT_EQ(cli::runMeasure({"--run", "AnalyzeMaskbtn", tvn.string()}, home, mo, me), 0)
        << me.str();
    std::string out, err;
    ASSERT_EQ(report({"--run", "AnalyzeMaskbtn", "--job", "J-42", "--plate", "Cyan", "--operator",
                      "Bea", "--comment", "night shift", tvn.string()},
                     out, err),
              0)
        << err;
    const auto printed = lines(out);
    ASSERT_EQ(printed.size(), 1u);
    const std::filesystem::path pdf = printed[0];
    EXPECT_EQ(pdf.parent_path(), home / "Reports");
    EXPECT_EQ(pdf.filename().string().rfind("TAVIRON_", 0), 0u);
    int pages = 0;
    const QString text = pdfText(pdf.string(), &pages);
    EXPECT_EQ(pages, 1);
    int fields = 0;
    std::istringstream line(lines(mo.str()).at(0));
    for (std::string f; std::getline(line, f, '\t');) {
        if (f.size() <= 1) continue; // the type letter and the final empty field
        ++fields;
        // A value joined with its unit label ("423.23L/cm") stands as value and caption.
        const QString q = QString::fromStdString(f);
        qsizetype n = 0;
        while (n < q.size() && (q[n].isDigit() || q[n] == u'.' || q[n] == u'-'))
            ++n;
        const bool joined = n > 0 && n < q.size() && q[n].isLetter();
        EXPECT_TRUE(joined ? text.contains(q.left(n)) && text.contains(q.mid(n)) : text.contains(q))
            << f;
    }
    EXPECT_GE(fields, 4);
    for (const char* t : {"J-42", "Cyan", "Bea", "night shift", "MASK DOT AREA", "Job ID"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(t))) << t;
    EXPECT_TRUE(text.contains(QString::fromStdString(pdf.string())));
}

TEST_F(Cli_Report, OutNumbersSeveralFiles) {
    std::string out, err;
    const auto target = dir / "r.pdf";
    ASSERT_EQ(
        report({"--run", "AnalyzeMaskbtn", "--out", target.string(), tvn.string(), tvn.string()},
               out, err),
        0)
        << err;
    EXPECT_EQ(lines(out),
              (std::vector<std::string>{(dir / "r-1.pdf").string(), (dir / "r-2.pdf").string()}));
    EXPECT_TRUE(pdfText((dir / "r-2.pdf").string()).contains(QStringLiteral("r-2.pdf")));
    EXPECT_FALSE(std::filesystem::exists(home / "Reports"));
}

TEST_F(Cli_Report, FailuresLeaveNoFile) {
    const auto blocker = dir / "blocked";
    { std::ofstream(blocker) << "x"; }
    const auto band = dir / "band.png";
    ASSERT_TRUE(SaveBmpAsPNG(testing::bandPicture(600, 20), band).ok);
    const struct {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"--run", "AnalyzeMaskbtn", "--out", (dir / "a.pdf").string(),
          (dir / "missing.tvn").string()},
         "missing.tvn"},
        {{"--run", "LineBtn", "--line", "10,10,60,10", "--out", (dir / "a.pdf").string(),
          band.string()},
         "line"},
        {{"--run", "AnalyzeMaskbtn", "--out", (blocker / "a.pdf").string(), tvn.string()},
         "blocked"},
    };
    for (const auto& k : cases) {
        std::string out, err;
        EXPECT_EQ(report(k.args, out, err), 1) << k.why;
        EXPECT_TRUE(out.empty()) << k.why;
        EXPECT_NE(err.find(k.why), std::string::npos) << err;
    }
    // Nothing but the fixtures, not even a temporary file.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"band.png", "blocked", "home", "mask.TVN"}));
}

TEST_F(Cli_Report, UsageErrors) {
    std::string out, err;
    for (const std::vector<std::string>& a :
         {std::vector<std::string>{"--run", "AnalyzeMaskbtn", "--json", tvn.string()},
          {"--run", "AnalyzeMaskbtn", "--out", (dir / "x.png").string(), tvn.string()},
          {"--run", "AnalyzeMaskbtn", "--job"},
          {"--run", "AnalyzeMaskbtn"},
          {tvn.string()}}) {
        EXPECT_EQ(report(a, out, err), 2) << a.back();
        EXPECT_FALSE(err.empty());
    }
    EXPECT_EQ(report({"--help"}, out, err), 0);
    EXPECT_NE(out.find("--operator"), std::string::npos);
}

} // namespace
} // namespace taviron
