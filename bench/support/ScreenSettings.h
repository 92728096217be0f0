#pragma once
// The settings the screen benchmarks draw in, on the recording device at 1024 x 768: the sample
// front end with a screen host whose pointer sweeps the screen, and a hand-built interface screen
// with a font of its own.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "game/screens/ScreenHost.h"
#include "tests/support/TempDir.h"
#include "ui/UIFont.h"

namespace halvorn::bench {

class PrebuiltQuads;

// A screen host at 60 frames a second whose pointer sweeps the screen, over the buttons and
// between them; sounds, music and requests to the application are ignored.
class SweepingScreenHost : public ScreenHost {
public:
    SgRenderer* renderer = nullptr;

    SgRenderer* GetRenderer() override { return renderer; }
    float GetFrameTime() override { return 1.0f / 60.0f; }
    float GetTime() override { return 0.0f; }
    void ResyncClock() override {}
    PointerReading ReadPointer() override;
    void ShowSystemCursor(bool) override {}
    void PlaySound(const char*) override {}
    void SetEffectsVolume(float) override {}
    void SetVoiceVolume(float) override {}
    void SetMusicVolume(float) override {}
    void PlayMusic(const char*) override {}
    void Quit() override {}
    void QuitForUpdate() override {}
    void SetPaused(bool) override {}
    bool ResetVideoMode() override { return false; }
    bool LaunchBrowser(const char*) override { return false; }

private:
    int x_ = 0;
};

// The recording device and the sample front end in a folder of its own, made its working folder,
// with the fonts of the sample's region loaded; all put back as it was at the end.
struct FrontEndSetting {
    test::TempDir folder;
    std::optional<test::ScopedWorkingDir> inFolder;
    SgPointer<SgDX8Renderer> renderer;  // null when the device could not be made
    std::string region;

    FrontEndSetting();
    ~FrontEndSetting();
    FrontEndSetting(const FrontEndSetting&) = delete;
    FrontEndSetting& operator=(const FrontEndSetting&) = delete;
};

// A font of 95 printable glyphs, 9 x 14 each, laid out in rows of 16 on `texture` (which may be
// null where nothing is drawn).
std::unique_ptr<UIFont> BenchFont(SgTexture* texture);

// The recording device with a camera over it and a screen built by hand: font 0 on a 256-pixel
// glyph texture (its glyph quads made) and a 256-pixel atlas for pictures.
struct ControlsSetting {
    SgPointer<SgDX8Renderer> renderer;  // null when the device could not be made
    SgPointer<SgCamera> camera;
    SgPointer<SgSourceTexture> glyphs;
    SgPointer<SgSourceTexture> atlas;

    ControlsSetting();
    ~ControlsSetting();
    ControlsSetting(const ControlsSetting&) = delete;
    ControlsSetting& operator=(const ControlsSetting&) = delete;

    // A frame's start as the interface draws it, and its end.
    void BeginFrame();
    void EndFrame();
    // A whole frame of `quads`, as a baseline draws it.
    void DrawFrame(const PrebuiltQuads& quads);
};

}  // namespace halvorn::bench
