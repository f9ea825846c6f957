// The capture sequence on a fake camera: the countdown, the stored frames and their shutters,
// the log, refusals, bad frames and stalls.

#include <gtest/gtest.h>

#include <deque>

#include "camera/capture_sequence.h"

using namespace taviron;
using namespace taviron::camera;

namespace {

// Delivers one frame per arm; each frame is filled with the shutter index it was exposed at.
class FakeCamera : public SequenceCamera {
public:
    // Each shutter the sequence sets is recorded, so the countdown test can check that none goes
    // past the end of the range.
    void setShutterGain(int s, int g) override {
        shutter = s;
        gain = g;
        shutterSets.push_back(s);
    }
    // Counts each arm and flags one pending frame for run(); the return value follows live, so a
    // camera that is not previewing refuses the arm.
    bool captureFrame() override {
        ++arms;
        armed = true;
        return live;
    }
    bool previewing() const override { return live; }
    void clearLog() override { lines.clear(); }
    void log(const std::string& l) override { lines.push_back(l); }
    void progress(int p) override { progressPos = p; }
    void progressColour(uint32_t c) override { colour = c; }

    // Runs the handshake until nothing is armed; returns the frames delivered. Frames listed in
    // `bad` (1-based) arrive with the wrong size; `lagging` ones carry the previous shutter.
    int run(CaptureSequence& seq, int limit = 1000) {
        int n = 0;
        // Holds the shutter in effect when the previous frame was made; with latency on, the next
        // frame reports this value instead of the one the handler has set since.
        int exposed = shutter;
        // The loop ends as soon as a delivered frame leaves the camera unarmed, which happens when
        // the sequence did not call captureFrame again from its handler; limit stops the loop even
        // if the sequence keeps arming.
        while (armed && n < limit) {
            // Cleared before the hand-over, so only an arm made inside gCapBitmapGrabbed keeps the
            // loop going.
            armed = false;
            ++n;
            Plane f;
            const bool isBad = std::find(bad.begin(), bad.end(), n) != bad.end();
            if (isBad)
                f.resize(640, 480);
            else
                f.resize(FrameWidth, FrameHeight);
            // With latency, a frame delivered after setShutterGain(2, ...) still carries the old
            // shutter, say 1, and settled below becomes false; without latency s is the current
            // shutter and every frame is settled.
            const int s = latency ? exposed : shutter;
            // Every byte equals the shutter index, which is how runSequence reads the stored
            // shutter back from pixel (0, 0, 0).
            f.fill(uint8_t(s));
            FrameInfo info;
            info.shutter = s;
            info.gain = gain;
            info.settled = s == shutter;
            exposed = shutter;
            seq.gCapBitmapGrabbed(f, info);
        }
        return n;
    }

    bool live = true, armed = false, latency = false;
    int shutter = 0, gain = 0, arms = 0, progressPos = -1;
    uint32_t colour = 0;
    std::vector<int> shutterSets, bad;
    std::vector<std::string> lines;
};

struct SeqRun {
    int frames = 0;
    std::vector<int> storedShutters;
    std::vector<std::string> lines;
    int completions = 0;
};

// Starts one sequence at gain 80, drives it to the end and collects the frame count, the shutter
// of each stored buffer, the log and the number of completions; the sequence must end with
// VideoStatus 0.
SeqRun runSequence(int von, int bis, int wait, FakeCamera& cam) {
    CaptureSequence seq(cam);
    seq.GGain = 80;
    SeqRun r;
    // Capture fires when the sequence completes; the first bmpcount buffers are read then, each
    // identified by its first byte.
    seq.Capture = [&] {
        ++r.completions;
        for (int k = 0; k < seq.bmpcount; ++k)
            r.storedShutters.push_back(seq.bmpscan[k].at(0, 0, 0));
    };
    EXPECT_EQ(seq.StartCapture(von, bis, wait, 80), StartResult::Started);
    r.frames = cam.run(seq);
    r.lines = cam.lines;
    EXPECT_EQ(seq.VideoStatus, 0);
    return r;
}

std::vector<int> range(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i)
        v.push_back(i);
    return v;
}

TEST(CaptureSequence, CountdownTable) {
    // Log lines read index:shutter:gain, so the range 1 .. 18 gives 18 lines, from 0:1:80 to
    // 17:18:80.
    std::vector<std::string> long_log{"0:1:80"};
    for (int k = 1; k <= 17; ++k)
        long_log.push_back(std::to_string(k) + ":" + std::to_string(k + 1) + ":80");
    struct Case {
        int von, bis, wait;
        int frames;
        std::vector<int> stored;
        std::vector<std::string> log;
    } cases[] = {
        {1, 18, 2, 37, range(1, 18), long_log},
        {3, 4, 1, 3, {3, 4}, {"0:3:80", "1:4:80"}},
        {7, 7, 1, 1, {7}, {"0:7:80"}},
        {7, 7, 2, 3, {7}, {"0:7:80"}},
        {7, 7, 3, 4, {7}, {"0:7:80"}},
        {7, 7, 5, 1, {7}, {"0:7:80"}},
        {0, 2, 3, 10, {0, 1, 2}, {"0:0:80", "1:1:80", "2:2:80"}},
        // wait 0 or 9 from a bad configuration: treated as 1 and 5
        {3, 4, 0, 3, {3, 4}, {"0:3:80", "1:4:80"}},
        {3, 3, 9, 1, {3}, {"0:3:80"}},
    };
    for (const auto& c : cases) {
        FakeCamera cam;
        const SeqRun r = runSequence(c.von, c.bis, c.wait, cam);
        SCOPED_TRACE(std::to_string(c.von) + ".." + std::to_string(c.bis) + " wait " +
                     std::to_string(c.wait));
        EXPECT_EQ(r.frames, c.frames);
        EXPECT_EQ(r.storedShutters, c.stored);
        EXPECT_EQ(r.lines, c.log);
        EXPECT_EQ(r.completions, 1);
        EXPECT_EQ(cam.colour, ProgressSkyBlue);
        // no shutter beyond the range is ever set
        for (int s : cam.shutterSets)
            EXPECT_LE(s, c.bis);
    }
}

TEST(CaptureSequence, RefusedRequestsChangeNothing) {
    FakeCamera cam;
    CaptureSequence seq(cam);
    seq.GGain = 80;
    ASSERT_EQ(seq.StartCapture(2, 6, 2, 80), StartResult::Started);
    const int status = seq.VideoStatus;
    const auto sets = cam.shutterSets;
    const auto lines = cam.lines;
    // A second request while the first one runs is refused as Busy and must leave the status, the
    // shutters, the log and the first image index untouched.
    EXPECT_EQ(seq.StartCapture(9, 12, 2, 80), StartResult::Busy);
    EXPECT_EQ(seq.VideoStatus, status);
    EXPECT_EQ(cam.shutterSets, sets);
    EXPECT_EQ(cam.lines, lines);
    EXPECT_EQ(seq.FIRSTIMG, 2);

    FakeCamera off;
    off.live = false;
    CaptureSequence idle(off);
    // A camera that is not previewing is refused before any shutter is set or any frame is armed.
    EXPECT_EQ(idle.StartCapture(2, 6, 2, 80), StartResult::NotPreviewing);
    EXPECT_EQ(idle.VideoStatus, 0);
    EXPECT_TRUE(off.shutterSets.empty());
    EXPECT_EQ(off.arms, 0);
}

TEST(CaptureSequence, LiveViewDiscardsFirstFrameThenShowsEach) {
    FakeCamera cam;
    CaptureSequence seq(cam);
    int shown = 0;
    seq.PreviewImage = [&](const Plane&) {
        if (++shown == 3) seq.stop(); // another command ends the live view
    };
    seq.startLive();
    cam.armed = true;
    // Four frames: the first is discarded, the next three are shown, and stop() called during the
    // third showing keeps the camera from being armed again.
    EXPECT_EQ(cam.run(seq), 4);
    EXPECT_EQ(shown, 3);
    EXPECT_FALSE(cam.armed);
}

TEST(CaptureSequence, BadFramesAreSkippedAndUnsettledFramesLogged) {
    FakeCamera cam;
    cam.bad = {2, 5};
    // Frames 2 and 5 arrive at 640 x 480 and must be skipped without being stored.
    const SeqRun r = runSequence(1, 4, 2, cam);
    EXPECT_EQ(r.frames, 9 + 2); // countdown 13 .. 5 and the two bad frames
    EXPECT_EQ(r.storedShutters, range(1, 4));

    // A camera whose controls take effect one frame late: wait 2 stores frames of the old
    // exposure (and says so), wait 3 does not.
    FakeCamera lag;
    lag.latency = true;
    const SeqRun l = runSequence(1, 3, 2, lag);
    // With wait 2 and a one-frame lag, the second and third stored frames carry the shutter one
    // step behind their place in the range.
    EXPECT_EQ(l.storedShutters, (std::vector<int>{1, 1, 2}));
    EXPECT_NE(std::find(l.lines.begin(), l.lines.end(), "1: frame not settled, raise Wait"),
              l.lines.end());
    FakeCamera lag2;
    lag2.latency = true;
    const SeqRun ok = runSequence(1, 3, 3, lag2);
    EXPECT_EQ(ok.storedShutters, range(1, 3));
    for (const auto& line : ok.lines)
        EXPECT_EQ(line.find("not settled"), std::string::npos);
}

TEST(CaptureSequence, StallAbandonsOnlyASequence) {
    FakeCamera cam;
    CaptureSequence seq(cam);
    int completions = 0;
    seq.Capture = [&] { ++completions; };
    seq.startLive();
    EXPECT_FALSE(seq.stalled());
    EXPECT_EQ(seq.VideoStatus, 1);
    seq.stop();
    ASSERT_EQ(seq.StartCapture(1, 18, 2, 80), StartResult::Started);
    // Stopping after ten frames leaves the camera armed, with buffers already stored, in the
    // middle of the sequence.
    cam.run(seq, 10);
    EXPECT_GT(seq.bmpcount, 0);
    // The stall abandons the sequence: the status goes back to 0 and the progress position to 0.
    EXPECT_TRUE(seq.stalled());
    EXPECT_EQ(seq.VideoStatus, 0);
    EXPECT_EQ(cam.progressPos, 0);
    // The camera is still armed, so this delivers the late frame, which must not fire Capture.
    cam.run(seq); // a late frame is ignored
    EXPECT_EQ(completions, 0);
    // and a new capture may start
    EXPECT_EQ(seq.StartCapture(1, 2, 2, 80), StartResult::Started);
}

TEST(CaptureSequence, BuffersAreReusedAcrossCaptures) {
    FakeCamera cam;
    CaptureSequence seq(cam);
    ASSERT_EQ(seq.StartCapture(0, 18, 1, 80), StartResult::Started);
    cam.run(seq);
    // Address of a buffer from the first capture; it is compared after the second capture to show
    // that the storage is kept rather than allocated again.
    const uint8_t* first = seq.bmpscan[5].data();
    ASSERT_EQ(seq.StartCapture(0, 18, 1, 80), StartResult::Started);
    cam.run(seq);
    EXPECT_EQ(seq.bmpscan[5].data(), first);
    // Shutters 0 .. 18 fill 19 buffers.
    EXPECT_EQ(seq.bmpcount, 19);
}

} // namespace
