#pragma once
// The simulated camera: a scene of known truth rendered by the image generator, exposed at the
// set shutter and gain with the generator's noise, mirrored and flipped as asked, optionally
// moving. It streams on its own thread like a real device, paced at the frame rate or unpaced
// (a frame as soon as one is wanted), and can play the faults a real camera has: a dropped or
// corrupt frame, a stall, an unplug.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera/frame_source.h"
#include "synth/synth_render.h"

namespace taviron::camera {

// The scenes' renderers, shared by the simulated cameras of one device list: building one
// renders the sample with its motion margin, which takes a while. A renderer serves one frame at
// a time.
struct SharedRenderer {
    std::mutex m;
    std::unique_ptr<synth::FrameRenderer> r;
};
class SimRenderers {
public:
    std::shared_ptr<SharedRenderer> get(const std::string& scene, bool noise);

private:
    std::mutex lock_;
    std::map<std::pair<std::string, bool>, std::shared_ptr<SharedRenderer>> cache_;
};

constexpr const char* SimulatedCameraName = "Simulated camera";

// Scenes the simulated camera can show: the sample set's scenes, then "Blank".
std::vector<std::string> simSceneNames();

class SimulatedSource : public FrameSource {
public:
    explicit SimulatedSource(std::string name = SimulatedCameraName,
                             std::shared_ptr<SimRenderers> renderers = nullptr);
    ~SimulatedSource() override;

    std::string name() const override { return name_; }
    bool simulated() const override { return true; }
    std::vector<VideoMode> modes() const override;
    int modeIndex() const override { return 0; }
    bool setMode(int index, std::string& error) override;
    Controls controls() const override;
    void setShutterGain(int shutter, int gain) override;
    void setOrientation(bool mirror, bool flip) override;
    void setFrameRate(double fps) override;
    void resetControls() override;
    uint16_t model() const override { return 0; }
    bool start(FrameSink* sink, std::string& error) override;
    void stop() override;
    bool streaming() const override { return streaming_; }
    void poke() override;

    // --- simulation settings (any thread)
    // Scene by name (simSceneNames); false for an unknown name. Takes effect at the next frame.
    bool setScene(const std::string& name);
    std::string scene() const;
    void setMoving(bool on);
    // Paced: frames at the frame rate (interval at least the exposure). Unpaced: a frame as
    // soon as the sink wants one.
    void setPaced(bool on);
    // Frames between a control change and the first frame taken with it (0: the next one).
    void setLatency(int frames);
    void setNoise(bool on);

    // --- test faults (frame numbers count from 1 after each start; 0 = off)
    void dropFrame(uint64_t n);
    void corruptFrame(uint64_t n);
    void stallAfter(uint64_t n);
    void unplug();
    void replug();
    bool plugged() const { return plugged_; }

private:
    struct Settings {
        int shutter = 14, gain = 80;
        bool mirror = false, flip = false;
    };
    void run();
    bool renderInto(const Settings& s, uint64_t seq, int sx, int sy);

    std::string name_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;
    FrameSink* sink_ = nullptr;
    std::atomic<bool> streaming_{false}, stopReq_{false}, plugged_{true}, unplugReq_{false};
    bool poked_ = false;

    // guarded by m_
    Settings current_, pending_;
    int latency_ = 0, countdown_ = 0;
    bool changePending_ = false;
    double fps_ = 15;
    bool paced_ = true, moving_ = false, noise_ = true;
    std::string scene_;
    bool sceneChanged_ = true;
    uint64_t dropAt_ = 0, corruptAt_ = 0, stallAfter_ = 0;

    // capture thread only
    std::shared_ptr<SimRenderers> renderers_;
    std::shared_ptr<SharedRenderer> renderer_;
    bool blank_ = false;
    Plane frame_;
};

} // namespace taviron::camera
