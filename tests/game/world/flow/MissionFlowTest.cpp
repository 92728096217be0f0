// The mission flow on a stepped clock over the generated installation: the mission clock against
// the server's, the mission kind, the screen chosen on leaving, the debriefing record, and a
// mission that waits for the server's start.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgEngineClasses.h"
#include "framework/core/TGEventManager.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/flow/DebriefingRecord.h"
#include "game/world/flow/FrontEndFlow.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/StandInScreens.h"
#include "game/world/library/Animation.h"
#include "game/world/library/AnimationLibrary.h"
#include "game/world/library/SceneCache.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/PlayerObj.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeFlowHost.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace mission_flow_test {

namespace {

using halvorn::test::FakeFlowHost;

// Each test builds a fresh flow over the fake host, whose clock moves only when Frame or
// host_.Step is called. The sample installation is written once for the whole suite.
class MissionFlowTest : public halvorn::test::EngineTest {
protected:
    // Runs once before any fixture is built. The class registrations and the game content must
    // exist before SetUp's LoadData reads the installation.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        halvorn::samples::WriteGameContent(Installation().Path().string());
    }
    // The function-local static keeps one temporary folder for the whole suite, so the path
    // written here is the same one each fixture's here_ member installs.
    static halvorn::test::TempDir& Installation() {
        static halvorn::test::TempDir folder;
        return folder;
    }
    void SetUp() override {
        EngineTest::SetUp();
        flow_.LoadData();
    }
    // Unloads before the base teardown and empties the scene cache, so scenes loaded by one test
    // are not reused by the next.
    void TearDown() override {
        flow_.UnloadData();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }

    // Enters the flow and runs frames until the HUD started the flight.
    void EnterMission() {
        flow_.Enter();
        // At most three frames. If the HUD has not started the flight by then, the assertion below
        // fails the test.
        for (int frame = 0; frame < 3 && !flow_.IsFlightStarted(); ++frame) {
            Frame(kFrame);
        }
        ASSERT_TRUE(flow_.IsFlightStarted());
        ASSERT_NE(flow_.GetWorld(), nullptr);
    }
    void Frame(float dt) {
        host_.Step(dt);
        flow_.Update();
    }

    // One thirtieth of a second, so 30 frames make one second of mission time, as the training
    // test checks.
    static constexpr float kFrame = 1.0f / 30.0f;
    halvorn::test::ScopedInstallFolder here_{Installation().Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    Globals& globals_ = Globals::Instance();
    // Captures waitForServerSynchronization and practice when the fixture is built and writes them
    // back when it is destroyed, so a test that changes either does not affect later tests.
    // globals_ is declared above, so it is bound before this captures it.
    halvorn::test::ScopeExit restoreGlobals_{
        [this, wait = globals_.waitForServerSynchronization, practice = globals_.practice] {
            globals_.waitForServerSynchronization = wait;
            globals_.practice = practice;
        }};
    FakeFlowHost host_;
    StandInScreens screens_;
    MissionFlow flow_{host_, screens_, globals_};
    // Attaches the screens to the flow while the fixture is constructed. It is declared after
    // flow_, so flow_ already exists; the bool itself is never read.
    bool attached_ = [this] {
        screens_.SetMissionFlow(&flow_);
        return true;
    }();
};

// The expected rates follow one rule: 0.2 s behind gives 0.9, so the rate moves 0.5 per second of
// difference. At 4 s or more either way it stays at 1.5 or 0.5, and 10 s ahead also gives 1.5.
TEST_F(MissionFlowTest, TheClockRateFollowsTheServerWithinItsBounds) {
    globals_.waitForServerSynchronization = true;
    // Before the server's start signal nothing is adjusted.
    flow_.AdjustClockRate(100.0f);
    EXPECT_EQ(host_.rate, 1.0);

    host_.now = 50.0;
    // At host time 50 the mission clock is set to 20. This is the reference every case below is
    // compared with.
    flow_.StartSynchronizedClock(20.0f);
    ASSERT_FLOAT_EQ(flow_.GetMissionTime(), 20.0f);
    const struct {
        const char* name;
        float server;
        double rate;
    } cases[] = {
        {"the server 4 s ahead", 24.0f, 1.5},
        {"the server 4 s behind", 16.0f, 0.5},
        {"the server 0.2 s behind", 19.8f, 0.9},
        {"the server 10 s ahead is held", 30.0f, 1.5},
        {"not a number keeps the rate", std::numeric_limits<float>::quiet_NaN(), 1.5},
    };
    // The host is never stepped inside this loop, so each case compares against mission time 20.
    // The NaN case expects 1.5 only because the case before it left that rate.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flow_.AdjustClockRate(c.server);
        EXPECT_NEAR(host_.rate, c.rate, 1e-6);
    }
    // Without server synchronisation the clock is the game's own.
    globals_.waitForServerSynchronization = false;
    // Even a server 20 s behind leaves the rate at the 1.5 the loop left.
    flow_.AdjustClockRate(0.0f);
    EXPECT_NEAR(host_.rate, 1.5, 1e-6);
}

// The second start comes after a 1 s step: 31 is 30 + 1 rather than 5, so only the first start
// sets the mission time.
TEST_F(MissionFlowTest, OnlyTheFirstSynchronisedStartSetsTheMissionTime) {
    host_.now = 100.0;
    flow_.StartSynchronizedClock(30.0f);
    EXPECT_TRUE(flow_.IsSynchronizedStart());
    EXPECT_FLOAT_EQ(flow_.GetMissionTime(), 30.0f);
    host_.Step(1.0f);
    flow_.StartSynchronizedClock(5.0f);
    EXPECT_FLOAT_EQ(flow_.GetMissionTime(), 31.0f);
}

// The table fixes the rule. Training always goes to 14 and online always to 9. A finished timeline
// mission goes to 17 when connected or in practice and to 1 when neither. An unfinished, connected
// one goes to 8.
TEST_F(MissionFlowTest, TheNextScreenFollowsTheMissionKindConnectionAndEnd) {
    const struct {
        std::int32_t kind;
        bool connected;
        bool finished;
        bool practice;
        std::int32_t screen;
    } cases[] = {
        {MissionFlow::TRAINING, false, false, false, 14}, {MissionFlow::TRAINING, true, true, true, 14},
        {MissionFlow::ONLINE, true, false, false, 9},     {MissionFlow::ONLINE, false, true, false, 9},
        {MissionFlow::TIMELINE, true, true, false, 17},   {MissionFlow::TIMELINE, true, false, false, 8},
        {MissionFlow::TIMELINE, false, true, true, 17},   {MissionFlow::TIMELINE, false, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " connected " << c.connected << " finished "
                                        << c.finished << " practice " << c.practice);
        EXPECT_EQ(MissionFlow::NextScreen(c.kind, c.connected, c.finished, c.practice), c.screen);
    }
}

// With the settings as the fixture finds them the mission is training. Practice alone, or server
// synchronisation alone, makes it a timeline mission.
TEST_F(MissionFlowTest, TheMissionKindFollowsTheSettings) {
    EXPECT_EQ(flow_.SelectMissionKind(), MissionFlow::TRAINING);
    globals_.practice = true;
    EXPECT_EQ(flow_.SelectMissionKind(), MissionFlow::TIMELINE);
    globals_.practice = false;
    globals_.waitForServerSynchronization = true;
    EXPECT_EQ(flow_.SelectMissionKind(), MissionFlow::TIMELINE);
}

// The record is filled beforehand, so the checks show that leaving clears it even though no frame
// ran and no world was built.
TEST_F(MissionFlowTest, LeavingWithoutAWorldLeavesTheRecordEmpty) {
    DebriefingRecord::Instance().score = 1234;
    DebriefingRecord::Instance().filled = true;
    flow_.Enter();
    EXPECT_TRUE(flow_.Leave());
    EXPECT_FALSE(DebriefingRecord::Instance().filled);
    EXPECT_EQ(DebriefingRecord::Instance().score, 0);
    EXPECT_FALSE(flow_.IsEntered());
}

TEST_F(MissionFlowTest, ATrainingMissionLoadsFromTheStartScreenAndLeavesWithItsResults) {
    EnterMission();
    EXPECT_EQ(flow_.GetKind(), MissionFlow::TRAINING);
    EXPECT_EQ((std::vector<std::int32_t>{6, 16}), screens_.GetShownScreens());
    // The world runs on the mission clock.
    for (int frame = 0; frame < 30; ++frame) {
        Frame(kFrame);
    }
    EXPECT_NEAR(flow_.GetWorld()->GetTime(), 1.0f, 1e-3f);

    // GetResultRecord gives a const record, so the const_cast lets the test write the counts
    // directly.
    Region::ResultRecord& result = const_cast<Region::ResultRecord&>(*flow_.GetWorld()->GetResultRecord(0));
    result[0] = 4200;
    result[Region::kGrabbedCounts + 0] = 1;
    result[Region::kGrabbedCounts + 3] = 2;
    result[Region::kGrabbedCounts + 4] = 3;
    // The expected totals show the grouping. Grabbed cells are 1 + 2 = 3 from indices 0 to 3, and
    // grabbed aliens are 3 from index 4. Released cells are 4 + 5 = 9 and released aliens are 6.
    // The 9 at index 5 is counted nowhere.
    result[Region::kGrabbedCounts + 5] = 9;  // the villain is not reported
    result[Region::kReleasedCounts + 1] = 4;
    result[Region::kReleasedCounts + 3] = 5;
    result[Region::kReleasedCounts + 4] = 6;
    // The flow notices the end only on its next update, which is why one frame runs before the
    // finish is checked.
    flow_.GetWorld()->SetMissionOver();
    Frame(kFrame);
    EXPECT_TRUE(flow_.IsMissionFinished());
    EXPECT_EQ(screens_.GetTopSceneIndex(), 0);

    EXPECT_TRUE(flow_.Leave());
    const DebriefingRecord& record = DebriefingRecord::Instance();
    EXPECT_TRUE(record.filled);
    EXPECT_EQ(record.score, 4200);
    EXPECT_EQ(record.grabbedCells, 3);
    EXPECT_EQ(record.grabbedAliens, 3);
    EXPECT_EQ(record.releasedCells, 9);
    EXPECT_EQ(record.releasedAliens, 6);
    EXPECT_FALSE(record.won);
    EXPECT_EQ(flow_.GetWorld(), nullptr);
    screens_.Reset();
    // After leaving, reset screens show 14, the training entry of the next-screen table.
    EXPECT_EQ(screens_.GetTopSceneIndex(), 14);
}

TEST_F(MissionFlowTest, EveryPixelTheMouseMovesAimsWhateverTheFramesAndTheWindow) {
    // Movement below the threshold is carried, so a slow mouse aims as far as one quick move; the
    // aim's sweep per pixel depends neither on the window's size nor on the frames.
    struct Case {
        float pixelsPerFrame;
        int frames;
        std::int32_t windowWidth;
    };
    // Every case moves 120 pixels in all (120×1, 3×40, 1×120, 0.5×240, 1×120) in windows from 640
    // to 1600 wide, so each must reach the first case's offset.
    const Case cases[] = {{120.0f, 1, 1024}, {3.0f, 40, 1024}, {1.0f, 120, 1024}, {0.5f, 240, 640}, {1.0f, 120, 1600}};
    float reference = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelsPerFrame << " pixels a frame, " << c.frames << " frames, "
                                        << c.windowWidth << " pixels wide");
        host_.width = c.windowWidth;
        host_.height = c.windowWidth * 3 / 4;
        EnterMission();
        PlayerObj& player = *flow_.GetWorld()->GetLocalPlayer();
        ASSERT_EQ(player.GetAimOffsetH(), 0.0f);
        for (int frame = 0; frame < c.frames; ++frame) {
            // Vertical movement is a quarter of the horizontal with the opposite sign. The check
            // below expects a vertical offset of +0.25 times the horizontal one.
            host_.MoveMouse(c.pixelsPerFrame, -0.25f * c.pixelsPerFrame);
            Frame(kFrame);
        }
        Frame(kFrame);
        const float h = player.GetAimOffsetH();
        const float v = player.GetAimOffsetV();
        // Only the first case is checked against the formula; later cases are compared with its
        // result.
        if (reference == 0.0f) {
            reference = h;
            // 120 of the 400 pixels that sweep the view's width.
            const float halfWidth =
                player.GetAimDistance() * std::tan(player.GetHorizontalFov() * 3.14159265f / 360.0f);
            EXPECT_NEAR(h, 2.0f * halfWidth * 120.0f / MissionFlow::kAimSweepPixels, 0.01f * halfWidth);
        }
        EXPECT_NEAR(h, reference, 1e-3f * std::fabs(reference));
        EXPECT_NEAR(v, 0.25f * reference, 1e-2f * std::fabs(reference)) << "the same angle per pixel upward";
        // Leaving and resetting the screens lets the next case enter a new mission with its own
        // window size.
        flow_.Leave();
        screens_.Reset();
    }
}

TEST_F(MissionFlowTest, TheWholeAimRangeIsAFewHundredPixelsAndMovementDuringAPauseIsDropped) {
    EnterMission();
    PlayerObj& player = *flow_.GetWorld()->GetLocalPlayer();
    const float halfWidth = player.GetAimDistance() * std::tan(player.GetHorizontalFov() * 3.14159265f / 360.0f);
    // Half the sweep pixels in one move reach the left edge. The following 200 moves of 2 pixels
    // each make 400 pixels, reaching the right edge.
    host_.MoveMouse(-MissionFlow::kAimSweepPixels / 2.0f, 0.0f);
    Frame(kFrame);
    EXPECT_NEAR(player.GetAimOffsetH(), -halfWidth, 1e-3f * halfWidth) << "the left edge";
    for (int frame = 0; frame < 200; ++frame) {
        host_.MoveMouse(2.0f, 0.0f);
        Frame(kFrame);
    }
    EXPECT_NEAR(player.GetAimOffsetH(), halfWidth, 1e-3f * halfWidth) << "the right edge, in small moves";

    // Below the threshold, then paused: that movement is not applied once the game goes on.
    host_.MoveMouse(-1.5f, 0.0f);
    Frame(kFrame);
    host_.paused = true;
    Frame(kFrame);
    host_.paused = false;
    host_.MoveMouse(-1.5f, 0.0f);
    Frame(kFrame);
    EXPECT_NEAR(player.GetAimOffsetH(), halfWidth, 1e-3f * halfWidth);
}

// The first non-player object with a root node plays "Wobble", which makes one clone. Leaving the
// mission drops the clone count to 0, while the library keeps the animation for the next mission.
TEST_F(MissionFlowTest, AnimationsStillPlayingEndWithTheMission) {
    EnterMission();
    Region& world = *flow_.GetWorld();
    AnimationLibrary& animations = flow_.GetAnimationLibrary();
    Animation* wobble = animations.Find("Wobble");
    ASSERT_NE(wobble, nullptr);
    BaseObj* played = nullptr;
    world.ForEachObject([&](BaseObj& object) {
        if (played == nullptr && object.GetRootNode() != nullptr && !object.IsA(PlayerObj::TYPE_ID)) {
            played = &object;
        }
    });
    ASSERT_NE(played, nullptr);
    ASSERT_NE(animations.PlayAnimation(played, "Wobble", false), 0u);
    ASSERT_EQ(wobble->GetCloneCount(), 1);
    // Torn down while it plays: the playing ends with the world, whose nodes it held.
    flow_.Leave();
    EXPECT_EQ(wobble->GetCloneCount(), 0);
    EXPECT_NE(animations.Find("Wobble"), nullptr) << "the library itself stays for the next mission";
}

TEST_F(MissionFlowTest, TheWorldsMissionEventsReachTheHud) {
    EnterMission();
    Region& world = *flow_.GetWorld();
    PlayerObj* player = world.GetLocalPlayer();
    ASSERT_NE(player, nullptr);
    // A lone special target numbered 41 shot down by the player: its own event, then its group's
    // (the number of the group) once no member of it is left.
    BaseObj* target = nullptr;
    // The first object that is not a player is the target. Registering number 41 as a special
    // target makes its destruction also raise the group event once no member of group 41 is left.
    world.ForEachObject([&](BaseObj& object) {
        if (target == nullptr && &object != player && !object.IsA(PlayerObj::TYPE_ID)) {
            target = &object;
        }
    });
    ASSERT_NE(target, nullptr);
    target->SetSpecialTargetNumber(41);
    world.RegisterSpecialTarget(41);
    target->Destroy(player, 0);
    TGEventManager::Instance().ProcessEvents();
    // The win's voice set carries the end of the mission: it arrives once its line has played.
    world.WinMission();
    // 600 frames are 20 s of mission time, so the win's voice line can finish and its
    // end-of-mission event arrive.
    for (int frame = 0; frame < 30 * 20; ++frame) {
        Frame(kFrame);
        TGEventManager::Instance().ProcessEvents();
    }
    std::vector<std::string> missionEvents;
    for (const std::string& line : screens_.GetHudTrace()) {
        // rfind with position 0 tests for a prefix, so only these three event codes are kept from
        // the HUD trace, in the order they arrived.
        if (line.rfind("0x800015", 0) == 0 || line.rfind("0x800019", 0) == 0 || line.rfind("0x800037", 0) == 0) {
            missionEvents.push_back(line);
        }
    }
    EXPECT_EQ(missionEvents, (std::vector<std::string>{"0x800019", "0x800015 41", "0x800037"}));
}

// Waiting for the server makes this a timeline mission. Its world time stays 0 until
// StartSynchronizedClock, and one frame after a start at 2 s it reads 2 + 1/30.
TEST_F(MissionFlowTest, AMissionWaitingForTheServersStartStandsStill) {
    globals_.waitForServerSynchronization = true;
    EnterMission();
    EXPECT_EQ(flow_.GetKind(), MissionFlow::TIMELINE);
    for (int frame = 0; frame < 20; ++frame) {
        Frame(kFrame);
    }
    EXPECT_EQ(flow_.GetWorld()->GetTime(), 0.0f) << "the world ran before the server started it";
    flow_.StartSynchronizedClock(2.0f);
    Frame(kFrame);
    EXPECT_NEAR(flow_.GetWorld()->GetTime(), 2.0f + kFrame, 1e-3f);
    // A mission synchronised with the server keeps no local results.
    DebriefingRecord::Instance().Clear();
    flow_.Leave();
    EXPECT_FALSE(DebriefingRecord::Instance().filled);
    EXPECT_FALSE(flow_.IsSynchronizedStart());
}

// The menu flow shares the host and screens. Entering restores the screen factor from 0.5 to 1 and
// resets the clock once, and each later Leave still returns true and resets the clock again.
TEST_F(MissionFlowTest, TheMenuFlowFadesOutBeforeItIsDone) {
    FrontEndFlow menus(host_, screens_);
    screens_.SetScreenFactors(0.5f);
    menus.Enter();
    EXPECT_EQ(screens_.GetScreenFactor(), 1.0f);
    EXPECT_EQ(host_.clockResets, 1);
    EXPECT_TRUE(menus.Leave());
    EXPECT_FALSE(menus.IsEntered());
    EXPECT_EQ(screens_.GetTopSceneIndex(), 0);
    // Later calls only run the screens.
    EXPECT_TRUE(menus.Leave());
    EXPECT_EQ(host_.clockResets, 2);
}

}  // namespace

}  // namespace mission_flow_test
