#pragma once
// Generated films and burl plates for the film tests: a screen of known ruling, angle and dot
// area (optionally with textured elements) rendered through the simulated optics, put on a
// workbench as a loaded container would be.

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "analysis/analysis_context.h"
#include "app/workbench.h"
#include "measure/film_burl.h"
#include "measure/film_measure.h"
#include "synth/synth_files.h"
#include "synth/synth_render.h"

namespace taviron::test {

struct FilmScene {
    double rulingLcm = 60;
    double angleDeg = 15;
    double dotArea = 30;
    synth::Elements elements = synth::Elements::Auto;
    double texturePeriodUm = 0; // textured elements when above 0
    double textureArea = 50;
    double blurSigma = 1.0;
    double noise = 1.0; // % of the substrate level
    synth::Material material = synth::filmMaterial();
    int page = PG_FILM;
    uint64_t seed = 5;
};

inline synth::SynthImage renderFilm(const FilmScene& f) {
    synth::Scene sc;
    sc.kind = synth::PatternKind::Screen;
    sc.material = f.material;
    sc.screen.rulingLcm = f.rulingLcm;
    sc.screen.angleDeg = f.angleDeg;
    sc.screen.dotArea = f.dotArea;
    sc.screen.elements = f.elements;
    sc.screen.texturePeriodUm = f.texturePeriodUm;
    sc.screen.textureArea = f.textureArea;
    sc.blurSigma = f.blurSigma;
    sc.seed = f.seed;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = f.noise;
    return synth::makeImage(sc, synth::Camera{}, ex, f.page);
}

// The same scene rendered once per test program.
inline const synth::SynthImage& cachedFilm(const FilmScene& f) {
    static std::map<std::string, synth::SynthImage> cache;
    char key[240];
    std::snprintf(key, sizeof key, "%g/%g/%g/%d/%g/%g/%g/%g/%g/%g/%d/%llu", f.rulingLcm, f.angleDeg,
                  f.dotArea, int(f.elements), f.texturePeriodUm, f.textureArea, f.blurSigma,
                  f.noise, f.material.ink, f.material.paper, f.page, (unsigned long long)f.seed);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, renderFilm(f)).first;
    return it->second;
}

// Light burls (micro dots) on a plate: 8 to 15 µm dots.
inline FilmScene burlPlate(double rulingLcm, double dotArea) {
    FilmScene f;
    f.rulingLcm = rulingLcm;
    f.dotArea = dotArea;
    f.angleDeg = 15;
    f.elements = synth::Elements::Dots;
    f.material = {0.86, 0.36, 0.0};
    f.page = PG_PLATE;
    return f;
}

// Workbench after loading the image.
struct FilmBench {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    FilmModes modes;
    PlateModes plate;
    FilmInputs in;
    BurlInputs burl;
    NullProgress progress;

    explicit FilmBench(const synth::SynthImage& img) {
        wb->page = img.page;
        wb->ibmp = synth::containerPlane(img);
        wb->units.PixelperInch = img.scene.PixelperInch;
        modes.ImgCaptured = true;
        plate.ImgCaptured = true;
    }
};

} // namespace taviron::test
