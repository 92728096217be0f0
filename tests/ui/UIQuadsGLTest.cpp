// UI quads drawn through the renderer on the OpenGL backend under the offscreen driver: a layout of
// 640 x 480 pixels shown at 640 x 480, 800 x 600 and 1024 x 768 lands on the scaled pixels, a
// rotated placement included. Pixels are read back at chosen points and each picture is kept as
// <build>/screenshots/ui-quads-<width>.png.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"

namespace ui_quads_gl_test {

namespace {

using halvorn::test::Rgb;

// Four panels in the layout's pixels; "Turned" stands on a placement.
constexpr const char* kLayout =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Controls>"
    "<Control><Type>BUTTON</Type><Name>Red</Name><Position><x>16</x><y>16</y></Position>"
    "<Width>160</Width><Height>32</Height></Control>"
    "<Control><Type>BUTTON</Type><Name>Green</Name><Position><x>464</x><y>432</y></Position>"
    "<Width>160</Width><Height>32</Height></Control>"
    "<Control><Type>BUTTON</Type><Name>Blue</Name><Position><x>300</x><y>200</y></Position>"
    "<Width>40</Width><Height>80</Height></Control>"
    "<Control><Type>BUTTON</Type><Name>Turned</Name><Width>120</Width><Height>20</Height></Control>"
    "</Controls></UILayout>";

// One axis-aligned test panel: the colour it is given, and its rectangle in the layout's 640 x 480
// pixels, copied from the matching entry in kLayout.
struct Panel {
    const char* name;
    Rgb color;
    float x, y, width, height;  // layout pixels
};
// These three panels are checked by reading pixels. The fourth layout control, Turned, has no
// layout position and is checked separately once it has its placement.
constexpr Panel kPanels[] = {
    {"Red", {255, 0, 0}, 16, 16, 160, 32},
    {"Green", {0, 255, 0}, 464, 432, 160, 32},
    {"Blue", {0, 0, 255}, 300, 200, 40, 80},
};

class UIQuadsGLTest : public halvorn::test::EngineTest {
protected:
    // Installs the standard image loader for the duration of the test. TearDown clears it before
    // the base teardown, in the reverse order of SetUp.
    void SetUp() override {
        EngineTest::SetUp();
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
    }
    void TearDown() override {
        SgImageLoader::SetCurrent(nullptr);
        EngineTest::TearDown();
    }

    halvorn::test::ScopedUIState ui_;
    // Registers QuadControl::Make for the BUTTON keyword while the fixture lives, so the layout's
    // buttons are built as QuadControls that take a plain colour.
    halvorn::test::ScopedControlClass buttons_{"BUTTON", &halvorn::test::QuadControl::Make};
};

TEST_F(UIQuadsGLTest, QuadsInLayoutPixelsLandOnTheScaledScreenPixels) {
    // Under sanitizers the whole test is skipped rather than run.
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    const struct { int width, height; } sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        platform::d3d8::SelectBackend(nullptr);
        // A new window and renderer are made for each size, so no state from one resolution
        // carries into the next.
        platform::UniqueWindow window = platform::CreateWindow("Halvorn", size.width, size.height, true);
        ASSERT_NE(window, nullptr);
        SgDX8Renderer::CreateResult made =
            SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()});
        ASSERT_TRUE(made) << made.failure;
        SgPointer<SgDX8Renderer> renderer = made.renderer;
        // The renderer's width has to match the window, because the expected pixels below are
        // scaled by width / 640.
        ASSERT_EQ(renderer->GetWidth(), static_cast<std::uint32_t>(size.width));

        TGScene scene;
        ASSERT_TRUE(halvorn::test::LoadLayoutXml(scene, kLayout));
        for (const Panel& panel : kPanels) {
            // Byte colours become 0 to 1 floats; red (255, 0, 0) gives {1, 0, 0, 1}.
            const float color[4] = {panel.color.r / 255.0f, panel.color.g / 255.0f, panel.color.b / 255.0f, 1.0f};
            scene.FindControl(panel.name)->SetColor(color);
        }
        // Yellow, turned by 30 degrees, its centre on screen pixel (0.75, 0.25) of the width and
        // height.
        const float yellow[4] = {1, 1, 0, 1};
        UIControl* turned = scene.FindControl("Turned");
        turned->SetColor(yellow);
        // The centre is given in screen pixels, not layout pixels. At 800 x 600 it is (600, 150);
        // at 1024 x 768 it is (768, 192).
        const float cx = 0.75f * static_cast<float>(size.width);
        const float cy = 0.25f * static_cast<float>(size.height);
        // Rotation comes first and translation second, so the panel turns by 30 degrees about its
        // own origin and is then moved to (cx, cy). The checks below expect yellow exactly at that
        // centre.
        const UITransform placement =
            UITransform::Rotation(std::numbers::pi_v<float> / 6).Then(UITransform::Translation(cx, cy));
        turned->SetPlacement(&placement);

        SgPointer<SgCamera> camera(new SgCamera);
        camera->SetRenderer(renderer.Get());
        camera->SetFrustum(SgViewFrustum{-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 1000.0f});
        renderer->SetBackgroundColor(0.0f, 0.0f, 0.0f);
        camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        camera->BeginFrame();
        ASSERT_TRUE(renderer->IsInFrame());
        BeginUIFrame(camera.Get());
        EXPECT_EQ(UIDraw::GetScreenWidth(), size.width);
        // Scaling is turned on just before drawing, so the 640 x 480 layout is mapped onto the
        // full window size.
        TGScene::SetUIScaling(true);
        scene.Draw();
        camera->EndFrame();
        renderer->SetRenderState(nullptr, nullptr);

        halvorn::test::SurfacePicture picture;
        // The colour buffer is read back after EndFrame and before DisplayFrame presents the
        // frame. The picture is also saved as a PNG for inspection.
        ASSERT_TRUE(picture.Read(renderer->GetBackBuffer().color, static_cast<std::uint32_t>(size.width),
                                 static_cast<std::uint32_t>(size.height)));
        EXPECT_TRUE(picture.SavePng("ui-quads-" + std::to_string(size.width)));
        renderer->DisplayFrame();

        // One layout pixel covers this many screen pixels: 1.0, 1.25 and 1.6 for the three widths.
        const float scale = static_cast<float>(size.width) / 640.0f;
        for (const Panel& panel : kPanels) {
            SCOPED_TRACE(panel.name);
            // Maps a layout point to a screen pixel by scaling it and truncating toward zero.
            const auto at = [&](float lx, float ly) {
                return std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(lx * scale),
                                                               static_cast<std::uint32_t>(ly * scale));
            };
            // Inside, two pixels in from each corner; outside, two pixels beyond two corners.
            const float inset = 2.0f / scale;
            // Three inside points: near the top-left corner, near the bottom-right corner, and the
            // centre. Each must match the panel's colour within 8.
            for (const auto& [lx, ly] : {std::pair{panel.x + inset, panel.y + inset},
                                         std::pair{panel.x + panel.width - inset, panel.y + panel.height - inset},
                                         std::pair{panel.x + panel.width / 2, panel.y + panel.height / 2}}) {
                const auto [px, py] = at(lx, ly);
                EXPECT_TRUE(picture.IsNear(px, py, panel.color, 8));
            }
            // Two outside points must be black: one diagonally beyond the top-left corner, and one
            // beyond the right edge at mid-height.
            const auto [ox, oy] = at(panel.x - inset, panel.y - inset);
            EXPECT_TRUE(picture.IsNear(ox, oy, {0, 0, 0}, 8));
            const auto [ex, ey] = at(panel.x + panel.width + inset, panel.y + panel.height / 2);
            EXPECT_TRUE(picture.IsNear(ex, ey, {0, 0, 0}, 8));
        }
        // The turned panel: yellow at its centre and along its long axis, black beside it.
        const float c = std::cos(std::numbers::pi_v<float> / 6);
        const float s = std::sin(std::numbers::pi_v<float> / 6);
        // Along the long axis, 50 layout pixels is inside the panel's half-length of 60. Beside
        // it, 25 is outside its half-height of 10. Both are scaled to screen pixels.
        const float along = 50.0f * scale;
        const float beside = 25.0f * scale;
        EXPECT_TRUE(picture.IsNear(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), {255, 255, 0}, 8));
        // A point 50 scaled pixels along the turned axis, in the direction (cos 30, sin 30), must
        // still be yellow.
        EXPECT_TRUE(picture.IsNear(static_cast<std::uint32_t>(cx + along * c),
                                   static_cast<std::uint32_t>(cy + along * s), {255, 255, 0}, 8));
        // A point 25 scaled pixels off to the side, in the perpendicular direction (-sin 30, cos
        // 30), must be black background.
        EXPECT_TRUE(picture.IsNear(static_cast<std::uint32_t>(cx - beside * s),
                                   static_cast<std::uint32_t>(cy + beside * c), {0, 0, 0}, 8));
        // Destroying the controls, resetting the UI draw state and detaching the renderer before
        // the next size keeps each resolution's pass independent.
        scene.DestroyAll();
        UIDraw::Reset();
        camera->SetRenderer(nullptr);
    }
}

}  // namespace

}  // namespace ui_quads_gl_test
