// A mission with a partner drawn by the mission flow on OpenGL (the offscreen driver) at 1024x768:
// the partner's craft is drawn into the second view's target, and the application's list of
// screen elements lays that view over the scene. The partner's pixels show where its craft stands
// in the scene, and everywhere else the scene shows through unchanged. The moment is kept as
// <build>/screenshots/mission-partner-view.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/StandInScreens.h"
#include "game/world/library/SceneCache.h"
#include "game/world/mission/Region.h"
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

namespace partner_view_gl_test {

namespace {

using halvorn::test::Rgb;
using halvorn::test::SurfacePicture;

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;
constexpr float kFrame = 1.0f / 30.0f;

bool Differ(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24; }

class PartnerViewGLTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        halvorn::samples::WriteGameContent(Installation().Path().string());
    }
    static halvorn::test::TempDir& Installation() {
        static halvorn::test::TempDir folder;
        return folder;
    }
    void SetUp() override {
        EngineTest::SetUp();
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        screens_.SetMissionFlow(&flow_);
        globals_.createSecondPlayer = true;
        flow_.LoadData();
    }
    void TearDown() override {
        flow_.UnloadData();
        SceneCache::Instance().RemoveAll();
        renderer_ = nullptr;
        window_.reset();
        SgImageLoader::SetCurrent(nullptr);
        EngineTest::TearDown();
    }

    // Draws the frame as the flow does and reads it back.
    void Draw(SurfacePicture& picture) {
        flow_.Draw();
        ASSERT_TRUE(picture.Read(renderer_->GetBackBuffer().color, kWidth, kHeight));
        renderer_->DisplayFrame();
    }
    // Pixels of the rectangle (clipped to the picture) that differ between the two pictures.
    static int Changed(const SurfacePicture& a, const SurfacePicture& b, int x0, int y0, int x1, int y1) {
        int changed = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, static_cast<int>(kHeight)); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, static_cast<int>(kWidth)); ++x) {
                changed += Differ(a.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)),
                                  b.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))
                               ? 1
                               : 0;
            }
        }
        return changed;
    }

    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    halvorn::test::ScopedInstallFolder here_{Installation().Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    Globals& globals_ = Globals::Instance();
    halvorn::test::ScopeExit restoreGlobals_{
        [this, second = globals_.createSecondPlayer] { globals_.createSecondPlayer = second; }};
    halvorn::test::FakeFlowHost host_;
    StandInScreens screens_;
    MissionFlow flow_{host_, screens_, globals_};
    platform::UniqueWindow window_;
    SgPointer<SgDX8Renderer> renderer_;
};

TEST_F(PartnerViewGLTest, ThePartnersCraftShowsWhereItsViewIsLaidOverTheScene) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    platform::d3d8::SelectBackend(nullptr);
    window_ = platform::CreateWindow("Halvorn", static_cast<int>(kWidth), static_cast<int>(kHeight), true);
    ASSERT_NE(window_, nullptr);
    SgDX8Renderer::CreateResult made =
        SgDX8Renderer::Create({.deviceWindow = window_.get(), .focusWindow = window_.get()});
    ASSERT_TRUE(made) << made.failure;
    renderer_ = made.renderer;
    renderer_->SetAccumulator(new SgAlphaAccumulator);
    renderer_->SetBackgroundColor(0.0f, 0.0f, 0.0f);
    host_.renderer = renderer_.Get();
    host_.width = static_cast<std::int32_t>(kWidth);
    host_.height = static_cast<std::int32_t>(kHeight);

    flow_.Enter();
    for (int frame = 0; frame < 30 * 3; ++frame) {
        host_.Step(kFrame);
        flow_.Update();
    }
    ASSERT_TRUE(flow_.IsFlightStarted());
    Region& world = *flow_.GetWorld();
    ASSERT_EQ(world.GetPlayerCount(), 2);
    SgScreenPolygon* view = world.GetSecondViewScreen();
    ASSERT_NE(view, nullptr);
    // The mission put the partner's view on the application's list.
    ASSERT_EQ(host_.screenElements.size(), 1u);
    EXPECT_EQ(host_.screenElements[0].Get(), view);

    // Where the partner's craft stands in the scene, and how big it looks.
    const SgNode* partner = world.GetPlayer(1)->GetRootNode();
    ASSERT_NE(partner, nullptr);
    const SgCamera& camera = *world.GetActiveCamera();
    float fx = 0.0f;
    float fy = 0.0f;
    ASSERT_TRUE(camera.WorldToViewport(partner->GetWorldBound().center, fx, fy));
    const int x = static_cast<int>(fx * kWidth);
    const int y = static_cast<int>((1.0f - fy) * kHeight);
    const int reach = 48;

    SurfacePicture laid;
    Draw(laid);
    {
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(laid.SavePng("mission-partner-view"));
    }
    host_.RemoveScreenElement(view);
    SurfacePicture bare;
    Draw(bare);
    host_.AddScreenElement(view);

    // The partner's craft is there only with its view laid over the scene, at its place.
    EXPECT_GT(Changed(laid, bare, x - reach, y - reach, x + reach, y + reach), 150)
        << "no partner's craft around (" << x << ", " << y << ")";
    // Away from the partner's craft the picture is the scene alone: the view is see-through where
    // the partner's pass drew nothing.
    const int away = Changed(laid, bare, 0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight)) -
                     Changed(laid, bare, x - 3 * reach, y - 3 * reach, x + 3 * reach, y + 3 * reach);
    EXPECT_LT(away, 50) << "the partner's view covers the scene";

    // Its mission over, the view leaves the list with the world.
    flow_.Leave();
    EXPECT_TRUE(host_.screenElements.empty());
}

}  // namespace

}  // namespace partner_view_gl_test
