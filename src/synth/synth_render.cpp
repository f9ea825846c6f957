/*
 * Renders synthetic camera frames of a pattern scene and the working images derived from them. The
 * pattern's dark share per pixel is shaded into a reflectance field (grain, sample dust, blur),
 * multiplied by an illumination field (vignetting, sensor dust), scaled by the exposure of a
 * shutter step and gain, and given read and shot noise before being quantised to grey pixels.
 * FrameRenderer caches the reflectance at its last shift and, for integer motion, a margin-padded
 * reflectance from which shifted frames are cut without re-rendering. The remaining functions
 * combine frame series, divide by a zero frame, and map working values (10000 meaning reflectance
 * 1) to display grey.
 */
#include "synth/synth_render.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "imaging/combine.h"
#include "synth/synth_random.h"

namespace taviron::synth {

namespace {

// Each tag selects an independent noise stream; frame streams are tag × 1000003 + frame index, so
// frame and zero streams stay apart for indices below 1000003.
constexpr uint64_t TagFrameNoise = 11, TagZeroNoise = 12, TagSensorDust = 13, TagIdealNoise = 14;
constexpr uint32_t MaxWorkingValue = 16777215;

// NaN and non-positive values give 0, values at or above the largest 24-bit number saturate, and
// everything else is rounded to the nearest integer.
uint32_t clampWorking(double v) {
    if (!(v > 0)) return 0;
    if (v >= MaxWorkingValue) return MaxWorkingValue;
    return uint32_t(std::nearbyint(v));
}

// Pixels are three bytes wide, and grey is written as three equal channels.
void setGreyRow(uint8_t* row, int x, uint8_t g) {
    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = g;
}

} // namespace

// Gain 80 is unit gain, and a negative gain yields only the black level. For example, illumination
// 200, light 1, reflectance 0.5, time 1 and gain 80 give 100 plus the black level.
double exposureValue(const Camera& cam, double reflectance, double light, int shutter, int gain) {
    shutter = std::clamp(shutter, 0, ShutterCount - 1);
    const double time = 1000.0 / ShutterBrightness[size_t(shutter)]; // relative to 1/1000 s
    return cam.illumination * light * reflectance * time * std::max(gain, 0) / 80.0 +
           cam.blackLevel;
}

// --- fields ----------------------------------------------------------------------------------

Field renderCoverage(const Pattern& pattern, double dx, double dy) {
    // Each pixel gets the pattern's dark share, with the sample shifted by (dx, dy).
    Field f;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.at(x, y) = float(pattern.coverage(x, y, dx, dy));
    return f;
}

// Separable blur that returns at once for a zero, negative or NaN sigma. The kernel spans
// ±ceil(3σ) taps (at least 1), so σ = 0.5 gives 5 taps. Its weights are normalised to sum 1, so
// flat areas keep their value, and samples beyond an edge repeat the edge pixel.
void gaussianBlur(Field& f, double sigma) {
    if (!(sigma > 0)) return;
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> k(static_cast<size_t>(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (auto& w : k)
        w /= sum;
    const int W = f.width, H = f.height;
    std::vector<float> tmp(f.v.size());
    // Rows.
    for (int y = 0; y < H; ++y) {
        const float* src = &f.v[size_t(y) * W];
        float* dst = &tmp[size_t(y) * W];
        for (int x = 0; x < W; ++x) {
            double s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[size_t(i + r)] * src[std::clamp(x + i, 0, W - 1)];
            dst[x] = float(s);
        }
    }
    // Columns, a whole row at a time so the memory is walked in order.
    std::vector<double> acc(static_cast<size_t>(W));
    // This is the column pass, reading the row-blurred copy and writing back into f.
    for (int y = 0; y < H; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int i = -r; i <= r; ++i) {
            const float* src = &tmp[size_t(std::clamp(y + i, 0, H - 1)) * W];
            const double w = k[size_t(i + r)];
            for (int x = 0; x < W; ++x)
                acc[size_t(x)] += w * src[x];
        }
        float* dst = &f.v[size_t(y) * W];
        for (int x = 0; x < W; ++x)
            dst[x] = float(acc[size_t(x)]);
    }
}

namespace {
// Reflectance from the dark share of every pixel (in place).
Field shade(const Pattern& pattern, Field f, double dx, double dy) {
    // Reflectance moves linearly from light at coverage 0 to dark at coverage 1. With light 0.9,
    // dark 0.1 and coverage 0.25, the result is 0.7.
    const double dark = pattern.darkReflectance(), light = pattern.lightReflectance();
    const double grain = pattern.scene().material.grain;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            double r = light + (dark - light) * f.at(x, y);
            // Grain is sampled at the sample point under the pixel centre, so the texture moves
            // with the sample.
            if (grain > 0) r *= 1 + grain * pattern.grain(x + 0.5 - dx, y + 0.5 - dy);
            f.at(x, y) = float(r);
        }
    // Dust on the sample moves with it; its edge is soft over about two pixels.
    for (const Speck& s : pattern.truth().dust) {
        // The profile below is 1 inside radius − 1 and falls to 0 at radius + 1. At d = radius it
        // is 0.5, so the pixel is dimmed by half the opacity.
        const double cx = s.x + dx, cy = s.y + dy, reach = s.radius + 1;
        const int x0 = std::max(0, int(std::floor(cx - reach))),
                  x1 = std::min(f.width - 1, int(std::ceil(cx + reach)));
        const int y0 = std::max(0, int(std::floor(cy - reach))),
                  y1 = std::min(f.height - 1, int(std::ceil(cy + reach)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const double prof = std::clamp((reach - d) / 2, 0.0, 1.0);
                f.at(x, y) = float(f.at(x, y) * (1 - s.opacity * prof));
            }
    }
    // Blurring after the dust softens the dust edges as well as the pattern.
    gaussianBlur(f, pattern.scene().blurSigma);
    return f;
}
} // namespace

Field renderReflectance(const Pattern& pattern, double dx, double dy) {
    return shade(pattern, renderCoverage(pattern, dx, dy), dx, dy);
}

// A negative margin is treated as 0.
Field renderReflectanceMargin(const Pattern& pattern, int margin) {
    margin = std::max(margin, 0);
    Field f(SynthWidth + 2 * margin, SynthHeight + 2 * margin);
    // Field pixel (x, y) shows the sample point of image pixel (x - margin, y - margin).
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.at(x, y) = float(pattern.coverage(x, y, margin, margin));
    // Shading uses the same shift as the coverage, so grain and dust line up with the pattern.
    return shade(pattern, std::move(f), margin, margin);
}

Field renderIllumination(const Camera& cam) {
    Field f;
    // rc2 is the squared half diagonal, so brightness falls quadratically from the centre to about
    // 1 − vignetting at the corners.
    const double cx = 0.5 * f.width, cy = 0.5 * f.height;
    const double rc2 = cx * cx + cy * cy;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const double ddx = x + 0.5 - cx, ddy = y + 0.5 - cy;
            f.at(x, y) = float(1 - cam.vignetting * (ddx * ddx + ddy * ddy) / rc2);
        }
    // Dust on the sensor is out of focus: large, faint and soft.
    Rng rng(streamSeed(cam.seed, TagSensorDust));
    for (int k = 0; k < cam.sensorDust; ++k) {
        const double sx = rng.uniform(0, f.width), sy = rng.uniform(0, f.height);
        const double r = rng.uniform(8, 25), op = rng.uniform(0.1, 0.3);
        for (int y = std::max(0, int(sy - r)); y <= std::min(f.height - 1, int(sy + r)); ++y)
            for (int x = std::max(0, int(sx - r)); x <= std::min(f.width - 1, int(sx + r)); ++x) {
                const double q = (std::pow(x + 0.5 - sx, 2) + std::pow(y + 0.5 - sy, 2)) / (r * r);
                // Here q is the squared distance relative to the radius, so dimming is op at the
                // centre and fades to nothing at the rim.
                if (q < 1) f.at(x, y) = float(f.at(x, y) * (1 - op * (1 - q)));
            }
    }
    return f;
}

// --- frames ----------------------------------------------------------------------------------

FrameRenderer::FrameRenderer(const Scene& scene, const Camera& camera)
    : pattern_(scene), camera_(camera), truth_(pattern_.truth()),
      light_(renderIllumination(camera)) {
    // Shares over the window, measured on the coverage itself (before blur and dust).
    Field cov = renderCoverage(pattern_);
    double sum = 0;
    for (float c : cov.v)
        sum += c;
    // This is the mean coverage as a percentage, so 0 means no dark pixel in the window.
    const double dark = 100 * sum / double(cov.v.size());
    truth_.windowDarkShare = dark;
    truth_.windowDotArea = truth_.inkDark ? dark : 100 - dark;
    // For these kinds, the dot area follows whether the elements are dark, not whether the ink is.
    if (scene.kind == PatternKind::MicroCells || scene.kind == PatternKind::Multibeam)
        truth_.windowDotArea = truth_.elementsDark ? dark : 100 - dark;
    // The coverage field is reused, shaded at zero shift, and kept as the cached reflectance.
    refl_ = shade(pattern_, std::move(cov), 0, 0);
    haveRefl_ = true;
}

// This is a one-entry cache keyed on the exact shift. Any other shift re-renders the whole field
// into the same member, so a reference from an earlier call then shows the new field.
const Field& FrameRenderer::reflectance(double dx, double dy) {
    if (!haveRefl_ || dx != rdx_ || dy != rdy_) {
        refl_ = renderReflectance(pattern_, dx, dy);
        rdx_ = dx;
        rdy_ = dy;
        haveRefl_ = true;
    }
    return refl_;
}

Plane FrameRenderer::expose(const Field* refl, int shutter, int gain, uint64_t stream) {
    Plane p(SynthWidth, SynthHeight);
    // base is the signal of reflectance 1 under full light, without the black level.
    const double base = exposureValue(camera_, 1.0, 1.0, shutter, gain) - camera_.blackLevel;
    const double read = camera_.readNoise * std::max(gain, 0) / 80.0;
    for (int y = 0; y < SynthHeight; ++y) {
        // One noise stream per row keeps frames identical however the rows are visited.
        Rng rng(streamSeed(camera_.seed, stream, uint64_t(y)));
        uint8_t* row = p.row(y);
        for (int x = 0; x < SynthWidth; ++x) {
            // With no reflectance, the sample counts as a uniform white field, as zero frames
            // need.
            const double signal = base * light_.at(x, y) * (refl ? refl->at(x, y) : 1.0f);
            double v = signal + camera_.blackLevel;
            if (read > 0) v += read * rng.fastNormal();
            if (camera_.shotNoise > 0)
                v += camera_.shotNoise * std::sqrt(std::max(signal, 0.0)) * rng.fastNormal();
            setGreyRow(row, x, uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)));
        }
    }
    return p;
}

Plane FrameRenderer::frame(int shutter, int gain, double dx, double dy, uint64_t frameIndex) {
    return expose(&reflectance(dx, dy), shutter, gain, TagFrameNoise * 1000003 + frameIndex);
}

// The margin field is rendered once, on the first non-blank call. A blank frame uses reflectance 1
// and never needs it.
void FrameRenderer::shiftedFrame(Plane& out, int shutter, int gain, int sx, int sy,
                                 uint64_t frameIndex, bool blank) {
    const int m = MotionMargin;
    if (!blank && !haveMargin_) {
        margin_ = renderReflectanceMargin(pattern_, m);
        haveMargin_ = true;
    }
    // Shifts are clamped to the margin so the cut-out window stays inside the margin field.
    sx = std::clamp(sx, -m, m);
    sy = std::clamp(sy, -m, m);
    if (out.width() != SynthWidth || out.height() != SynthHeight)
        out.resize(SynthWidth, SynthHeight);
    const double base = exposureValue(camera_, 1.0, 1.0, shutter, gain) - camera_.blackLevel;
    const double read = camera_.readNoise * std::max(gain, 0) / 80.0;
    const double read2 = read * read, shot2 = camera_.shotNoise * camera_.shotNoise;
    const bool noisy = read2 > 0 || shot2 > 0;
    const uint64_t stream = TagFrameNoise * 1000003 + frameIndex;
    for (int y = 0; y < SynthHeight; ++y) {
        Rng rng(streamSeed(camera_.seed, stream, uint64_t(y)));
        const float* light = &light_.v[size_t(y) * SynthWidth];
        const float* refl =
            blank ? nullptr : &margin_.v[size_t(y + m - sy) * margin_.width + size_t(m - sx)];
        uint8_t* row = out.row(y);
        for (int x = 0; x < SynthWidth; ++x) {
            const double signal = base * light[x] * (refl ? refl[x] : 1.0f);
            double v = signal + camera_.blackLevel;
            // Read and shot noise drawn as one normal of their summed variance (one draw per
            // pixel keeps a live frame quick).
            if (noisy) v += std::sqrt(read2 + shot2 * std::max(signal, 0.0)) * rng.fastNormal();
            // v is clamped first, then 0.5 is added and the result truncated, so halves round up.
            setGreyRow(row, x, uint8_t(std::clamp(v, 0.0, 255.0) + 0.5)); // rounded
        }
    }
}

// A zero frame is an exposure of a white field with its own noise streams.
Plane FrameRenderer::zeroFrame(int shutter, int gain, uint64_t frameIndex) {
    return expose(nullptr, shutter, gain, TagZeroNoise * 1000003 + frameIndex);
}

std::vector<Plane> FrameRenderer::series(int first, int last, int gain, double motionX,
                                         double motionY) {
    std::vector<Plane> out;
    // One frame is made per shutter step from first to last, and the result is empty when last <
    // first. Frame k is shifted by k times the motion and uses noise index k.
    for (int s = first; s <= last; ++s) {
        const int k = s - first;
        out.push_back(frame(s, gain, k * motionX, k * motionY, uint64_t(k)));
    }
    return out;
}

std::vector<Plane> FrameRenderer::zeroSeries(int first, int last, int gain) {
    std::vector<Plane> out;
    for (int s = first; s <= last; ++s)
        out.push_back(zeroFrame(s, gain, uint64_t(s - first)));
    return out;
}

Plane renderRawFrame(const Scene& scene, const Camera& camera, int shutter, int gain, double dx,
                     double dy, uint64_t frameIndex) {
    // Each call builds a fresh renderer, so coverage, shading and illumination are all rendered
    // again.
    FrameRenderer r(scene, camera);
    return r.frame(shutter, gain, dx, dy, frameIndex);
}

// --- combination and correction --------------------------------------------------------------

Plane combineSeries(const std::vector<Plane>& frames, int first, uint32_t* avg, bool align) {
    Plane out;
    const int n = int(frames.size());
    std::vector<TPoint> shifts(frames.size());
    if (align) OverlayImgs(frames, shifts, 128, 2, n);
    uint32_t a = 0, mn = 0, mx = 0;
    // The first shutter step is clamped into the shutter table before combining.
    KombinierenBR(out, frames, a, mn, mx, shifts, 2, n, std::clamp(first, 0, ShutterCount - 1), 0);
    // An empty combination result is replaced by a plane of image size.
    if (out.empty()) out.resize(SynthWidth, SynthHeight);
    setContentMarker(out, CM_RAW);
    if (avg) *avg = a;
    return out;
}

uint32_t rawMax(const Plane& raw) {
    return raw.value(0, 0);
}
uint32_t rawMin(const Plane& raw) {
    return raw.value(1, 0);
}

// Each pixel is raw divided by zero and scaled by 10000, so raw 60 over zero 200 gives 3000. A
// zero-frame value of 0 gives 0, and zero must be at least as large as raw.
Plane zeroCorrect(const Plane& raw, const Plane& zero) {
    Plane out(raw.width(), raw.height());
    for (int y = 0; y < raw.height(); ++y)
        for (int x = 0; x < raw.width(); ++x) {
            const double z = zero.value(x, y);
            out.setValue(x, y, z > 0 ? clampWorking(10000.0 * raw.value(x, y) / z) : 0);
        }
    setContentMarker(out, CM_CORRECTED);
    return out;
}

Plane renderCorrected(FrameRenderer& renderer, double noisePercent) {
    const Field& refl = renderer.reflectance();
    Plane out(SynthWidth, SynthHeight);
    // Sigma is given in percent of the 10000 scale, so noisePercent 1 gives a deviation of 100
    // working units.
    const double sigma = 100.0 * std::max(noisePercent, 0.0);
    for (int y = 0; y < SynthHeight; ++y) {
        // A separate tag keeps this noise independent of the frame and zero noise.
        Rng rng(streamSeed(renderer.camera().seed, TagIdealNoise, uint64_t(y)));
        uint8_t* row = out.row(y);
        for (int x = 0; x < SynthWidth; ++x) {
            double v = 10000.0 * refl.at(x, y);
            if (sigma > 0) v += sigma * rng.fastNormal();
            Set16BitValue(row, x, clampWorking(v));
        }
    }
    setContentMarker(out, CM_CORRECTED);
    return out;
}

Plane displayPlane(const Plane& corrected, double m, double c) {
    Plane out(corrected.width(), corrected.height());
    for (int y = 0; y < corrected.height(); ++y) {
        const uint8_t* src = corrected.row(y);
        uint8_t* dst = out.row(y);
        for (int x = 0; x < corrected.width(); ++x) {
            // Working values are mapped linearly. With m = 200 and c = 20, a value of 5000 gives
            // grey 120 before rounding and clamping to 0..255.
            const double g = m * Get16BitValue(src, x) / 10000.0 + c;
            setGreyRow(dst, x, uint8_t(std::clamp(std::nearbyint(g), 0.0, 255.0)));
        }
    }
    return out;
}

} // namespace taviron::synth
