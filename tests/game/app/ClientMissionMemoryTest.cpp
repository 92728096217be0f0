// Five training missions in a row in one run of the client, each ridden from the title screen
// through the craft selection, the mission and the debriefing back to the title screen, on a
// stepped clock at 30 frames a second at 640x480 with the recording device. Back at the title
// screen after each mission the tracking allocator's bytes in use and the live framework and
// engine objects are read: after every mission the live engine objects stand where they stood
// after the first, and after the fifth the bytes and framework objects do too, within a small
// allowance for the bytes; the test prints how far they moved.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/core/object/SgRefObject.h"
#include "framework/core/TGObject.h"
#include "framework/memory/TGMemory.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/mission/Region.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIListBox.h"

namespace client_mission_memory_test {

namespace {

using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::RoadClock;
using halvorn::test::RoadMission;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;

constexpr int kMissions = 5;
// What the allocation figures may move between the first mission and the last (see the checks).
constexpr std::int64_t kBytesAllowed = 32 * 1024;

struct Reading {
    std::int64_t bytes = 0;
    std::int64_t frameworkObjects = 0;
    std::int64_t engineObjects = 0;
};

Reading Read(ClientRoad& road) {
    road.ForgetRecordings();
    Reading reading;
    reading.bytes = TGGetAllocationStats().bytesInUse;
    reading.frameworkObjects = TGObject::GetLiveObjectCount();
    reading.engineObjects = SgRefObject::GetLiveObjectCount();
    return reading;
}

const UIControl* TitleEntry(const char* name) {
    GameScene* title = RoadScreens().GetScene(SceneManager::TITLE_SCREEN);
    auto* menu = title != nullptr ? dynamic_cast<UIListBox*>(title->FindControl("MainMenu")) : nullptr;
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

const UIControl* TopControl(const char* name) { return RoadTop() != nullptr ? RoadTop()->FindControl(name) : nullptr; }

TEST(ClientMissionMemory, FiveTrainingMissionsEndWhereTheFirstEnded) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "five whole missions run in the unsanitised build";
    }
    ClientRoadOptions options;
    options.glDevice = false;
    options.clock = RoadClock::kStepped;
    options.framesPerSecond = 30;
    options.maxFrames = kMissions * 30 * 90;
    ClientRoad road(options);
    ASSERT_EQ(road.Install(), "");

    std::vector<Reading> readings;
    readings.reserve(kMissions);
    int missionsFlown = 0;
    road.everyFrame = [&road](GameApplication&) { road.ForgetRecordings(); };
    for (int mission = 0; mission < kMissions; ++mission) {
        road.ClickControl(
            "menu Training", [] { return RoadSettled(SceneManager::TITLE_SCREEN); },
            [] { return TitleEntry("Training"); });
        road.ClickControl(
            "medium craft", [] { return RoadSettled(SceneManager::SELECT_CRAFT); },
            [] { return TopControl("MediumShipButton"); });
        road.ClickControl(
            "begin mission", [] { return RoadSettled(SceneManager::SELECT_CRAFT); },
            [] { return TopControl("ToLobbyButton"); });
        // A mission loads, then its minute is flown on the stepped clock as fast as the machine goes.
        road.Allow(120.0);
        road.Then(
            "mission flown", [] { return RoadMission() != nullptr && RoadMission()->IsFlightStarted(); },
            [&](GameApplication&) { ++missionsFlown; });
        road.Allow(180.0);
        road.WaitFor("mission over", [] {
            return RoadMission() == nullptr || RoadMission()->GetWorld() == nullptr ||
                   RoadMission()->GetWorld()->IsMissionOver();
        });
        road.ClickControl(
            "debriefing back", [] { return RoadSettled(SceneManager::DEBRIEFING); },
            [] { return TopControl("BackSinglePlayerButton"); });
        road.Then(
            "title again", [] { return RoadSettled(SceneManager::TITLE_SCREEN); },
            [&](GameApplication&) { readings.push_back(Read(road)); });
    }
    road.CloseWindow("done", [] { return true; });

    EXPECT_EQ(road.Run(), 0);
    EXPECT_EQ(road.FailedAt(), "");
    EXPECT_EQ(missionsFlown, kMissions);
    ASSERT_EQ(readings.size(), static_cast<std::size_t>(kMissions));

    const Reading& first = readings.front();
    const Reading& last = readings.back();
    std::string moves;
    for (const Reading& reading : readings) {
        moves += " " + std::to_string(reading.bytes - first.bytes) + "B/" +
                 std::to_string(reading.frameworkObjects - first.frameworkObjects) + "/" +
                 std::to_string(reading.engineObjects - first.engineObjects);
    }
    std::printf("after missions 1..%d, against the first (bytes / framework objects / engine objects):%s\n", kMissions,
                moves.c_str());
    // A mission's world left behind holds thousands of objects and hundreds of kilobytes; a
    // kilobyte or so a mission (kept for later runs) is allowed, and printed above. No engine
    // object of a mission outlives it: an animation still playing at its end goes with it.
    EXPECT_LE(last.bytes - first.bytes, kBytesAllowed) << moves;
    EXPECT_LE(last.frameworkObjects - first.frameworkObjects, 0) << moves;
    for (const Reading& reading : readings) {
        EXPECT_EQ(reading.engineObjects, first.engineObjects) << moves;
    }
}

}  // namespace

}  // namespace client_mission_memory_test
