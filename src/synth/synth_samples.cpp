/*
 * Builds a fixed set of synthetic sample scenes and writes them, with one shared zero image, into
 * a folder. sampleSet describes each sample as a name, the file formats to write, a Scene and a
 * page number. sampleCamera gives the one camera every sample is rendered with. writeSampleSet
 * first checks each sample's files and the parameters stored beside them, then renders the zero
 * image once from a blank scene. Two threads then take sample indexes from a shared atomic
 * counter, and each writes only its own slot of the result and log vectors. The logs and any error
 * are gathered in sample order after both threads end, and the zero image is written last.
 */
#include "synth/synth_samples.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace taviron::synth {

namespace {

// Every screen sample gets two dust specks on the sample, and the rest of the Scene keeps its
// defaults; ruling is in lines per cm, angle in degrees, area in percent and blur in pixels.
Scene screen(Material mat, double ruling, double angle, double area, DotShape shape, double blur,
             uint64_t seed) {
    Scene s;
    s.kind = PatternKind::Screen;
    s.material = mat;
    s.screen.rulingLcm = ruling;
    s.screen.angleDeg = angle;
    s.screen.dotArea = area;
    s.screen.shape = shape;
    s.blurSigma = blur;
    s.dust = 2;
    s.seed = seed;
    return s;
}

} // namespace

// Changing any of these values changes the camera passed to sameParameters, so every sample is
// rendered again on the next run.
Camera sampleCamera() {
    Camera c;
    c.illumination = 160;
    c.readNoise = 1.2;
    c.shotNoise = 0.3;
    c.vignetting = 0.12;
    c.sensorDust = 2;
    c.seed = 20240501;
    return c;
}

// Each entry's last field is the page handed to makeImage and sameParameters. The order of the
// entries sets the order of the log lines and which failure is reported first.
std::vector<SampleSpec> sampleSet() {
    std::vector<SampleSpec> out;
    out.push_back({"LAMS_60Lcm_20pct",
                   {"TVN", "NBR"},
                   screen(lamsMaterial(), 60, 45, 20, DotShape::Round, 1.2, 101),
                   0});
    out.push_back({"Plate_54Lcm_40pct",
                   {"TVN"},
                   screen(plateMaterial(), 54, 15, 40, DotShape::Round, 2.0, 102),
                   1});
    out.push_back({"Film_70Lcm_50pct",
                   {"TVN", "PNG"},
                   screen(filmMaterial(), 70, 75, 50, DotShape::Elliptical, 1.0, 103),
                   3});

    Scene lines;
    lines.kind = PatternKind::Lines;
    lines.material = lamsMaterial();
    // Period 100 µm, line width 30 µm, angle 0 (horizontal lines) and no offset, in LineParams
    // order.
    lines.lines = {100.0, 30.0, 0.0, 0.0};
    lines.blurSigma = 1.2;
    lines.seed = 104;
    out.push_back({"LAMS_Lines_100um_30um", {"TVN"}, lines, 0});

    Scene cells;
    cells.kind = PatternKind::MicroCells;
    cells.material = plateMaterial();
    // Period 18 µm, lattice angle 45°, square openings 10 µm wide, openings lighter than the
    // surface.
    cells.cells = {18.0, 45.0, 10.0, DotShape::Square, true};
    cells.blurSigma = 1.5;
    cells.seed = 105;
    out.push_back({"Structure_Cells_18um_45deg", {"TVN"}, cells, 2});

    Scene beam;
    beam.kind = PatternKind::Multibeam;
    beam.material = plateMaterial();
    beam.multibeam.stripeWidthUm = 60;
    beam.multibeam.stripePeriodUm = 400;
    beam.blurSigma = 1.5;
    beam.seed = 106;
    out.push_back({"Structure_Multibeam_60um", {"TVN"}, beam, 2});

    // The calibration target of the configuration's defaults: 50 L/cm and 9.5 %.
    Scene target = calibrationTarget(50, 9.5);
    target.dust = 2;
    target.seed = 107;
    out.push_back({"Calibration_50Lcm_9.5pct", {"TVN"}, target, 4});
    return out;
}

IoResult writeSampleSet(const std::filesystem::path& dir, std::string& log, bool force) {
    std::error_code ec;
    // create_directories sets no error when dir already exists, so only a real failure returns
    // here.
    std::filesystem::create_directories(dir, ec);
    if (ec) return IoResult::failure(dir.string() + ": " + ec.message());
    const Camera cam = sampleCamera();
    // A default Exposure: its first, last and gain choose the series of the zero image and of
    // every sample alike.
    const Exposure exp;
    const std::vector<SampleSpec> set = sampleSet();

    // Files written before for the same parameters by the same generator are kept.
    auto upToDate = [&](const SampleSpec& s) {
        for (const std::string& f : s.formats) {
            const auto fn = dir / (s.name + "." + f);
            auto json = fn;
            json += ".json";
            // The truth file sits beside each image with ".json" appended, e.g.
            // "Plate_54Lcm_40pct.TVN.json". A single missing file or changed parameter makes the
            // whole sample, with all its formats, be written again.
            if (!std::filesystem::exists(fn) || !sameParameters(json, s.scene, cam, exp, s.page))
                return false;
        }
        return true;
    };
    std::vector<size_t> todo;
    // The zero image is rewritten when ZERO.NBR is missing or when any sample about to be written
    // includes the NBR format, so that the NBR files and the zero image come from the same run.
    bool needZero = !std::filesystem::exists(dir / "ZERO.NBR");
    for (size_t i = 0; i < set.size(); ++i)
        if (force || !upToDate(set[i])) {
            todo.push_back(i);
            for (const std::string& f : set[i].formats)
                needZero |= f == "NBR";
        }
    // Nothing is rendered when every sample is current and the zero image exists.
    if (todo.empty() && !needZero) {
        log += "sample images are up to date\n";
        return IoResult::success();
    }

    Scene blank;
    blank.kind = PatternKind::Blank;
    FrameRenderer zr(blank, cam);
    // Combined from a series of bare-substrate frames taken with the same exposure settings as the
    // samples, and handed to makeImage for every sample.
    const Plane zero = combineSeries(zr.zeroSeries(exp.first, exp.last, exp.gain), exp.first);

    // Two workers: rendering and compressing one image does not use a second core.
    std::vector<IoResult> results(todo.size());
    std::vector<std::string> logs(todo.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next++) < todo.size();) {
            const SampleSpec& s = set[todo[k]];
            const SynthImage img = makeImage(s.scene, cam, exp, s.page, &zero);
            for (const std::string& f : s.formats) {
                const std::filesystem::path fn = dir / (s.name + "." + f);
                // results[k] holds the outcome of the last format written, and the first failing
                // format stops the rest of that sample's formats.
                results[k] = f == "NBR" ? writeNbr(img, fn, {}) : writeImage(img, fn);
                if (!results[k].ok) break;
                logs[k] += fn.filename().string() + "\n";
            }
        }
    };
    std::thread helper(work);
    // The calling thread is the second worker. join waits for the helper before the results are
    // read.
    work();
    helper.join();
    // Logs are appended in sample order. The first failed sample returns its error after the files
    // written before it have been logged, and ZERO.NBR is then not written.
    for (size_t k = 0; k < todo.size(); ++k) {
        log += logs[k];
        if (!results[k].ok) return results[k];
    }
    if (needZero) {
        IoResult r = SaveBmpAsPNG(zero, dir / "ZERO.NBR");
        if (!r.ok) return r;
        log += "ZERO.NBR\n";
    }
    return IoResult::success();
}

} // namespace taviron::synth
