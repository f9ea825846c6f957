// A batch worker keeps one workbench and one analysis context across files. Whatever the files
// before, every file must come out exactly as when it is measured alone on a new workbench:
// the planes, the record, the label texts and the result line, for every page and procedure.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../files/files_test_util.h"
#include "analysis/analysis_context.h"
#include "app/result_labels.h"
#include "cli/measure.h"
#include "synth/synth_files.h"

namespace taviron {
namespace {

using testing::ScratchDir;

synth::Scene screen(synth::Material m, double ruling, double angle, double area, uint64_t seed) {
    synth::Scene s;
    s.kind = synth::PatternKind::Screen;
    s.material = m;
    s.screen.rulingLcm = ruling;
    s.screen.angleDeg = angle;
    s.screen.dotArea = area;
    s.blurSigma = 1.2;
    s.seed = seed;
    s.supersampling = 3; // edges a little coarser than the samples': enough here, and faster
    return s;
}

synth::Scene lines(synth::Material m, double periodUm, double widthUm, uint64_t seed) {
    synth::Scene s;
    s.kind = synth::PatternKind::Lines;
    s.material = m;
    s.lines = {periodUm, widthUm, 0.0, 0.0};
    s.blurSigma = 1.2;
    s.seed = seed;
    s.supersampling = 3; // edges a little coarser than the samples': enough here, and faster
    return s;
}

synth::Scene cells(double periodUm, double openingUm, double angle, uint64_t seed) {
    synth::Scene s;
    s.kind = synth::PatternKind::MicroCells;
    s.material = synth::plateMaterial();
    s.cells = {periodUm, angle, openingUm, synth::DotShape::Square, true};
    s.blurSigma = 1.5;
    s.seed = seed;
    s.supersampling = 3; // edges a little coarser than the samples': enough here, and faster
    return s;
}

synth::Scene multibeam(double stripeUm, uint64_t seed) {
    synth::Scene s;
    s.kind = synth::PatternKind::Multibeam;
    s.material = synth::plateMaterial();
    s.multibeam.stripeWidthUm = stripeUm;
    s.multibeam.stripePeriodUm = 400;
    s.blurSigma = 1.5;
    s.seed = seed;
    s.supersampling = 3; // edges a little coarser than the samples': enough here, and faster
    return s;
}

synth::Scene textured(double ruling, double area, uint64_t seed) {
    synth::Scene s = screen(synth::filmMaterial(), ruling, 15, area, seed);
    s.screen.texturePeriodUm = 8;
    s.screen.textureArea = 60;
    s.supersampling = 8; // the micro dots need the fine edges
    return s;
}

// One procedure and the two containers it measures: "dense" with more and smaller elements (more
// dots, longer chains, fuller arenas), "sparse" with fewer.
struct Case {
    const char* run;
    int page;
    synth::Scene dense, sparse;
    std::optional<std::array<int, 4>> line;
};

std::vector<Case> cases() {
    const synth::Material lams = synth::lamsMaterial(), plate = synth::plateMaterial(),
                          film = synth::filmMaterial();
    const auto target = [](double ruling, uint64_t seed) {
        synth::Scene s = synth::calibrationTarget(ruling, 9.5);
        s.seed = seed;
        return s;
    };
    return {
        {"AnalyzeMaskbtn", PG_LAMS, screen(lams, 120, 15, 30, 1), screen(lams, 60, 45, 20, 2), {}},
        {"AnalyzeMaskStruct", PG_LAMS, cells(12, 7, 0, 3), cells(18, 10, 45, 4), {}},
        {"AutoLine", PG_LAMS, lines(lams, 60, 20, 5), lines(lams, 100, 30, 6), {}},
        {"LineBtn", PG_LAMS, lines(lams, 60, 30, 7), lines(lams, 100, 30, 8),
         std::array<int, 4>{636, 500, 644, 503}},
        {"AnalyzePlateBtn",
         PG_PLATE,
         screen(plate, 80, 15, 20, 9),
         screen(plate, 54, 15, 40, 10),
         {}},
        {"DotAnalyze2TH",
         PG_PLATE,
         screen(plate, 80, 0, 30, 11),
         screen(plate, 54, 15, 40, 12),
         {}},
        {"DotNXPixel", PG_PLATE, screen(plate, 80, 0, 30, 13), screen(plate, 54, 15, 40, 14), {}},
        {"KodakDotbtn", PG_PLATE, cells(12, 5, 0, 15), cells(20, 8, 30, 16), {}},
        {"AnalyzeFilmbtn",
         PG_FILM,
         screen(film, 100, 75, 30, 17),
         screen(film, 70, 75, 50, 18),
         {}},
        {"AnalyseKFilmbtn", PG_FILM, screen(film, 300, 0, 2, 19), screen(film, 250, 15, 3, 20), {}},
        {"KFilmClusterbtn", PG_FILM, textured(60, 40, 21), textured(40, 30, 22), {}},
        {"AnalyzeStructurebtn", PG_STRUCTURE, cells(12, 7, 0, 23), cells(18, 10, 45, 24), {}},
        {"StructAutoLine", PG_STRUCTURE, lines(plate, 60, 20, 25), lines(plate, 100, 40, 26), {}},
        {"StructureStreifen", PG_STRUCTURE, multibeam(40, 27), multibeam(60, 28), {}},
        {"CalTargetbtn", PG_CALIBRATION, target(60, 29), target(50, 30), {}},
    };
}

// Everything a measurement leaves that a user or a client can see.
struct Outcome {
    std::string error, line, json;
    Plane ibmp, dbmp, rbmp;
    TMessung record;
};

Outcome outcome(const std::string& error, const Workbench& wb, const std::filesystem::path& f) {
    Outcome o;
    o.error = error;
    if (!error.empty()) return o;
    o.line = GetMessString(wb);
    o.json = cli::measurementJson(f.string(), wb);
    o.ibmp = wb.ibmp;
    o.dbmp = wb.dbmp;
    o.rbmp = wb.rbmp;
    o.record = wb.MyMess;
    return o;
}

void expectSame(const Outcome& got, const Outcome& want, const std::string& what) {
    EXPECT_EQ(got.error, want.error) << what;
    EXPECT_EQ(got.line, want.line) << what;
    EXPECT_EQ(got.json, want.json) << what;
    // Plane comparisons print nothing useful: say which plane differs.
    EXPECT_TRUE(got.ibmp == want.ibmp) << what << ": ibmp";
    EXPECT_TRUE(got.dbmp == want.dbmp) << what << ": dbmp";
    EXPECT_TRUE(got.rbmp == want.rbmp) << what << ": rbmp";
    // The JSON object holds every record field exactly (shortest form that reads back the
    // same); NaN, which never equals itself, shows there as null.
    EXPECT_EQ(got.record.aType, want.record.aType) << what;
}

class Cli_MeasureReuse : public ::testing::Test {
protected:
    static inline ScratchDir* dir = nullptr;
    static inline std::map<std::string, std::pair<std::filesystem::path, std::filesystem::path>>
        files;
    std::filesystem::path home = TAVIRON_HOME_OUT;

    static void SetUpTestSuite() {
        dir = new ScratchDir;
        synth::Exposure ex;
        ex.series = false; // ideal corrected planes with noise: fast and still camera-like
        ex.idealNoise = 1.5;
        for (const Case& c : cases()) {
            const std::string n = c.run;
            const auto d = *dir / (n + "-dense.TVN"), s = *dir / (n + "-sparse.TVN");
            ASSERT_TRUE(synth::writeTvn(synth::makeImage(c.dense, {}, ex, c.page), d).ok) << n;
            ASSERT_TRUE(synth::writeTvn(synth::makeImage(c.sparse, {}, ex, c.page), s).ok) << n;
            files[n] = {d, s};
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static cli::MeasureOptions options(const Case& c) {
        cli::MeasureOptions opt;
        opt.run = c.run;
        opt.page = c.page;
        opt.line = c.line;
        return opt;
    }
};

// Dense, sparse, sparse again and dense again on one worker, each against a new workbench.
TEST_F(Cli_MeasureReuse, aWorkerMeasuresEveryFileAsANewWorkbenchDoes) {
    cli::MeasureShared sh;
    std::string langError;
    cli::loadMeasureShared(home, sh, langError);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.run);
        const auto [dense, sparse] = files.at(c.run);
        const cli::MeasureOptions opt = options(c);
        std::map<std::filesystem::path, Outcome> fresh;
        for (const auto& f : {dense, sparse}) {
            auto wb = std::make_unique<Workbench>();
            auto ctx = std::make_unique<AnalysisContext>();
            fresh[f] = outcome(cli::loadAndMeasure(sh, f, opt, home, *wb, *ctx), *wb, f);
        }
        // The procedure must have measured something, else the comparison proves little.
        EXPECT_EQ(fresh[sparse].error, "");
        EXPECT_FALSE(fresh[sparse].record == fresh[dense].record);

        cli::MeasureWorker worker;
        int step = 0;
        for (const auto& f : {dense, sparse, sparse, dense}) {
            Workbench& wb = worker.next(sh);
            const std::string e =
                cli::loadAndMeasure(sh, f, opt, home, wb, *worker.ctx, worker.memo);
            expectSame(outcome(e, wb, f), fresh[f],
                       "file " + std::to_string(++step) + " " + f.filename().string());
        }
    }
}

// The command with many files in parallel prints the same lines as one file per command.
TEST_F(Cli_MeasureReuse, aBatchPrintsWhatSingleRunsPrint) {
    for (const char* run : {"AnalyzePlateBtn"}) {
        SCOPED_TRACE(run);
        const auto [dense, sparse] = files.at(run);
        std::vector<std::string> args{"--run", run, "--json"};
        if (std::string(run) != "AnalyzeMaskbtn")
            args.insert(args.end(),
                        {"--page", run == std::string("AnalyzePlateBtn") ? "Plate" : "Film"});
        std::string want;
        std::vector<std::string> batch = args;
        for (int i = 0; i < 5; ++i) {
            const auto& f = i % 3 == 1 ? sparse : dense;
            std::ostringstream o, e;
            std::vector<std::string> one = args;
            one.push_back(f.string());
            ASSERT_EQ(cli::runMeasure(one, home, o, e), 0) << e.str();
            want += o.str();
            batch.push_back(f.string());
        }
        std::ostringstream o, e;
        ASSERT_EQ(cli::runMeasure(batch, home, o, e), 0) << e.str();
        EXPECT_EQ(o.str(), want);
    }
}

} // namespace
} // namespace taviron
