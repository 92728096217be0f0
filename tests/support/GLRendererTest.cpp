/*
 * SetUp makes the default properties, lets EngineTest take the starting object count, then skips
 * under the sanitizers or installs the standard image loader, a square window and a renderer on
 * it. TearDown releases the renderer before closing the window and only then lets EngineTest
 * compare the count; ReadBack and ExpectPixel work on the one picture the fixture keeps.
 */
#include "tests/support/GLRendererTest.h"

#include "engine/core/properties/SgProperty.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/Sanitizers.h"

namespace halvorn::test {

void GLRendererTest::SetUp() {
    SgProperty::CreateDefaults();
    EngineTest::SetUp();
    if (kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    SgImageLoader::SetCurrent(new SgStandardImageLoader);
    platform::d3d8::SelectBackend(nullptr);
    window_ = platform::CreateWindow("Halvorn", kSize, kSize, true);
    ASSERT_NE(window_, nullptr);
    SgDX8Renderer::CreateResult made =
        SgDX8Renderer::Create({.deviceWindow = window_.get(), .focusWindow = window_.get()});
    ASSERT_TRUE(made) << made.failure;
    renderer_ = made.renderer;
}

void GLRendererTest::TearDown() {
    // The renderer is released before the window it draws into is closed.
    renderer_ = nullptr;
    window_.reset();
    EngineTest::TearDown();
}

void GLRendererTest::LookDownZ() {
    renderer_->SetCameraData(SgVector3(0, 0, 0), SgVector3(0, 0, 1), SgVector3(0, 1, 0), SgVector3(1, 0, 0),
                             SgViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 9.0f}, SgRenderer::Rect{});
}

void GLRendererTest::ReadBack(const std::string& name) {
    platform::d3d8::IDirect3DSurface8* back = renderer_->GetBackBuffer().color;
    ASSERT_NE(back, nullptr);
    // A failed read stops the test before anything is saved.
    ASSERT_TRUE(picture_.Read(back, kSize, kSize));
    EXPECT_TRUE(picture_.SavePng(name));
}

void GLRendererTest::ExpectPixel(std::uint32_t x, std::uint32_t y, Rgb want, int tolerance) const {
    EXPECT_TRUE(picture_.IsNear(x, y, want, tolerance));
}

}  // namespace halvorn::test
