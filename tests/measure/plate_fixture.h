#pragma once
// Generated plates for the Plate page tests: a halftone screen of known ruling, angle and dot
// area rendered through the simulated optics, put on a workbench as a loaded container would be.

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "analysis/analysis_context.h"
#include "app/workbench.h"
#include "measure/plate_measure.h"
#include "synth/synth_files.h"
#include "synth/synth_render.h"

namespace taviron::test {

// Printing dot tops reflect more light than the plate floor, as the Plate page takes them.
inline synth::Material lightDotPlate() {
    return {0.86, 0.36, 0.0};
}

struct PlateScene {
    double rulingLcm = 60;
    double angleDeg = 15;
    double dotArea = 30;
    double blurSigma = 1.0;
    double noise = 1.0;      // % of the substrate level
    double vignetting = 0.0; // uneven light: relative loss in the corners
    synth::Material material = lightDotPlate();
    uint64_t seed = 3;
};

inline synth::SynthImage renderPlate(const PlateScene& p) {
    synth::Scene sc;
    sc.kind = synth::PatternKind::Screen;
    sc.material = p.material;
    sc.screen.rulingLcm = p.rulingLcm;
    sc.screen.angleDeg = p.angleDeg;
    sc.screen.dotArea = p.dotArea;
    sc.blurSigma = p.blurSigma;
    sc.seed = p.seed;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = p.noise;
    synth::SynthImage img = synth::makeImage(sc, synth::Camera{}, ex, PG_PLATE);
    if (p.vignetting > 0) {
        // Light that the zero image did not take out: falling off towards the corners.
        const double cx = img.corrected.width() / 2.0, cy = img.corrected.height() / 2.0;
        const double r2max = cx * cx + cy * cy;
        for (int y = 1; y < img.corrected.height(); ++y)
            for (int x = 0; x < img.corrected.width(); ++x) {
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                const double light = 1 - p.vignetting * r2 / r2max;
                img.corrected.setValue(x, y, uint32_t(img.corrected.value(x, y) * light + 0.5));
            }
    }
    return img;
}

// The same scene rendered once per test program.
inline const synth::SynthImage& cachedPlate(const PlateScene& p) {
    static std::map<std::string, synth::SynthImage> cache;
    char key[200];
    std::snprintf(key, sizeof key, "%g/%g/%g/%g/%g/%g/%g/%g/%g/%llu", p.rulingLcm, p.angleDeg,
                  p.dotArea, p.blurSigma, p.noise, p.vignetting, p.material.ink, p.material.paper,
                  p.material.grain, (unsigned long long)p.seed);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, renderPlate(p)).first;
    return it->second;
}

// Workbench after loading the image on the Plate page.
struct PlateBench {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    std::unique_ptr<AnalysisContext> ctx = std::make_unique<AnalysisContext>();
    PlateModes modes;
    PlateInputs in;
    NullProgress progress;

    explicit PlateBench(const synth::SynthImage& img) {
        wb->page = PG_PLATE;
        wb->ibmp = synth::containerPlane(img);
        wb->units.PixelperInch = img.scene.PixelperInch;
        modes.ImgCaptured = true;
    }
};

} // namespace taviron::test
