#pragma once
// A rendered scene written as a container and loaded into a new workbench as the Load command
// loads it, on the given page; the file is removed again. Each call has a folder of its own,
// since ctest runs the cases of one binary side by side.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/workbench.h"
#include "app/workbench_io.h"
#include "synth/synth_files.h"

namespace taviron::testing_app {

inline std::unique_ptr<Workbench> loadedScene(const synth::Scene& scene, int page,
                                              const std::string& tag) {
    synth::Exposure ex;
    ex.series = false;
    ex.idealNoise = 2.0;
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("taviron-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    const auto fn = dir / ("scene-" + std::to_string(page) + ".TVN");
    EXPECT_TRUE(synth::writeTvn(synth::makeImage(scene, {}, ex, page), fn).ok);
    auto wb = std::make_unique<Workbench>();
    ImageFileOptions io;
    io.homeDir = dir;
    EXPECT_TRUE(loadImageFile(*wb, fn, io).ok);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    wb->page = page;
    return wb;
}

} // namespace taviron::testing_app
