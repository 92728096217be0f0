// The client's trace as a person debugging a run reads it: the client runs as the program does (on
// the recording device, on a stepped clock), the player opens Options, picks 800 x 600 and confirms,
// and the trace holds one line for each change of screen and one for the change of video mode,
// none of them repeated frame after frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIControl.h"
#include "ui/UIListBox.h"

namespace client_trace_run_test {

namespace {

using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;

const UIControl* MenuEntry(const char* name) {
    GameScene* title = RoadScreens().GetScene(SceneManager::TITLE_SCREEN);
    auto* menu = title != nullptr ? dynamic_cast<UIListBox*>(title->FindControl("MainMenu")) : nullptr;
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

const UIControl* TopControl(const char* name) { return RoadTop() != nullptr ? RoadTop()->FindControl(name) : nullptr; }

// The trace lines that start with `prefix`, in their order.
std::vector<std::string> LinesOf(const ClientRoad& road, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : road.TraceLines()) {
        if (line.starts_with(prefix)) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(ClientTraceRun, ScreenChangesAndAResolutionChangeAreOneTraceLineEach) {
    ClientRoadOptions options;
    options.glDevice = false;
    options.gameContent = false;
    options.width = 1024;
    options.height = 768;
    ClientRoad road(options);
    ASSERT_EQ(road.Install(), "");
    road.ClickControl(
        "menu Options", [] { return RoadSettled(SceneManager::TITLE_SCREEN); }, [] { return MenuEntry("Options"); });
    road.ClickControl(
        "800 x 600", [] { return RoadSettled(SceneManager::OPTIONS); }, [] { return TopControl("Res2Button"); });
    road.ClickControl(
        "OK", [] { return true; }, [] { return TopControl("OkayButton"); });
    // Some frames on the title screen, which must add no line.
    for (int frame = 0; frame < 30; ++frame) {
        road.WaitFor("title again", [] { return RoadSettled(SceneManager::TITLE_SCREEN); });
    }
    road.CloseWindow("close", [] { return true; });
    ASSERT_EQ(road.Run(), 0);
    ASSERT_EQ(road.FailedAt(), "");

    EXPECT_EQ(LinesOf(road, "Screens:"), (std::vector<std::string>{"Screens: none (0) -> TitleScreen (1)",
                                                                   "Screens: TitleScreen (1) -> Options (4)",
                                                                   "Screens: Options (4) -> TitleScreen (1)"}));
    const std::vector<std::string> video = LinesOf(road, "Video:");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_TRUE(video[0].starts_with("Video: the settings ask for 800 x 600 at 32 bits; the renderer is made again: "))
        << video[0];
    EXPECT_NE(video[0].find(" in a window (before "), std::string::npos) << video[0];
    // Nothing of the mission or the network on this road.
    EXPECT_TRUE(LinesOf(road, "Mission:").empty());
    EXPECT_TRUE(LinesOf(road, "Network:").empty());
}

}  // namespace

}  // namespace client_trace_run_test
