// Interface controls against a plain baseline in the same run, on the recording device so that CPU
// work is compared: a screen of 200 buttons (a picture and a label each) and a 50-entry list box,
// hit-tested at the pointer and drawn every frame through the controls, against the renderer
// drawing the same number of quads already placed.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/trace/TGTrace.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UIClasses.h"
#include "ui/UIDraw.h"
#include "ui/UIDrawModule.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"
#include "ui/UIListBox.h"
#include "ui/UISprite.h"
#include "ui/UIStaticIconDesc.h"

namespace {

constexpr int kButtons = 200;
constexpr int kEntries = 50;
// A list 600 high with entries 24 high and 6 apart shows 20 entries.
constexpr std::int32_t kListHeight = 600;

SgPointer<SgSourceTexture> PixelTexture(std::uint32_t size) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(size, size, SgPixelLayout::RGBA32, 1);
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

std::unique_ptr<UIFont> BenchFont(SgTexture* texture) {
    auto font = std::make_unique<UIFont>();
    font->SetMetrics(14, 3, 1);
    for (char16_t c = 32; c < 127; ++c) {
        UIGlyph glyph;
        glyph.value = c;
        glyph.x = static_cast<std::uint8_t>(((c - 32) % 16) * 12);
        glyph.y = static_cast<std::uint8_t>(((c - 32) / 16) * 16);
        glyph.width = 9;
        glyph.height = 14;
        font->AddGlyph(glyph);
    }
    font->SetTexture(0, texture);
    return font;
}

std::u16string Label(const char* stem, int i) {
    std::string narrow(stem);
    narrow += std::to_string(i);
    return std::u16string(narrow.begin(), narrow.end());
}

struct Screen {
    SgPointer<SgDX8Renderer> renderer;
    SgPointer<SgCamera> camera{new SgCamera};
    SgPointer<SgSourceTexture> glyphs;
    SgPointer<SgSourceTexture> atlas;

    Screen() {
        TGTrace::Shutdown();
        RegisterUIClasses();
        SgProperty::CreateDefaults();
        platform::d3d8::fake::ResetFake();
        platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
        renderer = SgDX8Renderer::Create({.width = 1024, .height = 768}).renderer;
        camera->SetRenderer(renderer.Get());
        camera->SetFrustum(SgViewFrustum{-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 1000.0f});
        glyphs = PixelTexture(256);
        atlas = PixelTexture(256);
        UIFontManager::Instance().RemoveAll();
        UIFontManager::Instance().AddFont(0, BenchFont(glyphs.Get()));
        // Switching scales once makes the glyph quads.
        UIFontManager::Instance().SetScale(1.6f);
        UIFontManager::Instance().SetScale(1.0f);
    }
    ~Screen() {
        UIFontManager::Instance().RemoveAll();
        UIDraw::Reset();
        camera->SetRenderer(nullptr);
        renderer = nullptr;
        platform::d3d8::SelectBackend(nullptr);
    }
    void BeginFrame() {
        camera->BeginFrame();
        BeginUIFrame(camera.Get());
    }
    void EndFrame() { camera->EndFrame(); }
};

// The pictures the controls draw: 64 x 24 and 300 x 24 parts of the atlas.
UISprite* Picture(SgTexture* atlas, std::int32_t width) {
    auto* sprite = new UISprite;
    sprite->SetImage(atlas, 0, 0, width, 24);
    sprite->SetSize(width, 24);
    return sprite;
}

// The draws of one frame of the controls screen, counted before it is timed; the baseline draws
// as many.
halvorn::bench::FrameDraws controlsScreenDraws;

void BM_ControlsScreenHitTestedAndDrawn(benchmark::State& state) {
    Screen screen;
    if (screen.renderer == nullptr) {
        state.SkipWithError("no renderer on the recording device");
        return;
    }
    TGScene scene;
    for (int i = 0; i < kButtons; ++i) {
        auto* button = new UIButton;
        button->SetSize(64, 24);
        button->SetIcon(UIButton::STATE_ENABLED, Picture(screen.atlas.Get(), 64));
        button->SetIcon(UIButton::STATE_HIGHLIGHTED, Picture(screen.atlas.Get(), 64));
        button->SetText(Label("Btn ", i));
        button->SetTextLook(0, -60, false, {0, 0, 0, 1});
        button->SetPosition(8 + (i % 10) * 70, 8 + (i / 10) * 30);
        scene.AddControl("Button" + std::to_string(i), button, true);
    }
    UIStaticIconDesc entryIcon;
    entryIcon.SetPicture(screen.atlas.Get(), 0, 0, 300, 24);
    const float colors[4][4] = {{0.5f, 0.5f, 0.5f, 1}, {0.8f, 0.9f, 1, 1}, {1, 1, 1, 1}, {1, 0.8f, 0.5f, 1}};
    auto* list = new UIListBox;
    list->SetPosition(710, 8);
    list->SetSize(300, kListHeight);
    list->SetSeparation(6);
    list->SetEntryLook(colors, {&entryIcon, &entryIcon, &entryIcon, &entryIcon}, 0, -292, false, {0, 0, 0, 1});
    scene.AddControl("List", list, true);
    for (int i = 0; i < kEntries; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'E');
        list->AddEntry(name, Label("Entry ", i));
    }
    list->SelectByIndex(0, false);
    float pointer = 0.0f;
    const auto frame = [&] {
        screen.BeginFrame();
        // The pointer sweeps the screen: over buttons, the list and empty ground.
        pointer = pointer >= 1000.0f ? 0.0f : pointer + 7.0f;
        benchmark::DoNotOptimize(scene.FindControlAt(pointer, pointer * 0.6f, UIControl::TYPE_NAVIGABLE));
        scene.Draw();
        screen.EndFrame();
    };
    controlsScreenDraws = halvorn::bench::CountDraws(frame);
    halvorn::bench::TimeFrames(state, frame);
    state.counters["draws"] = static_cast<double>(controlsScreenDraws.draws);
    scene.DestroyAll();
    entryIcon.Release();
}

// As many quads as the screen draws, placed once, handed to the renderer each frame.
void BM_ControlsScreenPrebuiltQuads(benchmark::State& state) {
    Screen screen;
    if (screen.renderer == nullptr || controlsScreenDraws.draws == 0) {
        state.SkipWithError("the controls screen did not run first");
        return;
    }
    // A picture, then the glyphs of its label, as the buttons draw.
    const halvorn::bench::PrebuiltQuads quads(controlsScreenDraws.draws, [&](std::size_t i) -> SgTexture* {
        return i % 8 == 0 ? screen.atlas.Get() : screen.glyphs.Get();
    });
    const auto frame = [&] {
        screen.BeginFrame();
        quads.Draw(*screen.renderer);
        screen.EndFrame();
    };
    if (!halvorn::bench::CheckSameDraws(state, controlsScreenDraws, halvorn::bench::CountDraws(frame))) {
        return;
    }
    halvorn::bench::TimeFrames(state, frame);
    state.counters["draws"] = static_cast<double>(quads.GetCount());
}

BENCHMARK(BM_ControlsScreenHitTestedAndDrawn);
BENCHMARK(BM_ControlsScreenPrebuiltQuads);

}  // namespace

int main(int argc, char** argv) {
    const halvorn::bench::RatioPair pairs[] = {
        {"BM_ControlsScreenHitTestedAndDrawn", "BM_ControlsScreenPrebuiltQuads", halvorn::bench::AtMost(2.0)},
    };
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
