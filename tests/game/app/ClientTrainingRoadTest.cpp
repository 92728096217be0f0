// The training road as a player rides it: the client runs as the program does, from the sample
// installation under the offscreen video driver, driven only by mouse and keyboard events through
// the platform's pump. Title screen, "Training", the craft selection, loading, the whole training
// mission flown with a scripted mouse (steering the aim onto what is in range, firing, grappling
// aliens), the debriefing with the mission's values, back to the title and "Quit" to exit code 0.
// Every screen and three moments of the mission are kept as
// <build>/screenshots/road-training-<nn>-<what>.png; the client's trace must hold no error line.
// The full road runs on GL on the real clock, paced by the game's own limiter at 60 frames a
// second, in the unsanitised build; the sanitised build rides a shortened road (the first screens
// and a short flight) on a stepped clock on the recording device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/scene/SgCamera.h"
#include "framework/config/TGConfig.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/GameScene.h"
#include "game/screens/SceneManager.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/library/WeaponStats.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Weapon.h"
#include "platform/dinput/SyntheticInput.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIListBox.h"
#include "ui/UIString.h"

namespace client_training_road_test {

namespace {

using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::kSanitized;
using halvorn::test::Rgb;
using halvorn::test::RoadClock;
using halvorn::test::RoadMission;
using halvorn::test::RoadNarrow;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;
using halvorn::test::SurfacePicture;

// Pixels the scripted hand moves the mouse at most in one frame.
constexpr float kMaxHandStep = 40.0f;
// Seconds the hand follows one mark that does not fall before it turns to another.
constexpr float kMarkPatience = 4.0f;

const UIControl* MenuEntry(const char* name) {
    GameScene* title = RoadScreens().GetScene(SceneManager::TITLE_SCREEN);
    auto* menu = title != nullptr ? dynamic_cast<UIListBox*>(title->FindControl("MainMenu")) : nullptr;
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

const UIControl* TopControl(const char* name) { return RoadTop() != nullptr ? RoadTop()->FindControl(name) : nullptr; }

std::string TopText(const char* name) {
    const auto* text = dynamic_cast<const UIString*>(TopControl(name));
    return text != nullptr ? RoadNarrow(text->GetText()) : "<none>";
}

bool InFlight() {
    const MissionFlow* mission = RoadMission();
    return mission != nullptr && mission->IsFlightStarted() && mission->GetWorld() != nullptr &&
           RoadScreens().GetTopSceneIndex() == SceneManager::HUD;
}

float MissionTime() {
    const MissionFlow* mission = RoadMission();
    return mission != nullptr ? mission->GetMissionTime() : 0.0f;
}

// What the scripted hand saw and did in the mission.
struct Flight {
    int frames = 0;
    int handMoves = 0;
    int grappleTries = 0;
    int grabs = 0;
    float lastTime = 0.0f;
    std::int32_t kind = -1;
    std::int32_t score = 0;
    std::int32_t grabbedCells = 0;
    std::int32_t grabbedAliens = 0;
    bool won = false;
    bool lost = false;
    bool over = false;
    bool firing = false;
    bool grappleDown = false;
    const BaseObj* lastGrabbed = nullptr;
    // The mark the hand follows, since when, and the marks it gave up.
    const BaseObj* mark = nullptr;
    float markSince = 0.0f;
    std::vector<const BaseObj*> givenUp;
    // Where the objects in range were at the hand's last frame, to lead moving marks.
    std::map<const BaseObj*, SgVector3> lastSeen;
    float previousTime = 0.0f;
    // The aim's error on the screen before and after the hand's moves (summed over frames in
    // which the hand had a mark), to show that it steered toward its marks.
    double errorSum = 0.0;
    int errorFrames = 0;
};

// How much the hand wants a mark (lower first), or -1 for what is no mark: an alien to grapple,
// then another pick-up, then an enemy craft or turret to shoot.
int MarkRank(const BaseObj& object, bool holding) {
    if (!object.IsAlive() || !object.IsActive() || object.GetRootNode() == nullptr || object.IsA(PlayerObj::TYPE_ID)) {
        return -1;
    }
    if (object.IsA(GrabbableObj::TYPE_ID)) {
        if (holding) {
            return -1;
        }
        return static_cast<const GrabbableObj&>(object).GetKind() == Region::BATTERY_ALIEN ? 0 : 1;
    }
    return object.IsA(ComponentObj::TYPE_ID) ? 2 : -1;
}

// A point's place on the screen in pixels from the top left; false behind the camera.
bool OnScreen(const SgCamera& camera, const SgVector3& point, int width, int height, float& x, float& y) {
    const std::array<float, 4> clip = camera.WorldToClip(point);
    if (clip[3] <= SgCamera::kMinClipW) {
        return false;
    }
    x = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(width);
    y = (1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(height);
    return true;
}

// The scripted hand, run after every frame of the flight: it picks the mark nearest the aim among
// what is in range and in view (an alien first while none is held), moves the mouse toward it,
// holds the fire button, and presses the grapple button when the aim rests on an alien.
// Notes the mission's state after every frame in which a mission world exists.
void WatchMission(Flight& flight) {
    MissionFlow* mission = RoadMission();
    Region* world = mission != nullptr ? mission->GetWorld() : nullptr;
    if (world == nullptr) {
        return;
    }
    flight.lastTime = mission->GetMissionTime();
    flight.kind = mission->GetKind();
    flight.won = world->IsWon();
    flight.lost = world->IsLost();
    flight.over = world->IsMissionOver();
    if (const Region::ResultRecord* result = world->GetResultRecord(0)) {
        flight.score = (*result)[0];
        flight.grabbedCells = 0;
        for (std::int32_t kind = 0; kind < Region::BATTERY_ALIEN; ++kind) {
            flight.grabbedCells += (*result)[Region::kGrabbedCounts + kind];
        }
        flight.grabbedAliens = (*result)[Region::kGrabbedCounts + Region::BATTERY_ALIEN];
    }
}

void FlyOneFrame(GameApplication& application, Flight& flight, int width, int height) {
    Region* world = RoadMission()->GetWorld();
    PlayerObj* local = world->GetLocalPlayer();
    SgCamera* camera = world->GetActiveCamera();
    ++flight.frames;
    if (local == nullptr || camera == nullptr || local->GetCrossHairNode() == nullptr) {
        return;
    }
    if (!flight.firing) {
        flight.firing = platform::dinput::PushMouseButton(0, true);
    }
    const Grapple* grapple = local->GetPlayerGrapple();
    const BaseObj* held = grapple != nullptr ? grapple->GetGrabbedObject() : nullptr;
    if (held != nullptr && held != flight.lastGrabbed) {
        ++flight.grabs;
    }
    flight.lastGrabbed = held;
    if (flight.grappleDown) {
        platform::dinput::PushMouseButton(1, false);
        flight.grappleDown = false;
    } else if (held == nullptr && dynamic_cast<const GrabbableObj*>(world->GetAimTarget()) != nullptr) {
        flight.grappleDown = platform::dinput::PushMouseButton(1, true);
        flight.grappleTries += flight.grappleDown ? 1 : 0;
    }

    float aimX = 0.0f;
    float aimY = 0.0f;
    if (!OnScreen(*camera, local->GetCrossHairNode()->GetWorldTranslation(), width, height, aimX, aimY)) {
        return;
    }
    const float dt = flight.lastTime - flight.previousTime;
    flight.previousTime = flight.lastTime;
    // The world's own objects (the in-range list may hold objects gone since the last update).
    std::vector<BaseObj*> objects;
    world->ForEachObject([&objects](BaseObj& object) { objects.push_back(&object); });
    std::map<const BaseObj*, SgVector3> seenNow;
    for (BaseObj* object : objects) {
        if (object->GetRootNode() != nullptr) {
            seenNow[object] = object->GetRootNode()->GetWorldTranslation();
        }
    }
    int bestRank = -1;
    float bestX = 0.0f;
    float bestY = 0.0f;
    float bestDistance = 0.0f;
    const BaseObj* best = nullptr;
    for (BaseObj* object : objects) {
        const int rank = MarkRank(*object, held != nullptr);
        if (rank < 0 || std::find(flight.givenUp.begin(), flight.givenUp.end(), object) != flight.givenUp.end()) {
            continue;
        }
        float x = 0.0f;
        float y = 0.0f;
        const SgVector3 at = object->GetRootNode()->GetWorldTranslation();
        if (!OnScreen(*camera, at, width, height, x, y) || x < 0.0f || y < 0.0f || x >= static_cast<float>(width) ||
            y >= static_cast<float>(height)) {
            continue;
        }
        // Shots fly from the camera rig through the cross-hair: to hit, the cross-hair goes where
        // that line meets the mark. A pick-up is caught along the view, where it is seen.
        if (rank == 2 && world->GetCameraRig() != nullptr) {
            const Camera& rig = *world->GetCameraRig();
            const SgVector3 from = rig.GetWorldPosition();
            // The shots leave from the craft, not from the rig: their line must run from the craft
            // through the mark (led by the mark's motion against the ride over the shot's flight).
            const SgVector3 craft = local->GetRootNode()->GetWorldTranslation();
            const Weapon* gun = local->GetWeapon(0);
            SgVector3 toMark = at - craft;
            const auto seen = flight.lastSeen.find(object);
            if (gun != nullptr && seen != flight.lastSeen.end() && gun->GetStats().launchSpeed > 0.0f && dt > 0.0f) {
                const SgVector3 velocity = (at - seen->second) * (1.0f / dt);
                const float time = SgVec3::Length(toMark) / gun->GetStats().launchSpeed;
                toMark = toMark + (velocity - rig.GetPathVelocity()) * time;
            }
            SgVector3 toCrossHair = local->GetCrossHairNode()->GetWorldTranslation() - from;
            const float reach = SgVec3::Normalize(toCrossHair);
            if (SgVec3::Normalize(toMark) <= 0.0f || !OnScreen(*camera, from + toMark * reach, width, height, x, y)) {
                continue;
            }
        }
        const float distance = std::hypot(x - aimX, y - aimY);
        if (best == nullptr || rank < bestRank || (rank == bestRank && distance < bestDistance)) {
            bestRank = rank;
            bestX = x;
            bestY = y;
            bestDistance = distance;
            best = object;
        }
    }
    // A mark followed for long without falling is left for the next.
    if (best != flight.mark) {
        flight.mark = best;
        flight.markSince = flight.lastTime;
    } else if (best != nullptr && flight.lastTime - flight.markSince > kMarkPatience) {
        flight.givenUp.push_back(best);
    }
    flight.lastSeen = std::move(seenNow);
    if (best == nullptr) {
        return;
    }
    flight.errorSum += bestDistance;
    ++flight.errorFrames;
    // The cross-hair moves this many window pixels per mouse pixel (before the camera turns after
    // it): the hand moves the mouse by the error turned into mouse pixels.
    const float gain = static_cast<float>(width) / MissionFlow::kAimSweepPixels;
    const float stepX = std::clamp((bestX - aimX) / gain, -kMaxHandStep, kMaxHandStep);
    const float stepY = std::clamp((bestY - aimY) / gain, -kMaxHandStep, kMaxHandStep);
    if (std::fabs(stepX) > MissionFlow::kAimThreshold || std::fabs(stepY) > MissionFlow::kAimThreshold) {
        // The pointer is brought back to the window's centre every frame; a move is seen from there.
        const int dx = static_cast<int>(stepX);
        const int dy = static_cast<int>(stepY);
        platform::dinput::PushMouseMotion(dx, dy, application.GetMainWindow(), width / 2 + dx, height / 2 + dy);
        ++flight.handMoves;
    }
}

// Pixels lit above a faint glow.
int LitPixels(const SurfacePicture& picture, int left, int top, int right, int bottom) {
    int lit = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const Rgb p = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            lit += p.r + p.g + p.b > 60 ? 1 : 0;
        }
    }
    return lit;
}

// Pixels whose colour differs clearly between the two pictures.
int ChangedPixels(const SurfacePicture& a, const SurfacePicture& b, int width, int height) {
    int changed = 0;
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(height); ++y) {
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width); ++x) {
            const Rgb p = a.At(x, y);
            const Rgb q = b.At(x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30 ? 1 : 0;
        }
    }
    return changed;
}

// The screens in the order they came on top, without the moments of no screen between them.
std::vector<std::int32_t> ScreensInOrder(const std::vector<std::int32_t>& seen) {
    std::vector<std::int32_t> order;
    for (const std::int32_t index : seen) {
        if (index != 0 && (order.empty() || order.back() != index)) {
            order.push_back(index);
        }
    }
    return order;
}

// The title screen's road into the mission: title, "Training", the craft selection and its
// confirmation. Pictures are named <prefix>-<nn>-<what>.
void RideToTheMission(ClientRoad& road, const std::string& prefix) {
    road.Shoot(
        "title shown", [] { return RoadSettled(SceneManager::TITLE_SCREEN); }, prefix + "-01-title");
    road.ClickControl(
        "menu Training", [] { return true; }, [] { return MenuEntry("Training"); });
    road.Shoot(
        "craft selection shown", [] { return RoadSettled(SceneManager::SELECT_CRAFT); }, prefix + "-02-selectcraft");
    road.ClickControl(
        "medium craft", [] { return true; }, [] { return TopControl("MediumShipButton"); });
    road.Shoot(
        "craft chosen", [] { return RoadSettled(SceneManager::SELECT_CRAFT); }, prefix + "-03-craftchosen");
    road.ClickControl(
        "begin mission", [] { return true; }, [] { return TopControl("ToLobbyButton"); });
    // The loading screen goes by itself once the mission is loaded: taken whenever it shows.
    road.WatchAndShoot(
        "loading shown", [] { return RoadScreens().GetTopSceneIndex() == SceneManager::LOADING; },
        prefix + "-04-loading");
}

TEST(ClientTrainingRoad, TitleTrainingCraftMissionDebriefingTitleQuit) {
    if (kSanitized) {
        GTEST_SKIP() << "the whole road runs in the unsanitised build; the sanitised one rides the short road";
    }
    ClientRoadOptions options;
    options.clock = RoadClock::kReal;
    // The game's own size: the mission's pictures are kept at 1024 x 768.
    options.width = 1024;
    options.height = 768;
    // Room for the 60-second ride and the screens around it at up to 60 frames a second.
    options.maxFrames = 60 * 130;
    ClientRoad road(options);
    ASSERT_EQ(road.Install(), "");
    const int width = options.width;
    const int height = options.height;

    Flight flight;
    road.everyFrame = [&](GameApplication& application) {
        WatchMission(flight);
        if (InFlight()) {
            FlyOneFrame(application, flight, width, height);
        }
    };
    RideToTheMission(road, "road-training");
    for (const auto& [second, name] :
         std::vector<std::pair<float, std::string>>{{5.0f, "road-training-05-mission-start"},
                                                    {30.0f, "road-training-06-mission-middle"},
                                                    {50.0f, "road-training-07-mission-late"}}) {
        // The mission loads first; then each picture waits for the ride's own clock.
        road.Allow(120.0);
        road.Shoot(
            name, [second = second] { return InFlight() && MissionTime() >= second; }, name);
    }
    struct {
        std::string score, batteries, best;
    } shown;
    road.Allow(90.0);
    road.Then(
        "debriefing shown", [] { return RoadSettled(SceneManager::DEBRIEFING); },
        [&](GameApplication& application) {
            shown.score = TopText("YourScoreString");
            shown.batteries = TopText("YourBatteriesString");
            shown.best = TopText("HighScoreString");
            SurfacePicture picture;
            if (road.Draw(application, picture)) {
                road.Keep("road-training-08-debriefing", picture);
            }
        });
    road.ClickControl(
        "debriefing back", [] { return true; }, [] { return TopControl("BackSinglePlayerButton"); });
    road.Shoot(
        "title again", [] { return RoadSettled(SceneManager::TITLE_SCREEN); }, "road-training-09-title-again");
    // The list shows four entries at a time: the last one is reached with the list's own key.
    road.PressKey(
        "menu down to Quit", [] { return true; }, 0xD0);
    road.ClickControl(
        "menu Quit", [] { return RoadSettled(SceneManager::TITLE_SCREEN); }, [] { return MenuEntry("Quit"); });
    for (int picture = 1; picture <= 2; ++picture) {
        road.Shoot(
            "promotion picture", [] { return RoadSettled(SceneManager::QUIT_PROMO) && !RoadTop()->IsPointerBlocked(); },
            "road-training-1" + std::to_string(picture - 1) + "-quitpromo");
        road.ClickAt(
            "promotion click", [] { return true; },
            [&] {
                return std::pair<int, int>{width / 2, height / 2};
            });
    }

    EXPECT_EQ(road.Run(), 0);
    std::printf(
        "flight: %d frames to %.1f s, %d hand moves, aim %.0f px off on average, %d grapple tries, %d grabs, "
        "score %d, cells %d, aliens %d, %s\n",
        flight.frames, flight.lastTime, flight.handMoves,
        flight.errorFrames > 0 ? flight.errorSum / flight.errorFrames : 0.0, flight.grappleTries, flight.grabs,
        flight.score, flight.grabbedCells, flight.grabbedAliens,
        flight.won ? "won" : (flight.lost ? "lost" : "neither won nor lost"));
    EXPECT_EQ(road.FailedAt(), "") << "the road stopped waiting";
    EXPECT_TRUE(road.AllStepsRan());
    EXPECT_EQ(road.ErrorLines(), std::vector<std::string>{});

    const std::vector<std::int32_t> expectedOrder{
        SceneManager::TITLE_SCREEN, SceneManager::SELECT_CRAFT, SceneManager::LOADING,   SceneManager::HUD,
        SceneManager::DEBRIEFING,   SceneManager::TITLE_SCREEN, SceneManager::QUIT_PROMO};
    EXPECT_EQ(ScreensInOrder(road.ScreensSeen()), expectedOrder);

    // The whole mission was flown: its ride is 60 seconds, unless it was lost before.
    EXPECT_EQ(flight.kind, MissionFlow::TRAINING);
    EXPECT_TRUE(flight.over);
    if (!flight.lost) {
        EXPECT_GE(flight.lastTime, 55.0f);
    }
    EXPECT_GT(flight.handMoves, 10) << "the hand never steered";
    // The hand shot enemies down and grappled what they released: every part shot off a raider
    // frees cells and aliens. Which of them the hand catches, and whether the last one is still
    // on its way in when the ride ends, depends on the frames the machine gives it: the mission
    // counts a pick-up when it reaches the craft, so it counts at least one and never more than
    // the hand grabbed.
    EXPECT_GT(flight.score, 0) << "nothing was shot down";
    EXPECT_GE(flight.grabs, 1) << "nothing was grappled (" << flight.grappleTries << " tries)";
    EXPECT_GE(flight.grabbedCells + flight.grabbedAliens, 1) << "nothing grappled reached the craft";
    EXPECT_LE(flight.grabbedCells + flight.grabbedAliens, flight.grabs);

    // The debriefing shows the mission's own values.
    EXPECT_EQ(shown.score, std::to_string(flight.score));
    EXPECT_EQ(shown.batteries.substr(0, shown.batteries.find(' ')), std::to_string(flight.grabbedCells));

    // The pictures: the title is not black; the mission is lit and unlike the title.
    const SurfacePicture* title = road.Picture("road-training-01-title");
    const SurfacePicture* middle = road.Picture("road-training-06-mission-middle");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(middle, nullptr);
    const int all = width * height;
    EXPECT_GT(LitPixels(*title, 0, 0, width, height), all / 10);
    EXPECT_GT(LitPixels(*middle, 0, 0, width, height), all / 5) << "the mission view is mostly black";
    EXPECT_GT(LitPixels(*middle, width / 4, height / 4, width * 3 / 4, height * 3 / 4), all / 4 / 10);
    EXPECT_GT(ChangedPixels(*title, *middle, width, height), all / 2);
}

// The window's close button in mid-flight: the run ends with exit code 0 and the settings saved.
// On a stepped clock with the recording device, this is also the sanitised build's short road
// (the first screens and ten seconds of the mission).
TEST(ClientTrainingRoad, ClosingTheWindowInMidMissionSavesTheSettingsAndExits) {
    ClientRoadOptions options;
    options.glDevice = false;
    options.clock = RoadClock::kStepped;
    ClientRoad road(options);
    ASSERT_EQ(road.Install(), "");
    std::filesystem::remove(road.Folder() / "config.cfg");
    Flight flight;
    road.everyFrame = [&](GameApplication& application) {
        WatchMission(flight);
        if (InFlight()) {
            FlyOneFrame(application, flight, options.width, options.height);
        }
    };
    RideToTheMission(road, "road-short");
    road.Allow(120.0);
    road.CloseWindow("ten seconds flown", [] { return InFlight() && MissionTime() >= 10.0f; });
    EXPECT_EQ(road.Run(), 0);
    EXPECT_EQ(road.FailedAt(), "");
    EXPECT_EQ(road.ErrorLines(), std::vector<std::string>{});
    EXPECT_EQ(flight.kind, MissionFlow::TRAINING);
    EXPECT_GE(flight.lastTime, 10.0f);
    EXPECT_FALSE(flight.over);
    EXPECT_GT(flight.handMoves, 0);

    TGConfig saved;
    ASSERT_TRUE(saved.Load((road.Folder() / "config.cfg").string().c_str())) << "config.cfg was not saved";
    EXPECT_EQ(saved.GetInt("Video", "FlightWidth"), 1024);
    EXPECT_EQ(saved.GetInt("Sound", "MusicVolume"), 10);
}

}  // namespace

}  // namespace client_training_road_test
