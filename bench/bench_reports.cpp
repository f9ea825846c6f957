// The measurement report of a measured LAMS dot workbench: gathering the report from the
// workbench, drawing frame and body, JPEG-compressing the 1280 x 1024 picture and committing the
// PDF file. Needs an offscreen QGuiApplication for the fonts, hence its own main.

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

#include "analysis/analysis_context.h"
#include "app/progress.h"
#include "app/workbench.h"
#include "app/workbench_io.h"
#include "measure/mask_measure.h"
#include "reports/measurement_report.h"
#include "reports/workbench_report.h"
#include "synth_files.h"

using namespace taviron;

namespace {

// A rendered 60 L/cm, 20 % mask loaded and measured as the window does (kept for all runs).
const Workbench& measuredMask() {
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
    synth::writeTvn(img, fn);
    wb = std::make_unique<Workbench>();
    ctx = std::make_unique<AnalysisContext>();
    ImageFileOptions opt;
    opt.homeDir = std::filesystem::temp_directory_path();
    opt.serialNo = std::to_string(0);
    loadImageFile(*wb, fn, opt);
    std::error_code ec;
    std::filesystem::remove(fn, ec);
    wb->rbmp = wb->dbmp;
    MaskParams p;
    MaskView view;
    NullProgress sink;
    AnalyzeMaskbtnClick(*wb, *ctx, p, view, sink);
    return *wb;
}

void BM_MeasurementReport(benchmark::State& state) {
    const Workbench& wb = measuredMask();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TAVIRON_bench.pdf"));
    const QString font = SetRepFont(QStringLiteral("English"), nullptr);
    for (auto _ : state) {
        MeasurementReport r =
            workbenchReport(wb, nullptr, QStringLiteral("10"), 0, QStringLiteral("0000"));
        r.job = {QStringLiteral("J-1"), QStringLiteral("Cyan"), QStringLiteral("Op"),
                 QStringLiteral("bench")};
        const ReportFrame frame{builtInLogo(),
                                {QStringLiteral("Print Shop")},
                                font,
                                reportStamp(QDateTime::currentDateTime()).sdr,
                                path};
        const QString e = CreateJPPDF(path, frame, r);
        if (!e.isEmpty()) state.SkipWithError(qPrintable(e));
    }
    state.counters["file_kB"] = double(QFileInfo(path).size()) / 1024.0;
}
BENCHMARK(BM_MeasurementReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
