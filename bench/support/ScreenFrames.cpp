/*
 * Counts what frames hand the recording device by taking its running draw and primitive totals
 * before and after, and times frames inside the benchmark loop with the text log switched off for
 * the loop's length. ScreenFramePair links the two sides of a pair: the screen side stores one
 * frame's draws in draws_, and the baseline side builds that many PrebuiltQuads from them. The
 * baseline then checks with CheckSameDraws that one of its frames makes the same draws and
 * primitives, and only then is timed. The screen side must therefore run before the baseline on
 * the same pair object.
 */
#include "bench/support/ScreenFrames.h"

#include <algorithm>
#include <string>

#include "engine/core/math/SgVector3.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "game/screens/SceneManager.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "ui/UIDrawModule.h"

namespace halvorn::bench {

namespace fake = platform::d3d8::fake;

namespace {

// Now reads the device's running totals and Since subtracts a snapshot of them, so each count
// below covers only its own stretch, whatever ran before.
FrameDraws Now() { return {fake::Counts().draws, fake::Counts().primitives}; }

FrameDraws Since(const FrameDraws& start) {
    const FrameDraws now = Now();
    return {now.draws - start.draws, now.primitives - start.primitives};
}

}  // namespace

// The frame runs once, untimed, with the text log left in whatever state it is in.
FrameDraws CountDraws(const std::function<void()>& frame) {
    const FrameDraws start = Now();
    frame();
    return Since(start);
}

UntextedDevice::UntextedDevice() { fake::SetTextLog(false); }

// Turns the log on whatever its state was before construction.
UntextedDevice::~UntextedDevice() { fake::SetTextLog(true); }

// The totals returned cover every iteration the state ran; TimeScreenAveraged divides them by
// state.iterations() to get a figure per frame.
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
        // The quads fill 50 columns and 40 rows, each quad 0.01 wide and 0.02 tall, and from quad
        // 2000 on the grid repeats. Example: i = 123 gives x = 23 / 50 = 0.46 and y = (2 % 40) /
        // 40 = 0.05.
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
    // The clear comes before BeginFrame, as in ScreenManagerFrame, where it falls between Update
    // and Render.
    camera.ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    camera.BeginFrame();
    Draw(renderer);
    camera.EndFrame();
}

bool CheckSameDraws(benchmark::State& state, const FrameDraws& screen, const FrameDraws& baseline) {
    // The defaulted == needs both draws and primitives to match.
    if (screen == baseline) {
        return true;
    }
    const std::string message = "the baseline draws " + std::to_string(baseline.draws) + " times (" +
                                std::to_string(baseline.primitives) + " primitives), the screen " +
                                std::to_string(screen.draws) + " (" + std::to_string(screen.primitives) + ")";
    state.SkipWithError(message.c_str());
    return false;
}

SgPointer<SgSourceTexture> PixelTexture(std::uint32_t size) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(size, size, SgPixelLayout::RGBA32, 1);
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

SgPointer<SgCamera> ScreenCamera(SgRenderer* renderer) {
    SgPointer<SgCamera> camera(new SgCamera);
    camera->SetRenderer(renderer);
    // Left -0.5 to right 0.5 and top 0.375 to bottom -0.375 make a view 1.0 wide and 0.75 tall,
    // the 4:3 shape of 1024 x 768; the near plane is at 1 and the far plane at 1000.
    camera->SetFrustum(SgViewFrustum{-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 1000.0f});
    return camera;
}

std::function<void()> ScreenManagerFrame(SceneManager& screens) {
    // screens is captured by reference, so the SceneManager must outlive the returned function.
    return [&screens] {
        screens.Update();
        screens.GetCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        screens.Render();
    };
}

void ScreenFramePair::TimeScreen(benchmark::State& state, const std::function<void()>& frame) {
    // The counted frame runs before timing and advances the screen's state like any other frame;
    // the counter reports this one frame's draws.
    draws_ = CountDraws(frame);
    TimeFrames(state, frame);
    state.counters["draws"] = static_cast<double>(draws_.draws);
}

void ScreenFramePair::TimeScreenAveraged(benchmark::State& state, const std::function<void()>& frame) {
    const FrameDraws all = TimeFrames(state, frame);
    // The floor of 1 keeps both divisions defined when no iteration ran.
    const std::uint64_t frames = std::max<std::uint64_t>(state.iterations(), 1);
    // Rounded mean: 1005 draws over 10 frames give (1005 + 5) / 10 = 101. Primitives keep their
    // ratio to draws: 2010 primitives over those 1005 draws give (2010 * 101 + 502) / 1005 = 202.
    const std::uint64_t draws = (all.draws + frames / 2) / frames;
    // Quads stay two triangles each.
    draws_ = {draws, all.draws != 0 ? (all.primitives * draws + all.draws / 2) / all.draws : 0};
    state.counters["draws"] = static_cast<double>(draws_.draws);
}

void ScreenFramePair::TimeQuads(benchmark::State& state, const SgRenderer* renderer,
                                const std::function<SgTexture*(std::size_t)>& textureOf,
                                const std::function<void(const PrebuiltQuads&)>& drawFrame) {
    // draws_ stays zero until this pair's screen side has counted a frame, or when that frame drew
    // nothing.
    if (renderer == nullptr || draws_.draws == 0) {
        state.SkipWithError((what_ + " did not run first").c_str());
        return;
    }
    // One quad per screen draw; CheckSameDraws then confirms that one baseline frame makes the
    // same draws and primitives.
    const PrebuiltQuads quads(draws_.draws, textureOf);
    const auto frame = [&] { drawFrame(quads); };
    // When the counts differ, that untimed frame is the only one the baseline runs.
    if (CheckSameDraws(state, draws_, CountDraws(frame))) {
        TimeFrames(state, frame);
        state.counters["draws"] = static_cast<double>(quads.GetCount());
    }
}

void ScreenFramePair::TimeQuadFrames(benchmark::State& state, SgRenderer* renderer) {
    if (renderer == nullptr) {
        state.SkipWithError((what_ + " did not run first").c_str());
        return;
    }
    const SgPointer<SgCamera> camera = ScreenCamera(renderer);
    const SgPointer<SgSourceTexture> texture = PixelTexture(256);
    // Every quad shares the one 256-pixel texture.
    TimeQuads(
        state, renderer, [&](std::size_t) { return texture.Get(); },
        [&](const PrebuiltQuads& quads) { quads.DrawFrame(*camera, *renderer); });
    // The camera is detached from the renderer before it is released.
    camera->SetRenderer(nullptr);
}

}  // namespace halvorn::bench
