// taviron-synth: writes microscope images of known truth.
//
//   taviron-synth samples DIR [--force]  the sample set of the program folder
//   taviron-synth render FILE [opts]   one image; the extension picks TVN, NBR or PNG

#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "synth/synth_files.h"
#include "synth/synth_samples.h"

using namespace taviron;
using namespace taviron::synth;

namespace {

const char* Usage =
    "usage: taviron-synth samples DIR [--force]\n"
    "       taviron-synth render FILE.(TVN|NBR|PNG) [options]\n"
    "pattern:  --kind screen|lines|line|cells|multibeam|blank  --material lams|plate|film\n"
    "          --ppi N (43000)  --seed N  --dust N  --blur SIGMA_PX  --grain F\n"
    "screen:   --ruling LCM  --angle DEG  --area PCT  --shape round|square|elliptical\n"
    "          --aspect F  --elements auto|dots|holes  --missing N  --extra N\n"
    "          --texture-um UM  --texture-area PCT (elements made of micro dots)\n"
    "lines:    --period-um UM  --width-um UM  --angle DEG  --offset-um UM\n"
    "cells:    --period-um UM  --opening-um UM  --angle DEG  --shape round|square  "
    "--dark-openings\n"
    "stripes:  --stripe-width-um UM  --stripe-period-um UM  --stripe-opening-um UM (cells options\n"
    "          set the surface)\n"
    "camera:   --illumination GREY  --read-noise GREY  --shot-noise F  --vignetting F\n"
    "          --sensor-dust N  --camera-seed N\n"
    "exposure: --page lams|plate|structure|film|calibration|none  --first I  --last I  --gain G\n"
    "          --motion DX,DY  --ideal NOISE_PCT (no exposure series; noise in % of the "
    "substrate)\n";

// Accepts a number only when std::from_chars reads the whole string without error, so "1.5x", ""
// and " 2" fail; from_chars also takes no leading '+'.
bool toDouble(const std::string& s, double& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

// Same whole-string rule for base-10 integers, e.g. "12" passes and "12.0" fails.
bool toInt(const std::string& s, long long& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

// Every usage or option error ends with exit code 2, which main also returns for a bad command
// line.
int fail(const std::string& msg) {
    std::fprintf(stderr, "taviron-synth: %s\n", msg.c_str());
    return 2;
}

// argv[2] is the output file and options start at argv[3]; each option name maps to a Setter that
// parses its value straight into scene, cam, exp or page, which all outlive the map.
int render(int argc, char** argv) {
    const std::string out = argv[2];
    Scene scene;
    Camera cam;
    Exposure exp;
    int page = 0;

    using Setter = std::function<bool(const std::string&)>;
    // The returned setter keeps a reference to the field, so the field's location must stay valid
    // while the map is used.
    auto num = [](double& target) {
        return Setter([&target](const std::string& v) { return toDouble(v, target); });
    };
    // Negative values are refused before the cast to the field's own type, e.g. "--dust 3" sets 3
    // and "--dust -1" fails.
    auto whole = [](auto& target) {
        return Setter([&target](const std::string& v) {
            long long n = 0;
            if (!toInt(v, n) || n < 0) return false;
            target = static_cast<std::remove_reference_t<decltype(target)>>(n);
            return true;
        });
    };
    // One --shape sets the screen, cell and multibeam surface shapes alike, so it takes effect
    // whatever --kind is chosen.
    auto shape = [&scene](const std::string& v) {
        DotShape sh;
        if (!parseShape(v, sh)) return false;
        scene.screen.shape = sh;
        scene.cells.shape = sh;
        scene.multibeam.surface.shape = sh;
        return true;
    };
    // Cell options apply to the micro cells and to the surface of multibeam stripes.
    auto cellNum = [&scene](double MicroCellParams::*field) {
        // The pointer to member selects one MicroCellParams field and writes the same value into
        // both scene.cells and the multibeam surface.
        return Setter([&scene, field](const std::string& v) {
            double d = 0;
            if (!toDouble(v, d)) return false;
            scene.cells.*field = d;
            scene.multibeam.surface.*field = d;
            return true;
        });
    };
    // --angle and --period-um are only recorded here and copied into every pattern after all
    // options are read, so their place on the command line does not matter.
    double angle = 0, period = 0;
    bool haveAngle = false, havePeriod = false;
    std::map<std::string, Setter> opts{
        {"--kind", [&](const std::string& v) { return parseKind(v, scene.kind); }},
        {"--material",
         [&](const std::string& v) {
             // The whole material is replaced, so a --grain given before --material is overwritten
             // by the new material's grain.
             if (v == "lams")
                 scene.material = lamsMaterial();
             else if (v == "plate")
                 scene.material = plateMaterial();
             else if (v == "film")
                 scene.material = filmMaterial();
             else
                 return false;
             return true;
         }},
        {"--ppi", num(scene.PixelperInch)},
        {"--seed", whole(scene.seed)},
        {"--dust", whole(scene.dust)},
        {"--blur", num(scene.blurSigma)},
        {"--grain", num(scene.material.grain)},
        {"--ruling", num(scene.screen.rulingLcm)},
        {"--angle", [&](const std::string& v) { return haveAngle = toDouble(v, angle); }},
        {"--area", num(scene.screen.dotArea)},
        {"--shape", shape},
        {"--aspect", num(scene.screen.aspect)},
        {"--elements",
         [&](const std::string& v) {
             if (v == "auto")
                 scene.screen.elements = Elements::Auto;
             else if (v == "dots")
                 scene.screen.elements = Elements::Dots;
             else if (v == "holes")
                 scene.screen.elements = Elements::Holes;
             else
                 return false;
             return true;
         }},
        {"--missing", whole(scene.screen.missingDots)},
        {"--extra", whole(scene.screen.extraDots)},
        {"--texture-um", num(scene.screen.texturePeriodUm)},
        {"--texture-area", num(scene.screen.textureArea)},
        {"--period-um", [&](const std::string& v) { return havePeriod = toDouble(v, period); }},
        {"--width-um", num(scene.lines.widthUm)},
        {"--offset-um", num(scene.lines.offsetUm)},
        {"--opening-um", cellNum(&MicroCellParams::openingUm)},
        {"--dark-openings",
         [&](const std::string&) {
             // The only flag without a value; the option loop knows this by name and reads no
             // argument for it.
             scene.cells.openingsLight = scene.multibeam.surface.openingsLight = false;
             return true;
         }},
        {"--stripe-width-um", num(scene.multibeam.stripeWidthUm)},
        {"--stripe-period-um", num(scene.multibeam.stripePeriodUm)},
        {"--stripe-opening-um", num(scene.multibeam.stripeOpeningUm)},
        {"--illumination", num(cam.illumination)},
        {"--read-noise", num(cam.readNoise)},
        {"--shot-noise", num(cam.shotNoise)},
        {"--vignetting", num(cam.vignetting)},
        {"--sensor-dust", whole(cam.sensorDust)},
        {"--camera-seed", whole(cam.seed)},
        {"--page", [&](const std::string& v) { return parsePage(v, page); }},
        {"--first", whole(exp.first)},
        {"--last", whole(exp.last)},
        {"--gain", whole(exp.gain)},
        {"--motion",
         [&](const std::string& v) {
             // Expects "DX,DY", e.g. "1.5,-2" gives motionX 1.5 and motionY -2; a missing comma or
             // a bad half fails.
             const auto comma = v.find(',');
             return comma != std::string::npos && toDouble(v.substr(0, comma), exp.motionX) &&
                    toDouble(v.substr(comma + 1), exp.motionY);
         }},
        {"--ideal",
         [&](const std::string& v) {
             // Switches off the exposure series and uses a single noise level given in percent of
             // the substrate.
             exp.series = false;
             return toDouble(v, exp.idealNoise);
         }},
    };
    // Options are read pairwise: an unknown name, a missing value or a value the setter rejects
    // stops at once with exit code 2.
    for (int i = 3; i < argc; ++i) {
        const std::string key = argv[i];
        auto it = opts.find(key);
        if (it == opts.end()) return fail("unknown option " + key);
        std::string value;
        if (key != "--dark-openings") {
            if (i + 1 >= argc) return fail(key + " needs a value");
            value = argv[++i];
        }
        if (!it->second(value)) return fail("bad value for " + key + ": " + value);
    }
    // Lines, screen, cells and the multibeam surface all take the one angle.
    if (haveAngle) {
        scene.screen.angleDeg = scene.lines.angleDeg = angle;
        scene.cells.angleDeg = scene.multibeam.surface.angleDeg = angle;
    }
    if (havePeriod)
        scene.lines.periodUm = scene.cells.periodUm = scene.multibeam.surface.periodUm = period;
    // Written as !(x > 0) so that zero, negative values and NaN are all refused.
    if (!(scene.PixelperInch > 0)) return fail("--ppi must be positive");
    // The setters already refuse negatives, so this check completes the range 0 <= first <= last
    // <= 18.
    if (exp.first > 18 || exp.last > 18 || exp.first > exp.last)
        return fail("shutter indexes must satisfy 0 <= first <= last <= 18");

    // The image is built from the parsed settings and writeImage stores it in the format the
    // extension of out selects.
    const SynthImage img = makeImage(scene, cam, exp, page);
    const IoResult r = writeImage(img, out);
    if (!r.ok) return fail(r.message);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // "samples DIR" with an optional fourth argument that must be exactly --force, which becomes
    // the last argument of writeSampleSet.
    if ((argc == 3 || (argc == 4 && std::strcmp(argv[3], "--force") == 0)) &&
        std::strcmp(argv[1], "samples") == 0) {
        std::string log;
        const IoResult r = writeSampleSet(argv[2], log, argc == 4);
        // The log is printed before the result is checked, so it also shows on failure.
        std::fputs(log.c_str(), stdout);
        if (!r.ok) return fail(r.message);
        return 0;
    }
    // Any other command line prints the usage to stderr and returns 2.
    if (argc >= 3 && std::strcmp(argv[1], "render") == 0) return render(argc, argv);
    std::fputs(Usage, stderr);
    return 2;
}
