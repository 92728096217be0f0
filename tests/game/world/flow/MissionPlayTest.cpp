// The training mission played through the mission flow on a stepped clock at 30 and 60 frames a
// second: a mouse script aims at an alien spawned ahead, fires, grapples the alien and collects it,
// then rides to the end, where the flow fills the debriefing record and chooses the debriefing
// screen. In the unsanitised build the same run draws on OpenGL and keeps pictures of the craft
// with its cross-hair, the wire on the alien and the shield.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/platform/TGPlatform.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/flow/DebriefingRecord.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/StandInScreens.h"
#include "game/world/library/SceneCache.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/PlayerObj.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeFlowHost.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace mission_play_test {

namespace {

using halvorn::test::FakeFlowHost;
using halvorn::test::Rgb;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

// The voice triggers the world fires (0x80002e: a counted name, then a word).
struct VoiceTriggers {
    static void Record(TGEventHandlerObject*, TGEvent* event) {
        const auto* buffer = TGObjectCast<TGBufferEvent>(event);
        if (buffer == nullptr || buffer->GetSize() < 4) {
            return;
        }
        std::uint32_t length = 0;
        std::memcpy(&length, buffer->GetBuffer(), 4);
        if (length <= static_cast<std::uint32_t>(buffer->GetSize()) - 4) {
            seen.emplace_back(reinterpret_cast<const char*>(buffer->GetBuffer()) + 4, length);
        }
    }
    static inline std::vector<std::string> seen;
};

class MissionPlayTest : public halvorn::test::EngineTest, public ::testing::WithParamInterface<int> {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        RegisterHandlerFunction(&VoiceTriggers::Record, "MissionPlayTest::VoiceTriggers");
        halvorn::samples::WriteGameContent(Installation().Path().string());
    }
    static halvorn::test::TempDir& Installation() {
        static halvorn::test::TempDir folder;
        return folder;
    }
    void SetUp() override {
        // Enemy fire draws from the random streams, and a bolt can destroy the alien on its way to
        // the hook: each ride starts from the streams' first seed, as in a process of its own,
        // whatever ran before it.
        TGPlatform::Instance().SetSeed(TGPlatform::kInitialSeed, 0);
        TGPlatform::Instance().SetSeed(TGPlatform::kInitialSeed, 1);
        EngineTest::SetUp();
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        screens_.SetMissionFlow(&flow_);
        flow_.LoadData();
        VoiceTriggers::seen.clear();
        TGEventManager::Instance().GetHandlerMap().AddHandler(0x80002e, &listener_, "MissionPlayTest::VoiceTriggers",
                                                              false, TGHandlerEntry::AnyObject());
        if (!halvorn::test::kSanitized) {
            platform::d3d8::SelectBackend(nullptr);
            window_ = platform::CreateWindow("Halvorn", static_cast<int>(kWidth), static_cast<int>(kHeight), true);
            ASSERT_NE(window_, nullptr);
            SgDX8Renderer::CreateResult made =
                SgDX8Renderer::Create({.deviceWindow = window_.get(), .focusWindow = window_.get()});
            ASSERT_TRUE(made) << made.failure;
            renderer_ = made.renderer;
            renderer_->SetAccumulator(new SgAlphaAccumulator);
            renderer_->SetBackgroundColor(0.015f, 0.015f, 0.04f);
            host_.renderer = renderer_.Get();
        }
        host_.width = static_cast<std::int32_t>(kWidth);
        host_.height = static_cast<std::int32_t>(kHeight);
    }
    void TearDown() override {
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(&listener_);
        flow_.UnloadData();
        SceneCache::Instance().RemoveAll();
        renderer_ = nullptr;
        window_.reset();
        SgImageLoader::SetCurrent(nullptr);
        EngineTest::TearDown();
    }

    // A frame of the flow; every fifteenth is drawn and shown as well.
    void Frame() {
        host_.Step(dt_);
        flow_.Update();
        if (renderer_ && ++frames_ % 15 == 0) {
            flow_.Render();
        }
    }
    Region& World() const { return *flow_.GetWorld(); }
    PlayerObj& Player() const { return *World().GetLocalPlayer(); }

    // The mouse moves toward putting the cross-hair on `target`: the difference, seen from the
    // camera in the mount's frame, between the target's slope and the cross-hair's, at the aim
    // distance, turned back into pixels.
    void AimAt(const BaseObj& target) {
        const Camera& rig = *World().GetCameraRig();
        const SgMatrix3x3 toMount = rig.GetCamera()->GetParent()->GetWorldRotation().Transpose();
        const SgVector3 eye = rig.GetCamera()->GetWorldTranslation();
        // The target drifts: the hand leads it by two frames' movement, since the world picks
        // its aim target before the craft places the cross-hair the mouse moved.
        const SgVector3 now = target.GetRootNode()->GetWorldTranslation();
        const SgVector3 ahead = lastTarget_ ? now + (now - *lastTarget_) * 2.0f : now;
        lastTarget_ = now;
        const SgVector3 toTarget = toMount * (ahead - eye);
        const SgVector3 toCross = toMount * (Player().GetCrossHairNode()->GetWorldTranslation() - eye);
        if (toTarget.x <= 1.0f || toCross.x <= 1.0f) {
            return;
        }
        const float d = Player().GetAimDistance();
        const float moreH = d * (toTarget.z / toTarget.x - toCross.z / toCross.x);
        const float moreV = d * (toTarget.y / toTarget.x - toCross.y / toCross.x);
        float perPixelX = 0.0f;
        float perPixelY = 0.0f;
        MissionFlow::ScaleMouseToAim(1.0f, -1.0f, d, Player().GetHorizontalFov(), Player().GetVerticalFov(), perPixelX,
                                     perPixelY);
        const float stepH = 112.5f * perPixelX;
        const float stepV = 150.0f / (Player().GetHorizontalFov() / Player().GetVerticalFov()) * perPixelY;
        host_.MoveMouse(moreH / stepH, -moreV / stepV);
    }

    void Picture(const char* name) {
        if (!renderer_) {
            return;
        }
        flow_.Draw();
        halvorn::test::SurfacePicture picture;
        ASSERT_TRUE(picture.Read(renderer_->GetBackBuffer().color, kWidth, kHeight));
        // Something other than sky is drawn around the middle, where the craft and cross-hair are.
        int drawn = 0;
        for (std::uint32_t y = kHeight / 4; y < kHeight * 3 / 4; ++y) {
            for (std::uint32_t x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
                const Rgb p = picture.At(x, y);
                drawn += p.r + p.g + p.b > 120 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 200) << name << ": nothing bright in the middle of the view";
        halvorn::test::ScopedWorkingDir testFolder(testFolder_);
        EXPECT_TRUE(picture.SavePng(std::string(name) + "-" + std::to_string(GetParam())));
        renderer_->DisplayFrame();
    }

    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    halvorn::test::ScopedInstallFolder here_{Installation().Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    Globals& globals_ = Globals::Instance();
    FakeFlowHost host_;
    StandInScreens screens_;
    MissionFlow flow_{host_, screens_, globals_};
    TGEventHandlerObject listener_;
    std::optional<SgVector3> lastTarget_;
    int frames_ = 0;
    float dt_ = 1.0f / static_cast<float>(GetParam());
    platform::UniqueWindow window_;
    SgPointer<SgDX8Renderer> renderer_;
};

TEST_P(MissionPlayTest, TheMouseAimsFiresAndGrapplesAnAlienAndTheRideEndsInTheDebriefing) {
    flow_.Enter();
    for (int frame = 0; frame < 3 && !flow_.IsFlightStarted(); ++frame) {
        Frame();
    }
    ASSERT_TRUE(flow_.IsFlightStarted());
    ASSERT_EQ(screens_.GetTopSceneIndex(), 16);
    // A second into the ride the craft flies below the view with its cross-hair ahead.
    for (int frame = 0; frame < GetParam(); ++frame) {
        Frame();
    }
    Picture("mission-play-craft");

    // The trigger fires the craft's weapons while held.
    host_.PressButton(MissionFlow::kFireButton);
    Frame();
    EXPECT_TRUE(Player().GetFiringWish());
    host_.ReleaseButton(MissionFlow::kFireButton);
    Frame();
    EXPECT_FALSE(Player().GetFiringWish());

    // An alien drifts in ahead and to the side; the mouse brings the cross-hair onto it.
    const Camera& rig = *World().GetCameraRig();
    const SgMatrix3x3 frame = rig.GetWorldRotation();
    const SgVector3 at =
        rig.GetWorldPosition() + frame.GetColumn(0) * 160.0f + frame.GetColumn(2) * 25.0f + frame.GetColumn(1) * 10.0f;
    auto* alien = TGObjectCast<GrabbableObj>(World().SpawnBattery(at, rig.GetPathVelocity(), Region::BATTERY_ALIEN));
    ASSERT_NE(alien, nullptr);
    const std::uint32_t alienId = alien->GetObjectId();
    const std::int32_t scoreBefore = Player().GetScore();
    bool aimed = false;
    for (int step = 0; step < GetParam() * 3 && !aimed; ++step) {
        AimAt(*alien);
        Frame();
        aimed = World().GetAimTarget() == alien;
    }
    ASSERT_TRUE(aimed) << "the cross-hair never rested on the alien";
    EXPECT_TRUE(Player().GetCrossHairRoot()->GetAppCulled()) << "the plain cross-hair shows on a pick-up";
    EXPECT_FALSE(Player().GetGreenCrossHairRoot()->GetAppCulled());

    // The grapple button: one shot per press.
    host_.PressButton(MissionFlow::kGrappleButton);
    Frame();
    Grapple* grapple = Player().GetPlayerGrapple();
    ASSERT_NE(grapple, nullptr);
    EXPECT_TRUE(grapple->IsActive());
    EXPECT_EQ(grapple->GetGrabbedId(), alienId);
    for (int step = 0; step < GetParam() / 6; ++step) {
        Frame();
    }
    Picture("mission-play-wire");
    host_.ReleaseButton(MissionFlow::kGrappleButton);
    for (int step = 0; step < GetParam() * 2 && grapple->IsActive(); ++step) {
        Frame();
    }
    EXPECT_FALSE(grapple->IsActive());
    EXPECT_FALSE(alien->IsInWorld()) << "the alien was not collected";
    EXPECT_GT(Player().GetScore(), scoreBefore);
    EXPECT_EQ((*World().GetResultRecord(0))[Region::kGrabbedCounts + Region::BATTERY_ALIEN], 1);
    EXPECT_NE(std::find(VoiceTriggers::seen.begin(), VoiceTriggers::seen.end(), "MoteGrabbed"),
              VoiceTriggers::seen.end());
    bool scoreShown = false;
    for (const std::string& line : screens_.GetHudTrace()) {
        scoreShown = scoreShown || line.rfind("0x800039", 0) == 0;
    }
    EXPECT_TRUE(scoreShown) << "the HUD was not shown the score";

    // A shield cell's shield around the craft.
    Player().StartShield(3.0f);
    Frame();
    EXPECT_TRUE(Player().IsShieldShown());
    Picture("mission-play-shield");

    // The ride to its end.
    for (int step = 0; step < GetParam() * 120 && !flow_.IsMissionFinished(); ++step) {
        Frame();
    }
    ASSERT_TRUE(flow_.IsMissionFinished());
    EXPECT_EQ(screens_.GetTopSceneIndex(), 0);
    const std::int32_t finalScore = Player().GetScore();
    EXPECT_TRUE(flow_.Leave());
    const DebriefingRecord& record = DebriefingRecord::Instance();
    EXPECT_TRUE(record.filled);
    EXPECT_EQ(record.score, finalScore);
    EXPECT_EQ(record.grabbedAliens, 1);
    screens_.Reset();
    EXPECT_EQ(screens_.GetTopSceneIndex(), 14);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, MissionPlayTest, ::testing::Values(30, 60),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param) + "FramesASecond";
                         });

}  // namespace

}  // namespace mission_play_test
