// The game application's renderer on OpenGL under the offscreen driver: every renderer it makes
// (at start and after a video-mode reset) carries the accumulator that draws blended geometry after
// the opaque, far to near; and the list of 2D elements it lays over the scene keeps each element
// once, draws them in a frame of the camera's own and lets them go.

#include <gtest/gtest.h>

#include "app/GameApplication.h"
#include "app/GameApplicationHooks.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "platform/WindowMessages.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"

namespace game_application_renderer_test {

namespace {

class WindowedGame final : public GameApplicationHooks {
public:
    GameApplicationSettings GetSettings() const override {
        GameApplicationSettings settings;
        settings.uiWidth = 320;
        settings.uiHeight = 240;
        return settings;
    }
};

class GameApplicationRendererTest : public halvorn::test::EngineTest {
protected:
    // The default properties drawing falls back on live for the whole run.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        if (halvorn::test::kSanitized) {
            GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
        }
    }
    void TearDown() override {
        platform::WindowMessageQueue::Instance().Clear();
        EngineTest::TearDown();
    }
};

TEST_F(GameApplicationRendererTest, EveryRendererItMakesSortsItsBlendedGeometry) {
    WindowedGame game;
    GameApplication application(320, 240, &game);
    ASSERT_TRUE(application.CreateMainWindow());
    ASSERT_TRUE(application.CreateRendererFor(true));
    SgRenderer* first = application.GetRenderer();
    ASSERT_NE(first, nullptr);
    const SgPointer<SgAccumulator> firstAccumulator = first->GetAccumulator();
    EXPECT_NE(SgDynamicCast<SgAlphaAccumulator>(firstAccumulator.Get()), nullptr);
    EXPECT_EQ(firstAccumulator.Get(), application.GetAccumulator());

    // Windowed, a reset always remakes the renderer: the new one sorts too, with one of its own.
    ASSERT_TRUE(application.ResetVideoMode(true));
    SgRenderer* second = application.GetRenderer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(SgDynamicCast<SgAlphaAccumulator>(second->GetAccumulator()), nullptr);
    EXPECT_NE(second->GetAccumulator(), firstAccumulator.Get());
    EXPECT_EQ(second->GetAccumulator(), application.GetAccumulator());
    application.ReleaseRenderer();
}

TEST_F(GameApplicationRendererTest, ScreenElementsAreKeptOnceDrawnOverTheSceneAndLetGo) {
    WindowedGame game;
    GameApplication application(320, 240, &game);
    ASSERT_TRUE(application.CreateMainWindow());
    ASSERT_TRUE(application.CreateRendererFor(true));
    auto* renderer = static_cast<SgDX8Renderer*>(application.GetRenderer());

    // A red rectangle over the left half of the screen.
    const SgVector3 corners[4] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const SgRGBA red[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    SgPointer<SgScreenPolygon> square = new SgScreenPolygon(4, corners, nullptr, red);
    auto* colors = new SgVertexColorProperty;
    colors->SetSourceMode(SgVertexColorProperty::SOURCE_EMISSIVE);
    colors->SetLightingMode(SgVertexColorProperty::LIGHTING_E);
    square->GetPropertyBundle()->SetProperty(SgVertexColorProperty::kType, colors);
    application.AddScreenElement(square.Get());
    application.AddScreenElement(square.Get());
    application.AddScreenElement(nullptr);
    ASSERT_EQ(application.GetScreenElementCount(), 1u);
    EXPECT_EQ(application.GetScreenElement(0), square.Get());
    EXPECT_EQ(application.GetScreenElement(1), nullptr);

    SgPointer<SgCamera> camera = new SgCamera;
    camera->SetRenderer(renderer);
    camera->Update(0.0f, false);
    camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    application.DrawScreenElements(*camera);
    halvorn::test::SurfacePicture picture;
    ASSERT_TRUE(picture.Read(renderer->GetBackBuffer().color, 320, 240));
    EXPECT_TRUE(picture.IsNear(80, 120, {255, 0, 0}, 8));
    EXPECT_TRUE(picture.IsNear(240, 120, {128, 128, 128}, 8)) << "the clear colour elsewhere";
    renderer->DisplayFrame();

    application.RemoveScreenElement(square.Get());
    EXPECT_EQ(application.GetScreenElementCount(), 0u);
    EXPECT_EQ(square->GetRefCount(), 1u) << "the list let its reference go";
    camera->SetRenderer(nullptr);
    application.ReleaseRenderer();
}

}  // namespace

}  // namespace game_application_renderer_test
