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
#include "ui/UIClasses.h"
#include "ui/UIDraw.h"
#include "ui/UIDrawModule.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"
#include "ui/UIIcon.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"

namespace {

constexpr int kStrings = 50;
constexpr int kIcons = 100;
// 40 characters a string: 2,000 glyphs.
const std::u16string kLine = u"Pilot <c=FFC000FF>Ace</c> scored 12345 pts";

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

// The draws of one frame of the text screen, counted before it is timed; the baseline draws as
// many.
halvorn::bench::FrameDraws textScreenDraws;

void BM_TextScreenThroughControls(benchmark::State& state) {
    Screen screen;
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
    textScreenDraws = halvorn::bench::CountDraws(frame);
    halvorn::bench::TimeFrames(state, frame);
    state.counters["draws"] = static_cast<double>(textScreenDraws.draws);
    TGScene::ResetProcessState();
    scene.DestroyAll();
}

// As many quads as the screen draws (its glyphs on the glyph texture, then its icons on the
// atlas), placed once, handed to the renderer each frame.
void BM_TextScreenPrebuiltQuads(benchmark::State& state) {
    Screen screen;
    if (screen.renderer == nullptr || textScreenDraws.draws == 0) {
        state.SkipWithError("the text screen did not run first");
        return;
    }
    const std::size_t glyphs = textScreenDraws.draws - std::min<std::size_t>(kIcons, textScreenDraws.draws);
    const halvorn::bench::PrebuiltQuads quads(textScreenDraws.draws, [&](std::size_t i) -> SgTexture* {
        return i < glyphs ? screen.glyphs.Get() : screen.atlas.Get();
    });
    const auto frame = [&] {
        screen.BeginFrame();
        quads.Draw(*screen.renderer);
        screen.EndFrame();
    };
    if (!halvorn::bench::CheckSameDraws(state, textScreenDraws, halvorn::bench::CountDraws(frame))) {
        return;
    }
    halvorn::bench::TimeFrames(state, frame);
    state.counters["draws"] = static_cast<double>(quads.GetCount());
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
    const std::unique_ptr<UIFont> font = BenchFont(nullptr);
    InitLineBreakTables();
    const std::u16string text = LongText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(font->CountLines(text, {0, 0, 300, 100000}, UI_JUSTIFY_LEFT));
    }
}

void BM_SumGlyphWidths4K(benchmark::State& state) {
    const std::unique_ptr<UIFont> font = BenchFont(nullptr);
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
        {"BM_CountLines4K", "BM_SumGlyphWidths4K", halvorn::bench::AtMost(5.0)},
    };
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
