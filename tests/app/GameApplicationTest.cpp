// The application object without a window: nested pause, time scale, the game clock's rate, the
// frame clock on a steppable counter, the loop's exit code and the image loader it keeps current;
// with a window on the OpenGL device, the renderer made again for a new video mode.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/GameApplication.h"
#include "app/GameApplicationHooks.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/sorting/SgAccumulator.h"
#include "engine/dx8/SgDX8Loader.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgImageReader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/config/TGConfig.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"

namespace game_application_test {

namespace {

class GameApplicationTest : public halvorn::test::EngineTest {
protected:
    void TearDown() override {
        platform::WindowMessageQueue::Instance().Clear();
        EngineTest::TearDown();
    }
};

TEST_F(GameApplicationTest, AnUnmatchedResumeDoesNotSpoilTheNextPause) {
    GameApplication application(640, 480);
    application.SetPaused(false);
    EXPECT_EQ(application.GetPauseCount(), 0);
    application.SetPaused(true);
    EXPECT_TRUE(application.IsPaused());
    application.SetPaused(true);
    application.SetPaused(false);
    EXPECT_TRUE(application.IsPaused());
    application.SetPaused(false);
    EXPECT_FALSE(application.IsPaused());
}

TEST_F(GameApplicationTest, TimeScaleAndClockRateKeepTheirRanges) {
    GameApplication application(640, 480);
    const struct {
        float scale;
        float kept;
    } scales[] = {{0.0005f, 1.0f},
                  {0.001f, 0.001f},
                  {999.0f, 999.0f},
                  {1000.0f, 999.0f},
                  {std::numeric_limits<float>::quiet_NaN(), 999.0f}};
    for (const auto& c : scales) {
        application.SetTimeScale(c.scale);
        EXPECT_EQ(application.GetTimeScale(), c.kept) << c.scale;
    }
    const struct {
        double rate;
        double kept;
    } rates[] = {{1.2, 1.2}, {2.0, 1.5}, {0.1, 0.5}, {std::nan(""), 0.5}, {1.0, 1.0}};
    for (const auto& c : rates) {
        application.SetGameClockRate(c.rate);
        EXPECT_EQ(application.GetGameClockRate(), c.kept) << c.rate;
    }
    application.RestartGameClock();
    application.SetGameClockStartBack(2.5);
    EXPECT_EQ(application.GetGameClockNow() - application.GetGameClockStart(), 2.5);
}

TEST_F(GameApplicationTest, FramesComeAtTheMinimumIntervalAndAClockStepBackCountsAsNothing) {
    platform::SteppableClock clock(1'000'000, 5'000'000);
    GameApplication application(640, 480);
    EXPECT_FALSE(application.IsFrameDue());  // the first call only starts the clock
    clock.AdvanceMicroseconds(10'001);
    EXPECT_TRUE(application.IsFrameDue());  // the interval of construction, 0.01 s
    clock.AdvanceMicroseconds(5'000);
    EXPECT_FALSE(application.IsFrameDue());
    clock.Set(1'000'000);  // backwards
    EXPECT_FALSE(application.IsFrameDue());
    EXPECT_EQ(application.GetFrameDelta(), 0.0);
    clock.AdvanceMicroseconds(6'000);
    EXPECT_TRUE(application.IsFrameDue());
    EXPECT_NEAR(application.GetFrameDelta(), 0.011, 1e-9);  // the late frame carries all of it
}

// An application whose sleeps between frames are counted and pass on the steppable clock, as a
// real sleep lets the time pass; one sleep may end early with a message.
class SleepCountingApplication final : public GameApplication {
public:
    explicit SleepCountingApplication(platform::SteppableClock& clock) : GameApplication(640, 480), clock_(clock) {
        minimumFrameInterval_ = 1.0 / 60.0;
    }
    bool WaitForMessage(double seconds) override {
        sleeps.push_back(seconds);
        if (sleeps.size() == wokenAt) {
            // Woken a quarter of the way by a message.
            clock_.AdvanceMicroseconds(static_cast<std::int64_t>(std::ceil(seconds * 1e6 / 4.0)));
            platform::WindowMessageQueue::Instance().PostMessage(platform::WM_KEYDOWN, 65, 1);
            return true;
        }
        clock_.AdvanceMicroseconds(static_cast<std::int64_t>(std::ceil(seconds * 1e6)));
        return false;
    }

    std::vector<double> sleeps;
    std::size_t wokenAt = 0;

private:
    platform::SteppableClock& clock_;
};

TEST_F(GameApplicationTest, BetweenFramesTheLoopSleepsUntilTheNextFrameIsDueOrAMessageArrives) {
    platform::SteppableClock clock(1'000'000, 1'000'000);
    SleepCountingApplication application(clock);
    application.wokenAt = 5;
    int exitCode = 0;
    // The first turn starts the frame clock; then every frame takes one sleep and one turn.
    ASSERT_TRUE(application.PumpMessage(exitCode));
    EXPECT_TRUE(application.sleeps.empty());
    for (int turn = 1; turn <= 10; ++turn) {
        ASSERT_TRUE(application.PumpMessage(exitCode));
    }
    // Turns 1 to 4 sleep and draw; turn 5 is woken by the message, turn 6 handles it; turns 7 to
    // 10 sleep and draw again.
    EXPECT_EQ(application.GetFrameCounter(), 8u);
    ASSERT_EQ(application.sleeps.size(), 9u) << "a turn went by without sleeping";
    for (std::size_t i = 0; i < application.sleeps.size(); ++i) {
        // The whole frame's interval, but after the wake-up only what was left of it (the message
        // was handled in the turn between, without a sleep).
        const double expected = i == 5 ? 0.75 / 60.0 : 1.0 / 60.0;
        EXPECT_NEAR(application.sleeps[i], expected, 2e-6) << "sleep " << i;
    }
    EXPECT_TRUE(application.GetKeyMap().IsKeyDown(65)) << "the message that woke the loop was handled";
}

TEST_F(GameApplicationTest, TheLoopEndsWithTheQuitMessagesCode) {
    GameApplication application(640, 480);
    platform::WindowMessageQueue& queue = platform::WindowMessageQueue::Instance();
    queue.PostMessage(platform::WM_KEYDOWN, 65, 1);
    queue.PostQuitMessage(0);
    EXPECT_EQ(application.Run(), 0);
    EXPECT_TRUE(application.GetKeyMap().IsKeyDown(65));
    queue.PostMessage(platform::WM_CHAR, 66, 1);
    queue.PostQuitMessage(7);
    EXPECT_EQ(application.Run(), 7);
}

TEST_F(GameApplicationTest, TheApplicationReadsEveryImageKindWhileItLives) {
    {
        GameApplication application(640, 480);
        auto* loader = dynamic_cast<SgStandardImageLoader*>(SgImageLoader::GetCurrent());
        ASSERT_NE(loader, nullptr);
        for (const char* extension : {".scn", ".tga", ".sgi", ".dds", ".bmp", ".jpg"}) {
            EXPECT_NE(loader->FindReader(extension), nullptr) << extension;
        }
        // The game's JPEG reader comes after the standard ones.
        EXPECT_EQ(loader->GetReaders().back(), loader->FindReader(".jpg"));
    }
    SgImageLoader* after = SgImageLoader::GetCurrent();
    EXPECT_EQ(dynamic_cast<SgStandardImageLoader*>(after), nullptr);
    EXPECT_EQ(after->FindReader(".tga"), nullptr);
    EXPECT_EQ(after->FindReader(".jpg"), nullptr);
}

// The game's side of a video-mode change, holding the renderer as the screens' camera does: it
// lets go when told and takes up the renderer it is handed.
class RendererHolder final : public GameApplicationHooks {
public:
    GameApplicationSettings GetSettings() const override { return {.uiWidth = 160, .uiHeight = 120}; }
    void DetachRenderer() override {
        detachedFrom = application != nullptr ? application->GetRenderer() : nullptr;
        held = nullptr;
        ++detaches;
    }
    void AttachRenderer(SgRenderer* renderer) override {
        held = renderer;
        ++attaches;
    }

    const GameApplication* application = nullptr;
    SgPointer<SgRenderer> held;
    const SgRenderer* detachedFrom = nullptr;
    int detaches = 0;
    int attaches = 0;
};

// Put into a renderer (which holds its accumulator to its end): notes when that renderer ended.
class EndMarker final : public SgAccumulator {
public:
    EndMarker(const GameApplication& application, bool& ended, bool& endedWithoutRenderer)
        : application_(application), ended_(ended), endedWithoutRenderer_(endedWithoutRenderer) {}
    ~EndMarker() override {
        ended_ = true;
        endedWithoutRenderer_ = application_.GetRenderer() == nullptr;
    }
    bool RegisterObject(SgGeometry*) override { return false; }

private:
    const GameApplication& application_;
    bool& ended_;
    bool& endedWithoutRenderer_;
};

class GameApplicationOnGLTest : public GameApplicationTest {
protected:
    void SetUp() override {
        // The default properties live for the program, made before the count starts.
        SgProperty::CreateDefaults();
        GameApplicationTest::SetUp();
        if (halvorn::test::kSanitized) {
            GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
        }
        // The OpenGL layer, whatever an earlier test left loaded.
        platform::d3d8::SelectBackend(nullptr);
        SgDX8Loader::Unload();
    }
};

TEST_F(GameApplicationOnGLTest, ANewVideoModeEndsTheOldRendererBeforeTheNewOneAndHandsItToTheGame) {
    TGConfig& config = TGConfig::Instance();
    config.Clear();
    RendererHolder game;
    {
        GameApplication application(160, 120, &game);
        game.application = &application;
        ASSERT_TRUE(application.CreateMainWindow());
        ASSERT_TRUE(application.CreateRendererFor(true));
        SgRenderer* old = application.GetRenderer();
        game.held = old;
        bool ended = false;
        bool endedWithoutRenderer = false;
        old->SetAccumulator(new EndMarker(application, ended, endedWithoutRenderer));

        config.SetInt("Video", "FlightWidth", 800);
        config.SetInt("Video", "FlightHeight", 600);
        config.SetInt("Video", "ColorDepth", 32);
        EXPECT_TRUE(application.ResetVideoMode(false));

        EXPECT_EQ(game.detaches, 1);
        EXPECT_EQ(game.attaches, 1);
        EXPECT_EQ(game.detachedFrom, old) << "the game let go while the old renderer was the application's";
        EXPECT_TRUE(ended) << "the old renderer outlived the change";
        EXPECT_TRUE(endedWithoutRenderer) << "the old renderer ended after the new one was made";
        ASSERT_NE(application.GetRenderer(), nullptr);
        EXPECT_EQ(game.held.Get(), application.GetRenderer());
        // In a window the new renderer keeps the window's size.
        EXPECT_EQ(application.GetVideoWidth(), 160u);
        EXPECT_EQ(application.GetVideoHeight(), 120u);

        // What the game draws through the renderer it was handed reaches the window.
        auto* renderer = static_cast<SgDX8Renderer*>(game.held.Get());
        renderer->SetBackgroundColor(0.0f, 1.0f, 0.0f);
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor);
        halvorn::test::SurfacePicture picture;
        ASSERT_TRUE(picture.Read(renderer->GetBackBuffer().color, 160, 120));
        EXPECT_TRUE(picture.IsNear(80, 60, {0, 255, 0}, 2));
        game.held = nullptr;
        application.ReleaseRenderer();
    }
    config.Clear();
    platform::WindowMessageQueue::Instance().Clear();
}

}  // namespace

}  // namespace game_application_test
