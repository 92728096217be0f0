// The generated render-check scene (nodes, shapes, strips, a light, fog, a blended quad and a
// particle), written to bytes and loaded back, drawn through its camera and the node tree by the
// renderer on the OpenGL backend under the offscreen driver. Pixels are read back at chosen
// points and the picture is kept as a PNG.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/RenderScenes.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"

namespace {

using namespace platform::d3d8;

using halvorn::test::kSanitized;

constexpr std::uint32_t kSize = 128;

using halvorn::test::Rgb;

class SgDX8SceneGLTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
    }

    halvorn::test::SurfacePicture picture_;

    void ExpectPixel(std::uint32_t x, std::uint32_t y, Rgb want, int tolerance = 4) const {
        EXPECT_TRUE(picture_.IsNear(x, y, want, tolerance));
    }
};

TEST_F(SgDX8SceneGLTest, ASceneOfShapesStripsLightFogAndBlendingDrawsWhereItShould) {
    if (kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    platform::d3d8::SelectBackend(nullptr);
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", kSize, kSize, true);
    ASSERT_NE(window, nullptr);
    SgPointer<SgDX8Renderer> renderer =
        SgDX8Renderer::Create(0, 0, 0, window.get(), window.get(), 0, 0, 0, 0, 1, 0, 0, 1, 0);
    ASSERT_NE(renderer.Get(), nullptr) << SgDX8Renderer::GetFailureText();

    SgStream written;
    halvorn::samples::BuildRenderCheckScene(written);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(written.SaveToMemory(file));
    SgStream loaded;
    const SgLoadResult result = loaded.LoadFromMemory(file);
    ASSERT_TRUE(result) << result.text << " " << result.detail;
    auto* root = SgDynamicCast<SgNode>(loaded.GetTopObject(0));
    auto* camera = SgDynamicCast<SgCamera>(loaded.GetTopObject(1));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(camera, nullptr);
    root->Update(0.0f, false);
    root->UpdateProperties();
    root->UpdateEffects();
    camera->Update(0.0f, false);

    // As in the game: blended geometry is kept back and drawn after the opaque, far to near.
    renderer->SetAccumulator(new SgAlphaAccumulator);
    renderer->SetBackgroundColor(0.0f, 0.0f, 0.25f);
    camera->SetRenderer(renderer.Get());
    camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    camera->RenderFrame();
    EXPECT_FALSE(renderer->IsInFrame());

    IDirect3DSurface8* back = renderer->GetBackBuffer().color;
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(picture_.Read(back, kSize, kSize));
    EXPECT_TRUE(picture_.SavePng("renderer-scene"));
    camera->DisplayFrame();
    camera->SetRenderer(nullptr);
    renderer->SetAccumulator(nullptr);

    ExpectPixel(64, 4, {0, 0, 64});      // background
    ExpectPixel(64, 64, {255, 255, 0});  // the particle's quad
    ExpectPixel(32, 32, {255, 0, 0});    // unlit vertex colours
    ExpectPixel(96, 32, {0, 255, 0});    // lit green strips, light straight on
    // Linear fog from near (1) to far (9): half way at depth 5, white into magenta.
    ExpectPixel(32, 96, {255, 128, 255}, 8);
    // Half-transparent red over opaque blue, though listed before it.
    ExpectPixel(96, 96, {128, 0, 127}, 6);
}

}  // namespace
