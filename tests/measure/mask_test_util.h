#pragma once
// Rendered images of known truth for the measurement tests: a scene of the synthetic image
// generator written as a container and loaded the way the Load command loads it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/workbench.h"
#include "app/workbench_io.h"
#include "synth/synth_files.h"

namespace taviron::testing {

struct RenderedImage {
    std::unique_ptr<Workbench> wb = std::make_unique<Workbench>();
    synth::Truth truth;
};

// Renders the scene on the page (0 LAMS) with an ideal camera (noise in % of the substrate),
// writes it as ".TVN" and loads it into a fresh workbench.
inline RenderedImage renderAndLoad(const synth::Scene& scene, int page = 0, double noise = 1.0) {
    RenderedImage r;
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = noise;
    const synth::SynthImage img = synth::makeImage(scene, synth::Camera{}, ex, page);
    r.truth = img.truth;
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("taviron-mask-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const auto fn = dir / "image.tvn";
    EXPECT_TRUE(synth::writeTvn(img, fn).ok);
    ImageFileOptions opt;
    opt.homeDir = dir;
    opt.serialNo = "0";
    const LoadResult lr = loadImageFile(*r.wb, fn, opt);
    EXPECT_TRUE(lr.ok) << lr.message;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

// A LAMS mask screen: ablated (light) dots in the dark mask layer.
inline synth::Scene lamsScreen(double rulingLcm, double angleDeg, double dotArea,
                               double blur = 0.8) {
    synth::Scene s;
    s.kind = synth::PatternKind::Screen;
    s.material = synth::lamsMaterial();
    s.screen.rulingLcm = rulingLcm;
    s.screen.angleDeg = angleDeg;
    s.screen.dotArea = dotArea;
    s.blurSigma = blur;
    return s;
}

} // namespace taviron::testing
