// The renderer created on the OpenGL backend under the offscreen driver: the whole creation path
// against a real context, a clear in the background colour, and the back buffer read back.

#include <gtest/gtest.h>

#include <string>

#include "engine/dx8/SgDX8Renderer.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"

namespace sg_dx8_renderer_gl_test {

namespace {

using namespace platform::d3d8;

using halvorn::test::kSanitized;

class SgDX8RendererGLTest : public halvorn::test::EngineTest {};

TEST_F(SgDX8RendererGLTest, CreatesWindowedOnTheWindowsClientAreaAndClears) {
    if (kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    platform::d3d8::SelectBackend(nullptr);
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", 96, 64, true);
    ASSERT_NE(window, nullptr);
    {
        // As the application asks: mode 0, formats chosen, interval code 1, one back buffer, a
        // stencil wanted, windowed at the client size.
        SgDX8Renderer::CreateResult made = SgDX8Renderer::Create(
            {.windowFlags = SgDX8Renderer::kWindowStencil, .deviceWindow = window.get(), .focusWindow = window.get()});
        ASSERT_TRUE(made) << made.failure;
        EXPECT_TRUE(made.failure.empty()) << made.failure;
        SgPointer<SgDX8Renderer> renderer = made.renderer;
        EXPECT_EQ(renderer->GetWidth(), 96u);
        EXPECT_EQ(renderer->GetHeight(), 64u);
        EXPECT_EQ(renderer->GetFlags(), 0xEDu);  // D24S8 chosen
        const std::string description = renderer->GetDeviceDescription();
        EXPECT_NE(description.find(" (HAL-PURE HWVP)"), std::string::npos) << description;
        EXPECT_TRUE(renderer->CheckDevice());

        renderer->SetBackgroundColor(0.25f, 0.5f, 1.0f);
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth | SgRenderer::kClearStencil);
        IDirect3DSurface8* back = renderer->GetBackBuffer().color;
        ASSERT_NE(back, nullptr);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* pixel = static_cast<const std::uint8_t*>(locked.pBits) + 10 * locked.Pitch + 20 * 4;
        EXPECT_EQ(pixel[0], 255);  // blue
        EXPECT_EQ(pixel[1], 128);
        EXPECT_EQ(pixel[2], 64);
        back->UnlockRect();
        renderer->DisplayFrame();
    }
    // A second renderer loads everything again after the first has gone.
    SgPointer<SgDX8Renderer> again =
        SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()}).renderer;
    ASSERT_NE(again.Get(), nullptr);
    EXPECT_EQ(again->GetFlags(), 0x6Du);
}

}  // namespace

}  // namespace sg_dx8_renderer_gl_test
