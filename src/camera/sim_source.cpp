/*
 * Implements the simulated camera. Each SimulatedSource runs a capture thread in run() that waits
 * for a frame time or a wanted frame, applies queued control changes after a set latency in
 * frames, renders the chosen synthetic scene and hands it to the sink. SimRenderers shares
 * renderers between sources, keyed by scene and noise, so each is built once. Setters and test
 * hooks (drop, corrupt, stall, unplug) write state under m_, which the thread reads once per
 * frame, and cv_ wakes the thread for stop, unplug and poke. start joins a thread that ended by
 * itself before it launches a new one.
 */
#include "camera/sim_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "camera/shutter.h"
#include "synth/synth_render.h"
#include "synth/synth_samples.h"

namespace taviron::camera {

namespace {
constexpr const char* BlankScene = "Blank";
using Clock = std::chrono::steady_clock;

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}
} // namespace

// Takes two locks in turn. The cache lock only finds or creates the slot, and the slot's own mutex
// guards the slow setup, so building one scene does not block lookups of other scenes.
std::shared_ptr<SharedRenderer> SimRenderers::get(const std::string& scene, bool noise) {
    std::shared_ptr<SharedRenderer> sr;
    {
        std::lock_guard l(lock_);
        auto& slot = cache_[{scene, noise}];
        if (!slot) slot = std::make_shared<SharedRenderer>();
        sr = slot;
    }
    std::lock_guard l(sr->m);
    if (!sr->r) {
        synth::Scene sc;
        // An unknown name leaves a default Scene; a name listed twice takes its last match.
        for (const synth::SampleSpec& spec : synth::sampleSet())
            if (spec.name == scene) sc = spec.scene;
        // A live picture needs no exact edge shares: fewer samples per edge pixel.
        sc.supersampling = std::min(sc.supersampling, 3);
        synth::Camera cam = synth::sampleCamera();
        // Turning noise off zeroes both the read noise and the shot noise of the sample camera.
        if (!noise) cam.readNoise = cam.shotNoise = 0;
        sr->r = std::make_unique<synth::FrameRenderer>(sc, cam);
        if (scene != BlankScene) {
            Plane warm; // renders the motion margin now, once for every camera
            sr->r->shiftedFrame(warm, 14, 80, 0, 0, 0);
        }
    }
    return sr;
}

std::vector<std::string> simSceneNames() {
    std::vector<std::string> n;
    for (const synth::SampleSpec& s : synth::sampleSet())
        n.push_back(s.name);
    n.push_back(BlankScene);
    return n;
}

SimulatedSource::SimulatedSource(std::string name, std::shared_ptr<SimRenderers> renderers)
    : name_(std::move(name)),
      renderers_(renderers ? std::move(renderers) : std::make_shared<SimRenderers>()) {
    const auto names = simSceneNames();
    // Starts on the first listed sample; the list is never empty because Blank is always appended.
    scene_ = names.front();
}

SimulatedSource::~SimulatedSource() {
    stop();
}

std::vector<VideoMode> SimulatedSource::modes() const {
    VideoMode m;
    // Packs the characters low byte first, the order in which fourccText reads them back.
    m.fourcc = uint32_t('B') | uint32_t('G') << 8 | uint32_t('R') << 16 | uint32_t('3') << 24;
    m.width = FrameWidth;
    m.height = FrameHeight;
    m.bitCount = 24;
    std::lock_guard l(m_);
    m.frameRate = fps_;
    m.minFrameRate = 1;
    m.maxFrameRate = 50;
    return {m};
}

bool SimulatedSource::setMode(int index, std::string& error) {
    if (index == 0) return true;
    error = "The simulated camera has one format only.";
    return false;
}

Controls SimulatedSource::controls() const {
    Controls c;
    // The default exposure is the 100 µs value of shutter index 14.
    c.exposure = {true, 2, 5000, shutterExposure100us(14)};
    c.gain = {true, 0, 255, 80};
    c.hflip = c.vflip = true;
    return c;
}

void SimulatedSource::setShutterGain(int shutter, int gain) {
    std::lock_guard l(m_);
    pending_.shutter = clampShutter(shutter);
    pending_.gain = clampGain(gain);
    changePending_ = true;
    // Each change restarts the countdown, so a burst of changes takes effect together, latency_
    // frames after the last of them.
    countdown_ = latency_;
}

void SimulatedSource::setOrientation(bool mirror, bool flip) {
    std::lock_guard l(m_);
    pending_.mirror = mirror;
    pending_.flip = flip;
    changePending_ = true;
    countdown_ = latency_;
}

void SimulatedSource::setFrameRate(double fps) {
    std::lock_guard l(m_);
    // Zero and negative rates are ignored; run() also puts a floor of 0.1 under the rate before
    // dividing.
    if (fps > 0) fps_ = fps;
}

void SimulatedSource::resetControls() {
    std::lock_guard l(m_);
    pending_ = Settings{};
    changePending_ = true;
    countdown_ = latency_;
}

bool SimulatedSource::setScene(const std::string& name) {
    const auto names = simSceneNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    std::lock_guard l(m_);
    // Only an actual change marks a rebuild, which renderInto picks up on the next frame.
    if (scene_ != name) sceneChanged_ = true;
    scene_ = name;
    return true;
}

std::string SimulatedSource::scene() const {
    std::lock_guard l(m_);
    return scene_;
}

void SimulatedSource::setMoving(bool on) {
    std::lock_guard l(m_);
    moving_ = on;
}
void SimulatedSource::setPaced(bool on) {
    std::lock_guard l(m_);
    paced_ = on;
}
void SimulatedSource::setLatency(int frames) {
    std::lock_guard l(m_);
    latency_ = std::max(0, frames);
}
void SimulatedSource::setNoise(bool on) {
    std::lock_guard l(m_);
    if (noise_ != on) sceneChanged_ = true;
    noise_ = on;
}
void SimulatedSource::dropFrame(uint64_t n) {
    std::lock_guard l(m_);
    dropAt_ = n;
}
void SimulatedSource::corruptFrame(uint64_t n) {
    std::lock_guard l(m_);
    corruptAt_ = n;
}
void SimulatedSource::stallAfter(uint64_t n) {
    std::lock_guard l(m_);
    stallAfter_ = n;
}

void SimulatedSource::unplug() {
    plugged_ = false;
    {
        std::lock_guard l(m_);
        // The flag lets run() end the stream with DeviceLost; with plugged_ cleared, later starts
        // fail until replug.
        unplugReq_ = true;
    }
    cv_.notify_all();
}

void SimulatedSource::replug() {
    // Joins the thread once the stream has ended, so the finished thread from an unplug does not
    // linger until the next start.
    if (!streaming_ && thread_.joinable()) thread_.join();
    plugged_ = true;
}

void SimulatedSource::poke() {
    {
        std::lock_guard l(m_);
        poked_ = true;
    }
    cv_.notify_all();
}

bool SimulatedSource::start(FrameSink* sink, std::string& error) {
    if (streaming_) return true;
    if (!plugged_) {
        error = name_ + " is not connected.";
        return false;
    }
    if (thread_.joinable()) thread_.join(); // a stream that ended by itself
    sink_ = sink;
    stopReq_ = false;
    unplugReq_ = false;
    // Set before the thread starts, so streaming() reports true at once; run() clears it when it
    // leaves.
    streaming_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void SimulatedSource::stop() {
    {
        std::lock_guard l(m_);
        stopReq_ = true;
    }
    cv_.notify_all();
    // After the join no sink call can follow; the notify above wakes the thread so that it sees
    // stopReq_.
    if (thread_.joinable()) thread_.join();
    streaming_ = false;
}

bool SimulatedSource::renderInto(const Settings& s, uint64_t seq, int sx, int sy) {
    bool rebuild, noise;
    std::string scene;
    {
        std::lock_guard l(m_);
        // Copies the shared fields under m_ and renders outside that lock, so setters never wait
        // on a render; the renderer's own mutex orders sources that share it.
        rebuild = sceneChanged_ || !renderer_;
        sceneChanged_ = false;
        scene = scene_;
        noise = noise_;
    }
    if (rebuild) {
        blank_ = scene == BlankScene;
        renderer_ = renderers_->get(scene, noise);
    }
    std::lock_guard l(renderer_->m);
    renderer_->r->shiftedFrame(frame_, s.shutter, s.gain, sx, sy, seq, blank_);
    return true;
}

void SimulatedSource::run() {
    uint64_t seq = 0;
    Clock::time_point next = Clock::now();
    for (;;) {
        Settings s;
        bool settled = true, moving, drop, corrupt, stall;
        {
            std::unique_lock l(m_);
            // Wait for the next frame time (paced) or for a wanted frame (unpaced).
            for (;;) {
                if (stopReq_ || unplugReq_) break;
                // Once frame stallAfter_ has gone out, the loop waits only for a notify and then
                // re-checks stop and unplug, so no further frames come.
                const bool stalled = stallAfter_ > 0 && seq >= stallAfter_;
                if (stalled) {
                    cv_.wait(l);
                    continue;
                }
                if (paced_) {
                    // A timeout means the frame time has come; a notify only re-runs the checks,
                    // so poke does not speed up a paced stream.
                    if (cv_.wait_until(l, next) == std::cv_status::timeout) break;
                } else {
                    // Only a wanted frame is taken: a frame rendered on a leftover poke would be
                    // taken by the next request with the exposure of before it.
                    if (sink_ && sink_->wantsFrame()) break;
                    poked_ = false;
                    cv_.wait_for(l, std::chrono::milliseconds(20));
                }
            }
            if (stopReq_) break;
            if (unplugReq_) {
                unplugReq_ = false;
                // Sends the fault without m_ held, so the sink may call the source's setters.
                l.unlock();
                sink_->fault(SourceFault::DeviceLost, name_ + " was unplugged.");
                break;
            }
            poked_ = false;
            // Control changes reach the sensor after the latency in frames.
            if (changePending_) {
                // With latency 2, the two frames after a change keep the old settings and are
                // marked unsettled, and the third frame uses the new ones.
                if (countdown_ > 0) {
                    --countdown_;
                    settled = false;
                } else {
                    current_ = pending_;
                    changePending_ = false;
                }
            }
            s = current_;
            moving = moving_;
            ++seq;
            drop = seq == dropAt_;
            corrupt = seq == corruptAt_;
            stall = stallAfter_ > 0 && seq > stallAfter_;
            // The interval is the longer of 1/fps and the exposure: at 15 fps with a 1/2 s
            // shutter, frames come every 0.5 s.
            const double interval = std::max(1.0 / std::max(fps_, 0.1), shutterSeconds(s.shutter));
            // The schedule can fall at most one second behind, so after a slow render at most
            // about a second's worth of frames comes at once.
            next = std::max(next + std::chrono::microseconds(int64_t(interval * 1e6)),
                            Clock::now() - std::chrono::seconds(1));
        }
        if (stall) continue;
        if (drop) {
            sink_->fault(SourceFault::Dropped, "frame " + std::to_string(seq) + " dropped");
            continue;
        }
        if (corrupt) {
            sink_->fault(SourceFault::BadFrame, "frame " + std::to_string(seq) + " is corrupt");
            continue;
        }
        // A slow wander over the sample, as a hand-held microscope moves.
        const int sx = moving ? int(std::lround(30 * std::sin(0.21 * double(seq)))) : 0;
        const int sy = moving ? int(std::lround(20 * std::cos(0.17 * double(seq)))) : 0;
        renderInto(s, seq, sx, sy);
        // The rendered frame is already 1280 x 1024, so the window starts at 0, 0, and mirror and
        // flip are left to copyFrame in the sink.
        FrameView v{frame_.data(), frame_.stride(), FrameWidth, FrameHeight, 0, 0,
                    s.mirror,      s.flip};
        FrameInfo info{seq, nowUs(), s.shutter, s.gain, settled};
        sink_->frame(v, info);
    }
    // Also reached after unplug, so streaming() turns false by itself; start or replug then joins
    // the finished thread.
    streaming_ = false;
}

} // namespace taviron::camera
