// Regression table of every measuring run on the sample images of its page: the result line, the
// JSON object, the overlay picture, the statistics export and the report text of each run are
// compared with tests/cli/result_table.txt, the output of the code at the time the file was made.
// A change of any byte of any result shows here as the row and the part that moved.
//
// After an intended change of results, make the file anew and commit it with the change:
//   TAVIRON_REGENERATE=1 build/tests/test_cli --gtest_filter='*ResultTable*'

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../files/files_test_util.h"
#include "analysis/analysis_context.h"
#include "cli/measure.h"
#include "cli/measure_runs.h"
#include "reports/measurement_report.h"
#include "reports/report_canvas.h"
#include "reports/workbench_report.h"
#include "synth/synth_samples.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

const fs::path Home = TAVIRON_HOME_OUT;
const fs::path Images = Home / "Images";
const fs::path TableFile = fs::path(TAVIRON_SOURCE_DIR) / "tests/cli/result_table.txt";

bool regenerating() {
    return !qEnvironmentVariableIsEmpty("TAVIRON_REGENERATE");
}

// The drag of the line width runs, per sample: across a dark line or a dot of the sample.
std::string dragOf(const std::string& sample) {
    if (sample.rfind("LAMS_Lines", 0) == 0) return "640,400,640,600";
    return "600,500,680,500";
}

struct Row {
    std::string run; // control name of the button
    int page = 0;    // the run's page
    bool needsLine = false;
    std::string sample; // file name in the Images folder of the program folder
    std::string key() const { return run + " " + sample; }
};
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.key();
}

// Every run of the measure command on every sample image of its page, in every format written.
std::vector<Row> rows() {
    std::vector<Row> out;
    std::set<std::string> seen;
    const std::vector<synth::SampleSpec> samples = synth::sampleSet();
    for (const cli::MeasureRun& r : cli::measureRuns()) {
        if (!seen.insert(r.name).second) continue;
        for (const synth::SampleSpec& s : samples) {
            if (s.page != r.page) continue;
            for (const std::string& f : s.formats)
                out.push_back({r.name, r.page, r.needsLine, s.name + "." + f});
        }
    }
    return out;
}

std::string sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string fileHash(const fs::path& fn) {
    QFile f(QString::fromStdString(fn.string()));
    if (!f.open(QIODevice::ReadOnly)) return "none";
    return sha256(f.readAll());
}

// Hash of the pixels of a picture file (not of its compressed bytes), with its size.
std::string pictureHash(const fs::path& fn) {
    if (!fs::exists(fn)) return "none";
    const QImage img =
        QImage(QString::fromStdString(fn.string())).convertToFormat(QImage::Format_RGB32);
    if (img.isNull()) return "unreadable";
    QByteArray px;
    for (int y = 0; y < img.height(); ++y)
        px.append(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4);
    return std::to_string(img.width()) + "x" + std::to_string(img.height()) + " " + sha256(px);
}

// The text calls of the report body drawn for the measured workbench: position, font and text.
std::string reportText(const cli::MeasureShared& sh, const Workbench& wb) {
    if (reportIndexOfPage(wb.page) == 0 || wb.MESSTYPE == MT_NONE) return "none";
    const MeasurementReport r =
        workbenchReport(wb, sh.haveLang ? &sh.lang : nullptr, QStringLiteral("10"),
                        sh.cfg.brandIndex(), sh.cfg.SERIAL);
    RecordingCanvas c;
    drawMeasurementReport(c, QStringLiteral("Liberation Sans"), r);
    std::ostringstream s;
    for (const RecordingCanvas::Call& call : c.calls()) {
        if (call.op == RecordingCanvas::Op::Text)
            s << call.rect.x() << ',' << call.rect.y() << ' ' << call.text.toStdString() << '\n';
        else if (call.op == RecordingCanvas::Op::Image)
            s << "image " << call.image.width() << 'x' << call.image.height() << ' '
              << sha256(QByteArray(reinterpret_cast<const char*>(call.image.constBits()),
                                   qsizetype(call.image.sizeInBytes())))
              << '\n';
    }
    return sha256(QByteArray::fromStdString(s.str()));
}

std::string withoutFolder(std::string text, const std::string& folder) {
    for (size_t at; (at = text.find(folder)) != std::string::npos;)
        text.replace(at, folder.size(), "<Images>");
    return text;
}

// Runs the measure command as an operator types it and collects every result of the row.
std::string resultBlock(const Row& row, const fs::path& scratch) {
    const fs::path file = Images / row.sample;
    std::vector<std::string> args = {"--run", row.run, "--page", cli::pageName(row.page)};
    if (row.needsLine) args.insert(args.end(), {"--line", dragOf(row.sample)});
    const fs::path overlay = scratch / "overlay.png", stats = scratch / "statistics.txt";

    std::ostringstream block;
    // One line per part: the text without its final line break.
    auto part = [&](const char* name, std::string text) {
        text = withoutFolder(text, Images.string());
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        block << name << ' ' << text << '\n';
    };
    part("input", fileHash(file));
    std::ostringstream out, err;
    std::vector<std::string> plain = args;
    plain.insert(plain.end(),
                 {"--overlay", overlay.string(), "--statistics", stats.string(), file.string()});
    part("status", std::to_string(cli::runMeasure(plain, Home, out, err)));
    part("line", out.str());
    part("error", err.str());
    part("overlay", pictureHash(overlay));
    part("statistics", fileHash(stats));

    // The JSON object holds every record field and label text; its hash keeps the table short.
    std::ostringstream jout, jerr;
    std::vector<std::string> json = args;
    json.insert(json.end(), {"--json", file.string()});
    cli::runMeasure(json, Home, jout, jerr);
    part("json", sha256(QByteArray::fromStdString(withoutFolder(jout.str(), Images.string()))));

    // The report body of the same measurement, as the report command draws it.
    cli::MeasureShared sh;
    std::string langError;
    cli::loadMeasureShared(Home, sh, langError);
    cli::MeasureOptions opt;
    std::string parseError;
    std::vector<std::string> reportArgs = args;
    reportArgs.push_back(file.string());
    EXPECT_TRUE(cli::parseMeasureArgs(reportArgs, opt, parseError)) << parseError;
    auto wb = std::make_unique<Workbench>();
    auto ctx = std::make_unique<AnalysisContext>();
    const std::string e = cli::loadAndMeasure(sh, file, opt, Home, *wb, *ctx);
    part("report", e.empty() ? reportText(sh, *wb) : "none");
    return block.str();
}

// The stored table: blocks "[run sample]" followed by their lines.
std::map<std::string, std::string> readTable() {
    std::map<std::string, std::string> table;
    std::ifstream f(TableFile);
    std::string line, key;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            key = line.substr(1, line.size() - 2);
            table[key];
        } else if (!key.empty()) {
            table[key] += line + '\n';
        }
    }
    return table;
}

std::map<std::string, std::string>& regenerated() {
    static std::map<std::string, std::string> blocks;
    return blocks;
}

// Writes the rows measured in this run over the stored ones (rows left out keep theirs).
class TableWriter : public ::testing::Environment {
public:
    void TearDown() override {
        if (!regenerating() || regenerated().empty()) return;
        std::map<std::string, std::string> table = readTable();
        for (const auto& [k, v] : regenerated())
            table[k] = v;
        std::ofstream f(TableFile, std::ios::trunc);
        f << "# Results of every measure run on the sample images of its page, as the code gave\n"
             "# them when this file was made: a regression guard, not a statement that the\n"
             "# values are right. Pictures, JSON objects, statistics exports and report texts\n"
             "# are SHA-256 hashes (pictures: of their pixels). Made by\n"
             "#   TAVIRON_REGENERATE=1 build/tests/test_cli --gtest_filter='*ResultTable*'\n";
        for (const auto& [k, v] : table)
            f << '[' << k << "]\n" << v;
    }
};
const auto* const writer = ::testing::AddGlobalTestEnvironment(new TableWriter);

// No application object is made here: the measure command makes the one its overlay texts need,
// and the stored overlays were drawn with the fonts of the program's windows.
class ResultTable : public ::testing::TestWithParam<Row> {};

TEST_P(ResultTable, everyResultIsAsStored) {
    const Row& row = GetParam();
    ASSERT_TRUE(fs::exists(Images / row.sample)) << "sample images not built: " << row.sample;
    testing::ScratchDir scratch;
    const std::string actual = resultBlock(row, scratch.path());
    if (regenerating()) {
        regenerated()[row.key()] = actual;
        return;
    }
    const std::map<std::string, std::string> table = readTable();
    const auto it = table.find(row.key());
    ASSERT_NE(it, table.end()) << "no stored row " << row.key() << " (regenerate the table)";
    EXPECT_EQ(actual, it->second) << row.key();
}

TEST(ResultTableFile, holdsARowForEveryRunAndSample) {
    if (regenerating()) return;
    const std::map<std::string, std::string> table = readTable();
    std::set<std::string> keys;
    for (const Row& r : rows())
        keys.insert(r.key());
    for (const auto& [k, v] : table)
        EXPECT_TRUE(keys.count(k)) << "stored row without a run: " << k;
    EXPECT_EQ(table.size(), keys.size());
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    std::string n = info.param.run + "_" + info.param.sample;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Samples, ResultTable, ::testing::ValuesIn(rows()), rowName);

} // namespace
} // namespace taviron
