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
#include "samples/RenderScenes.h"
#include "tests/support/GLRendererTest.h"

namespace sg_dx8_scene_gl_test {

namespace {

using namespace platform::d3d8;

using halvorn::test::Rgb;

class SgDX8SceneGLTest : public halvorn::test::GLRendererTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

TEST_F(SgDX8SceneGLTest, ASceneOfShapesStripsLightFogAndBlendingDrawsWhereItShould) {
    SgDX8Renderer* renderer = renderer_.Get();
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
    camera->SetRenderer(renderer);
    camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    camera->RenderFrame();
    EXPECT_FALSE(renderer->IsInFrame());

    ReadBack("renderer-scene");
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

}  // namespace sg_dx8_scene_gl_test
