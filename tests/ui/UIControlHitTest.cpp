// Clicks land on the control drawn under them: a 640 x 480 layout is drawn at 640 x 480, 800 x 600
// and 1024 x 768 through the recording renderer, with and without a rotated placement, and every
// quad is hit-tested just inside and just outside its drawn corners and at its centre.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/scene/SgCamera.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"

namespace ui_control_hit_test {

namespace {

using halvorn::test::QuadControl;
using halvorn::test::RecordingRenderer;

// This is a 640 x 480 layout of four buttons: two at opposite corners, a tall one in the middle,
// and "Placed" with an Anchor. The second test expects Placed's anchor to sit at its centre when
// given a placement.
constexpr const char* kLayout =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Controls>"
    "<Control><Type>BUTTON</Type><Name>TopLeft</Name><Position><x>16</x><y>16</y></Position>"
    "<Width>160</Width><Height>32</Height></Control>"
    "<Control><Type>BUTTON</Type><Name>Middle</Name><Position><x>300</x><y>200</y></Position>"
    "<Width>40</Width><Height>80</Height></Control>"
    "<Control><Type>BUTTON</Type><Name>BottomRight</Name><Position><x>464</x><y>432</y></Position>"
    "<Width>160</Width><Height>32</Height></Control>"
    "<Control><Type>BUTTON</Type><Name>Placed</Name><Position><x>0</x><y>0</y></Position>"
    "<Width>60</Width><Height>30</Height><Anchor>4</Anchor></Control>"
    "</Controls></UILayout>";

struct Point {
    float x, y;
};

class UIControlHitTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // buttons_ is a member, so it is constructed before SetUp runs and the BUTTON entries load
        // as QuadControls. Draw's static_cast relies on this.
        ASSERT_TRUE(halvorn::test::LoadLayoutXml(scene_, kLayout));
        camera_ = new SgCamera;
        camera_->SetRenderer(renderer_.Get());
        // Scaling is on, so the 640 x 480 layout is stretched to each drawn screen size. The
        // second test's factor of 1.6 depends on this.
        TGScene::SetUIScaling(true);
    }
    void TearDown() override {
        // The recorded calls and the render state are cleared before the scene is destroyed, and
        // the camera is dropped before the engine is torn down.
        renderer_->ClearFrameCalls();
        renderer_->SetRenderState(nullptr, nullptr);
        scene_.DestroyAll();
        camera_ = nullptr;
        EngineTest::TearDown();
    }

    // Draws the layout on a screen of the size and returns each control's drawn corners in screen
    // pixels (y down), found by the quad the draw handed over.
    std::vector<std::vector<Point>> Draw(int width, int height) {
        UIDraw::SetScreenSize(width, height);
        BeginUIFrame(camera_.Get());
        renderer_->ClearFrameCalls();
        scene_.Draw();
        std::vector<std::vector<Point>> corners;
        for (UIControl* control : scene_.GetControls()) {
            // Each control's quad is matched to the draw call that used its own vertex buffer, by
            // pointer. A control that drew nothing gets an empty list, and the 4-corner assertion
            // then fails.
            const SgScreenPolygon* quad = static_cast<QuadControl*>(control)->GetQuad();
            std::vector<Point> drawn;
            for (const auto& call : renderer_->GetFrameCalls()) {
                if (call.operation == "DrawScreenPolygon" && call.positions == quad->GetVertices()) {
                    for (std::uint32_t i = 0; i < call.vertexCount; ++i) {
                        // Drawn positions run from 0 to 1 with y up, so x is scaled by the width
                        // and y is flipped. For example, y 0.9 at a height of 768 becomes (1 -
                        // 0.9) * 768 = 76.8.
                        drawn.push_back({call.positions[i].x * static_cast<float>(width),
                                         (1.0f - call.positions[i].y) * static_cast<float>(height)});
                    }
                }
            }
            corners.push_back(drawn);
        }
        return corners;
    }

    // Points here are screen pixels at the last drawn size, so the lookup runs with the layout
    // scale pushed. The pop restores the scene for the next draw or lookup.
    const UIControl* Hit(Point p) {
        scene_.PushLayoutScale();
        const UIControl* hit = scene_.FindControlAt(p.x, p.y, UIControl::TYPE_CONTROL);
        scene_.PopLayoutScale();
        return hit;
    }

    halvorn::test::ScopedUIState ui_;
    halvorn::test::ScopedControlClass buttons_{"BUTTON", &QuadControl::Make};
    TGScene scene_;
    SgPointer<RecordingRenderer> renderer_{new RecordingRenderer};
    SgPointer<SgCamera> camera_;
};

TEST_F(UIControlHitTest, QuadsAreHitExactlyWhereTheyAreDrawnAtEverySizeAndPlacement) {
    const float pi = std::numbers::pi_v<float>;
    const struct { int width, height; } sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
    // The unrotated pass runs first. The placements set in the rotated pass are never undone, so
    // that pass must come last.
    for (const bool rotated : {false, true}) {
        UIControl* placed = scene_.FindControl("Placed");
        if (rotated) {
            // Turned by 30 degrees and standing on screen pixel (420, 150); a second control turned
            // and squeezed as well.
            const UITransform placement = UITransform::Rotation(pi / 6).Then(UITransform::Translation(420, 150));
            placed->SetPlacement(&placement);
            // Middle is rotated by -0.4 radians, squeezed to half its height and moved to (200,
            // 300). This covers a non-uniform scale as well as a rotation.
            UITransform squeeze = UITransform::Rotation(-0.4f);
            squeeze.SetScale(1.0f, 0.5f);
            squeeze.SetTranslation(200, 300);
            scene_.FindControl("Middle")->SetPlacement(&squeeze);
        } else {
            placed->SetPosition(560, 300);
        }
        for (const auto& size : sizes) {
            const std::vector<std::vector<Point>> drawn = Draw(size.width, size.height);
            ASSERT_EQ(drawn.size(), scene_.GetControls().size());
            // drawn and GetControls() are parallel and in the same order, because Draw walks
            // GetControls().
            for (std::size_t c = 0; c < drawn.size(); ++c) {
                const UIControl* control = scene_.GetControls()[c];
                const std::vector<Point>& quad = drawn[c];
                ASSERT_EQ(quad.size(), 4u) << control->GetName();
                // The mean of the four corners is the centre of the quad. The quad stays a
                // parallelogram under rotation and scale.
                Point centre{0, 0};
                for (const Point& p : quad) {
                    centre.x += p.x / 4;
                    centre.y += p.y / 4;
                }
                const auto where = [&](const char* what) {
                    return std::string(what) + " of " + control->GetName() + " at " + std::to_string(size.width) +
                           (rotated ? " placed" : "");
                };
                EXPECT_EQ(Hit(centre), control) << where("centre");
                for (const Point& corner : quad) {
                    const float dx = centre.x - corner.x;
                    const float dy = centre.y - corner.y;
                    const float length = std::sqrt(dx * dx + dy * dy);
                    // Each probe steps 1.5 pixels along the corner-to-centre direction, inward and
                    // outward. The outside probe only has to miss this control; it may still hit
                    // another one.
                    const Point inside{corner.x + 1.5f * dx / length, corner.y + 1.5f * dy / length};
                    const Point outside{corner.x - 1.5f * dx / length, corner.y - 1.5f * dy / length};
                    EXPECT_EQ(Hit(inside), control) << where("inside a corner");
                    EXPECT_NE(Hit(outside), control) << where("outside a corner");
                }
            }
        }
    }
}

TEST_F(UIControlHitTest, ALayoutQuadLandsOnTheScaledPixels) {
    // 1024 / 640 = 1.6: the top-left button (16, 16, 160 x 32) covers 25.6 .. 281.6 across and
    // 25.6 .. 76.8 down; corners run bottom-left, bottom-right, top-right, top-left.
    const std::vector<std::vector<Point>> drawn = Draw(1024, 768);
    // Corners run bottom-left, bottom-right, top-right, top-left. For example, the bottom edge is
    // at (16 + 32) * 1.6 = 76.8.
    const Point expected[4] = {{25.6f, 76.8f}, {281.6f, 76.8f}, {281.6f, 25.6f}, {25.6f, 25.6f}};
    ASSERT_EQ(drawn[0].size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(drawn[0][i].x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(drawn[0][i].y, expected[i].y, 1e-3f) << i;
    }
    // The anchor of a placed control sits on the placement's origin: its centre at (420, 150).
    const UITransform placement = UITransform::Translation(420, 150);
    scene_.FindControl("Placed")->SetPlacement(&placement);
    const std::vector<std::vector<Point>> placed = Draw(1024, 768);
    // placed[3] is Placed, the fourth control in the layout. Corners 0 and 2 are opposite each
    // other, so their midpoint is the quad's centre.
    EXPECT_NEAR((placed[3][0].x + placed[3][2].x) / 2, 420.0f, 1e-3f);
    EXPECT_NEAR((placed[3][0].y + placed[3][2].y) / 2, 150.0f, 1e-3f);
    EXPECT_NEAR(placed[3][1].x - placed[3][0].x, 96.0f, 1e-3f) << "60 layout pixels at 1.6";
    // Drawing a placed control leaves its layout position at the loaded 0.
    EXPECT_EQ(scene_.FindControl("Placed")->GetX(), 0) << "the position is put back after drawing";
}

}  // namespace

}  // namespace ui_control_hit_test
