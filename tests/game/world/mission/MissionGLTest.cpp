// The generated training mission flown by the mission world on OpenGL under the offscreen driver:
// the world built from its world file with a renderer, run at 30 frames a second, and drawn
// through the camera rig as the mission flow draws it (the sky box, then the render root). The
// opening view and one 35 seconds in are checked for sky and targets and kept as PNG files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace mission_gl_test {

namespace {

using halvorn::test::Rgb;

constexpr Rgb kBackground{4, 4, 10};
constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr float kFrameTime = 1.0f / 30.0f;

class MissionGLTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
    }
    void SetUp() override {
        EngineTest::SetUp();
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        halvorn::samples::WriteGameContent(folder_.Path().string());
    }
    void TearDown() override {
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }

    // Draws the world through its active camera as the mission flow does, reads the picture back
    // and keeps it.
    void Draw(Region& world, SgDX8Renderer& renderer, const char* png) {
        SgCamera& camera = *world.GetActiveCamera();
        camera.ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        camera.SetScene(world.GetSkyBox()->GetRoot());
        camera.RenderFrame();
        camera.SetScene(world.GetRenderRoot());
        camera.RenderFrame();
        ASSERT_TRUE(picture_.Read(renderer.GetBackBuffer().color, kWidth, kHeight));
        {
            halvorn::test::ScopedWorkingDir testFolder(testFolder_);
            EXPECT_TRUE(picture_.SavePng(png));
        }
        camera.DisplayFrame();
    }
    // Pixels of the rectangle that are not the background.
    int DrawnPixels(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
        int drawn = 0;
        for (std::uint32_t y = y0; y < y1 && y < kHeight; ++y) {
            for (std::uint32_t x = x0; x < x1 && x < kWidth; ++x) {
                const Rgb p = picture_.At(x, y);
                drawn +=
                    std::abs(p.r - kBackground.r) + std::abs(p.g - kBackground.g) + std::abs(p.b - kBackground.b) > 30
                        ? 1
                        : 0;
            }
        }
        return drawn;
    }
    // Whether the object shows where the camera puts it.
    ::testing::AssertionResult Shows(const Region& world, const char* name) const {
        const BaseObj* object = world.FindObject(name);
        if (object == nullptr || object->GetRootNode() == nullptr) {
            return ::testing::AssertionFailure() << name << " is not in the world";
        }
        float fx = 0.0f, fy = 0.0f;
        if (!world.GetActiveCamera()->WorldToViewport(object->GetRootNode()->GetWorldBound().center, fx, fy)) {
            return ::testing::AssertionFailure() << name << " is out of view";
        }
        const auto x = static_cast<std::uint32_t>(fx * kWidth), y = static_cast<std::uint32_t>((1.0f - fy) * kHeight);
        const int drawn = DrawnPixels(x > 4 ? x - 4 : 0, y > 4 ? y - 4 : 0, x + 4, y + 4);
        if (drawn < 8) {
            return ::testing::AssertionFailure()
                   << name << " at (" << x << ", " << y << ") drew " << drawn << " pixels";
        }
        return ::testing::AssertionSuccess();
    }

    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    halvorn::test::SurfacePicture picture_;
};

TEST_F(MissionGLTest, TheTrainingMissionFliesThroughItsSkyScenesAndTargets) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    platform::d3d8::SelectBackend(nullptr);
    platform::UniqueWindow window =
        platform::CreateWindow("Halvorn", static_cast<int>(kWidth), static_cast<int>(kHeight), true);
    ASSERT_NE(window, nullptr);
    SgDX8Renderer::CreateResult made =
        SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()});
    ASSERT_TRUE(made) << made.failure;
    SgPointer<SgDX8Renderer> renderer = made.renderer;
    renderer->SetAccumulator(new SgAlphaAccumulator);
    renderer->SetBackgroundColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f);

    Globals globals;
    ModelLibrary models;
    models.Load("data/trainingassets.xml");
    EffectLibrary effects;
    effects.Load("data/effects.xml");
    ObjStatsTable types;
    types.Load("data/types.xml");
    WeaponStatsTable weapons;
    weapons.Load("data/weapons.xml");
    {
        Region world(globals, &models, &effects, &types, &weapons, nullptr);
        ASSERT_TRUE(world.LoadMission("data/trainingtimeline.xml", renderer.Get(), 1, 2));
        int frame = 0;
        const auto flyTo = [&](float seconds) {
            for (; static_cast<float>(frame) * kFrameTime <= seconds; ++frame) {
                world.Update(static_cast<float>(frame) * kFrameTime, frame == 0 ? 0.0f : kFrameTime);
            }
        };

        flyTo(1.0f);
        Draw(world, *renderer, "mission-training-start");
        // Stars all over the sky, the first beacon and rocks ahead, the freighter's group nearby.
        EXPECT_GT(DrawnPixels(0, 0, kWidth, kHeight / 6), 40) << "no stars above";
        EXPECT_TRUE(Shows(world, "Beacon_1"));
        EXPECT_TRUE(Shows(world, "Asteroid_1"));
        EXPECT_GE(world.GetObjectsInRange().size(), 8u);

        flyTo(35.0f);
        Draw(world, *renderer, "mission-training-mid");
        // The moon ahead with the outpost and its sentry before it, a raider above.
        EXPECT_GT(DrawnPixels(0, 0, kWidth, kHeight / 6), 40) << "no stars above";
        EXPECT_TRUE(Shows(world, "Moon"));
        EXPECT_TRUE(Shows(world, "Sentry_3"));
        EXPECT_TRUE(Shows(world, "Raider_2"));
        EXPECT_FALSE(world.IsMissionOver());
        world.GetMainCamera()->SetRenderer(nullptr);
    }
    effects.RemoveAll();
    renderer->SetAccumulator(nullptr);
}

}  // namespace

}  // namespace mission_gl_test
