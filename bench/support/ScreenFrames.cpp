#include "bench/support/ScreenFrames.h"

#include <string>

#include "engine/core/math/SgVector3.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "ui/UIDrawModule.h"

namespace halvorn::bench {

namespace fake = platform::d3d8::fake;

namespace {

FrameDraws Now() { return {fake::Counts().draws, fake::Counts().primitives}; }

FrameDraws Since(const FrameDraws& start) {
    const FrameDraws now = Now();
    return {now.draws - start.draws, now.primitives - start.primitives};
}

}  // namespace

FrameDraws CountDraws(const std::function<void()>& frame) {
    const FrameDraws start = Now();
    frame();
    return Since(start);
}

UntextedDevice::UntextedDevice() { fake::SetTextLog(false); }

UntextedDevice::~UntextedDevice() { fake::SetTextLog(true); }

FrameDraws TimeFrames(benchmark::State& state, const std::function<void()>& frame) {
    const UntextedDevice untexted;
    const FrameDraws start = Now();
    for (auto _ : state) {
        frame();
    }
    return Since(start);
}

PrebuiltQuads::PrebuiltQuads(std::size_t count, const std::function<SgTexture*(std::size_t)>& textureOf) {
    quads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        SgPointer<SgScreenPolygon> quad = UIDrawModule::CreateScreenQuad(textureOf(i));
        SgVector3* p = quad->GetVerticesForWrite();
        const float x = static_cast<float>(i % 50) / 50.0f;
        const float y = static_cast<float>(i / 50 % 40) / 40.0f;
        p[0] = SgVector3(x, y, 0);
        p[1] = SgVector3(x + 0.01f, y, 0);
        p[2] = SgVector3(x + 0.01f, y + 0.02f, 0);
        p[3] = SgVector3(x, y + 0.02f, 0);
        quads_.push_back(quad);
    }
}

void PrebuiltQuads::Draw(SgRenderer& renderer) const {
    renderer.BeginScreenSpace();
    for (const SgPointer<SgScreenPolygon>& quad : quads_) {
        quad->Draw(renderer);
    }
    renderer.EndScreenSpace();
}

void PrebuiltQuads::DrawFrame(SgCamera& camera, SgRenderer& renderer) const {
    camera.ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    camera.BeginFrame();
    Draw(renderer);
    camera.EndFrame();
}

bool CheckSameDraws(benchmark::State& state, const FrameDraws& screen, const FrameDraws& baseline) {
    if (screen == baseline) {
        return true;
    }
    const std::string message = "the baseline draws " + std::to_string(baseline.draws) + " times (" +
                                std::to_string(baseline.primitives) + " primitives), the screen " +
                                std::to_string(screen.draws) + " (" + std::to_string(screen.primitives) + ")";
    state.SkipWithError(message.c_str());
    return false;
}

}  // namespace halvorn::bench
