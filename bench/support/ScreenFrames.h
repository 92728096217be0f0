#pragma once
// What the screen benchmarks share on the recording device: a frame of a screen timed against the
// renderer drawing as many quads already placed. Both sides are timed with the device's text log
// off (formatting every call would be most of either side's cost), and the baseline is checked,
// before it is timed, to hand the device the same draws as the screen.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/shape/SgScreenPolygon.h"

class SgCamera;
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

}  // namespace halvorn::bench
