// The sample game content drawn by the renderer on OpenGL under the offscreen driver: every model
// in a grid, lit and textured, each cell checked for drawn pixels; and the training mission's
// opening view (sky, planet, targets ahead, the player's craft) with its targets checked where
// the camera projects them. Both pictures are kept as PNG files for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/SgQuat.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "game/world/GameClasses.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/game/GameContent.h"
#include "samples/game/GameModels.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace game_content_gl_test {

namespace {

namespace samples = halvorn::samples;
using halvorn::test::Rgb;

constexpr Rgb kBackground{18, 20, 34};

SgMatrix3x3 Rotation(const SgQuat& q) {
    SgMatrix3x3 m;
    q.ToMatrix(m);
    return m;
}

SgQuat Turn(float angle, const SgVector3& axis) {
    SgQuat q;
    q.FromAngleAxis(angle, axis);
    return q;
}

// A camera at `eye` looking along the unit `ahead`, level with +z up (engine cameras look along
// their x axis with y up).
SgCamera* LevelCamera(const SgVector3& eye, SgVector3 ahead, const SgViewFrustum& frustum) {
    const SgVector3 up{0, 0, 1};
    SgVector3 right{ahead.y * up.z - ahead.z * up.y, ahead.z * up.x - ahead.x * up.z, ahead.x * up.y - ahead.y * up.x};
    const float length = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z);
    right = {right.x / length, right.y / length, right.z / length};
    const SgVector3 camUp{right.y * ahead.z - right.z * ahead.y, right.z * ahead.x - right.x * ahead.z,
                          right.x * ahead.y - right.y * ahead.x};
    auto* camera = new SgCamera;
    camera->SetLocalRotation(
        SgMatrix3x3(ahead.x, camUp.x, right.x, ahead.y, camUp.y, right.y, ahead.z, camUp.z, right.z));
    camera->SetLocalTranslation(eye);
    camera->SetFrustum(frustum);
    camera->Update(0.0f, false);
    return camera;
}

// Lights as a mission's: a soft ambient and a warm sun from above, ahead and to the left.
void AddLights(SgNode& root) {
    auto* ambient = new SgAmbientLight;
    ambient->SetAmbientColor({0.3f, 0.32f, 0.4f});
    ambient->SetDiffuseColor({0, 0, 0});
    root.AttachChild(ambient);
    root.AttachEffect(ambient);
    auto* sun = new SgDirectionalLight;
    sun->SetDiffuseColor({1.0f, 0.95f, 0.85f});
    sun->SetAmbientColor({0, 0, 0});
    sun->SetSpecularColor({0.5f, 0.5f, 0.5f});
    // Its x axis is the way the light travels: ahead, down and to the right.
    SgVector3 d{0.75f, -0.35f, -0.55f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = {d.x / length, d.y / length, d.z / length};
    const SgVector3 axis{0.0f, -d.z, d.y};
    const float axisLength = std::sqrt(axis.y * axis.y + axis.z * axis.z);
    sun->SetLocalRotation(Rotation(Turn(std::acos(d.x), {0.0f, axis.y / axisLength, axis.z / axisLength})));
    root.AttachChild(sun);
    root.AttachEffect(sun);
}

class GameContentGLTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
    }
    void SetUp() override {
        EngineTest::SetUp();
        // The game's loader reads TGA files; the fixture's tear-down makes none current again.
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        samples::WriteGameContent(folder_.Path().string());
    }
    void TearDown() override {
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }

    // Draws `scene` through `camera` into a window of the given size and reads the picture back.
    void Draw(SgNode& scene, SgCamera& camera, std::uint32_t width, std::uint32_t height, const char* png) {
        platform::d3d8::SelectBackend(nullptr);
        platform::UniqueWindow window =
            platform::CreateWindow("Halvorn", static_cast<int>(width), static_cast<int>(height), true);
        ASSERT_NE(window, nullptr);
        SgDX8Renderer::CreateResult made =
            SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()});
        ASSERT_TRUE(made) << made.failure;
        SgPointer<SgDX8Renderer> renderer = made.renderer;
        // Textures made before the renderer get their device data at the first draw.
        scene.Update(0.0f, false);
        scene.UpdateProperties();
        scene.UpdateEffects();
        renderer->SetAccumulator(new SgAlphaAccumulator);
        renderer->SetBackgroundColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f);
        camera.SetScene(&scene);
        camera.SetRenderer(renderer.Get());
        camera.ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        camera.RenderFrame();
        ASSERT_TRUE(picture_.Read(renderer->GetBackBuffer().color, width, height));
        {
            // The pictures go beside the other tests' ones, found from the tests' own folder.
            halvorn::test::ScopedWorkingDir testFolder(testFolder_);
            EXPECT_TRUE(picture_.SavePng(png));
        }
        camera.DisplayFrame();
        camera.SetRenderer(nullptr);
        camera.SetScene(nullptr);
        renderer->SetAccumulator(nullptr);
    }

    // Pixels of the rectangle that are not the background.
    int DrawnPixels(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
        int drawn = 0;
        for (std::uint32_t y = y0; y < y1; ++y) {
            for (std::uint32_t x = x0; x < x1; ++x) {
                const Rgb p = picture_.At(x, y);
                drawn +=
                    std::abs(p.r - kBackground.r) + std::abs(p.g - kBackground.g) + std::abs(p.b - kBackground.b) > 30
                        ? 1
                        : 0;
            }
        }
        return drawn;
    }

    // The mean colour of the rectangle.
    Rgb Mean(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
        long r = 0, g = 0, b = 0;
        for (std::uint32_t y = y0; y < y1; ++y) {
            for (std::uint32_t x = x0; x < x1; ++x) {
                const Rgb p = picture_.At(x, y);
                r += p.r, g += p.g, b += p.b;
            }
        }
        const long n = static_cast<long>((x1 - x0) * (y1 - y0));
        return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
    }

    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    halvorn::test::SurfacePicture picture_;
};

TEST_F(GameContentGLTest, EveryModelDrawsLitAndTexturedInItsCell) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    ModelLibrary models;
    models.Load("Data/TrainingAssets.xml");
    constexpr int kColumns = 7;
    constexpr std::uint32_t kCell = 96;
    const std::vector<samples::GameModel>& entries = samples::GameModels();
    const int rows = (static_cast<int>(entries.size()) + kColumns - 1) / kColumns;
    const std::uint32_t width = kColumns * kCell, height = static_cast<std::uint32_t>(rows) * kCell;

    // The camera at the origin looks along +x with +z up. Each model keeps its own size: it stands
    // as deep as makes it fill its cell (a cell spans 1 / 7 of the view's width at every depth).
    const float halfWidth = 0.5f;
    const float cellSlope = 2.0f * halfWidth / kColumns;
    SgPointer<SgNode> root(new SgNode);
    AddLights(*root);
    std::vector<std::unique_ptr<Model>> shown;
    float farthest = 0.0f, nearest = 1e30f;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        if (!entries[i].listed) {
            ASSERT_TRUE(models.LoadModel(entries[i].file, entries[i].name));
        }
        std::unique_ptr<Model> model = models.CreateModel(entries[i].name);
        ASSERT_NE(model, nullptr);
        const int column = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
        const float depth = model->GetRadius() / (0.42f * cellSlope);
        farthest = std::max(farthest, depth + model->GetRadius());
        nearest = std::min(nearest, depth - model->GetRadius());
        auto* cell = new SgNode;
        // Screen right is world -y, screen up world +z.
        cell->SetLocalTranslation({depth, -(static_cast<float>(column) + 0.5f - kColumns / 2.0f) * cellSlope * depth,
                                   (rows / 2.0f - static_cast<float>(row) - 0.5f) * cellSlope * depth});
        // Three-quarters from the front, a little from above.
        cell->SetLocalRotation(Rotation(Turn(0.35f, {0, 1, 0}) * Turn(2.5f, {0, 0, 1})));
        // Turned about the middle of its bound.
        const SgVector3 middle = model->GetRoot()->GetWorldBound().center;
        model->GetRoot()->SetLocalTranslation({-middle.x, -middle.y, -middle.z});
        cell->AttachChild(model->GetRoot());
        root->AttachChild(cell);
        shown.push_back(std::move(model));
    }
    const float halfHeight = halfWidth * static_cast<float>(height) / static_cast<float>(width);
    SgPointer<SgCamera> camera(LevelCamera(
        {0, 0, 0}, {1, 0, 0}, SgViewFrustum{-halfWidth, halfWidth, halfHeight, -halfHeight, nearest * 0.5f, farthest}));
    Draw(*root, *camera, width, height, "game-models");

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t x0 = static_cast<std::uint32_t>(i % kColumns) * kCell;
        const std::uint32_t y0 = static_cast<std::uint32_t>(i / kColumns) * kCell;
        EXPECT_GT(DrawnPixels(x0, y0, x0 + kCell, y0 + kCell), static_cast<int>(kCell * kCell / 50))
            << entries[i].name << " drew (almost) nothing in its cell";
    }
}

TEST_F(GameContentGLTest, TheTrainingMissionOpensOnASpaceSceneWithCraftAndTargets) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    ObjStatsTable types;
    types.Load("Data/types.xml");
    ModelLibrary models;
    models.Load("Data/TrainingAssets.xml");
    SgPointer<SgNode> scene = SceneCache::Instance().GetScene("scenes/training.scn");
    ASSERT_NE(scene, nullptr);
    // As the mission builds it: each named node of a known type shows that type's model.
    std::vector<std::unique_ptr<Model>> placed;
    std::vector<SgNode*> targets;
    SgNode* raider = nullptr;
    for (std::uint32_t i = 0; i < scene->GetArrayCount(); ++i) {
        auto* node = SgDynamicCast<SgNode>(scene->GetAt(i));
        const std::string name = node != nullptr && node->GetName() != nullptr ? node->GetName() : "";
        const ObjStats* type = types.Find(name.substr(0, name.find('_')).c_str());
        if (type == nullptr) {
            continue;
        }
        std::unique_ptr<Model> model = models.CreateModel(type->model.c_str());
        ASSERT_NE(model, nullptr) << name;
        node->AttachChild(model->GetRoot());
        placed.push_back(std::move(model));
        if (name == "Raider_1") {
            raider = node;
        }
        if (name == "Beacon_1" || name == "Raider_1" || name == "Asteroid_2") {
            targets.push_back(node);
        }
    }
    ASSERT_EQ(targets.size(), 3u);
    SgPointer<SgNode> root(new SgNode);
    AddLights(*root);
    // The mission's scene root: a white material, and emission taken from the vertex colours of
    // whatever carries them.
    auto* white = new SgMaterialProperty;
    white->SetAmbientColor({1, 1, 1});
    white->SetDiffuseColor({1, 1, 1});
    white->SetEmittance({0, 0, 0});
    root->AttachProperty(white);
    auto* emission = new SgVertexColorProperty;
    emission->SetSourceMode(SgVertexColorProperty::SOURCE_EMISSIVE);
    emission->SetLightingMode(SgVertexColorProperty::LIGHTING_E_A_D);
    root->AttachProperty(emission);
    // The sky first, drawn behind everything around the eye.
    std::unique_ptr<Model> sky = models.CreateModel("StarSphere");
    auto* noDepth = new SgZBufferProperty;
    noDepth->SetZBufferTest(false);
    noDepth->SetZBufferWrite(false);
    sky->GetRoot()->AttachProperty(noDepth);
    root->AttachChild(sky->GetRoot());
    root->AttachChild(scene.Get());
    // One second into the ride, the eye on Camera_1 looking along the ride; the craft ahead and below.
    scene->Update(1.0f, true);
    const SgAVObject* ride = scene->GetObjectByName("Camera_1");
    ASSERT_NE(ride, nullptr);
    const SgVector3 eye = ride->GetWorldTranslation();
    const SgMatrix3x3& turn = ride->GetWorldRotation();
    const SgVector3 ahead{turn.m[0][2], turn.m[1][2], turn.m[2][2]};
    sky->GetRoot()->SetLocalTranslation(eye);
    std::unique_ptr<Model> craft = models.CreateModel("PlayerLight");
    craft->GetRoot()->SetLocalTranslation({eye.x + 16.0f * ahead.x, eye.y + 16.0f * ahead.y, eye.z - 1.5f});
    craft->GetRoot()->SetLocalRotation(Rotation(Turn(std::atan2(ahead.y, ahead.x), {0, 0, 1})));
    root->AttachChild(craft->GetRoot());
    constexpr std::uint32_t kWidth = 640, kHeight = 480;
    SgPointer<SgCamera> camera(LevelCamera(eye, ahead, SgViewFrustum{-0.25f, 0.25f, 0.1875f, -0.1875f, 2.0f, 4000.0f}));
    root->Update(1.0f, false);
    Draw(*root, *camera, kWidth, kHeight, "game-scene");

    // The craft in the lower middle, each target where the camera puts it, and stars in the sky.
    EXPECT_GT(DrawnPixels(kWidth / 2 - 40, kHeight / 2, kWidth / 2 + 40, kHeight / 2 + 120), 800);
    for (SgNode* target : targets) {
        float fx = 0.0f, fy = 0.0f;
        ASSERT_TRUE(camera->WorldToViewport(target->GetWorldTranslation(), fx, fy)) << target->GetName();
        const auto x = static_cast<std::uint32_t>(fx * kWidth), y = static_cast<std::uint32_t>((1.0f - fy) * kHeight);
        EXPECT_GT(DrawnPixels(x > 6 ? x - 6 : 0, y > 6 ? y - 6 : 0, std::min(x + 6, kWidth), std::min(y + 6, kHeight)),
                  20)
            << target->GetName();
    }
    EXPECT_GT(DrawnPixels(0, 0, kWidth, kHeight / 6), 50) << "no stars above";
    // The lit models keep their materials' colours: the planet in the lower left is purple, and
    // the raider red.
    const Rgb planet = Mean(20, 380, 120, 470);
    EXPECT_GT(planet.b, planet.g + 15) << planet.r << " " << planet.g << " " << planet.b;
    float rx = 0.0f, ry = 0.0f;
    ASSERT_NE(raider, nullptr);
    ASSERT_TRUE(camera->WorldToViewport(raider->GetWorldTranslation(), rx, ry));
    int red = 0;
    const auto x = static_cast<std::uint32_t>(rx * kWidth), y = static_cast<std::uint32_t>((1.0f - ry) * kHeight);
    for (std::uint32_t py = y - 6; py < y + 6; ++py) {
        for (std::uint32_t px = x - 6; px < x + 6; ++px) {
            const Rgb p = picture_.At(px, py);
            red += p.r > 2 * p.g + 20 && p.r > 2 * p.b + 20 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10) << "the raider is not red";
    root->DetachChild(scene.Get());
}

}  // namespace

}  // namespace game_content_gl_test
