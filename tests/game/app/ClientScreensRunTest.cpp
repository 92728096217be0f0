// The client's menus run in-process from a generated sample installation under the offscreen video
// driver, driven by mouse events pushed through the platform's pump and checked on the screens it
// shows: the title screen with its version and the lasers beside the selected entry, Options (a
// volume set to nothing and cancelled), the instruction pages wrapping after the last, and Quit
// through both promotion pictures to exit code 0; then a relaunch after a failed update shows
// its message. At 640x480, 800x600 and 1024x768; every screen shown is kept as
// <build>/screenshots/screen-<Name>-<width>.png.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/EngineApplication.h"
#include "app/GameApplication.h"
#include "audio/sound/TGSoundManager.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "framework/data/TGStringTable.h"
#include "game/app/ClientStartup.h"
#include "game/screens/FrontEndData.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/Instruction.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/QuitPromo.h"
#include "game/screens/SceneManager.h"
#include "game/screens/TitleScreen.h"
#include "game/world/Globals.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ThreadPriority.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/dinput/SyntheticInput.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIDraw.h"
#include "ui/UIFontManager.h"
#include "ui/UIListBox.h"
#include "ui/UIString.h"

namespace client_screens_run_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::kSanitized;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

// A performance counter (1 MHz) that moves 2 ms at every reading, so frames pass quickly without
// any real waiting.
class SteppingCounter final : public platform::PerformanceCounterSource {
public:
    SteppingCounter() { previous_ = platform::SetPerformanceCounterSource(this); }
    ~SteppingCounter() override { platform::SetPerformanceCounterSource(previous_); }
    std::int64_t Frequency() const override { return 1'000'000; }
    std::int64_t Count() const override { return count_ += 2000; }

private:
    mutable std::int64_t count_ = 1'000'000;
    platform::PerformanceCounterSource* previous_ = nullptr;
};

int RunProgram(const std::string& program, const fs::path& folder, const std::vector<std::string>& arguments) {
    const platform::ProcessId id = platform::StartProcess(program, arguments, folder.c_str(), {});
    if (id == 0) {
        return -2;
    }
    int exitCode = -1;
    if (!platform::WaitForProcess(id, 60000, &exitCode)) {
        platform::KillProcess(id);
        platform::WaitForProcess(id, -1, &exitCode);
        return -1;
    }
    return exitCode;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}

SceneManager& Screens() { return ClientHooks::GetFrontEnd().GetScreens(); }

GameScene* Top() {
    const std::vector<GameScene*>& shown = Screens().GetShown();
    return shown.empty() ? nullptr : shown.back();
}

// The screen is on top, no fade runs and no frame holds it.
bool Settled(std::int32_t index) {
    return Screens().GetTopSceneIndex() == index && Screens().GetFadeTime() <= 0.0f && !Top()->IsBusy();
}

// One step of a script: waits until `ready` answers true, then acts once.
struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void(GameApplication&)> act;
};

// The client's own hooks, with a script run after every frame.
class ScriptedHooks final : public ClientHooks {
public:
    void AfterFrame(GameApplication& application) override {
        ClientHooks::AfterFrame(application);
        ++frames;
        // Never more than one step a frame, so every action is seen by a frame of its own.
        if (next < steps.size() && steps[next].ready()) {
            Step& step = steps[next++];
            step.act(application);
        } else if (frames > kMaxFrames) {
            failedAt = next < steps.size() ? steps[next].what : "the end";
            const SceneManager& screens = ClientHooks::GetFrontEnd().GetScreens();
            failedAt += " (top screen " + std::to_string(screens.GetTopSceneIndex()) + ", fade " +
                        std::to_string(screens.GetFadeTime()) + ")";
            platform::PushWindowClose(application.GetMainWindow());
        }
    }

    static constexpr int kMaxFrames = 6000;
    std::vector<Step> steps;
    std::size_t next = 0;
    int frames = 0;
    std::string failedAt;
};

class ClientScreensRunTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (kSanitized) {
            GTEST_SKIP() << "the menus draw on the software rasteriser, run in the unsanitised build";
        }
        platform::d3d8::SelectBackend(nullptr);
        previousBox_ = platform::SetMessageBoxHandler([](std::string_view, std::string_view) {});
        previousPriority_ = platform::SetThreadPriorityHandler([] {
            platform::ThreadPriorityResult result;
            result.granted = true;
            return result;
        });
        RegisterAllClasses();
        ASSERT_EQ(RunProgram(HALVORN_INSTALLGEN_PROGRAM, install_.Path(), {install_.Path().string()}), 0);
        ASSERT_EQ(RunProgram(HALVORN_FRONTENDGEN_PROGRAM, install_.Path(), {install_.Path().string()}), 0);
        // The window's size.
        const fs::path globalsPath = install_.Path() / "data" / "globals.xml";
        std::string globals = TempDir::Read(globalsPath);
        ReplaceValue(globals, "UIWidth", std::to_string(Width()));
        ReplaceValue(globals, "UIHeight", std::to_string(Height()));
        install_.Write("data/globals.xml", globals);
    }
    void TearDown() override {
        if (!kSanitized) {
            TearDownPictures();
            platform::SetThreadPriorityHandler(previousPriority_);
            platform::SetMessageBoxHandler(previousBox_);
        }
    }

    static void ReplaceValue(std::string& xml, const std::string& element, const std::string& value) {
        const std::string open = "<" + element + ">";
        const std::size_t start = xml.find(open);
        const std::size_t end = xml.find("</" + element + ">");
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        xml.replace(start + open.size(), end - start - open.size(), value);
    }

    int Width() const { return GetParam(); }
    int Height() const { return GetParam() * 3 / 4; }
    float Scale() const { return static_cast<float>(Width()) / 640.0f; }

    // The centre of a control in screen pixels (layout pixels times the screen's scale).
    void CentreOf(const UIControl& control, int& x, int& y) const {
        x = static_cast<int>(std::lround((control.GetX() + control.GetWidth() / 2.0) * Scale()));
        y = static_cast<int>(std::lround((control.GetY() + control.GetHeight() / 2.0) * Scale()));
    }

    // Three steps: the pointer moves to (x, y), the button goes down, then up.
    void Click(ScriptedHooks& hooks, const std::string& what, std::function<bool()> ready,
               std::function<void(int&, int&)> where) {
        auto point = std::make_shared<std::pair<int, int>>(0, 0);
        hooks.steps.push_back({what + ": move", std::move(ready), [point, where](GameApplication& application) {
                                   where(point->first, point->second);
                                   platform::dinput::PushMouseMotion(1, 1, application.GetMainWindow(), point->first,
                                                                     point->second);
                               }});
        hooks.steps.push_back({what + ": press", [] { return true; },
                               [](GameApplication&) { platform::dinput::PushMouseButton(0, true); }});
        hooks.steps.push_back({what + ": release", [] { return true; },
                               [](GameApplication&) { platform::dinput::PushMouseButton(0, false); }});
        // An event pushed after a frame becomes a window message in the next frame's pump and is
        // handled after that frame: the release has been seen two frames on.
        for (int i = 0; i < 2; ++i) {
            hooks.steps.push_back({what + ": landed", [] { return true; }, [](GameApplication&) {}});
        }
    }
    void ClickControl(ScriptedHooks& hooks, const std::string& what, std::function<bool()> ready,
                      std::function<const UIControl*()> control) {
        Click(hooks, what, std::move(ready), [this, control, what](int& x, int& y) {
            const UIControl* found = control();
            ASSERT_NE(found, nullptr) << what;
            CentreOf(*found, x, y);
        });
    }

    // Draws the shown screens again without showing the frame, reads the picture back and keeps
    // it as screen-<name>-<width>.png.
    halvorn::test::SurfacePicture Shoot(GameApplication& application, const std::string& name) {
        auto* renderer = static_cast<SgDX8Renderer*>(application.GetRenderer());
        halvorn::test::SurfacePicture picture;
        Screens().GetCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        Screens().Render();
        EXPECT_TRUE(picture.Read(renderer->GetBackBuffer().color, static_cast<std::uint32_t>(Width()),
                                 static_cast<std::uint32_t>(Height())));
        shots_.emplace_back("screen-" + name + "-" + std::to_string(Width()), picture);
        return picture;
    }

    int Run(ScriptedHooks& hooks, const char* commandLine) {
        platform::sound::ScopedSoundLibrary sound(sound_);
        ScopedWorkingDir inFolder(install_.Path());
        halvorn::test::ScopedTraceState trace;
        Globals::Instance().~Globals();
        new (&Globals::Instance()) Globals;
        GameScene::SetPointerInUse(false);
        SteppingCounter clock;
        const int exitCode = RunClient(commandLine, hooks);
        return exitCode;
    }
    // Writes the pictures taken (from the tests' own folder, below which the screenshots lie).
    void TearDownPictures() {
        for (const auto& [name, picture] : shots_) {
            EXPECT_TRUE(picture.SavePng(name)) << name;
        }
    }

    TempDir install_;
    platform::sound::FakeSoundLibrary sound_;
    std::vector<std::pair<std::string, halvorn::test::SurfacePicture>> shots_;
    platform::MessageBoxHandler previousBox_;
    platform::ThreadPriorityHandler previousPriority_;
};

const UIControl* MenuEntry(const char* name) {
    auto* menu = dynamic_cast<UIListBox*>(Screens().GetScene(SceneManager::TITLE_SCREEN)->FindControl("MainMenu"));
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

TEST_P(ClientScreensRunTest, TitleOptionsInstructionAndQuit) {
    ScriptedHooks hooks;
    // The version as the file holds it.
    const std::string versionFile = TempDir::Read(install_.Path() / "version.xml");
    const std::size_t versionAt = versionFile.find("<Version>");
    const std::size_t versionEnd = versionFile.find("</Version>");
    ASSERT_NE(versionAt, std::string::npos);
    ASSERT_NE(versionEnd, std::string::npos);
    const std::string version = versionFile.substr(versionAt + 9, versionEnd - versionAt - 9);
    struct {
        std::string versionText;
        int leftLaserRight = 0, rightLaserLeft = 0, textLeft = 0, textRight = 0, laserY = 0, textY = 0;
        int textHeight = 0, selectedFont = -1;
        float effectsAfterClick = -1.0f, effectsAfterCancel = -1.0f;
        bool onlyPipZero = false;
        int pages = 0;
        std::vector<int> pagesSeen;
        std::vector<int> pictures;
    } seen;

    // The title screen, with the version and the lasers beside the selected entry.
    hooks.steps.push_back(
        {"title shown", [] { return Settled(SceneManager::TITLE_SCREEN); },
         [&](GameApplication& application) {
             GameScene* title = Top();
             if (const auto* text = dynamic_cast<UIString*>(title->FindControl("VersionNumberString"))) {
                 seen.versionText = Narrow(text->GetText());
             }
             auto* menu = dynamic_cast<UIListBox*>(title->FindControl("MainMenu"));
             const UIControl* left = title->FindControl("LaserLeft");
             const UIControl* right = title->FindControl("LaserRight");
             if (menu != nullptr && menu->GetSelection() != nullptr && left && right) {
                 const UIButton* selected = menu->GetSelection();
                 const UIString* text = selected->GetTextChild();
                 ASSERT_NE(text, nullptr);
                 UIFontManager& fonts = UIFontManager::Instance();
                 fonts.SetBaseFontsOnly(true);
                 const int textWidth = fonts.GetTextWidth(text->GetText(), static_cast<std::int32_t>(text->GetFont()));
                 seen.textHeight = fonts.GetLineHeight(static_cast<std::int32_t>(text->GetFont()));
                 fonts.SetBaseFontsOnly(false);
                 seen.selectedFont = static_cast<int>(text->GetFont());
                 const int centre = (menu->GetWidth() - textWidth) / 2;
                 seen.textLeft = menu->GetX() + centre;
                 seen.textRight = seen.textLeft + textWidth;
                 seen.leftLaserRight = left->GetRight();
                 seen.rightLaserLeft = right->GetX();
                 seen.laserY = left->GetY() + left->GetHeight() / 2;
                 seen.textY = selected->GetTextY();
             }
             Shoot(application, "TitleScreen");
         }});

    // Options: the effects volume clicked at its far left, then Cancel.
    ClickControl(
        hooks, "menu Options", [] { return Settled(SceneManager::TITLE_SCREEN); }, [] { return MenuEntry("Options"); });
    hooks.steps.push_back({"options shown", [] { return Settled(SceneManager::OPTIONS); },
                           [&](GameApplication& application) { Shoot(application, "Options"); }});
    Click(
        hooks, "effects volume far left", [] { return true; },
        [this](int& x, int& y) {
            const UIControl* button = Screens().GetScene(SceneManager::OPTIONS)->FindControl("SoundEffectVolumeButton");
            ASSERT_NE(button, nullptr);
            x = static_cast<int>(std::ceil(button->GetX() * Scale())) + 1;
            y = static_cast<int>(std::lround((button->GetY() + button->GetHeight() / 2.0) * Scale()));
        });
    hooks.steps.push_back({"volume read", [] { return true; },
                           [&](GameApplication& application) {
                               seen.effectsAfterClick = TGSoundManager::Instance().GetEffectsVolume();
                               GameScene* options = Screens().GetScene(SceneManager::OPTIONS);
                               seen.onlyPipZero = true;
                               for (int pip = 0; pip <= 10; ++pip) {
                                   const UIControl* control = options->FindControl("Pip2-" + std::to_string(pip));
                                   const bool shown = control != nullptr && !control->IsHidden();
                                   seen.onlyPipZero = seen.onlyPipZero && shown == (pip == 0);
                               }
                               Shoot(application, "Options-silent");
                           }});
    ClickControl(
        hooks, "options Cancel", [] { return true; },
        [] { return Screens().GetScene(SceneManager::OPTIONS)->FindControl("CancelButton"); });
    hooks.steps.push_back(
        {"back from options", [] { return Settled(SceneManager::TITLE_SCREEN); },
         [&](GameApplication&) { seen.effectsAfterCancel = TGSoundManager::Instance().GetEffectsVolume(); }});

    // Instruction: paging wraps after the last page.
    ClickControl(
        hooks, "menu Instruction", [] { return true; }, [] { return MenuEntry("Instruction"); });
    hooks.steps.push_back({"instruction shown", [] { return Settled(SceneManager::INSTRUCTION); },
                           [&](GameApplication& application) {
                               GameScene* screen = Top();
                               while (screen->FindFrame("Page" + std::to_string(seen.pages)) != nullptr) {
                                   ++seen.pages;
                               }
                               seen.pagesSeen.push_back(static_cast<Instruction*>(screen)->GetPage());
                               Shoot(application, "Instruction");
                           }});
    for (int i = 0; i < 4; ++i) {
        ClickControl(
            hooks, "next page", [] { return !Top()->IsBusy(); }, [] { return Top()->FindControl("NextButton"); });
        hooks.steps.push_back(
            {"page read", [] { return !Top()->IsBusy(); },
             [&](GameApplication&) { seen.pagesSeen.push_back(static_cast<Instruction*>(Top())->GetPage()); }});
    }
    ClickControl(
        hooks, "instruction Back", [] { return true; }, [] { return Top()->FindControl("BackButton"); });

    // Quit: the list shows four entries at a time, so the fifth is brought into view first (as
    // the list's own keys would), then clicked; both promotion pictures follow, then the end.
    hooks.steps.push_back({"menu scrolled", [] { return Settled(SceneManager::TITLE_SCREEN); },
                           [](GameApplication&) {
                               auto* menu = dynamic_cast<UIListBox*>(Top()->FindControl("MainMenu"));
                               ASSERT_NE(menu, nullptr);
                               menu->Select(menu->FindEntry("Quit"), true);
                           }});
    ClickControl(
        hooks, "menu Quit", [] { return true; }, [] { return MenuEntry("Quit"); });
    for (int picture = 1; picture <= 2; ++picture) {
        hooks.steps.push_back({"promotion picture",
                               [] { return Settled(SceneManager::QUIT_PROMO) && !Top()->IsPointerBlocked(); },
                               [&, picture](GameApplication& application) {
                                   seen.pictures.push_back(static_cast<QuitPromo*>(Top())->GetPicture());
                                   Shoot(application, picture == 1 ? "QuitPromo" : "QuitPromo2");
                               }});
        Click(
            hooks, "promotion click", [] { return true; },
            [this](int& x, int& y) {
                x = Width() / 2;
                y = Height() / 2;
            });
    }

    EXPECT_EQ(Run(hooks, ""), 0);
    EXPECT_EQ(hooks.failedAt, "") << "the script stopped waiting";
    EXPECT_EQ(hooks.next, hooks.steps.size());

    ASSERT_FALSE(version.empty());
    EXPECT_EQ(seen.versionText, version);
    // The lasers 15 pixels either side of the selected entry's text, at its height.
    EXPECT_EQ(seen.leftLaserRight, seen.textLeft - TitleScreen::kLaserGap);
    EXPECT_EQ(seen.rightLaserLeft, seen.textRight + TitleScreen::kLaserGap);
    EXPECT_GT(seen.textRight, seen.textLeft);
    EXPECT_EQ(seen.selectedFont, 3) << "the selected entry in the highlight font";
    // Centred on the text's line (integer halves).
    EXPECT_NEAR(seen.laserY, seen.textY + seen.textHeight / 2, 1);

    EXPECT_FLOAT_EQ(seen.effectsAfterClick, 0.0f);
    EXPECT_TRUE(seen.onlyPipZero);
    EXPECT_FLOAT_EQ(seen.effectsAfterCancel, 1.0f);

    ASSERT_GE(seen.pages, 2);
    std::vector<int> expectedPages;
    for (int i = 0; i <= 4; ++i) {
        expectedPages.push_back(i % seen.pages);
    }
    EXPECT_EQ(seen.pagesSeen, expectedPages);
    EXPECT_EQ(seen.pictures, (std::vector<int>{1, 2}));
}

TEST_P(ClientScreensRunTest, ARelaunchAfterAFailedUpdateShowsItsMessage) {
    ScriptedHooks hooks;
    std::string shown;
    std::string expected;
    hooks.steps.push_back(
        {"message shown",
         [] { return Screens().GetTopSceneIndex() == MessageDialog::kIndex && Screens().GetFadeTime() <= 0.0f; },
         [&](GameApplication& application) {
             GameScene* dialog = Top();
             if (const auto* text = dynamic_cast<UIString*>(dialog->FindControl("MessageString"))) {
                 shown = Narrow(text->GetText());
             }
             if (const TGStringTable* table = dialog->GetStringTable()) {
                 const TGString& text = table->Lookup("mdUpdateError").text;
                 expected = Narrow(std::u16string(text.GetBuffer(), text.GetLength()));
             }
             Shoot(application, "MessageDialog");
         }});
    ClickControl(
        hooks, "message OK", [] { return true; }, [] { return Top()->FindControl("BackButton"); });
    hooks.steps.push_back(
        {"back at the menu", [] { return Settled(SceneManager::TITLE_SCREEN); },
         [](GameApplication& application) { platform::PushWindowClose(application.GetMainWindow()); }});

    EXPECT_EQ(Run(hooks, "-UpdateFailed"), 0);
    EXPECT_EQ(hooks.failedAt, "");
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClientScreensRunTest, ::testing::Values(640, 800, 1024),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace

}  // namespace client_screens_run_test
