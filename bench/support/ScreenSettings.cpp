/*
 * Builds the two settings the screen benchmarks draw in. RecordingRenderer registers the toolkit's
 * classes and properties and selects the fake backend before it creates a 1024 x 768 renderer on
 * it. FrontEndSetting writes the sample front end into its own temporary folder, works inside it,
 * mounts the archives and loads the fonts for region "USA". ControlsSetting installs BenchFont as
 * font 0 beside a camera of its own. Both change process-wide singletons, so each destructor puts
 * back the fonts, draw state, region, working folder and backend it changed.
 */
#include "bench/support/ScreenSettings.h"

#include "bench/support/ScreenFrames.h"
#include "engine/core/properties/SgProperty.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/trace/TGTrace.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "samples/frontend/FrontEndData.h"
#include "ui/UIClasses.h"
#include "ui/UIDraw.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace halvorn::bench {

namespace {

// The recording device at 1024 x 768, the toolkit's classes and properties registered.
SgPointer<SgDX8Renderer> RecordingRenderer() {
    TGTrace::Shutdown();
    RegisterUIClasses();
    SgProperty::CreateDefaults();
    platform::d3d8::fake::ResetFake();
    // ResetFake and SelectBackend run before Create, so the renderer is made on the fake backend.
    platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
    return SgDX8Renderer::Create({.width = 1024, .height = 768}).renderer;
}

}  // namespace

PointerReading SweepingScreenHost::ReadPointer() {
    // x steps 7 per call up to 1001 and then returns to 0, and y stays at three quarters of x. The
    // pointer therefore runs diagonally from (0, 0) to (1001, 750) and starts over.
    x_ = x_ >= 1000 ? 0 : x_ + 7;
    PointerReading reading;
    reading.x = x_;
    reading.y = x_ * 3 / 4;
    return reading;
}

FrontEndSetting::FrontEndSetting() : renderer(RecordingRenderer()) {
    std::string error;
    samples::frontend::WriteFileSet(folder.Path().string(), samples::frontend::BuildFrontEndData({}), &error);
    inFolder.emplace(folder.Path());
    TGArchiveManager::Instance().MountArchives();
    // The region is read before it is set, so the destructor can restore it.
    region = TGPlatform::Instance().GetRegionFolder();
    TGPlatform::Instance().SetRegionFolder("USA");
    UIFontManager::Instance().RemoveAll();
    UILoadFontList();
}

FrontEndSetting::~FrontEndSetting() {
    UIFontManager::Instance().RemoveAll();
    UIDraw::Reset();
    TGPlatform::Instance().SetRegionFolder(region.c_str());
    // The working folder is left here, before the TempDir member is destroyed last (it is declared
    // first) and removes the folder.
    inFolder.reset();
    renderer = nullptr;
    platform::d3d8::SelectBackend(nullptr);
}

std::unique_ptr<UIFont> BenchFont(SgTexture* texture) {
    auto font = std::make_unique<UIFont>();
    font->SetMetrics(14, 3, 1);
    // Characters 32 to 126 sit at index c - 32 in rows of 16, 12 pixels apart across and 16 down.
    // Example: 'A' (65) is index 33, at x = 1 * 12 = 12 and y = 2 * 16 = 32. The farthest glyph
    // starts at x 180, y 80, inside the 256-pixel texture.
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

// Members are built in declaration order, renderer first, so ScreenCamera receives the new
// renderer, which may be null.
ControlsSetting::ControlsSetting() : renderer(RecordingRenderer()), camera(ScreenCamera(renderer.Get())) {
    glyphs = PixelTexture(256);
    atlas = PixelTexture(256);
    UIFontManager::Instance().RemoveAll();
    UIFontManager::Instance().AddFont(0, BenchFont(glyphs.Get()));
    // Switching scales once makes the glyph quads.
    UIFontManager::Instance().SetScale(1.6f);
    UIFontManager::Instance().SetScale(1.0f);
}

ControlsSetting::~ControlsSetting() {
    UIFontManager::Instance().RemoveAll();
    UIDraw::Reset();
    // The camera is detached before the renderer is released.
    camera->SetRenderer(nullptr);
    renderer = nullptr;
    platform::d3d8::SelectBackend(nullptr);
}

void ControlsSetting::BeginFrame() {
    camera->BeginFrame();
    BeginUIFrame(camera.Get());
}

void ControlsSetting::EndFrame() { camera->EndFrame(); }

// Unlike PrebuiltQuads::DrawFrame, no viewport is cleared here; the frame starts and ends as the
// interface's own frames do.
void ControlsSetting::DrawFrame(const PrebuiltQuads& quads) {
    BeginFrame();
    quads.Draw(*renderer);
    EndFrame();
}

}  // namespace halvorn::bench
