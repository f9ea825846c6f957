#include "synth/synth_files.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

#include "files/tvn.h"

namespace taviron::synth {

namespace {

// Appends to the whole name rather than replacing the extension: "a.tvn" gives "a.tvn.json".
std::filesystem::path jsonPath(const std::filesystem::path& fn) {
    std::filesystem::path p = fn;
    p += ".json";
    return p;
}

// Each point becomes a two-element array [x, y].
QJsonArray points(const std::vector<std::pair<double, double>>& pts) {
    QJsonArray a;
    for (const auto& [x, y] : pts)
        a.append(QJsonArray{x, y});
    return a;
}

// A value outside the listed enumerators falls through to "?".
const char* elementsName(Elements e) {
    switch (e) {
    case Elements::Auto:
        return "auto";
    case Elements::Dots:
        return "dots";
    case Elements::Holes:
        return "holes";
    }
    return "?";
}

QJsonObject cellsJson(const MicroCellParams& c) {
    return {{"period_um", c.periodUm},
            {"angle_deg", c.angleDeg},
            {"opening_um", c.openingUm},
            {"shape", shapeName(c.shape)},
            {"openings_light", c.openingsLight}};
}

// Only the parameter block of the scene's own kind is written. The seed goes in as decimal text,
// not as a JSON number, which Qt holds as a double.
QJsonObject sceneJson(const Scene& s) {
    QJsonObject o{{"kind", kindName(s.kind)},
                  {"PixelperInch", s.PixelperInch},
                  {"material", QJsonObject{{"ink", s.material.ink},
                                           {"paper", s.material.paper},
                                           {"grain", s.material.grain}}},
                  {"dust", s.dust},
                  {"blur_sigma_px", s.blurSigma},
                  {"supersampling", s.supersampling},
                  {"seed", QString::number(s.seed)}};
    switch (s.kind) {
    case PatternKind::Screen:
        o["screen"] = QJsonObject{{"ruling_lcm", s.screen.rulingLcm},
                                  {"angle_deg", s.screen.angleDeg},
                                  {"dot_area_pct", s.screen.dotArea},
                                  {"shape", shapeName(s.screen.shape)},
                                  {"aspect", s.screen.aspect},
                                  {"elements", elementsName(s.screen.elements)},
                                  {"missing_dots", s.screen.missingDots},
                                  {"extra_dots", s.screen.extraDots},
                                  {"phase_u", s.screen.phaseU},
                                  {"phase_v", s.screen.phaseV}};
        // Texture keys appear only for a textured screen, so an untextured screen's object has
        // none, and sameParameters sees the difference.
        if (s.screen.texturePeriodUm > 0) {
            // The nested object is copied out, extended and put back.
            QJsonObject screen = o["screen"].toObject();
            screen["texture_period_um"] = s.screen.texturePeriodUm;
            screen["texture_area_pct"] = s.screen.textureArea;
            o["screen"] = screen;
        }
        break;
    case PatternKind::Lines:
    case PatternKind::SingleLine:
        o["lines"] = QJsonObject{{"period_um", s.lines.periodUm},
                                 {"width_um", s.lines.widthUm},
                                 {"angle_deg", s.lines.angleDeg},
                                 {"offset_um", s.lines.offsetUm}};
        break;
    case PatternKind::MicroCells:
        o["cells"] = cellsJson(s.cells);
        break;
    case PatternKind::Multibeam:
        o["multibeam"] = QJsonObject{{"surface", cellsJson(s.multibeam.surface)},
                                     {"stripe_width_um", s.multibeam.stripeWidthUm},
                                     {"stripe_period_um", s.multibeam.stripePeriodUm},
                                     {"stripe_opening_um", s.multibeam.stripeOpeningUm},
                                     {"stripe_offset_um", s.multibeam.stripeOffsetUm}};
        break;
    // A blank scene has no parameter block.
    case PatternKind::Blank:
        break;
    }
    return o;
}

// Each group of keys is written only when its leading value is positive or non-empty, so the file
// holds only the measures that the pattern kind sets.
QJsonObject truthJson(const Truth& t) {
    QJsonObject o{{"kind", QString::fromStdString(t.kind)},
                  {"PixelperInch", t.PixelperInch},
                  {"um_per_pixel", t.umPerPixel},
                  {"ink_dark", t.inkDark},
                  {"dot_area_pct", t.dotArea},
                  {"dark_share_pct", t.darkShare},
                  {"window_dark_share_pct", t.windowDarkShare},
                  {"window_dot_area_pct", t.windowDotArea},
                  {"blur_sigma_px", t.blurSigma}};
    if (t.periodPx > 0) {
        o["period_px"] = t.periodPx;
        o["period_um"] = t.periodUm;
        o["angle_deg"] = t.angleDeg;
    }
    if (t.rulingLcm > 0) {
        o["ruling_lcm"] = t.rulingLcm;
        o["ruling_lpi"] = t.rulingLpi;
    }
    if (!t.elements.empty()) {
        o["shape"] = QString::fromStdString(t.shape);
        o["elements"] = QString::fromStdString(t.elements);
        o["elements_dark"] = t.elementsDark;
        o["element_area_px"] = t.elementAreaPx;
        o["element_area_um2"] = t.elementAreaUm2;
        o["element_diameter_um"] = t.elementDiameterUm;
        o["element_size_um"] = t.elementSizeUm;
        if (t.elementMinorUm > 0) o["element_minor_um"] = t.elementMinorUm;
        o["elements_touch"] = t.elementsTouch;
        // Written only when texture made the printed area differ from the dot area; for untextured
        // screens both are equal.
        if (t.printedArea > 0 && t.printedArea != t.dotArea) o["printed_area_pct"] = t.printedArea;
        o["missing"] = points(t.missing);
        o["extra"] = points(t.extra);
    }
    if (t.lineWidthUm > 0) {
        // For Lines the period block above already wrote the same angle; for a single line this is
        // the only place it is written.
        o["angle_deg"] = t.angleDeg;
        o["line_width_um"] = t.lineWidthUm;
        o["line_width_px"] = t.lineWidthPx;
        if (t.linePeriodUm > 0) {
            o["line_period_um"] = t.linePeriodUm;
            o["line_frequency_lcm"] = t.lineFrequencyLcm;
        }
    }
    if (t.stripeWidthUm > 0) {
        o["stripe_width_um"] = t.stripeWidthUm;
        o["stripe_period_um"] = t.stripePeriodUm;
        o["stripe_dark_share_pct"] = t.stripeDarkShare;
        o["surface_dark_share_pct"] = t.surfaceDarkShare;
        o["stripes_px"] = points(t.stripes);
    }
    QJsonArray dust;
    for (const Speck& s : t.dust)
        dust.append(
            QJsonObject{{"x", s.x}, {"y", s.y}, {"radius", s.radius}, {"opacity", s.opacity}});
    o["dust"] = dust;
    return o;
}

} // namespace

PageValues pageValues(int page) {
    switch (page) {
    case 0:
        return {"lams", 0, 280, 0, 280, 0};
    case 1:
        return {"plate", 1, 300, -20, 300, -20};
    case 2:
        return {"structure", 2, 280, 0, 280, 0};
    // The capture writes the LAMS pair into film containers and the film pair with atype 3 into
    // calibration containers; generated files carry the same values.
    case 3:
        return {"film", 3, 280, 0, 300, -20};
    case 4:
        return {"calibration", 3, 300, -20, 255, 0};
    default:
        // Page 5 and every other index fall here.
        return {"none", ATYPE_NONE, 255, 0, 255, 0};
    }
}

// Tries indices 0 to 5; 5 is the first to reach the default, so "none" parses as 5, which
// pageValues maps to no page again. An unknown name leaves page unchanged and returns false.
bool parsePage(const std::string& s, int& page) {
    for (int p = 0; p <= 5; ++p)
        if (s == pageValues(p).name) {
            page = p;
            return true;
        }
    return false;
}

SynthImage makeImage(const Scene& scene, const Camera& camera, const Exposure& exposure, int page,
                     const Plane* zero) {
    SynthImage img;
    img.scene = scene;
    img.camera = camera;
    img.exposure = exposure;
    img.page = page;
    FrameRenderer r(scene, camera);
    img.truth = r.truth();
    // The shutter range is clamped, first into [0, ShutterCount−1] and last into [first,
    // ShutterCount−1]: first −3, last −1 give 0 and 0. The clamped values are what img.exposure
    // and its JSON record.
    if (exposure.series) {
        const int first = std::clamp(exposure.first, 0, ShutterCount - 1);
        const int last = std::clamp(exposure.last, first, ShutterCount - 1);
        img.exposure.first = first;
        img.exposure.last = last;
        img.raw = combineSeries(
            r.series(first, last, exposure.gain, exposure.motionX, exposure.motionY), first);
        // A passed zero plane is copied as is; nothing here checks that it matches this camera,
        // range or gain.
        if (zero)
            img.zero.assign(*zero);
        else
            img.zero = combineSeries(r.zeroSeries(first, last, exposure.gain), first);
        img.maxbr = rawMax(img.raw);
        img.minbr = rawMin(img.raw);
        img.corrected = zeroCorrect(img.raw, img.zero);
    } else {
        // Without a series, raw and zero stay empty, which writeNbr refuses.
        img.corrected = renderCorrected(r, exposure.idealNoise);
        img.maxbr = 0;
        // Start values 0 and 2^24−1 let the first scanned pixel set both extremes.
        img.minbr = 16777215;
        // Row 0 is not scanned, so its pixels, among them the bookkeeping pixels that imageJson
        // names, never set the extremes.
        for (int y = 1; y < img.corrected.height(); ++y)
            for (int x = 0; x < img.corrected.width(); ++x) {
                img.maxbr = std::max(img.maxbr, img.corrected.value(x, y));
                img.minbr = std::min(img.minbr, img.corrected.value(x, y));
            }
    }
    return img;
}

// The header's scale is PixelperInch times 100, rounded: 2540 gives 254000.
Plane containerPlane(const SynthImage& img) {
    Plane p;
    p.assign(img.corrected);
    const PageValues pv = pageValues(img.page);
    SetTaviron(p, SynthSerial, pv.atype, pv.m, pv.c,
               uint32_t(std::lround(img.scene.PixelperInch * 100)), img.maxbr, img.minbr);
    setContentMarker(p, CM_CORRECTED);
    return p;
}

namespace {
// Series keys and the ideal noise exclude each other, so the object tells which way the image was
// made.
QJsonObject exposureJson(const Exposure& e) {
    QJsonObject exposure{{"series", e.series}, {"gain", e.gain}};
    if (e.series) {
        exposure["first_shutter"] = e.first;
        exposure["last_shutter"] = e.last;
        exposure["motion_x_px"] = e.motionX;
        exposure["motion_y_px"] = e.motionY;
    } else {
        exposure["ideal_noise_pct"] = e.idealNoise;
    }
    return exposure;
}

QJsonObject cameraJson(const Camera& c) {
    return {{"illumination", c.illumination}, {"black_level", c.blackLevel},
            {"read_noise", c.readNoise},      {"shot_noise", c.shotNoise},
            {"vignetting", c.vignetting},     {"sensor_dust", c.sensorDust},
            {"seed", QString::number(c.seed)}};
}
} // namespace

// An unreadable file returns false. Text that is no JSON object gives an empty object, whose
// renderer version reads 0 and never matches.
bool sameParameters(const std::filesystem::path& jsonFile, const Scene& scene, const Camera& camera,
                    const Exposure& exposure, int page) {
    std::vector<uint8_t> bytes;
    if (!readFileBytes(jsonFile, bytes).ok) return false;
    const QJsonObject o =
        QJsonDocument::fromJson(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())))
            .object();
    // QJsonObject equality needs the same keys with the same values, so every parameter of the
    // freshly built objects must equal what was stored.
    return o["renderer_version"].toInt() == RendererVersion &&
           o["scene"].toObject() == sceneJson(scene) &&
           o["camera"].toObject() == cameraJson(camera) &&
           o["exposure"].toObject() == exposureJson(exposure) &&
           o["image"].toObject()["page"].toString() == pageValues(page).name;
}

// The unsigned 32-bit values are passed as doubles, which hold them exactly.
QJsonObject imageJson(const SynthImage& img, const std::string& file, const std::string& format) {
    const PageValues pv = pageValues(img.page);
    return QJsonObject{
        {"generator", "taviron-synth"},
        {"renderer_version", RendererVersion},
        {"image",
         QJsonObject{{"file", QString::fromStdString(file)},
                     {"format", QString::fromStdString(format)},
                     {"width", img.corrected.width()},
                     {"height", img.corrected.height()},
                     {"page", pv.name},
                     {"atype", pv.atype},
                     {"m", double(pv.m)},
                     {"c", pv.c},
                     {"serial", double(SynthSerial)},
                     {"maxbr", double(img.maxbr)},
                     {"minbr", double(img.minbr)},
                     {"bookkeeping_pixels",
                      "row 0 pixels 0-2 and, in containers, bottom row pixels 0-8 are no image"}}},
        {"scene", sceneJson(img.scene)},
        {"camera", cameraJson(img.camera)},
        {"exposure", exposureJson(img.exposure)},
        {"truth", truthJson(img.truth)}};
}

IoResult writeJson(const QJsonObject& obj, const std::filesystem::path& fn) {
    // Indented text written atomically; a failure comes back in the IoResult.
    const QByteArray bytes = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    return writeFileAtomically(fn, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

namespace {
// An image write that failed is returned unchanged and no JSON is written. The JSON names the
// image by file name only, without its directory.
IoResult withJson(const SynthImage& img, const std::filesystem::path& fn, const char* format,
                  IoResult written) {
    if (!written.ok) return written;
    return writeJson(imageJson(img, fn.filename().string(), format), jsonPath(fn));
}
} // namespace

IoResult writeTvn(const SynthImage& img, const std::filesystem::path& fn) {
    // The container plane carries the page's header and the corrected content marker.
    return withJson(img, fn, "TVN", SaveBmpAsPNG(containerPlane(img), fn));
}

IoResult writeNbr(const SynthImage& img, const std::filesystem::path& fn,
                  const std::filesystem::path& zeroFn) {
    // Fails before anything is written.
    if (img.raw.empty())
        return IoResult::failure(fn.string() + ": a NUBRA image needs an exposure series");
    IoResult r = SaveBmpAsPNG(img.raw, fn);
    // The zero image is written only after the raw image succeeded; its failure becomes the result
    // and keeps the JSON from being written.
    if (r.ok && !zeroFn.empty()) r = SaveBmpAsPNG(img.zero, zeroFn);
    return withJson(img, fn, "NBR", r);
}

IoResult writePng(const SynthImage& img, const std::filesystem::path& fn) {
    const PageValues pv = pageValues(img.page);
    // The corrected values are mapped to 8-bit grey with the page's display pair.
    return withJson(img, fn, "PNG",
                    SaveBmpAsPNG(displayPlane(img.corrected, pv.displayM, pv.displayC), fn));
}

IoResult writeImage(const SynthImage& img, const std::filesystem::path& fn) {
    const std::string e = upperExtension(fn);
    if (e == ".TVN") return writeTvn(img, fn);
    if (e == ".NBR") {
        std::filesystem::path zero = fn;
        // The zero image goes beside the image with "_zero" before the extension: "scan.nbr" gives
        // "scan_zero.nbr".
        zero.replace_filename(fn.stem().string() + "_zero" + fn.extension().string());
        return writeNbr(img, fn, zero);
    }
    if (e == ".PNG") return writePng(img, fn);
    // Any other extension writes nothing.
    return IoResult::failure(fn.string() + ": unknown image type (use .TVN, .NBR or .PNG)");
}

} // namespace taviron::synth
