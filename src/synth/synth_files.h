#pragma once
// Generated images as files: the TVN container (zero-corrected, with header), the NUBRA image of
// raw values with its zero image, the plain 8-bit picture, and beside each a JSON file with the
// parameters and the truth, so that every file can be made again and measured against its truth.

#include <QJsonObject>

#include <cstdint>
#include <filesystem>
#include <string>

#include "files/image_files.h"
#include "imaging/plane.h"
#include "synth/synth_render.h"
#include "synth/synth_scene.h"

namespace taviron::synth {

// Version of the rendering written into every truth file. Raise it when a change of the
// generator changes the pixels of an image of unchanged parameters, so that files made before
// are made again.
constexpr int RendererVersion = 1;

// Serial number written into generated containers: no real device has it, so loading an image
// always takes the image scale from the header.
constexpr uint32_t SynthSerial = 0xFFFFFF;

// Page of acquisition and its values as the capture writes them: header atype, header pair
// (m, c) and the display pair that builds the page's grey plane.
struct PageValues {
    const char* name;
    uint8_t atype;
    uint32_t m;
    int32_t c;
    double displayM;
    double displayC;
};
// page: 0 LAMS, 1 Plate, 2 Structure, 3 Film, 4 Calibration, anything else no page.
PageValues pageValues(int page);
bool parsePage(const std::string& s, int& page);

// How the working values of an image are made.
struct Exposure {
    bool series = true;       // simulate the exposure series and its zero image
    int first = 1, last = 18; // shutter index range of the series
    int gain = 80;
    double motionX = 0, motionY = 0; // shift per frame of the series, pixels
    double idealNoise = 0;           // without a series: noise in % of the substrate level
};

// An image ready to be written, with everything needed to describe it.
struct SynthImage {
    Scene scene;
    Camera camera;
    Exposure exposure;
    int page = 0;
    Truth truth;
    Plane corrected; // zero-corrected working values (content marker corrected)
    Plane raw;       // raw combined working values (series only)
    Plane zero;      // raw combined zero image (series only)
    uint32_t maxbr = 0, minbr = 0;
};

// Renders the image: the exposure series and zero image, combined and corrected, or the ideal
// corrected plane. A zero image rendered before with the same camera and exposure may be
// passed to save rendering it again.
SynthImage makeImage(const Scene& scene, const Camera& camera, const Exposure& exposure, int page,
                     const Plane* zero = nullptr);

// Whether the truth file fn was written for these parameters by this version of the generator.
bool sameParameters(const std::filesystem::path& jsonFile, const Scene& scene, const Camera& camera,
                    const Exposure& exposure, int page);

// JSON of the parameters and the truth.
QJsonObject imageJson(const SynthImage& img, const std::string& file, const std::string& format);

// Writers. Each also writes "<file>.json" beside the image; a failure names the file.
// TVN: the corrected plane with the page's header.
IoResult writeTvn(const SynthImage& img, const std::filesystem::path& fn);
// NBR: the raw plane (maxbr in top-row pixel 0, minbr in pixel 1); its zero image goes to
// zeroFn (no JSON) when zeroFn is not empty. Only images rendered from a series have raw planes.
IoResult writeNbr(const SynthImage& img, const std::filesystem::path& fn,
                  const std::filesystem::path& zeroFn);
// PNG: the 8-bit picture of the page's display pair.
IoResult writePng(const SynthImage& img, const std::filesystem::path& fn);
// Chooses the writer by the extension (".TVN", ".NBR", ".PNG", any case).
IoResult writeImage(const SynthImage& img, const std::filesystem::path& fn);

IoResult writeJson(const QJsonObject& obj, const std::filesystem::path& fn);

// The corrected plane as the page's header describes it (header written in).
Plane containerPlane(const SynthImage& img);

} // namespace taviron::synth
