// The screen base: remaining-time texts, the one-shot close request, the pointer's presses and
// releases on controls with the two interface sounds, and a Leave that is harmless twice.

#include "game/screens/GameScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenText.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIFocusControl.h"

namespace game_scene_test {

namespace {

using halvorn::test::FakeScreenHost;

class PlainScene : public GameScene {
public:
    using GameScene::GameScene;
    std::int32_t GetSceneIndex() const override { return 3; }
};

// A focus control that records the pointer events it gets and accepts them.
class RecordingControl : public UIFocusControl {
public:
    struct Event {
        std::int32_t phase;
        std::int32_t button;
    };
    std::vector<Event> events;
    bool HandleMouse(float, float, std::int32_t event, std::int32_t kind) override {
        events.push_back({event, kind});
        return true;
    }
};

TEST(GameSceneTimeLeft, MinutesAndQuartersFollowTheTable) {
    struct Case {
        float seconds;
        std::int32_t minutes;
        std::int32_t rest;
    };
    // seconds + 15, then whole minutes and the rest held to at least 15 and cut to a quarter.
    const Case cases[] = {{0.0f, 0, 15},   {30.0f, 0, 45},  {44.0f, 0, 45},  {45.0f, 1, 15},
                          {100.0f, 1, 45}, {150.0f, 2, 45}, {-20.0f, 0, 15}, {59.9f, 1, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::int32_t minutes = -1;
        std::int32_t rest = -1;
        GameScene::SplitTimeLeft(c.seconds, minutes, rest);
        EXPECT_EQ(minutes, c.minutes);
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(GameSceneTimeLeft, FormatsFillIntegersOnlyAndNeverReadMissingValues) {
    struct Case {
        const char16_t* format;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"%d:%02d left", u"2:45 left"}, {u"%d seconds", u"2 seconds"}, {u"100%% %d", u"100% 2"},
        {u"%s and %n", u"%s and %n"},    {u"%d %d %d", u"2 45 0"},      {u"%5d|%-4d|", u"    2|45  |"},
        {u"%x %X %o %+d", u"2 2D 0 +0"}, {u"end %", u"end %"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatIntegers(c.format, {2, 45}), c.expected);
    }
    // A width from the data is held to 64 characters.
    EXPECT_EQ(FormatIntegers(u"%999999999d", {2}), std::u16string(63, u' ') + u"2");
}

class GameSceneFixture : public ::testing::Test {
protected:
    halvorn::test::ScopedUIState ui;
    FakeScreenHost host;
    SceneManager manager{host};
    PlainScene scene{manager};
    MouseCursor cursor{host};

    RecordingControl* AddButton(const char* name, int x, int y) {
        auto* control = new RecordingControl;
        control->SetPosition(x, y);
        control->SetSize(100, 30);
        scene.AddControl(name, control, true);
        // Adding gives the first control the focus; these tests start with none.
        scene.SetFocus(nullptr, false);
        return control;
    }
    void Frame() {
        cursor.Update();
        scene.HandlePointer(&cursor);
    }
};

TEST_F(GameSceneFixture, RequestCloseQueuesOnePopUntilTheNextEnter) {
    scene.Enter(nullptr);
    scene.RequestClose();
    scene.RequestClose();
    ASSERT_EQ(manager.GetRequests().size(), 1u);
    EXPECT_EQ(manager.GetRequests().front().kind, 0);
    scene.Leave();
    scene.Enter(nullptr);
    scene.RequestClose();
    EXPECT_EQ(manager.GetRequests().size(), 2u);
}

TEST_F(GameSceneFixture, PressOnOneControlAndReleaseOverAnotherIsReleasedOutsideWithoutSound) {
    GameScene::SetPointerInUse(false);
    scene.Enter(nullptr);
    RecordingControl* first = AddButton("First", 10, 10);
    RecordingControl* second = AddButton("Second", 10, 100);

    host.MoveTo(20, 20);
    Frame();
    EXPECT_EQ(scene.GetFocus(), first);
    ASSERT_EQ(host.sounds, std::vector<std::string>{GameScene::kFocusSound});

    host.Press(0);
    Frame();
    EXPECT_EQ(scene.GetCapturedControl(), first);
    host.MoveTo(20, 110);
    Frame();  // held over the other control: the capture stays, the focus does not move
    EXPECT_EQ(scene.GetFocus(), first);
    host.Release(0);
    Frame();
    ASSERT_EQ(first->events.size(), 3u);
    EXPECT_EQ(first->events[0].phase, 2);
    EXPECT_EQ(first->events[1].phase, 2);
    EXPECT_EQ(first->events[2].phase, 3);
    EXPECT_TRUE(second->events.empty());
    EXPECT_EQ(host.sounds.size(), 1u) << "no sound for a release outside";

    // The next idle frame ends the capture; the control under the pointer then takes the focus.
    Frame();
    EXPECT_EQ(scene.GetCapturedControl(), nullptr);
    EXPECT_EQ(scene.GetFocus(), second);
}

TEST_F(GameSceneFixture, AClickWithinOneFrameActivatesWithTheBeep) {
    GameScene::SetPointerInUse(false);
    scene.Enter(nullptr);
    RecordingControl* button = AddButton("Button", 10, 10);
    host.MoveTo(20, 20);
    host.Click(0);
    Frame();
    ASSERT_EQ(button->events.size(), 1u);
    EXPECT_EQ(button->events[0].phase, 4);
    EXPECT_EQ(button->events[0].button, 0);
    EXPECT_EQ(host.sounds, (std::vector<std::string>{GameScene::kFocusSound, GameScene::kActivateSound}));
}

TEST_F(GameSceneFixture, JitterBeforeThePointerIsUsedTakesNoFocusAndBlockedPointerDoesNothing) {
    GameScene::SetPointerInUse(false);
    scene.Enter(nullptr);
    RecordingControl* button = AddButton("Button", 0, 0);
    host.MoveTo(2, 2);  // under three pixels from the start: no move
    Frame();
    EXPECT_EQ(scene.GetFocus(), nullptr);
    EXPECT_TRUE(host.sounds.empty());

    scene.SetPointerBlocked(true);
    host.MoveTo(50, 20);
    host.Click(0);
    Frame();
    EXPECT_TRUE(button->events.empty());
    EXPECT_EQ(scene.GetFocus(), nullptr);
}

TEST_F(GameSceneFixture, LeaveActsOnceAndOnlyWhileActive) {
    scene.Leave();  // never entered: nothing to do
    scene.Enter(nullptr);
    AddButton("Button", 0, 0);
    ASSERT_TRUE(scene.IsActive());
    scene.Leave();
    EXPECT_FALSE(scene.IsActive());
    EXPECT_TRUE(scene.GetControls().empty());
    scene.Leave();
    EXPECT_FALSE(scene.IsActive());
}

}  // namespace

}  // namespace game_scene_test
