// The measurement report of a measured LAMS dot workbench: gathering the report from the
// workbench, drawing frame and body, JPEG-compressing the 1280 x 1024 picture and committing the
// PDF file. Needs an offscreen QGuiApplication for the fonts, hence its own main.

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <memory>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "app/workbench_io.h"
#include "measure/mask_measure.h"
#include "reports/database_report.h"
#include "reports/measurement_report.h"
#include "reports/statistics_report.h"
#include "reports/workbench_report.h"
#include "synth/synth_files.h"

using namespace taviron;

namespace {

// A rendered 60 L/cm, 20 % mask loaded and measured as the window does (kept for all runs).
const Workbench& measuredMask() {
    // Both statics persist, so only the first call renders, loads and measures; later calls return
    // the same measured workbench, and the context stays alive beside it.
    static std::unique_ptr<Workbench> wb;
    static std::unique_ptr<AnalysisContext> ctx;
    if (wb) return *wb;
    synth::Scene sc;
    sc.kind = synth::PatternKind::Screen;
    sc.material = synth::lamsMaterial();
    sc.screen.rulingLcm = 60;
    sc.screen.angleDeg = 15;
    sc.screen.dotArea = 20;
    sc.blurSigma = 1.0;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 1.0;
    const synth::SynthImage img = synth::makeImage(sc, synth::Camera{}, ex, PG_LAMS);
    const auto fn = std::filesystem::temp_directory_path() / "taviron-bench-report.tvn";
    // The image goes through a temporary file so that loading follows the real Load path; the file
    // is removed right after, and any removal error is ignored through ec.
    synth::writeTvn(img, fn);
    wb = std::make_unique<Workbench>();
    ctx = std::make_unique<AnalysisContext>();
    ImageFileOptions opt;
    opt.homeDir = std::filesystem::temp_directory_path();
    opt.serialNo = std::to_string(0);
    loadImageFile(*wb, fn, opt);
    std::error_code ec;
    std::filesystem::remove(fn, ec);
    // rbmp starts as a copy of dbmp before measuring.
    wb->rbmp = wb->dbmp;
    MaskParams p;
    MaskView view;
    NullProgress sink;
    // The measurement runs once, with default MaskParams, a fresh view and a progress sink that is
    // not shown.
    AnalyzeMaskbtnClick(*wb, *ctx, p, view, sink);
    return *wb;
}

void BM_MeasurementReport(benchmark::State& state) {
    const Workbench& wb = measuredMask();
    // The directory and the PDF inside it are deleted when the benchmark function returns, after
    // the file size has been read below.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TAVIRON_bench.pdf"));
    // The font is chosen once, outside the timed loop.
    const QString font = SetRepFont(QStringLiteral("English"), nullptr);
    for (auto _ : state) {
        // The report is gathered again in every iteration, so gathering from the workbench is part
        // of the timed work.
        MeasurementReport r =
            workbenchReport(wb, nullptr, QStringLiteral("10"), 0, QStringLiteral("0000"));
        r.job = {QStringLiteral("J-1"), QStringLiteral("Cyan"), QStringLiteral("Op"),
                 QStringLiteral("bench")};
        const ReportFrame frame{builtInLogo(),
                                {QStringLiteral("Print Shop")},
                                font,
                                reportStamp(QDateTime::currentDateTime()).sdr,
                                path};
        // An empty string means the PDF was written; any message stops the benchmark with that
        // text as its error.
        const QString e = CreateJPPDF(path, frame, r);
        if (!e.isEmpty()) state.SkipWithError(qPrintable(e));
    }
    // This is the size of the last file written, in kilobytes.
    state.counters["file_kB"] = double(QFileInfo(path).size()) / 1024.0;
}
BENCHMARK(BM_MeasurementReport)->Unit(benchmark::kMillisecond);

// A statistics report of 100 plate dot records with the measured picture, written to a file.
void BM_StatisticsReport100(benchmark::State& state) {
    const Workbench& wb = measuredMask();
    Statistics stats;
    // The loop fills the statistics to StatCapacity records with DotArea rising in steps of 0.1,
    // e.g. record 50 gets 15.0.
    for (int i = 0; i < StatCapacity; ++i) {
        TMessung m;
        m.aType = MT_PLATEDOT;
        m.DotArea = 10 + 0.1 * i;
        m.LCM = 60;
        m.DiamAvg = 50;
        stats.AddStatistic(m);
    }
    StatReportInput in;
    in.Index = RI_STAT_PLATE;
    in.page.Index = RI_PLATE;
    // The picture is built once, outside the loop, so only the PDF creation is timed.
    in.page.picture = reportPicture(wb);
    in.MESSTYPE = MT_PLATEDOT;
    QTemporaryDir dir;
    TCalRepFrm frm;
    frm.HomeDir = dir.path();
    for (auto _ : state) {
        const auto o = frm.CreatePDF(in, stats, QDateTime::currentDateTime(), wb.ibmp, nullptr);
        if (!o.error.isEmpty()) state.SkipWithError(qPrintable(o.error));
    }
}
BENCHMARK(BM_StatisticsReport100)->Unit(benchmark::kMillisecond);

// A database report of 1000 plate dot rows with a 400 x 200 chart picture.
void BM_DatabaseReport1000(benchmark::State& state) {
    DbReportInput in;
    in.page = DBP_PLATE;
    in.atype = MT_PLATEDOT;
    QImage chart(800, 400, QImage::Format_RGB32);
    chart.fill(Qt::white);
    for (int x = 0; x < chart.width(); ++x)
        chart.setPixel(x, 200 + int(150 * std::sin(x / 40.0)), qRgb(200, 0, 0));
    in.chart = chart;
    for (int i = 0; i < 1000; ++i) {
        DbReportRow r;
        // DOTAREA cycles through 10 to 59 with i % 50, while the other columns are the same in
        // every row.
        r.text = {{QStringLiteral("DOTAREA"), QString::number(10 + i % 50)},
                  {QStringLiteral("LCM"), QStringLiteral("60.1")},
                  {QStringLiteral("ANGLE"), QStringLiteral("45")},
                  {QStringLiteral("EdgeFaktor"), QStringLiteral("110")},
                  {QStringLiteral("Diameter"), QStringLiteral("50.8")},
                  {QStringLiteral("StdDevDiam"), QStringLiteral("2.5")}};
        r.dateTime = QDateTime::currentDateTime();
        in.rows.push_back(r);
    }
    QTemporaryDir dir;
    TCalRepFrm frm;
    frm.HomeDir = dir.path();
    for (auto _ : state) {
        const auto o = frm.CreatePDF(in, QDateTime::currentDateTime(), nullptr);
        if (!o.error.isEmpty()) state.SkipWithError(qPrintable(o.error));
    }
}
BENCHMARK(BM_DatabaseReport1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt is pushed onto the offscreen platform unless the caller chose one, so the reports can run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before any report code runs, because the fonts need it; it lives
    // until main returns, across all benchmarks.
    QGuiApplication app(argc, argv);
    // Qt parses argc and argv first, then the benchmark library reads the same array for its own
    // flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
