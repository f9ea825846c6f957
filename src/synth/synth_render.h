#pragma once
// The simulated microscope: the sample's reflectance seen through blurring optics, lit with
// vignetting, and taken by a camera whose frame brightness follows the shutter time and the gain.
// From it come raw frames, exposure series, their combination into raw working values, zero
// (background) images, zero-corrected planes and 8-bit pictures.

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/combine.h"
#include "imaging/plane.h"
#include "synth/synth_pattern.h"
#include "synth/synth_scene.h"

namespace taviron::synth {

// Relative brightness of each shutter index: the reciprocal of the exposure time in seconds.
inline constexpr const std::array<double, 19>& ShutterBrightness = IMBR;
constexpr int ShutterCount = int(IMBR.size());

struct Camera {
    // Grey value of the bare substrate at the image centre at shutter index 14 (1/1000 s) and
    // gain 80; the brightness scales with the exposure time and with gain / 80.
    double illumination = 160.0;
    double blackLevel = 0.0; // grey value of a frame without light
    double readNoise = 0.0;  // standard deviation of the additive noise at gain 80, grey values
    double shotNoise = 0.0;  // noise growing with the signal: sigma = shotNoise · sqrt(signal)
    double vignetting = 0.0; // relative loss of light in the image corners (0.2 = 20 %)
    int sensorDust = 0;      // specks on the sensor: in every frame, also of the zero image
    uint64_t seed = 7;
};

// Expected grey value (before noise and limiting) of a point of the given reflectance and
// relative illumination at a shutter index (0..18) and gain.
double exposureValue(const Camera& cam, double reflectance, double light, int shutter, int gain);

// A plane of real values (reflectance or light), row-major.
struct Field {
    int width = SynthWidth;
    int height = SynthHeight;
    std::vector<float> v;
    Field() : v(size_t(SynthWidth) * SynthHeight, 0.0f) {}
    Field(int w, int h) : width(w), height(h), v(size_t(w) * size_t(h), 0.0f) {}
    float at(int x, int y) const { return v[size_t(y) * width + x]; }
    float& at(int x, int y) { return v[size_t(y) * width + x]; }
};

// Dark share of every pixel (before blur and dust) with the sample shifted by (dx, dy) pixels.
Field renderCoverage(const Pattern& pattern, double dx = 0, double dy = 0);
// Reflectance of every pixel: material, texture, dust, then the blur of the optics.
Field renderReflectance(const Pattern& pattern, double dx = 0, double dy = 0);
// Reflectance over the image grown by margin pixels on every side: pixel (x, y) of the image with
// the sample moved by whole pixels (sx, sy), |sx|, |sy| <= margin, is pixel
// (x + margin - sx, y + margin - sy) of the field. Rendered once, it serves every such shift.
Field renderReflectanceMargin(const Pattern& pattern, int margin);
// Relative illumination of every pixel: vignetting and sensor dust (1 = full light).
Field renderIllumination(const Camera& cam);
// Gaussian blur of a field in place (edges continued), sigma in pixels; sigma <= 0 does nothing.
void gaussianBlur(Field& f, double sigma);

// Renders the frames of one scene and one camera. The reflectance of the last sample position
// is kept, so a series or a live view without motion renders the sample once. One renderer
// serves one thread; a simulated camera keeps one per scene.
class FrameRenderer {
public:
    FrameRenderer(const Scene& scene, const Camera& camera);

    // The truth of the scene, with the window shares measured on the unshifted render.
    const Truth& truth() const { return truth_; }
    const Pattern& pattern() const { return pattern_; }
    const Camera& camera() const { return camera_; }

    // One raw camera frame: 8-bit grey (all three bytes equal) at a shutter index and gain,
    // the sample shifted by (dx, dy) pixels; frameIndex chooses the noise of the frame.
    Plane frame(int shutter, int gain, double dx = 0, double dy = 0, uint64_t frameIndex = 0);
    // A frame of the bare substrate (the camera's view when a zero image is taken).
    Plane zeroFrame(int shutter, int gain, uint64_t frameIndex = 0);

    // Frames of an exposure series over the shutter indexes first..last at one gain; frame k is
    // shifted by k · (motionX, motionY) pixels.
    std::vector<Plane> series(int first, int last, int gain, double motionX = 0,
                              double motionY = 0);
    std::vector<Plane> zeroSeries(int first, int last, int gain);

    // A live frame with the sample moved by whole pixels (sx, sy), cut from a reflectance rendered
    // once with a margin (shifts beyond it are held at the margin); out keeps its storage when
    // its size is right. blank renders the bare substrate.
    void shiftedFrame(Plane& out, int shutter, int gain, int sx, int sy, uint64_t frameIndex,
                      bool blank = false);
    static constexpr int MotionMargin = 48;

    // Reflectance of the sample at the given shift (cached).
    const Field& reflectance(double dx = 0, double dy = 0);

private:
    Plane expose(const Field* refl, int shutter, int gain, uint64_t stream);

    Pattern pattern_;
    Camera camera_;
    Truth truth_;
    Field light_;
    Field refl_;
    Field margin_;
    bool haveMargin_ = false;
    double rdx_ = 0, rdy_ = 0;
    bool haveRefl_ = false;
};

// One raw frame of the simulated camera for a scene, a shutter index, a gain and a shift of the
// sample (motion), rendered from scratch; frameIndex chooses the noise.
Plane renderRawFrame(const Scene& scene, const Camera& camera, int shutter, int gain, double dx = 0,
                     double dy = 0, uint64_t frameIndex = 0);

// The capture's combination of a series whose first frame was taken at shutter index first
// (KombinierenBR): the exposure-normalised mean of the frames as raw working values, with the
// robust maximum and minimum in row 0 and the raw content marker. align first finds the shift of
// every frame as the capture does (OverlayImgs). A single frame is returned as it is, with a
// maximum of 0, as the capture would. avg receives the mean working value when given.
Plane combineSeries(const std::vector<Plane>& frames, int first, uint32_t* avg = nullptr,
                    bool align = false);

// Robust maximum and minimum of a raw working plane as stored in its row 0.
uint32_t rawMax(const Plane& raw);
uint32_t rawMin(const Plane& raw);

// Zero correction: round(10000 · v / z) where the zero value z > 0, else 0; content marker
// corrected.
Plane zeroCorrect(const Plane& raw, const Plane& zero);

// Corrected plane of an ideal camera: 10000 · reflectance plus Gaussian noise whose standard
// deviation is noisePercent % of the substrate level. Quick: no exposure series is simulated.
Plane renderCorrected(FrameRenderer& renderer, double noisePercent);

// 8-bit picture of a corrected plane with a display pair: grey = round(m · v / 10000 + c),
// limited to 0..255, in all three bytes.
Plane displayPlane(const Plane& corrected, double m, double c);

} // namespace taviron::synth
