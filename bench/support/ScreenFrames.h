#pragma once
// What the screen benchmarks share on the recording device: a frame of a screen timed against the
// renderer drawing as many quads already placed (ScreenFramePair). Both sides are timed with the
// device's text log off (formatting every call would be most of either side's cost), and the
// baseline is checked, before it is timed, to hand the device the same draws as the screen.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgScreenPolygon.h"

class SceneManager;
class SgRenderer;
class SgTexture;

namespace halvorn::bench {

// What frames handed to the recording device.
struct FrameDraws {
    std::uint64_t draws = 0;
    std::uint64_t primitives = 0;
    bool operator==(const FrameDraws&) const = default;
};

// The draws `frame` makes, counted by the device.
FrameDraws CountDraws(const std::function<void()>& frame);

// While alive, the recording device keeps no text log; it still counts every call.
class UntextedDevice {
public:
    UntextedDevice();
    ~UntextedDevice();
    UntextedDevice(const UntextedDevice&) = delete;
    UntextedDevice& operator=(const UntextedDevice&) = delete;
};

// Times `frame` once per iteration of the state's loop with the text log off; returns the draws of
// all the timed frames.
FrameDraws TimeFrames(benchmark::State& state, const std::function<void()>& frame);

// Screen quads placed once in rows over the screen, handed to the renderer every frame: the least
// any screen drawing as many quads costs.
class PrebuiltQuads {
public:
    // `count` quads, quad i with the texture textureOf(i).
    PrebuiltQuads(std::size_t count, const std::function<SgTexture*(std::size_t)>& textureOf);

    // The quads inside the renderer's screen space.
    void Draw(SgRenderer& renderer) const;
    // A whole frame of them through the camera, its viewport cleared first as a screen's is.
    void DrawFrame(SgCamera& camera, SgRenderer& renderer) const;
    std::size_t GetCount() const { return quads_.size(); }

private:
    std::vector<SgPointer<SgScreenPolygon>> quads_;
};

// True when the baseline's frame hands the device what the screen's does; else the state is
// stopped with an error that gives both counts (the pair then fails).
bool CheckSameDraws(benchmark::State& state, const FrameDraws& screen, const FrameDraws& baseline);

// A blank square picture of `size` pixels, as the baselines' quads and the hand-built screens use.
SgPointer<SgSourceTexture> PixelTexture(std::uint32_t size);
// A camera on `renderer` over the whole 1024 x 768 screen.
SgPointer<SgCamera> ScreenCamera(SgRenderer* renderer);
// A frame of the screen manager as the game's loop makes it: its update, the viewport cleared,
// the screens and the pointer drawn.
std::function<void()> ScreenManagerFrame(SceneManager& screens);

// A screen's frame and its baseline, one benchmark each, the screen's first: the screen side
// finds the draws of its frame, the baseline side hands the device as many quads placed once and
// is timed only when it makes the same draws. Each side reports its draws as the "draws" counter.
class ScreenFramePair {
public:
    // `what` names the screen's frame in the baseline's error when the screen side has not run.
    explicit ScreenFramePair(std::string what) : what_(std::move(what)) {}

    // Screen side: one frame's draws counted, then the frames timed.
    void TimeScreen(benchmark::State& state, const std::function<void()>& frame);
    // Screen side for a screen whose draws change as the frames go on: the baseline draws their
    // mean over the timed frames (primitives in the frames' own proportion to draws).
    void TimeScreenAveraged(benchmark::State& state, const std::function<void()>& frame);

    // Baseline side: quad i with the texture textureOf(i), `drawFrame` handing them to the device
    // once a frame. Skipped with an error when the screen side has not run (or `renderer`, the
    // device's, is null).
    void TimeQuads(benchmark::State& state, const SgRenderer* renderer,
                   const std::function<SgTexture*(std::size_t)>& textureOf,
                   const std::function<void(const PrebuiltQuads&)>& drawFrame);
    // Baseline side for a screen manager's frame: one texture, whole frames through a camera of
    // its own over the screen on `renderer` (null: skipped with an error).
    void TimeQuadFrames(benchmark::State& state, SgRenderer* renderer);

    const FrameDraws& Draws() const { return draws_; }

private:
    std::string what_;
    FrameDraws draws_;
};

}  // namespace halvorn::bench
