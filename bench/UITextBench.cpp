// Text and icon costs against plain baselines in the same run, on the recording device so that
// CPU work is compared: a 1024 x 768 screen of about 2,000 glyphs in 50 STRINGs and 100 ICONs drawn
// per frame through the controls, against the renderer drawing the same number of quads already
// placed; and counting the lines of a 4 KB text against summing its glyph widths.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/ScreenFrames.h"
#include "bench/support/ScreenSettings.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "ui/TGScene.h"
#include "ui/UIFont.h"
#include "ui/UIIcon.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"

namespace {

constexpr int kStrings = 50;
constexpr int kIcons = 100;
// 40 characters a string: 2,000 glyphs.
const std::u16string kLine = u"Pilot <c=FFC000FF>Ace</c> scored 12345 pts";

// The text screen's frame and its baseline.
halvorn::bench::ScreenFramePair textFrames("the text screen");

void BM_TextScreenThroughControls(benchmark::State& state) {
    halvorn::bench::ControlsSetting screen;
    if (screen.renderer == nullptr) {
        state.SkipWithError("no renderer on the recording device");
        return;
    }
    TGScene scene;
    const float white[4] = {1, 1, 1, 1};
    for (int i = 0; i < kStrings; ++i) {
        std::unique_ptr<UIString> text =
            UIString::Create(kLine, 0, {8, 8 + i * 15, 600, 18}, white, false, UI_JUSTIFY_LEFT);
        text->SetShadowOffset(0);
        scene.AddControl("Text" + std::to_string(i), text.release(), true);
    }
    for (int i = 0; i < kIcons; ++i) {
        auto* icon = new UIIcon;
        auto* sprite = new UISprite;
        sprite->SetImage(screen.atlas.Get(), (i % 8) * 32, (i / 8 % 8) * 32, 32, 32);
        icon->SetIcon(sprite);
        icon->SetPosition(660 + (i % 10) * 36, 8 + (i / 10) * 36);
        icon->SetSize(32, 32);
        scene.AddControl("Icon" + std::to_string(i), icon, true);
    }
    TGScene::SetUIScaling(true);
    const auto frame = [&] {
        screen.BeginFrame();
        scene.Draw();
        screen.EndFrame();
    };
    textFrames.TimeScreen(state, frame);
    TGScene::ResetProcessState();
    scene.DestroyAll();
}

// As many quads as the screen draws (its glyphs on the glyph texture, then its icons on the
// atlas), placed once, handed to the renderer each frame.
void BM_TextScreenPrebuiltQuads(benchmark::State& state) {
    halvorn::bench::ControlsSetting screen;
    const std::uint64_t draws = textFrames.Draws().draws;
    const std::size_t glyphs = draws - std::min<std::uint64_t>(kIcons, draws);
    textFrames.TimeQuads(
        state, screen.renderer.Get(),
        [&](std::size_t i) -> SgTexture* { return i < glyphs ? screen.glyphs.Get() : screen.atlas.Get(); },
        [&](const halvorn::bench::PrebuiltQuads& quads) { screen.DrawFrame(quads); });
}

// About 4 KB of UTF-16 text: words of three to nine letters.
std::u16string LongText() {
    std::u16string text;
    for (int i = 0; text.size() < 2048; ++i) {
        text.append(static_cast<std::size_t>(3 + i % 7), static_cast<char16_t>(u'a' + i % 26));
        text.push_back(u' ');
    }
    return text;
}

void BM_CountLines4K(benchmark::State& state) {
    const std::unique_ptr<UIFont> font = halvorn::bench::BenchFont(nullptr);
    InitLineBreakTables();
    const std::u16string text = LongText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(font->CountLines(text, {0, 0, 300, 100000}, UI_JUSTIFY_LEFT));
    }
}

void BM_SumGlyphWidths4K(benchmark::State& state) {
    const std::unique_ptr<UIFont> font = halvorn::bench::BenchFont(nullptr);
    const std::u16string text = LongText();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const char16_t c : text) {
            if (const UIGlyph* glyph = font->GlyphFor(c)) {
                sum += glyph->width + font->GetCharSpacing();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_TextScreenThroughControls);
BENCHMARK(BM_TextScreenPrebuiltQuads);
BENCHMARK(BM_CountLines4K);
BENCHMARK(BM_SumGlyphWidths4K);

}  // namespace

int main(int argc, char** argv) {
    const halvorn::bench::RatioPair pairs[] = {
        {"BM_TextScreenThroughControls", "BM_TextScreenPrebuiltQuads", halvorn::bench::AtMost(2.0)},
        // Counting walks each word once: its measure looks its glyphs up and gives the pen its
        // advance, so the pass costs the width sum plus a few steps a word: 1.6-1.7x pinned on a
        // machine at load 7-11 (2.9x when every character was placed one by one). A loaded
        // machine slows the branchier pass more than the plain sum (single runs of 1.4-3.2x
        // seen), hence 4x.
        {"BM_CountLines4K", "BM_SumGlyphWidths4K", halvorn::bench::AtMost(4.0)},
    };
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
