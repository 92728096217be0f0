// The game's own full-screen choice on a virtual X display (Xvfb), as the device layer's full-screen
// test runs it: with "Fullscreen" set the renderer is made full screen at the settings' size and 32
// bits, at the nearest listed size on a display that lacks the settings' size, and the mode turns
// to 16 bits on a display that lists the size only at 16 and to 32 where only 32 are listed (the
// device layer draws on 32-bit displays only, so the 16-bit choice is checked as chosen); the
// Options screen's reset ("Video" of the settings) remakes the renderer only for a new mode, and
// the new one sorts its blended geometry too. Each
// case needs a display of its own, which SDL takes when its video starts: a case that finds SDL's
// video already running on another display (all cases in one process) is skipped.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "app/GameApplication.h"
#include "app/GameApplicationHooks.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "framework/config/TGConfig.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/XvfbDisplay.h"

namespace game_application_full_screen_test {

namespace {

class FullScreenGame final : public GameApplicationHooks {
public:
    GameApplicationSettings GetSettings() const override {
        GameApplicationSettings settings;
        settings.uiWidth = 1024;
        settings.uiHeight = 768;
        settings.fullscreen = true;
        return settings;
    }
};

struct Display {
    int width;
    int height;
    int depth;
};

// Starts the display and points SDL at it; false (with a reason) when the case cannot run here.
class OnDisplay {
public:
    explicit OnDisplay(const Display& display) : xvfb_(display.width, display.height, display.depth) {}

    std::string Unusable(const Display& display) {
        if (!xvfb_.Started()) {
            return "no virtual X display could be started";
        }
        driver_.emplace("SDL_VIDEODRIVER", "x11");
        name_.emplace("DISPLAY", xvfb_.Name());
        platform::d3d8::SelectBackend(nullptr);
        platform::d3d8::IDirect3D8* d3d = platform::d3d8::OpenGLBackend().create(platform::d3d8::D3D_SDK_VERSION);
        if (d3d == nullptr) {
            return "no OpenGL on the virtual display";
        }
        platform::d3d8::D3DDISPLAYMODE desktop{};
        d3d->GetAdapterDisplayMode(0, &desktop);
        d3d->Release();
        // Another display (SDL's video already running, or a test beside this one that took the
        // same display number first) is no display of this case.
        const bool sixteen = desktop.Format == platform::d3d8::D3DFMT_R5G6B5;
        if (desktop.Width != static_cast<std::uint32_t>(display.width) ||
            desktop.Height != static_cast<std::uint32_t>(display.height) || sixteen != (display.depth == 16)) {
            return "the video runs on another display than this case's";
        }
        return "";
    }

private:
    halvorn::test::XvfbDisplay xvfb_;
    std::optional<halvorn::test::ScopedEnvironment> driver_;
    std::optional<halvorn::test::ScopedEnvironment> name_;
};

class GameApplicationFullScreenTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (halvorn::test::kSanitized) {
            GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
        }
    }
    void TearDown() override {
        for (const char* key : {"FlightWidth", "FlightHeight", "ColorDepth"}) {
            TGConfig::Instance().RemoveKey("Video", key);
        }
        platform::WindowMessageQueue::Instance().Clear();
        EngineTest::TearDown();
    }
};

struct ChoiceCase {
    const char* name;
    Display display;
    // The Options screen's mode ("Video" of the settings); none: the settings' size at 32 bits.
    std::optional<GameApplication::VideoMode> options;
    GameApplication::VideoMode chosen;
    // Whether the device layer can draw on the display (it offers 32-bit back buffers only).
    bool drawn;
};

// Named in the test's listing by its name, the same in every build.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class TheFullScreenChoice : public GameApplicationFullScreenTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(TheFullScreenChoice, TakesAModeTheDisplayLists) {
    const ChoiceCase& c = GetParam();
    OnDisplay display(c.display);
    if (const std::string why = display.Unusable(c.display); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (c.options) {
        TGConfig& config = TGConfig::Instance();
        config.SetInt("Video", "FlightWidth", static_cast<std::int32_t>(c.options->width));
        config.SetInt("Video", "FlightHeight", static_cast<std::int32_t>(c.options->height));
        config.SetInt("Video", "ColorDepth", static_cast<std::int32_t>(c.options->depth));
    }
    const bool useDefaults = !c.options.has_value();
    FullScreenGame game;
    GameApplication application(1024, 768, &game);
    ASSERT_TRUE(application.CreateMainWindow());
    const GameApplication::VideoMode chosen = application.ChooseVideoMode(useDefaults);
    EXPECT_EQ(chosen.width, c.chosen.width);
    EXPECT_EQ(chosen.height, c.chosen.height);
    EXPECT_EQ(chosen.depth, c.chosen.depth);
    if (!c.drawn) {
        return;
    }
    ASSERT_TRUE(application.CreateRendererFor(useDefaults));
    EXPECT_EQ(application.GetVideoWidth(), c.chosen.width);
    EXPECT_EQ(application.GetVideoHeight(), c.chosen.height);
    EXPECT_EQ(application.GetVideoDepth(), c.chosen.depth);
    const SgRenderer* renderer = application.GetRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetWidth(), c.chosen.width);
    EXPECT_EQ(renderer->GetHeight(), c.chosen.height);
    int windowWidth = 0;
    int windowHeight = 0;
    ASSERT_TRUE(platform::GetClientSize(application.GetMainWindow(), &windowWidth, &windowHeight));
    EXPECT_EQ(windowWidth, static_cast<int>(c.chosen.width)) << "the window fills the screen";
    EXPECT_NE(SgDynamicCast<SgAlphaAccumulator>(renderer->GetAccumulator()), nullptr);
    application.ReleaseRenderer();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, TheFullScreenChoice,
    ::testing::Values(ChoiceCase{"TheSettingsSizeAt32Bits", {1024, 768, 24}, std::nullopt, {1024, 768, 32}, true},
                      ChoiceCase{"TheNearestListedSize", {1152, 864, 24}, std::nullopt, {1152, 864, 32}, true},
                      ChoiceCase{"At16BitsWhereOnly16AreListed", {1024, 768, 16}, std::nullopt, {1024, 768, 16}, false},
                      ChoiceCase{"At32BitsWhereOnly32AreListed",
                                 {1024, 768, 24},
                                 GameApplication::VideoMode{1024, 768, 16},
                                 {1024, 768, 32},
                                 true},
                      ChoiceCase{"TheNearestSizeAtTheOtherDepth",
                                 {1024, 768, 16},
                                 GameApplication::VideoMode{800, 600, 32},
                                 {1024, 768, 16},
                                 false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(GameApplicationFullScreenTest, TheOptionsResetRemakesTheRendererOnlyForANewMode) {
    const Display screen{1152, 864, 24};
    OnDisplay display(screen);
    if (const std::string why = display.Unusable(screen); !why.empty()) {
        GTEST_SKIP() << why;
    }
    FullScreenGame game;
    GameApplication application(1024, 768, &game);
    ASSERT_TRUE(application.CreateMainWindow());
    ASSERT_TRUE(application.CreateRendererFor(true));
    const SgRenderer* first = application.GetRenderer();
    // Kept, so that a new renderer's accumulator cannot take its place in memory.
    const SgPointer<SgAlphaAccumulator> firstAccumulator = application.GetAccumulator();
    ASSERT_EQ(application.GetVideoWidth(), 1152u);

    // The Options screen saved the mode shown: nothing is remade.
    TGConfig& config = TGConfig::Instance();
    config.SetInt("Video", "FlightWidth", 1152);
    config.SetInt("Video", "FlightHeight", 864);
    config.SetInt("Video", "ColorDepth", 32);
    EXPECT_FALSE(application.ResetVideoMode(false));
    EXPECT_EQ(application.GetRenderer(), first);
    EXPECT_EQ(application.GetAccumulator(), firstAccumulator.Get());

    // A new mode: a new renderer, at the mode the display takes, sorting its blended geometry.
    config.SetInt("Video", "FlightWidth", 1024);
    config.SetInt("Video", "FlightHeight", 768);
    config.SetInt("Video", "ColorDepth", 16);
    EXPECT_TRUE(application.ResetVideoMode(false));
    const SgRenderer* second = application.GetRenderer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(application.GetAccumulator(), firstAccumulator.Get()) << "the renderer was not remade";
    EXPECT_EQ(application.GetVideoWidth(), 1152u);
    EXPECT_EQ(application.GetVideoHeight(), 864u);
    EXPECT_EQ(application.GetVideoDepth(), 32u) << "no 16-bit mode is listed";
    EXPECT_NE(SgDynamicCast<SgAlphaAccumulator>(second->GetAccumulator()), nullptr);
    application.ReleaseRenderer();
}

}  // namespace

}  // namespace game_application_full_screen_test
