// Interface controls against a plain baseline in the same run, on the recording device so that CPU
// work is compared: a screen of 200 buttons (a picture and a label each) and a 50-entry list box,
// hit-tested at the pointer and drawn every frame through the controls, against the renderer
// drawing the same number of quads already placed.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "bench/support/ScreenSettings.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UIListBox.h"
#include "ui/UISprite.h"
#include "ui/UIStaticIconDesc.h"

namespace {

constexpr int kButtons = 200;
constexpr int kEntries = 50;
// A list 600 high with entries 24 high and 6 apart shows 20 entries.
constexpr std::int32_t kListHeight = 600;

std::u16string Label(const char* stem, int i) {
    std::string narrow(stem);
    narrow += std::to_string(i);
    return std::u16string(narrow.begin(), narrow.end());
}

// The pictures the controls draw: 64 x 24 and 300 x 24 parts of the atlas.
UISprite* Picture(SgTexture* atlas, std::int32_t width) {
    auto* sprite = new UISprite;
    sprite->SetImage(atlas, 0, 0, width, 24);
    sprite->SetSize(width, 24);
    return sprite;
}

// The controls screen's frame and its baseline.
halvorn::bench::ScreenFramePair controlsFrames("the controls screen");

void BM_ControlsScreenHitTestedAndDrawn(benchmark::State& state) {
    halvorn::bench::ControlsSetting screen;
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
    controlsFrames.TimeScreen(state, frame);
    scene.DestroyAll();
    entryIcon.Release();
}

// As many quads as the screen draws, placed once, handed to the renderer each frame.
void BM_ControlsScreenPrebuiltQuads(benchmark::State& state) {
    halvorn::bench::ControlsSetting screen;
    // A picture, then the glyphs of its label, as the buttons draw.
    controlsFrames.TimeQuads(
        state, screen.renderer.Get(),
        [&](std::size_t i) -> SgTexture* { return i % 8 == 0 ? screen.atlas.Get() : screen.glyphs.Get(); },
        [&](const halvorn::bench::PrebuiltQuads& quads) { screen.DrawFrame(quads); });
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
