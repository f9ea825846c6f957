// The accuracy table: generated images of known truth are written as containers, loaded as the
// command-line tool loads them, measured by every automatic procedure that applies, and the
// errors against the truth are printed. A report, not a test.
//
//   accuracy_table [--quick | --full] [--threads N] [--keep DIR]
//
// The procedures whose sizes follow the edge model run once with each model (WEIGHT and
// SUBPIXEL columns). --quick takes every fourth case of the standard set; --full adds the wider
// sweeps (every film tone, line widths at several angles, blur to 3 px, noise to 5 %).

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
#include "synth/synth_files.h"

using namespace taviron;
using namespace taviron::synth;
using namespace taviron::accuracy;

namespace {

// One generated image and how it is presented: the scene to render, the page it is loaded on,
// added noise and uncorrected vignetting. The page also decides which procedures apply, through
// each procedure's applies(truth, page).
struct Case {
    std::string label;
    Scene scene;
    int page = PG_LAMS;
    double noise = 0;      // percent of the substrate level
    double vignetting = 0; // light lost in the corners that the zero image did not take out
};


// Two blur levels and noise off/on, cycled over the geometric cases so that every group sees
// every ruling, angle and dot area.
constexpr double BlurLevels[2] = {0.8, 2.5};
// Same unit as Case::noise, percent of the substrate level; it is used wherever a case is switched
// to "with noise".
constexpr double NoiseLevel = 3.0;

// Builds the 110 standard cases (72 screens, 4 dot shapes, 6 small elements, 8 line patterns, 2
// mask cells, 5 plate structures, 6 calibration targets, 7 single lines). The counter n runs on
// through every group, so each case gets its own seed 1000 + n and keeps it from run to run.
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
                // Bit 0 of the index sum picks the blur and bit 1 the noise. Example: ri=1, ai=2,
                // di=3 gives 6 % 4 = 2, so blur 0.8 with 3 % noise; the same sum gives 6 % 3 = 0,
                // so the LAMS page.
                const int group = (ri + ai + di) % 4;
                s.blurSigma = BlurLevels[group & 1];
                c.noise = (group & 2) ? NoiseLevel : 0;
                c.page = pages[(ri + ai + di) % 3];
                // The material always matches the page, so the loaded page sees the substrate it
                // expects.
                s.material = c.page == PG_LAMS    ? lamsMaterial()
                             : c.page == PG_PLATE ? plateMaterial()
                                                  : filmMaterial();
                // snprintf truncates at 63 characters, so a longer label is cut rather than
                // overflowing.
                char label[64];
                std::snprintf(label, sizeof label, "screen %2.0fL %2.0f° %2.0f%% round",
                              rulings[ri], angles[ai], areas[di]);
                c.label = label;
                cases.push_back(c);
            }
    // Other dot shapes.
    const DotShape shapes[] = {DotShape::Square, DotShape::Elliptical};
    // k=0..3 gives square 15° 20 %, elliptical 15° 20 %, square 45° 60 %, elliptical 45° 60 %.
    // Blur alternates 0.8/2.5 and noise stays at its default 0.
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
        // The plate cases use a material given here by its three values instead of
        // plateMaterial().
        s.material = k.page == PG_FILM ? filmMaterial() : Material{0.86, 0.36, 0.0};
        s.blurSigma = 1.0;
        c.noise = 1.0;
        // The range-for has no increment clause, so n advances here, inside the seed expression.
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
        // (k/2 + k/4) & 1 is 1 for k = 2, 3, 4, 5, so each period is paired once with noise and
        // once without.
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
        // The cell period in µm comes from the ruling: 10000 µm per cm / 564 L/cm ≈ 17.7 µm.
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
            // k=0 uses the 564 L/cm period (≈17.7 µm). k=1 uses 12 µm, which the label shows as
            // 10000 / 12 ≈ 833 L. The third cell value is 0.56 of the period, about 9.9 µm or 6.7
            // µm.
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
            // k=3 renders a 480 µm stripe and k=4 a 240 µm stripe, both repeating every 5000 µm.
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
        // 50 L/cm with 9.5 % dots on film is exactly what the calibration procedure's applies test
        // accepts, so these six cases reach the calibration page.
        c.scene = calibrationTarget(50, 9.5);
        Scene& s = c.scene;
        // k % 3 gives 41500, 43000 and 44500 ppi. k / 3 splits the six into three clean cases
        // (blur 0.8, no dust, no noise) and three harder ones (blur 2.5, dust 1, noise 3 %).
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
    // Single lines measured with the line mode: 5 to 300 µm, near-vertical (as the operator
    // drags across them), dark on film and light on the mask.
    const double lineWidths[] = {5, 10, 20, 50, 100, 200, 300};
    const double lineAngles[] = {90, 75, 60, 105};
    // Even k go on film and odd k on the mask. The angle list has four entries, so k=4 repeats
    // 90°.
    for (int k = 0; k < 7; ++k, ++n) {
        Case c;
        Scene& s = c.scene;
        s.kind = PatternKind::SingleLine;
        c.page = k % 2 ? PG_LAMS : PG_FILM;
        s.material = c.page == PG_LAMS ? lamsMaterial() : filmMaterial();
        s.lines.widthUm = lineWidths[k];
        // A period of 1e6 µm keeps a single line in the pattern.
        s.lines.periodUm = 1e6;
        s.lines.angleDeg = lineAngles[k % 4];
        s.blurSigma = BlurLevels[k & 1];
        // (k/2) & 1 adds noise for k = 2, 3 and 6 only.
        c.noise = (k / 2) & 1 ? NoiseLevel : 0;
        s.seed = uint64_t(1000 + n);
        char label[64];
        std::snprintf(label, sizeof label, "line w%3.0fum %3.0f°", s.lines.widthUm,
                      s.lines.angleDeg);
        c.label = label;
        cases.push_back(c);
    }
    return cases;
}

// Cases where the standard rows are thin: every tone of a screen on each page, 50 % at every
// ruling, lines from 5 to 300 µm at several angles, blur up to 3 px, noise up to 5 % and light
// that the zero image did not even out.
void addWideCases(std::vector<Case>& cases, int& n) {
    const double blurs[4] = {0.8, 1.5, 2.2, 3.0};
    const double noises[4] = {0, 1, 3, 5};
    const int pages[3] = {PG_LAMS, PG_PLATE, PG_FILM};
    auto material = [](int page) {
        return page == PG_LAMS ? lamsMaterial() : page == PG_PLATE ? plateMaterial() : filmMaterial();
    };
    int k = 0;
    for (const double area : {2.0, 5.0, 20.0, 40.0, 60.0, 65.0, 80.0, 90.0, 95.0})
        for (int pi = 0; pi < 3; ++pi, ++k, ++n) {
            Case c;
            Scene& s = c.scene;
            s.kind = PatternKind::Screen;
            s.screen.rulingLcm = 60;
            s.screen.angleDeg = k % 2 ? 15 : 45;
            s.screen.dotArea = area;
            c.page = pages[pi];
            s.material = material(c.page);
            s.blurSigma = blurs[k % 4];
            c.noise = noises[(k / 4) % 4];
            // Every third case (k divisible by 3) keeps 15 % light loss in the corners.
            c.vignetting = k % 3 == 0 ? 0.15 : 0;
            s.seed = uint64_t(3000 + n);
            char label[64];
            std::snprintf(label, sizeof label, "screen 60L %2.0f° %2.0f%% round%s",
                          s.screen.angleDeg, area, c.vignetting > 0 ? " vign" : "");
            c.label = label;
            cases.push_back(c);
        }
    for (const double ruling : {40.0, 48.0, 54.0, 60.0, 70.0, 80.0})
        for (int pi = 0; pi < 3; ++pi, ++k, ++n) {
            Case c;
            Scene& s = c.scene;
            s.kind = PatternKind::Screen;
            s.screen.rulingLcm = ruling;
            s.screen.angleDeg = 30;
            s.screen.dotArea = 50;
            c.page = pages[pi];
            s.material = material(c.page);
            s.blurSigma = blurs[k % 4];
            // The noise index is offset by one from the blur index, so the ruling sweep combines
            // the two differently.
            c.noise = noises[(k + 1) % 4];
            s.seed = uint64_t(3000 + n);
            char label[64];
            std::snprintf(label, sizeof label, "screen %2.0fL 30° 50%% round", ruling);
            c.label = label;
            cases.push_back(c);
        }
    // Line patterns of the mask: widths 5 to 300 µm at 30 % and 60 % of the period.
    const double widths[] = {5, 10, 20, 50, 100, 200, 300};
    const double angles[] = {0, 30, 45, 90};
    for (int wi = 0; wi < 7; ++wi, ++k, ++n) {
        Case c;
        Scene& s = c.scene;
        s.kind = PatternKind::Lines;
        s.material = lamsMaterial();
        s.lines.widthUm = widths[wi];
        // Odd wi take the period as width / 0.3 and even wi as width / 0.6. Example: wi=0 gives 5
        // / 0.6 ≈ 8.3 µm; wi=1 gives 10 / 0.3 ≈ 33.3 µm.
        s.lines.periodUm = widths[wi] / (wi % 2 ? 0.3 : 0.6);
        s.lines.angleDeg = angles[wi % 4];
        s.blurSigma = blurs[wi % 4];
        c.noise = noises[(wi + 2) % 4];
        // Only wi=1 and wi=4 carry vignetting.
        c.vignetting = wi % 3 == 1 ? 0.15 : 0;
        s.seed = uint64_t(3000 + n);
        c.page = PG_LAMS;
        char label[64];
        std::snprintf(label, sizeof label, "lines %3.0fum w%3.0fum %2.0f°%s", s.lines.periodUm,
                      s.lines.widthUm, s.lines.angleDeg, c.vignetting > 0 ? " vign" : "");
        c.label = label;
        cases.push_back(c);
    }
    // Multibeam stripes of 60 to 480 µm.
    for (const double w : {60.0, 120.0, 240.0}) {
        Case c;
        Scene& s = c.scene;
        s.kind = PatternKind::Multibeam;
        s.material = plateMaterial();
        s.multibeam.stripeWidthUm = w;
        s.multibeam.stripePeriodUm = 5000;
        // The range-for has no increment clause, so k and n advance here.
        s.blurSigma = blurs[(k++) % 4];
        s.seed = uint64_t(3000 + n++);
        c.page = PG_STRUCTURE;
        char label[64];
        std::snprintf(label, sizeof label, "multibeam %3.0fum", w);
        c.label = label;
        cases.push_back(c);
    }
}

const char* pageName(int page) {
    return pageValues(page).name;
}

// The errors of one run of a procedure.
struct Errors {
    // Each value stays empty when the procedure reported nothing for it or the truth has nothing
    // to compare it with, for example dR when the truth has no ruling.
    std::optional<double> dA, dR, dAng, dDiam, dLine;
    std::string error; // why there are no errors to show
    // Set only for models that actually ran. It keeps e[1] of a procedure without edge-model runs
    // apart from a SUBPIXEL run that failed.
    bool ran = false;
};

struct Row {
    int caseIndex = 0;
    std::string procedure;
    Errors e[2]; // WEIGHT, SUBPIXEL (the second only for procedures that follow the model)
    // Time of the WEIGHT run only.
    double ms = 0;
    // Set on every row of a case whose image failed; main counts these rows for the exit code.
    bool loadFailed = false; // the image could not be written or loaded
};

// Angle difference folded by the symmetry of the pattern (90° for screens, 180° for lines).
double angleError(double measured, double truth, double period) {
    double d = std::fmod(measured - truth, period);
    if (d > period / 2) d -= period;
    if (d <= -period / 2) d += period;
    return d;
}

// Renders the case, optionally darkens the corners, writes it as case<index>.TVN and loads it
// once. It then gives one row per applicable procedure. Each thread works on a different index, so
// the file names never collide.
std::vector<Row> runCase(const Case& c, int index, const std::filesystem::path& dir) {
    std::vector<Row> rows;
    Exposure exp;
    exp.series = false;
    exp.idealNoise = c.noise;
    SynthImage img = makeImage(c.scene, Camera{}, exp, c.page);
    if (c.vignetting > 0) {
        // Light falling off towards the corners, as a zero image taken at another place leaves.
        Plane& p = img.corrected;
        const double cx = p.width() / 2.0, cy = p.height() / 2.0;
        // Squared distance from the centre to a corner, so f falls from 1 at the centre to 1 -
        // vignetting at the corners (0.85 for 0.15).
        const double r2 = cx * cx + cy * cy;
        for (int y = 1; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) {
                const double f = 1 - c.vignetting * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2;
                // The darkened value is rounded to the nearest integer before it is stored back.
                p.setValue(x, y, uint32_t(std::lround(p.value(x, y) * f)));
            }
    }
    const Truth& t = img.truth;
    const auto fn = dir / ("case" + std::to_string(index) + ".TVN");
    const IoResult w = writeTvn(img, fn);
    auto wb = std::make_unique<Workbench>();
    LoadResult load;
    // When writing fails no load is attempted; load keeps its default state and the error below
    // reports the write message.
    if (w.ok) {
        // The page is set before loading, so the file is read as that page reads it.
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
        // A failed image still yields a row for each applicable procedure, so the failure shows in
        // the table and in the exit code.
        if (!w.ok || !load.ok) {
            r.e[0].error = "failed: " + (w.ok ? load.message : w.message);
            r.loadFailed = true;
            rows.push_back(r);
            continue;
        }
        for (int model = 0; model < (p.byEdgeModel ? 2 : 1); ++model) {
            // Every procedure starts from the image as loaded.
            Workbench copy = *wb;
            copy.values.edgeModel = model ? EdgeModel::Subpixel : EdgeModel::Weight;
            const auto t0 = std::chrono::steady_clock::now();
            const Measured m = p.run(copy, t);
            // Only the WEIGHT run is timed, so the ms column does not depend on whether a second
            // model runs.
            if (model == 0)
                r.ms = std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now() - t0)
                           .count();
            Errors& e = r.e[model];
            e.ran = true;
            // m.none is empty on success; any text there makes main print the message instead of
            // the values for this model.
            e.error = m.none;
            // Window procedures are compared with the dot area over the whole window, cell
            // procedures with the area of one screen cell.
            const double areaTruth = p.area == AreaReference::Window ? t.windowDotArea : t.dotArea;
            if (m.dotArea) e.dA = *m.dotArea - areaTruth;
            // Stripe results take the dA column as well and replace a dot area if both were
            // reported.
            if (m.stripeDark) e.dA = *m.stripeDark - t.stripeDarkShare;
            // Line patterns are judged by their line frequency, screens by their ruling. The error
            // is in percent: 61 measured against 60 true gives +1.67.
            const double rulingTruth = t.lineFrequencyLcm > 0 ? t.lineFrequencyLcm : t.rulingLcm;
            if (m.rulingLcm && rulingTruth > 0)
                e.dR = 100 * (*m.rulingLcm - rulingTruth) / rulingTruth;
            if (m.angleDeg)
                e.dAng = angleError(*m.angleDeg, t.angleDeg, t.lineWidthUm > 0 ? 180 : 90);
            if (m.diameterUm && t.elementDiameterUm > 0)
                e.dDiam = *m.diameterUm - t.elementDiameterUm;
            if (m.lineWidthUm && t.lineWidthUm > 0) e.dLine = *m.lineWidthUm - t.lineWidthUm;
        }
        rows.push_back(r);
    }
    return rows;
}

// A missing value prints as an 8-character dash, so the columns stay aligned with the default
// %+8.2f.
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
    // Empty values are skipped, so n counts only present results and the mean divides by those
    // alone.
    void add(const std::optional<double>& v) {
        if (!v) return;
        ++n;
        sumAbs += std::fabs(*v);
        maxAbs = std::max(maxAbs, std::fabs(*v));
    }
    std::string text() const {
        // 13 characters, the width of the two %6.2f fields plus the space between them.
        if (n == 0) return "            -";
        char b[40];
        std::snprintf(b, sizeof b, "%6.2f %6.2f", sumAbs / n, maxAbs);
        return b;
    }
};

} // namespace

int main(int argc, char** argv) {
    bool quick = false, full = false;
    // --threads is clamped to 1..16; a non-numeric value gives atoi 0 and so 1 thread.
    int threads = 2;
    std::filesystem::path keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--full") == 0)
            full = true;
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::clamp(std::atoi(argv[++i]), 1, 16);
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = argv[++i];
        else {
            std::fputs("usage: accuracy_table [--quick | --full] [--threads N] [--keep DIR]\n",
                       stderr);
            return 2;
        }
    }
    std::vector<Case> cases = buildCases();
    // The wide cases are added before --quick thins the list, so using both flags thins the
    // extended set.
    if (full) {
        int n = 0;
        addWideCases(cases, n);
    }
    if (quick) {
        std::vector<Case> some;
        // Keeps indices 0, 4, 8, ...; the 110 standard cases become 28.
        for (size_t i = 0; i < cases.size(); i += 4)
            some.push_back(cases[i]);
        cases.swap(some);
    }
    // Without --keep, a directory named by the process id keeps concurrent runs from sharing
    // files; it is removed after the run.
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
    // Shared work counter. Each thread claims the next index with an atomic increment, so each
    // case runs once and results[i] is written by one thread only, without a lock.
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            // i is assigned in the condition before it is used.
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
        "blur: Gaussian sigma in pixels; noise: %% of the substrate level; edge models WEIGHT "
        "(W) and SUBPIXEL (S); %d cases%s, %.1f s\n\n",
        int(cases.size()), full ? " (full)" : quick ? " (quick)" : "", seconds);
    std::printf("%-3s %-34s %-6s %4s %5s %-12s %8s %8s %8s %8s %8s %8s %8s %8s %7s\n", "#",
                "pattern", "page", "blur", "noise", "procedure", "dA W", "dA S", "dR", "dAng",
                "dDiam W", "dDiam S", "dLine W", "dLine S", "ms");
    // Summary columns: dR and dAng of the WEIGHT run, then dA, dDiam and dLine of each model.
    std::map<std::string, std::map<std::string, std::array<Stat, 8>>> stats;
    // Index 0 counts WEIGHT runs without a result, index 1 SUBPIXEL runs.
    std::map<std::string, std::map<std::string, std::array<int, 2>>> missed; // without a result
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        for (const Row& r : results[i]) {
            char group[48];
            std::snprintf(group, sizeof group, "blur %.1f noise %.0f", c.scene.blurSigma, c.noise);
            const Errors& w = r.e[0];
            const Errors& sp = r.e[1];
            const bool wOk = w.error.empty();
            // A procedure without edge-model runs never has sOk, so for it only the WEIGHT result
            // matters.
            const bool sOk = sp.ran && sp.error.empty();
            if (r.loadFailed) ++failures;
            // Each row counts once in its blur/noise group and once in "all".
            for (const std::string& g : {std::string(group), std::string("all")}) {
                if (!wOk) ++missed[r.procedure][g][0];
                if (sp.ran && !sOk) ++missed[r.procedure][g][1];
            }
            // With no usable result from either model, only the WEIGHT error is printed; for a
            // failed image that is the write or load message.
            if (!wOk && !sOk) {
                std::printf("%-3zu %-34s %-6s %4.1f %5.1f %-12s %s\n", i, c.label.c_str(),
                            pageName(c.page), c.scene.blurSigma, c.noise, r.procedure.c_str(),
                            w.error.c_str());
                continue;
            }
            // Drops the values of a model whose run reported an error, so no stale numbers appear
            // beside a failure.
            auto pick = [](bool ok, const std::optional<double>& v) {
                return ok ? v : std::optional<double>{};
            };
            // The trailing note shows the WEIGHT error if any, otherwise a SUBPIXEL error.
            std::printf("%-3zu %-34s %-6s %4.1f %5.1f %-12s %s %s %s %s %s %s %s %s %7.1f%s\n", i,
                        c.label.c_str(), pageName(c.page), c.scene.blurSigma, c.noise,
                        r.procedure.c_str(), cell(pick(wOk, w.dA)).c_str(),
                        cell(pick(sOk, sp.dA)).c_str(), cell(pick(wOk, w.dR)).c_str(),
                        cell(pick(wOk, w.dAng)).c_str(), cell(pick(wOk, w.dDiam)).c_str(),
                        cell(pick(sOk, sp.dDiam)).c_str(), cell(pick(wOk, w.dLine)).c_str(),
                        cell(pick(sOk, sp.dLine)).c_str(), r.ms,
                        !wOk ? ("  W: " + w.error).c_str()
                        : (sp.ran && !sOk) ? ("  S: " + sp.error).c_str()
                                           : "");
            for (const std::string& g : {std::string(group), std::string("all")}) {
                auto& s = stats[r.procedure][g];
                if (wOk) {
                    // The indices 0..7 follow the header: W dR, W dAng, W dA, W dDiam, W dLine,
                    // then S dA, S dDiam, S dLine.
                    s[0].add(w.dR), s[1].add(w.dAng), s[2].add(w.dA), s[3].add(w.dDiam),
                        s[4].add(w.dLine);
                }
                if (sOk) s[5].add(sp.dA), s[6].add(sp.dDiam), s[7].add(sp.dLine);
            }
        }
    }
    std::printf("\nSummary: mean and largest absolute error; none: cases without a result (W/S)\n");
    std::printf("%-12s %-18s %13s %13s | %-13s %13s %13s | %-13s %13s %13s %7s\n", "procedure",
                "group", "dR", "dAng", "W dA", "W dDiam", "W dLine", "S dA", "S dDiam", "S dLine",
                "none");
    // Creates empty stats entries, so groups that never produced a value still get a summary row
    // (all dashes) with their miss counts.
    for (const auto& [proc, groups] : missed) // groups whose every case went without a result
        for (const auto& entry : groups)
            stats[proc][entry.first];
    for (const auto& [proc, groups] : stats)
        for (const auto& [g, s] : groups) {
            // operator[] yields zero counts for groups without misses.
            const auto& m = missed[proc][g];
            char none[16];
            std::snprintf(none, sizeof none, "%d/%d", m[0], m[1]);
            std::printf("%-12s %-18s %s %s | %s %s %s | %s %s %s %7s\n", proc.c_str(), g.c_str(),
                        s[0].text().c_str(), s[1].text().c_str(), s[2].text().c_str(),
                        s[3].text().c_str(), s[4].text().c_str(), s[5].text().c_str(),
                        s[6].text().c_str(), s[7].text().c_str(), none);
        }
    // Only rows whose image failed to write or load set exit code 1; procedures that find nothing
    // do not.
    return failures == 0 ? 0 : 1;
}
