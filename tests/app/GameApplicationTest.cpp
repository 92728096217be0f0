// The application object without a window: nested pause, time scale, the game clock's rate, the
// frame clock on a steppable counter, the loop's exit code and the image loader it keeps current.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/GameApplication.h"
#include "engine/geometry/image/SgImageReader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"
#include "tests/support/EngineTest.h"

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

}  // namespace

}  // namespace game_application_test
