// The main window's own road, offscreen: Load of a sample container, then F4 (Analyze) on its
// page until the result labels are set and the window has painted. The sample images come from
// the program folder the build lays out (build/bin/Images); a missing image skips its benchmark.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "files/image_files.h"
#include "ui/main_window.h"

using namespace taviron;

namespace {

std::filesystem::path programFolder() {
    std::error_code ec;
    return std::filesystem::canonical("/proc/self/exe", ec).parent_path().parent_path() / "bin";
}

void ensureApp() {
    static int argc = 1;
    static char name[] = "bench_window";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv); // lives for the whole program
}

// A window on a fresh program folder with the build's language files, shown as a user sees it.
struct Window {
    QTemporaryDir home;
    std::unique_ptr<TFrmMain> w;
    bool ok = false;
    Window() {
        ensureApp();
        QDir(home.path()).mkpath(QStringLiteral("LANGUAGE"));
        for (const char* f : {"English.txt", "German.txt"})
            QFile::copy(QString::fromStdString((programFolder() / "LANGUAGE" / f).string()),
                        home.filePath(QStringLiteral("LANGUAGE/") + QLatin1String(f)));
        w = std::make_unique<TFrmMain>(home.path());
        ok = w->FirstActivation();
        w->show();
        QApplication::processEvents();
    }
};

// Load, F4, paint: what the user waits for after choosing a file and pressing F4.
void BM_WindowLoadAndAnalyze(benchmark::State& state) {
    const char* files[] = {"LAMS_60Lcm_20pct.TVN", "Plate_54Lcm_40pct.TVN"};
    const std::filesystem::path file = programFolder() / "Images" / files[state.range(0)];
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("sample image missing: build the target sample_images");
        return;
    }
    Window win;
    if (!win.ok) {
        state.SkipWithError("the window did not start (language files?)");
        return;
    }
    state.SetLabel(files[state.range(0)]);
    // The user loads another image each time: a twin of the sample differing in one pixel keeps
    // the window from meeting the plane it showed last.
    Plane twin;
    if (!LoadBmpAsPng(twin, file).ok) {
        state.SkipWithError("the sample does not read");
        return;
    }
    twin.at(640, 512, 0) ^= 1;
    const QString twinFile = win.home.filePath(QStringLiteral("twin.TVN"));
    if (!SaveBmpAsPNG(twin, twinFile.toStdString()).ok) {
        state.SkipWithError("the twin cannot be written");
        return;
    }
    const QString names[2] = {QString::fromStdString(file.string()), twinFile};
    int next = 0;
    for (auto _ : state) {
        const QString& fn = names[next];
        next ^= 1;
        if (!win.w->LoadImageFile(fn)) {
            state.SkipWithError("load failed");
            return;
        }
        win.w->Analyze1->trigger();
        QApplication::processEvents();
        benchmark::DoNotOptimize(win.w->wb.MyMess.DotArea);
    }
}

// F4 alone on a loaded container.
void BM_WindowAnalyze(benchmark::State& state) {
    const std::filesystem::path file = programFolder() / "Images" / "LAMS_60Lcm_20pct.TVN";
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("sample image missing: build the target sample_images");
        return;
    }
    Window win;
    if (!win.ok || !win.w->LoadImageFile(QString::fromStdString(file.string()))) {
        state.SkipWithError("the window did not start or load");
        return;
    }
    for (auto _ : state) {
        win.w->Analyze1->trigger();
        QApplication::processEvents();
        benchmark::DoNotOptimize(win.w->wb.MyMess.DotArea);
    }
}

BENCHMARK(BM_WindowLoadAndAnalyze)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowAnalyze)->Unit(benchmark::kMillisecond);

} // namespace
