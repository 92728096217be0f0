// The 2D transform stack and the view: the depth limit, pushes that combine, the view taken from a
// camera, the cached mapping onto the camera view and its inverse, and quads placed in unit screen
// space.

#include <gtest/gtest.h>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/scene/SgCamera.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIDraw.h"
#include "ui/UIDrawModule.h"

namespace ui_draw_test {

namespace {

using halvorn::test::RecordingRenderer;

// Checks UIDraw's static drawing state: a fixed-size transform stack, a depth in front of the
// camera, a view and screen size, and a renderer. It also covers a combined mapping from layout
// pixels onto the camera view, with an inverse, which BeginUIFrame sets from a camera. Pushes copy
// or multiply the top entry and fail, leaving the top untouched, once the stack is full. DrawQuad
// sends a quad through the top transform into unit screen space as one DrawScreenPolygon call. A
// RecordingRenderer captures those calls so they can be read back.
class UIDrawTest : public halvorn::test::EngineTest {
protected:
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UIDrawTest, TheStackHoldsTheBaseEntryAndThirtyOnePushes) {
    // Depth starts at 0 over the base entry, so kStackSize - 1 pushes fill the stack.
    for (int i = 0; i < UIDraw::kStackSize - 1; ++i) {
        ASSERT_TRUE(UIDraw::Push()) << i;
    }
    // The top is changed before the refused pushes so the later check shows a refused push leaves
    // it alone.
    UIDraw::SetScale(2.0f, 3.0f);
    EXPECT_FALSE(UIDraw::Push()) << "the 32nd push in a row";
    // A multiplied push is refused on a full stack too, even with a null transform.
    EXPECT_FALSE(UIDraw::PushMultiplied(nullptr));
    EXPECT_EQ(UIDraw::GetStackDepth(), UIDraw::kStackSize - 1);
    EXPECT_EQ(UIDraw::Top().GetScaleX(), 2.0f) << "the top is unchanged";
    // Pop returns false once only the base entry remains.
    while (UIDraw::Pop()) {}
    EXPECT_EQ(UIDraw::GetStackDepth(), 0);
    EXPECT_FALSE(UIDraw::Pop());
}

TEST_F(UIDrawTest, APushCopiesTheEntryBelowAndAMultipliedPushActsAfterIt) {
    ASSERT_TRUE(UIDraw::Push());
    UIDraw::SetScale(1.6f, 1.6f);
    // The new top is a copy of the entry below, so it keeps the 1.6 scale.
    ASSERT_TRUE(UIDraw::Push());
    EXPECT_EQ(UIDraw::Top().GetScaleX(), 1.6f);
    const UITransform move = UITransform::Translation(100, 50);
    // The translation acts after the copied scale: (10, 20) × 1.6 = (16, 32), then plus (100, 50)
    // gives (116, 82).
    ASSERT_TRUE(UIDraw::PushMultiplied(&move));
    float x = 10.0f;
    float y = 20.0f;
    UIDraw::LayoutToScreen(x, y);
    EXPECT_FLOAT_EQ(x, 116.0f);
    EXPECT_FLOAT_EQ(y, 82.0f);
    ASSERT_TRUE(UIDraw::ScreenToLayout(x, y));
    EXPECT_NEAR(x, 10.0f, 1e-4f);
    EXPECT_NEAR(y, 20.0f, 1e-4f);
    // ResetTop makes the top the identity again, and UIDraw then reports no transform in effect.
    UIDraw::ResetTop();
    EXPECT_TRUE(UIDraw::Top().IsIdentity());
    EXPECT_FALSE(UIDraw::IsTransforming());
}

TEST_F(UIDrawTest, TheDepthMustLieInFrontOfTheCamera) {
    const float before = UIDraw::GetDepth();
    // A zero or negative depth is refused, and the earlier depth stays.
    EXPECT_FALSE(UIDraw::SetDepth(0.0f));
    EXPECT_FALSE(UIDraw::SetDepth(-1.0f));
    EXPECT_EQ(UIDraw::GetDepth(), before);
    EXPECT_TRUE(UIDraw::SetDepth(2.5f));
    EXPECT_EQ(UIDraw::GetDepth(), 2.5f);
}

TEST_F(UIDrawTest, AFrameTakesTheViewFromTheCameraAndMapsLayoutPixelsOntoIt) {
    SgPointer<RecordingRenderer> renderer(new RecordingRenderer);
    SgPointer<SgCamera> camera(new SgCamera);
    camera->SetRenderer(renderer.Get());
    // The view spans -0.4 to 0.4 across and 0.3 down to -0.3, so it is 0.8 wide and 0.6 high.
    camera->SetFrustum(SgViewFrustum{-0.4f, 0.4f, 0.3f, -0.3f, 1.0f, 1000.0f});
    UIDraw::SetScreenSize(800, 600);
    // This push is there to show that BeginUIFrame drops it.
    UIDraw::Push();
    BeginUIFrame(camera.Get());
    EXPECT_EQ(UIDraw::GetRenderer(), renderer.Get());
    EXPECT_EQ(UIDraw::GetStackDepth(), 0) << "the viewport starts the stack afresh";
    EXPECT_FLOAT_EQ(UIDraw::GetViewWidth(), 0.8f);
    EXPECT_FLOAT_EQ(UIDraw::GetViewHeight(), 0.6f);
    EXPECT_FLOAT_EQ(UIDraw::GetDepth(), 6.0f);
    const UIDraw::ScreenAxes& axes = UIDraw::GetScreenAxes();
    // One layout pixel is 0.8 / 800 = 0.001 across and 0.6 / 600 = 0.001 down. The down axis is
    // negative because layout y grows downward while view y grows upward.
    EXPECT_FLOAT_EQ(axes.across, 0.001f);
    EXPECT_FLOAT_EQ(axes.down, -0.001f);
    // Layout pixel (0, 0) is the view's top-left corner, (800, 600) its bottom-right one.
    const UITransform& combined = UIDraw::GetCombined();
    // Each row holds a layout x and y, then the expected view x and y. For example, (400, 300)
    // maps to -0.4 + 0.4 = 0 and 0.3 - 0.3 = 0.
    const float points[][4] = {{0, 0, -0.4f, 0.3f}, {800, 600, 0.4f, -0.3f}, {400, 300, 0, 0}};
    for (const auto& p : points) {
        float x = p[0];
        float y = p[1];
        combined.ApplyToPoint(x, y);
        EXPECT_NEAR(x, p[2], 1e-6f);
        EXPECT_NEAR(y, p[3], 1e-6f);
        ASSERT_NE(UIDraw::GetCombinedInverse(), nullptr);
        UIDraw::GetCombinedInverse()->ApplyToPoint(x, y);
        EXPECT_NEAR(x, p[0], 1e-3f);
        EXPECT_NEAR(y, p[1], 1e-3f);
    }
    // A push changes the cached mapping.
    UIDraw::Push();
    // The push and scale 2 take (200, 150) to (400, 300) before the view mapping, which is the
    // view centre (0, 0).
    UIDraw::SetScale(2.0f, 2.0f);
    float x = 200.0f;
    float y = 150.0f;
    UIDraw::GetCombined().ApplyToPoint(x, y);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);
    UIDraw::SetRenderer(nullptr);
    EXPECT_EQ(UIDraw::GetRenderer(), nullptr);
}

TEST_F(UIDrawTest, AQuadIsPlacedInUnitScreenSpaceThroughTheTop) {
    SgPointer<RecordingRenderer> renderer(new RecordingRenderer);
    SgPointer<SgCamera> camera(new SgCamera);
    camera->SetRenderer(renderer.Get());
    // A 1024 × 768 screen; the quad below is expressed in fractions of it.
    UIDraw::SetScreenSize(1024, 768);
    BeginUIFrame(camera.Get());
    UIDraw::Push();
    UIDraw::SetScale(1.6f, 1.6f);
    SgPointer<SgScreenPolygon> quad = UIDrawModule::CreateScreenQuad(nullptr);
    // Scale 1.6 takes (320, 240) to (512, 384) and the 160 × 120 size to 256 × 192, ending at
    // (768, 576).
    UIDraw::DrawQuad(*quad, 320.0f, 240.0f, 160.0f, 120.0f, SgRGBA(0.5f, 0.25f, 1.0f, 0.75f));
    ASSERT_EQ(renderer->GetFrameOperations(), (std::vector<std::string>{"DrawScreenPolygon"}));
    const auto& call = renderer->GetFrameCalls()[0];
    ASSERT_EQ(call.vertexCount, 4u);
    // (512, 384) .. (768, 576) in pixels; y turned upward.
    const float expected[4][2] = {{0.5f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(call.positions[i].x, expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(call.positions[i].y, expected[i][1], 1e-6f) << i;
        EXPECT_EQ(call.positions[i].z, 0.0f);
        EXPECT_EQ(call.colors[i], SgRGBA(0.5f, 0.25f, 1.0f, 0.75f));
    }
    // The call is drawn with the quad's own property bundle.
    EXPECT_EQ(call.properties.Get(), quad->GetPropertyBundle());
    UIDraw::SetRenderer(nullptr);
    renderer->ClearFrameCalls();
    UIDraw::DrawQuad(*quad, 0, 0, 1, 1, SgRGBA());
    EXPECT_TRUE(renderer->GetFrameCalls().empty()) << "nothing without a renderer";
}

}  // namespace

}  // namespace ui_draw_test
