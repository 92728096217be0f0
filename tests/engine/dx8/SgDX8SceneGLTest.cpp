// The generated render-check scene (nodes, shapes, strips, a light, fog, a blended quad and a
// particle), written to bytes and loaded back, drawn through its camera and the node tree by the
// renderer on the OpenGL backend under the offscreen driver. Pixels are read back at chosen
// points and the picture is kept as a PNG.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/SgAlphaAccumulator.h"
#include "engine/core/SgCamera.h"
#include "engine/core/SgEngineClasses.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgStream.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "platform/PngFile.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/RenderScenes.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"

namespace {

using namespace platform::d3d8;

using halvorn::test::kSanitized;

constexpr std::uint32_t kSize = 128;

struct Rgb {
    int r, g, b;
};

class SgDX8SceneGLTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
    }

    std::vector<std::uint8_t> pixels_;
    std::uint32_t pitch_ = 0;

    Rgb At(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = pixels_.data() + y * pitch_ + x * 4;
        return Rgb{p[2], p[1], p[0]};
    }
    void ExpectPixel(std::uint32_t x, std::uint32_t y, Rgb want, int tolerance = 4) const {
        const Rgb got = At(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance)
            << "pixel (" << x << ", " << y << ") is " << got.r << " " << got.g << " " << got.b << ", wanted " << want.r
            << " " << want.g << " " << want.b;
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
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    pitch_ = static_cast<std::uint32_t>(locked.Pitch);
    pixels_.assign(static_cast<const std::uint8_t*>(locked.pBits),
                   static_cast<const std::uint8_t*>(locked.pBits) + pitch_ * kSize);
    back->UnlockRect();
    const std::filesystem::path folder = std::filesystem::current_path() / ".." / ".." / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "renderer-scene.png").string();
    EXPECT_TRUE(
        platform::WritePngFile(path.c_str(), kSize, kSize, platform::PngPixels::kBGRX8, pixels_.data(), pitch_));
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
