// The accuracy table: generated images of known truth are written as containers, loaded as the
// command-line tool loads them, measured by every automatic procedure that applies, and the
// errors against the truth are printed. A report, not a test.
//
//   accuracy_table [--quick] [--threads N] [--keep DIR]

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/workbench.h"
#include "app/workbench_io.h"
#include "procedures.h"
#include "synth_files.h"

using namespace taviron;
using namespace taviron::synth;
using namespace taviron::accuracy;

namespace {

struct Case {
    std::string label;
    Scene scene;
    int page = PG_LAMS;
    double noise = 0; // percent of the substrate level
};

// Two blur levels and noise off/on, cycled over the geometric cases so that every group sees
// every ruling, angle and dot area.
constexpr double BlurLevels[2] = {0.8, 2.5};
constexpr double NoiseLevel = 3.0;

std::vector<Case> buildCases() {
    std::vector<Case> cases;
    const double rulings[] = {40, 60, 80};
    const double angles[] = {0, 15, 45, 75};
    const double areas[] = {2, 10, 30, 50, 70, 95};
    const int pages[] = {PG_LAMS, PG_PLATE, PG_FILM};
    int n = 0;
    for (int ri = 0; ri < 3; ++ri)
        for (int ai = 0; ai < 4; ++ai)
            for (int di = 0; di < 6; ++di, ++n) {
                Case c;
                Scene& s = c.scene;
                s.kind = PatternKind::Screen;
                s.screen.rulingLcm = rulings[ri];
                s.screen.angleDeg = angles[ai];
                s.screen.dotArea = areas[di];
                s.seed = uint64_t(1000 + n);
                const int group = (ri + ai + di) % 4;
                s.blurSigma = BlurLevels[group & 1];
                c.noise = (group & 2) ? NoiseLevel : 0;
                c.page = pages[(ri + ai + di) % 3];
                s.material = c.page == PG_LAMS    ? lamsMaterial()
                             : c.page == PG_PLATE ? plateMaterial()
                                                  : filmMaterial();
                char label[64];
                std::snprintf(label, sizeof label, "screen %2.0fL %2.0f° %2.0f%% round",
                              rulings[ri], angles[ai], areas[di]);
                c.label = label;
                cases.push_back(c);
            }
    // Other dot shapes.
    const DotShape shapes[] = {DotShape::Square, DotShape::Elliptical};
    for (int k = 0; k < 4; ++k, ++n) {
        Case c;
        Scene& s = c.scene;
        s.kind = PatternKind::Screen;
        s.screen.shape = shapes[k % 2];
        s.screen.rulingLcm = 60;
        s.screen.angleDeg = k < 2 ? 15 : 45;
        s.screen.dotArea = k < 2 ? 20 : 60;
        s.material = filmMaterial();
        s.blurSigma = BlurLevels[k & 1];
        s.seed = uint64_t(1000 + n);
        c.page = PG_FILM;
        char label[64];
        std::snprintf(label, sizeof label, "screen 60L %2.0f° %2.0f%% %s", s.screen.angleDeg,
                      s.screen.dotArea, shapeName(s.screen.shape));
        c.label = label;
        cases.push_back(c);
    }
    // Film mini dots, textured film elements and plate burls (8 to 15 µm light dots).
    struct Small {
        int page;
        double ruling, area, texture;
        Elements elements;
    };
    for (const Small k :
         {Small{PG_FILM, 200, 1.0, 0, Elements::Dots}, Small{PG_FILM, 150, 0.6, 0, Elements::Dots},
          Small{PG_FILM, 60, 70, 6, Elements::Holes}, Small{PG_FILM, 60, 30, 6, Elements::Dots},
          Small{PG_PLATE, 150, 1.13, 0, Elements::Dots},
          Small{PG_PLATE, 100, 1.77, 0, Elements::Dots}}) {
        Case c;
        Scene& s = c.scene;
        s.kind = PatternKind::Screen;
        s.screen.rulingLcm = k.ruling;
        s.screen.angleDeg = 15;
        s.screen.dotArea = k.area;
        s.screen.elements = k.elements;
        s.screen.texturePeriodUm = k.texture;
        s.material = k.page == PG_FILM ? filmMaterial() : Material{0.86, 0.36, 0.0};
        s.blurSigma = 1.0;
        c.noise = 1.0;
        s.seed = uint64_t(1000 + n++);
        c.page = k.page;
        char label[64];
        std::snprintf(label, sizeof label, "screen %3.0fL 15° %4.2f%% %s", k.ruling, k.area,
                      k.texture > 0 ? "textured" : "round");
        c.label = label;
        cases.push_back(c);
    }
    // Line patterns of the mask.
    const double periods[] = {60, 100, 150, 250};
    for (int k = 0; k < 8; ++k, ++n) {
        Case c;
        Scene& s = c.scene;
        s.kind = PatternKind::Lines;
        s.material = lamsMaterial();
        s.lines.periodUm = periods[k % 4];
        s.lines.widthUm = s.lines.periodUm * (k < 4 ? 0.3 : 0.6);
        s.lines.angleDeg = k % 3 == 0 ? 0 : (k % 3 == 1 ? 30 : 90);
        // Every period is seen with both blur levels and with and without noise.
        s.blurSigma = BlurLevels[(k + k / 4) & 1];
        c.noise = ((k / 2 + k / 4) & 1) ? NoiseLevel : 0;
        s.seed = uint64_t(1000 + n);
        c.page = PG_LAMS;
        char label[64];
        std::snprintf(label, sizeof label, "lines %3.0fum w%3.0fum %2.0f°", s.lines.periodUm,
                      s.lines.widthUm, s.lines.angleDeg);
        c.label = label;
        cases.push_back(c);
    }
    // Pixel patterns of the mask at the nominal 564 L/cm: light square openings.
    for (int k = 0; k < 2; ++k, ++n) {
        Case c;
        Scene& s = c.scene;
        s.kind = PatternKind::MicroCells;
        s.material = lamsMaterial();
        s.cells = {10000.0 / 564, k == 0 ? 45.0 : 30.0, 10.0, DotShape::Square, true};
        s.blurSigma = BlurLevels[k & 1];
        s.seed = uint64_t(1000 + n);
        c.page = PG_LAMS;
        char label[64];
        std::snprintf(label, sizeof label, "cells 564L %2.0f° 10um", s.cells.angleDeg);
        c.label = label;
        cases.push_back(c);
    }
    // Surface structures of the plate: micro cells, a line pattern and multibeam stripes.
    for (int k = 0; k < 5; ++k, ++n) {
        Case c;
        Scene& s = c.scene;
        s.material = plateMaterial();
        s.blurSigma = BlurLevels[k & 1];
        s.seed = uint64_t(1000 + n);
        c.page = PG_STRUCTURE;
        char label[64];
        if (k < 2) {
            const double period = k == 0 ? 10000.0 / 564 : 12.0;
            s.kind = PatternKind::MicroCells;
            s.cells = {period, k == 0 ? 45.0 : 30.0, period * 0.56, DotShape::Square, k == 1};
            std::snprintf(label, sizeof label, "plate cells %3.0fL %2.0f°", 10000 / period,
                          s.cells.angleDeg);
        } else if (k == 2) {
            s.kind = PatternKind::Lines;
            s.lines = {40.0, 12.0, 30.0, 0.0};
            std::snprintf(label, sizeof label, "plate lines 40um w12um 30°");
        } else {
            s.kind = PatternKind::Multibeam;
            s.multibeam.stripeWidthUm = k == 3 ? 480 : 240;
            s.multibeam.stripePeriodUm = 5000;
            std::snprintf(label, sizeof label, "multibeam %3.0fum", s.multibeam.stripeWidthUm);
        }
        c.label = label;
        cases.push_back(c);
    }
    // Calibration targets at known scales around the program's 43000 pixels per inch.
    for (int k = 0; k < 6; ++k, ++n) {
        Case c;
        c.scene = calibrationTarget(50, 9.5);
        Scene& s = c.scene;
        s.PixelperInch = 41500 + 1500 * (k % 3);
        s.blurSigma = BlurLevels[k / 3];
        s.dust = k / 3;
        s.seed = uint64_t(1000 + n);
        c.noise = (k / 3) ? NoiseLevel : 0;
        c.page = PG_FILM;
        char label[64];
        std::snprintf(label, sizeof label, "calibration target at %5.0f ppi", s.PixelperInch);
        c.label = label;
        cases.push_back(c);
    }
    return cases;
}

const char* pageName(int page) {
    return pageValues(page).name;
}

struct Row {
    int caseIndex = 0;
    std::string procedure;
    std::optional<double> dA, dR, dAng, dDiam, dLine;
    double ms = 0;
    std::string error;       // why there are no errors to show
    bool loadFailed = false; // the image could not be written or loaded
};

// Angle difference folded by the symmetry of the pattern (90° for screens, 180° for lines).
double angleError(double measured, double truth, double period) {
    double d = std::fmod(measured - truth, period);
    if (d > period / 2) d -= period;
    if (d <= -period / 2) d += period;
    return d;
}

std::vector<Row> runCase(const Case& c, int index, const std::filesystem::path& dir) {
    std::vector<Row> rows;
    Exposure exp;
    exp.series = false;
    exp.idealNoise = c.noise;
    const SynthImage img = makeImage(c.scene, Camera{}, exp, c.page);
    const Truth& t = img.truth;
    const auto fn = dir / ("case" + std::to_string(index) + ".TVN");
    const IoResult w = writeTvn(img, fn);
    auto wb = std::make_unique<Workbench>();
    LoadResult load;
    if (w.ok) {
        wb->page = c.page;
        ImageFileOptions opt;
        opt.homeDir = dir;
        opt.serialNo = "0";
        load = loadImageFile(*wb, fn, opt);
    }
    for (const Procedure& p : procedures()) {
        if (!p.applies(t, c.page)) continue;
        Row r;
        r.caseIndex = index;
        r.procedure = p.name;
        if (!w.ok || !load.ok) {
            r.error = "failed: " + (w.ok ? load.message : w.message);
            r.loadFailed = true;
            rows.push_back(r);
            continue;
        }
        // Every procedure starts from the image as loaded.
        Workbench copy = *wb;
        const auto t0 = std::chrono::steady_clock::now();
        const Measured m = p.run(copy, t);
        r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                   .count();
        r.error = m.none;
        const double areaTruth = p.area == AreaReference::Window ? t.windowDotArea : t.dotArea;
        if (m.dotArea) r.dA = *m.dotArea - areaTruth;
        if (m.stripeDark) r.dA = *m.stripeDark - t.stripeDarkShare;
        const double rulingTruth = t.lineFrequencyLcm > 0 ? t.lineFrequencyLcm : t.rulingLcm;
        if (m.rulingLcm && rulingTruth > 0) r.dR = 100 * (*m.rulingLcm - rulingTruth) / rulingTruth;
        if (m.angleDeg) r.dAng = angleError(*m.angleDeg, t.angleDeg, t.lineWidthUm > 0 ? 180 : 90);
        if (m.diameterUm && t.elementDiameterUm > 0) r.dDiam = *m.diameterUm - t.elementDiameterUm;
        if (m.lineWidthUm && t.lineWidthUm > 0) r.dLine = *m.lineWidthUm - t.lineWidthUm;
        rows.push_back(r);
    }
    return rows;
}

std::string cell(const std::optional<double>& v, const char* fmt = "%+8.2f") {
    char b[32];
    if (!v) return "       -";
    std::snprintf(b, sizeof b, fmt, *v);
    return b;
}

// Mean and largest absolute error of one column over a set of rows.
struct Stat {
    int n = 0;
    double sumAbs = 0, maxAbs = 0;
    void add(const std::optional<double>& v) {
        if (!v) return;
        ++n;
        sumAbs += std::fabs(*v);
        maxAbs = std::max(maxAbs, std::fabs(*v));
    }
    std::string text() const {
        if (n == 0) return "            -";
        char b[40];
        std::snprintf(b, sizeof b, "%6.2f %6.2f", sumAbs / n, maxAbs);
        return b;
    }
};

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    int threads = 2;
    std::filesystem::path keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::clamp(std::atoi(argv[++i]), 1, 16);
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = argv[++i];
        else {
            std::fputs("usage: accuracy_table [--quick] [--threads N] [--keep DIR]\n", stderr);
            return 2;
        }
    }
    std::vector<Case> cases = buildCases();
    if (quick) {
        std::vector<Case> some;
        for (size_t i = 0; i < cases.size(); i += 4)
            some.push_back(cases[i]);
        cases.swap(some);
    }
    const std::filesystem::path dir = keep.empty()
                                          ? std::filesystem::temp_directory_path() /
                                                ("taviron_accuracy_" + std::to_string(::getpid()))
                                          : keep;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "accuracy_table: %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::vector<Row>> results(cases.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < cases.size();)
                results[i] = runCase(cases[i], int(i), dir);
        });
    for (auto& th : pool)
        th.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (keep.empty()) std::filesystem::remove_all(dir, ec);

    std::printf(
        "Accuracy of the automatic procedures on generated images (errors = measured - truth)\n");
    std::printf(
        "dA: dot area, %% points; dR: ruling, %%; dAng: angle, degrees; dDiam: diameter, µm; "
        "dLine: line width, µm\n");
    std::printf(
        "blur: Gaussian sigma in pixels; noise: %% of the substrate level; %d cases, %.1f s\n\n",
        int(cases.size()), seconds);
    std::printf("%-3s %-30s %-6s %4s %5s %-12s %8s %8s %8s %8s %8s %7s\n", "#", "pattern", "page",
                "blur", "noise", "procedure", "dA", "dR", "dAng", "dDiam", "dLine", "ms");
    std::map<std::string, std::map<std::string, std::array<Stat, 5>>> stats;
    std::map<std::string, std::map<std::string, int>> missed; // rows without a result
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        for (const Row& r : results[i]) {
            char group[48];
            std::snprintf(group, sizeof group, "blur %.1f noise %.0f", c.scene.blurSigma, c.noise);
            if (!r.error.empty()) {
                std::printf("%-3zu %-30s %-6s %4.1f %5.1f %-12s %s\n", i, c.label.c_str(),
                            pageName(c.page), c.scene.blurSigma, c.noise, r.procedure.c_str(),
                            r.error.c_str());
                if (r.loadFailed) ++failures;
                for (const std::string& g : {std::string(group), std::string("all")})
                    ++missed[r.procedure][g];
                continue;
            }
            std::printf("%-3zu %-30s %-6s %4.1f %5.1f %-12s %s %s %s %s %s %7.1f\n", i,
                        c.label.c_str(), pageName(c.page), c.scene.blurSigma, c.noise,
                        r.procedure.c_str(), cell(r.dA).c_str(), cell(r.dR).c_str(),
                        cell(r.dAng).c_str(), cell(r.dDiam).c_str(), cell(r.dLine).c_str(), r.ms);
            for (const std::string& g : {std::string(group), std::string("all")}) {
                auto& s = stats[r.procedure][g];
                s[0].add(r.dA), s[1].add(r.dR), s[2].add(r.dAng), s[3].add(r.dDiam),
                    s[4].add(r.dLine);
            }
        }
    }
    std::printf("\nSummary: mean and largest absolute error; none: cases without a result\n");
    std::printf("%-12s %-18s %13s %13s %13s %13s %13s %5s\n", "procedure", "group", "dA", "dR",
                "dAng", "dDiam", "dLine", "none");
    for (const auto& [proc, groups] : missed) // groups whose every case went without a result
        for (const auto& entry : groups)
            stats[proc][entry.first];
    for (const auto& [proc, groups] : stats)
        for (const auto& [g, s] : groups)
            std::printf("%-12s %-18s %s %s %s %s %s %5d\n", proc.c_str(), g.c_str(),
                        s[0].text().c_str(), s[1].text().c_str(), s[2].text().c_str(),
                        s[3].text().c_str(), s[4].text().c_str(), missed[proc][g]);
    return failures == 0 ? 0 : 1;
}
