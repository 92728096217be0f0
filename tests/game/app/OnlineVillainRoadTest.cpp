// The online road that catches the villain: the client runs in-process from the sample
// installation against the test game server with a script of its own, driven by injected mouse
// and keyboard events on the real clock. Signed in, straight into the queue and the game; a quick
// chat from the HUD asks the server for the villain, which it releases in the middle of the view,
// on the ride's line of sight ahead, moving with the ride; the hand steers the aim onto him and
// presses the grapple button. The hook reaches him, the client tells the server, and only the
// server's confirmation of that grab wins the game on the client's own screen: the world won, the
// HUD told the mission is over, and after the server's statistics the win played by the result
// screen. The server's script has no partner grab of the villain and no timed invitation: every
// step waits for what the client caused, and fails within 30 s.
//
// A released pick-up drifts off at up to 50 units a second up or down the view (and to or from
// the ride), so a steep draw takes him out of the aim's reach within a second. The hand therefore
// aims where he will be when the world next looks under the aim and clicks while the cross-hair
// is on him: creeping up on where he was loses a steep drift on a busy machine's slow frames.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/GameApplication.h"
#include "engine/core/scene/SgCamera.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/screens/craft/SelectCraft.h"
#include "game/screens/hud/HUD.h"
#include "game/screens/online/Authenticate.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/results/HighScores.h"
#include "game/screens/results/WinLoss.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/PlayerObj.h"
#include "platform/WindowMessages.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/dinput/SyntheticInput.h"
#include "samples/game/GameWorlds.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestGameServer.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIListBox.h"

namespace online_villain_road_test {

namespace {

using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::RoadClock;
using halvorn::test::RoadMission;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;
using halvorn::test::TestGameServer;

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kRoadServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kRoadServer = nullptr;
#endif

constexpr std::uint16_t kVillain = 902;

// The server's side: sign-in, the queue, the game with its clock; the villain when the client
// sends a quick chat (a second into the ride); each grab the client reports is confirmed as its
// own (player 0), the villain's with what he gave, and the statistics of a won game follow.
constexpr const char* kScriptHead =
    "on established: send RequestLogin bare\n"
    "on Login: send RequestCallsign bare\n"
    "on Callsign: send RequestBuddyList bare\n"
    "on EnterQueue: send EnterQueue buffer u8 echo; send WaitTime buffer f32 30 f32 45; "
    "after 1000 send StartingGame buffer u8 1 u8 3 tgstring \"Bolt\"\n"
    "on StartingGame int 1: send GameSynchronized int 1; clock; send SynchGameStart buffer u8 1 f32 clock; "
    "send StartingGame int -1; ghost; every 1000 send SynchGame float clock\n";
constexpr const char* kScriptTail =
    "on QuickChat: send QuickChat int echo\n"
    "on ObjectGrabbed int 902: send ObjectGrappled buffer u8 0 u16 902; "
    "send ApplyPowerup buffer u8 0 u8 5 i32 1000 f32 0; "
    "after 6000 send EndGameStat buffer i32 1000 i32 0 i32 1000 i32 0 i32 0 i32 0 i32 0 i32 0 i32 0 i32 0 i32 0 "
    "i32 0 i32 0 i32 0 i32 0 i32 0 i32 0 u8 1 u8 0 u8 0 u8 0 u8 0 u8 0 u8 0 u8 0\n"
    "on ObjectGrabbed: send ObjectGrappled buffer u8 0 u16 echo\n"
    "on QuitGame: stop\n";

// The quick chat goes out a second into the ride and the villain comes a frame or two later: he
// is released where the camera's line of sight is then, as far ahead as the built-in game
// releases him, with the ride's velocity, so only his own drift takes him from the middle.
constexpr float kAskedAt = 1.2f;

std::string Script() {
    const SgVector3 at = halvorn::samples::OnlineSightPoint(kAskedAt, halvorn::samples::kOnlineVillainAhead);
    const SgVector3 velocity = halvorn::samples::OnlineRideVelocity(kAskedAt);
    char release[256];
    std::snprintf(release, sizeof release,
                  "once QuickChat: send CreateBatteries buffer f32 %.3f f32 %.3f f32 %.3f f32 %.3f f32 %.3f f32 %.3f "
                  "u16 902 u8 5\n",
                  at.x, at.y, at.z, velocity.x, velocity.y, velocity.z);
    return std::string(kScriptHead) + release + kScriptTail;
}

// What a waiting step may take of real time.
constexpr auto kStepLimit = std::chrono::seconds(30);

const UIControl* TopControl(const char* name) {
    GameScene* top = RoadTop();
    return top != nullptr ? top->FindControl(name) : nullptr;
}

const UIControl* MenuEntry(const char* name) {
    GameScene* title = RoadScreens().GetScene(SceneManager::TITLE_SCREEN);
    auto* menu = title != nullptr ? dynamic_cast<UIListBox*>(title->FindControl("MainMenu")) : nullptr;
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

Region* FlyingWorld() {
    MissionFlow* flow = RoadMission();
    return flow != nullptr && flow->IsFlightStarted() ? flow->GetWorld() : nullptr;
}

bool OnScreen(const SgCamera& camera, const SgVector3& point, int width, int height, float& x, float& y) {
    const std::array<float, 4> clip = camera.WorldToClip(point);
    if (clip[3] <= SgCamera::kMinClipW) {
        return false;
    }
    x = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(width);
    y = (1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(height);
    return true;
}

// The pixels a sphere of `radius` at `point` spans from its middle, seen on a screen `height` high.
float ApparentRadius(const SgCamera& camera, const SgVector3& point, float radius, int height) {
    const std::array<float, 4> clip = camera.WorldToClip(point);
    const SgViewFrustum& frustum = camera.GetFrustum();
    if (clip[3] <= SgCamera::kMinClipW || frustum.top <= 0.0f) {
        return 0.0f;
    }
    return radius / clip[3] / frustum.top * 0.5f * static_cast<float>(height);
}

// What the flight showed, noted every frame.
struct Flight {
    bool villainSeen = false;
    bool villainOnScreen = false;
    bool aimedAtVillain = false;
    bool hookReached = false;
    bool wonBeforeConfirmation = false;
    bool won = false;
    bool hudEnding = false;
    int grappleTries = 0;
    bool grappleDown = false;
    // Where the last frame showed him, and whether it did.
    bool shownBefore = false;
    float lastX = 0.0f;
    float lastY = 0.0f;
    // Where he was first seen, from the middle of the view (pixels).
    float firstOffset = -1.0f;
    std::string where;  // the villain and the camera when last seen
};

// The part of the gap between the aim and the villain the hand closes in a frame.
constexpr float kCloseGap = 0.6f;

// The hand: the aim follows the villain (his last frame's step and part of the gap left), and the
// grapple button is pressed (and released the next frame) while the cross-hair is on him and the
// hook is free.
void Hand(Flight& flight, int width, int height) {
    Region* world = FlyingWorld();
    if (world == nullptr) {
        return;
    }
    flight.won = flight.won || world->IsWon();
    if (const auto* hud = dynamic_cast<const HUD*>(RoadScreens().GetScene(SceneManager::HUD));
        hud != nullptr && hud->IsActive() && hud->GetEndCountdown() >= 0.0f) {
        flight.hudEnding = true;
    }
    if (flight.grappleDown) {
        platform::dinput::PushMouseButton(1, false);
        flight.grappleDown = false;
    }
    PlayerObj* local = world->GetLocalPlayer();
    SgCamera* camera = world->GetActiveCamera();
    auto* villain = TGObjectCast<GrabbableObj>(world->FindObjectByHandle(kVillain));
    if (villain == nullptr || local == nullptr || camera == nullptr || local->GetCrossHairNode() == nullptr ||
        villain->GetRootNode() == nullptr) {
        flight.shownBefore = false;
        return;
    }
    flight.villainSeen = true;
    const Grapple* hook = local->GetPlayerGrapple();
    if (hook != nullptr && villain->GetGrabberId() == hook->GetObjectId()) {
        if (!flight.hookReached) {
            flight.hookReached = true;
            flight.wonBeforeConfirmation = world->IsWon();
        }
        return;
    }
    const SgVector3 at = villain->GetRootNode()->GetWorldTranslation();
    const SgVector3 eye = camera->GetWorldTranslation();
    char where[160];
    std::snprintf(where, sizeof where, "villain at %.0f %.0f %.0f, camera at %.0f %.0f %.0f", at.x, at.y, at.z, eye.x,
                  eye.y, eye.z);
    flight.where = where;
    float x = 0.0f;
    float y = 0.0f;
    float aimX = 0.0f;
    float aimY = 0.0f;
    if (!OnScreen(*camera, at, width, height, x, y) || x < 0.0f || y < 0.0f || x >= static_cast<float>(width) ||
        y >= static_cast<float>(height) ||
        !OnScreen(*camera, local->GetCrossHairNode()->GetWorldTranslation(), width, height, aimX, aimY)) {
        flight.shownBefore = false;
        return;
    }
    if (!flight.villainOnScreen) {
        flight.villainOnScreen = true;
        flight.firstOffset = std::hypot(x - 0.5f * static_cast<float>(width), y - 0.5f * static_cast<float>(height));
    }
    // How far the last frame took him on the screen: the next one will take him as far.
    const float stepX = flight.shownBefore ? x - flight.lastX : 0.0f;
    const float stepY = flight.shownBefore ? y - flight.lastY : 0.0f;
    flight.shownBefore = true;
    flight.lastX = x;
    flight.lastY = y;
    // The aim keeps with him every frame, the press included. A mouse's pixel moves the aim by
    // width / kAimSweepPixels of the view's pixels in the next frame, and the world looks for what
    // is under the aim before it places the cross-hair anew: the aim moved now is first looked
    // through in the frame after next, two of his steps on. The hand takes those steps and closes
    // part of the gap, so that a move still under way (a frame late on a busy machine) is not
    // made twice.
    const float mousePerPixel = MissionFlow::kAimSweepPixels / static_cast<float>(width);
    const int dx = static_cast<int>(std::lround(mousePerPixel * (2.0f * stepX + kCloseGap * (x - aimX))));
    const int dy = static_cast<int>(std::lround(mousePerPixel * (2.0f * stepY + kCloseGap * (y - aimY))));
    if (dx != 0 || dy != 0) {
        platform::dinput::PushMouseMotion(dx, dy);
    }
    // The button goes down whenever the cross-hair is on him, as a player clicks on seeing it
    // there: the press is judged in the next frame or the one after against what the world found
    // under the aim, this frame (which had him, or not) or the next (the aim as it is now, and he a
    // step on).
    flight.aimedAtVillain = flight.aimedAtVillain || world->GetAimTarget() == villain;
    const float size = ApparentRadius(*camera, at, villain->GetRadius(), height);
    const bool onHim = world->GetAimTarget() == villain || std::hypot(x + stepX - aimX, y + stepY - aimY) < size;
    if (onHim && (hook == nullptr || !hook->IsActive())) {
        flight.grappleDown = platform::dinput::PushMouseButton(1, true);
        flight.grappleTries += flight.grappleDown ? 1 : 0;
    }
}

class OnlineVillainRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kRoadServer == nullptr) {
            GTEST_SKIP() << "the test game server is not built here";
        }
        if (halvorn::test::kSanitized) {
            GTEST_SKIP() << "the road draws on the software rasteriser; it runs in the unsanitised build";
        }
        ClientRoadOptions options;
        options.clock = RoadClock::kReal;
        options.maxFrames = 12000;
        road_ = std::make_unique<ClientRoad>(options);
        ASSERT_EQ(road_->Install(), "");
        server_ = std::make_unique<TestGameServer>();
        ASSERT_TRUE(server_->Start(kRoadServer,
                                   {"--run-time", "600", "--script", server_->WriteFile("villain.script", Script())}));
        ASSERT_TRUE(road_->UseServer(server_->Address(), server_->PublicKey()));
    }
    void TearDown() override {
        server_.reset();
        road_.reset();
    }
    std::string Record() const { return server_ != nullptr ? server_->Record() : std::string(); }
    ::testing::AssertionResult RecordInOrder(const std::vector<std::string>& starts) const {
        const std::string record = Record();
        std::size_t at = 0;
        for (const std::string& start : starts) {
            const std::size_t found = record.find(" " + start, at);
            if (found == std::string::npos) {
                return ::testing::AssertionFailure() << "missing or out of order: " << start << "\n" << record;
            }
            at = found + 1;
        }
        return ::testing::AssertionSuccess();
    }

    // A waiting step that gives up after kStepLimit of real time: the road then runs out its
    // remaining steps at once and the failure names the step and the screen on top.
    std::function<bool()> Within(const std::string& what, std::function<bool()> ready) {
        return [this, what, ready = std::move(ready), since = std::chrono::steady_clock::time_point{}]() mutable {
            if (!timedOut_.empty()) {
                return true;
            }
            if (ready()) {
                since = {};
                return true;
            }
            const auto now = std::chrono::steady_clock::now();
            if (since == std::chrono::steady_clock::time_point{}) {
                since = now;
            } else if (now - since > kStepLimit) {
                timedOut_ =
                    what + " (screen " + std::to_string(RoadScreens().GetTopSceneIndex()) + "; " + flight_.where + ")";
                return true;
            }
            return false;
        };
    }
    void TypeInto(const std::string& what, std::function<bool()> ready, const char* entry, const char* text) {
        ClientRoad& road = *road_;
        road.ClickControl(what + " entry", Within(what, std::move(ready)), [entry] { return TopControl(entry); });
        for (int i = 0; i < 8; ++i) {
            road.PressKey(
                what + " erase", [] { return true; }, platform::dinput::DIK_BACK);
        }
        const std::string typed = text;
        road.Then(
            what + " typed", [] { return true; },
            [this, typed](GameApplication&) {
                if (timedOut_.empty()) {
                    platform::PushTextInput(typed.c_str());
                }
            });
        for (int i = 0; i < 2; ++i) {
            road.WaitFor(what + " typed: handled", [] { return true; });
        }
    }

    std::unique_ptr<ClientRoad> road_;
    std::unique_ptr<TestGameServer> server_;
    std::string timedOut_;
    Flight flight_;
};

TEST_F(OnlineVillainRoadTest, TheClientCatchesTheVillainAndTheServersConfirmationWinsOnItsOwnScreen) {
    ClientRoad& road = *road_;
    const int width = road.Options().width;
    const int height = road.Options().height;
    bool resultWon = false;

    road.ClickControl("menu PlayOnline", Within("title", [] { return RoadSettled(SceneManager::TITLE_SCREEN); }),
                      [] { return MenuEntry("PlayOnline"); });
    TypeInto(
        "user name", [] { return RoadSettled(Authenticate::kIndex); }, "UserNameEntry", "pilot");
    TypeInto(
        "password", [] { return true; }, "PasswordEntry", "secret");
    road.ClickControl(
        "login", [] { return true; }, [] { return TopControl("LoginButton"); });
    TypeInto(
        "callsign",
        [] {
            return RoadSettled(Authenticate::kIndex) && TopControl("CallsignEntry") != nullptr &&
                   !TopControl("CallsignEntry")->IsHidden();
        },
        "CallsignEntry", "Maverick");
    road.ClickControl(
        "verify", [] { return true; }, [] { return TopControl("VerifyCallsignButton"); });
    road.ClickControl("craft confirmed", Within("craft selection", [] { return RoadSettled(SelectCraft::kIndex); }),
                      [] { return TopControl("ToLobbyButton"); });
    road.ClickControl("random partner", Within("lobby", [] { return RoadSettled(Lobby::kIndex); }),
                      [] { return TopControl("LaunchRandomButton"); });
    road.ClickControl(
        "launch", [] { return true; }, [] { return TopControl("LaunchButton"); });
    // In flight on the HUD: the quick chat 1 asks the server for the villain.
    road.Then("in flight",
              Within("in flight",
                     [] {
                         return FlyingWorld() != nullptr && RoadMission()->GetMissionTime() > 1.0f &&
                                RoadSettled(SceneManager::HUD);
                     }),
              [this](GameApplication&) {
                  if (timedOut_.empty()) {
                      platform::PushTextInput("1");
                  }
              });
    road.everyFrame = [&](GameApplication&) { Hand(flight_, width, height); };
    road.Shoot("the villain ahead", Within("the villain on screen", [this] { return flight_.villainOnScreen; }),
               "road-villain-01-Ahead");
    road.Shoot("the hook holds him", Within("the hook reaching him", [this] { return flight_.hookReached; }),
               "road-villain-02-Caught");
    road.Shoot("won", Within("the win", [this] { return flight_.won && flight_.hudEnding; }), "road-villain-03-Won");
    road.Then("the result", Within("the result screen", [] { return RoadSettled(WinLoss::kIndex); }),
              [&](GameApplication&) {
                  FrontEndModule& frontEnd = halvorn::test::RoadFrontEnd();
                  resultWon = frontEnd.GetHighScores().GetLastResult().missionWon != 0;
              });
    int resultFrames = 0;
    road.Shoot(
        "the result played", [&resultFrames] { return ++resultFrames > 45; }, "road-villain-04-WinLoss");
    road.CloseWindow("done", [] { return true; });

    EXPECT_EQ(road.Run(""), 0);
    EXPECT_EQ(timedOut_, "") << Record();
    EXPECT_EQ(road.FailedAt(), "") << Record();
    EXPECT_TRUE(road.AllStepsRan());
    EXPECT_TRUE(flight_.villainSeen);
    // He came in the middle of the view (within a fifth of its height of the centre), and the
    // player's own grapple caught him.
    EXPECT_GE(flight_.firstOffset, 0.0f);
    EXPECT_LT(flight_.firstOffset, 0.2f * static_cast<float>(height));
    EXPECT_GE(flight_.grappleTries, 1);
    EXPECT_FALSE(flight_.wonBeforeConfirmation) << "the hook alone decides nothing in a game with a server";
    EXPECT_TRUE(flight_.won) << "the server's confirmation of the client's own grab wins";
    EXPECT_TRUE(flight_.hudEnding) << "the HUD heard the end of the mission";
    EXPECT_TRUE(resultWon) << "the result screen plays the win";
    // Asked for by the quick chat, the villain came; the client's grab of him went to the server,
    // came back as its own (player 0) with what he gave, and no partner grabbed him.
    EXPECT_TRUE(RecordInOrder({"recv 0x800031 int 1", "send 0x80000f buffer", "recv 0x800010 int 902",
                               "send 0x800011 buffer hex \"008603\"",
                               "send 0x800012 buffer hex \"0005e803000000000000\"", "send 0x80002a"}));
    EXPECT_EQ(Record().find("send 0x800011 buffer hex \"01"), std::string::npos) << Record();
    EXPECT_EQ(road.ErrorLines(), std::vector<std::string>{});
}

}  // namespace

}  // namespace online_villain_road_test
