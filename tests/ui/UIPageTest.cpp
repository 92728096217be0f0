// PAGE: children placed relative to the page, carried by its moves, frames and alpha, drawn only
// through it, and handed back where they stand.

#include <gtest/gtest.h>

#include "engine/core/scene/SgCamera.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIControlFactory.h"
#include "ui/UIFrame.h"
#include "ui/UIPage.h"

namespace ui_page_test {

namespace {

using halvorn::test::QuadControl;

class AlphaQuad : public QuadControl {
public:
    void SetAlpha(std::int32_t value) override { alpha = value; }
    std::int32_t alpha = -1;
};

class UIPageTest : public halvorn::test::EngineTest {
protected:
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UIPageTest, ChildrenStandRelativeToThePageAndMoveWithIt) {
    UIPage page;
    // The page stands at (100, 50) and the child is given (10, 5), so the reads of (110, 55) below
    // show that AddChild adds the page's position to the child's own.
    page.SetPosition(100, 50);
    auto* child = new AlphaQuad;
    child->SetPosition(10, 5);
    page.AddChild(child);
    EXPECT_EQ(child->GetX(), 110);
    EXPECT_EQ(child->GetY(), 55);
    // Moving the page 20 to the right moves the child by the same 20, from 110 to 130, while its y
    // stays at 55.
    page.SetPosition(120, 50);
    EXPECT_EQ(child->GetX(), 130);
    EXPECT_EQ(child->GetY(), 55);
    page.SetAlpha(40);
    EXPECT_EQ(child->alpha, 40);

    // RemoveChild returns the same pointer it was given, and the test then owns the child and
    // deletes it at the end. The later move of the page to (0, 0) leaves the child at 130, the
    // absolute place it had when it was removed.
    UIControl* handedBack = page.RemoveChild(child);
    ASSERT_EQ(handedBack, child);
    page.SetPosition(0, 0);
    EXPECT_EQ(child->GetX(), 130) << "no longer carried";
    EXPECT_EQ(page.GetChildCount(), 0u);
    delete handedBack;
}

TEST_F(UIPageTest, AFrameMovingThePageMovesItsChildrenAndHidingItHidesThem) {
    TGScene scene;
    // The layout places the page Scores at (100, 50), sized 200 x 100. Its frame Off carries a
    // transition for Scores with a position of (300, 50) and Visible set to false.
    ASSERT_TRUE(halvorn::test::LoadLayoutXml(
        scene,
        "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
        "<Controls><Control><Type>PAGE</Type><Name>Scores</Name><Position><x>100</x><y>50</y></Position>"
        "<Width>200</Width><Height>100</Height></Control></Controls>"
        "<Frames><Frame><FrameName>Off</FrameName><Transition><ObjectName>Scores</ObjectName>"
        "<ObjectChangeFlags>3</ObjectChangeFlags><Position><x>300</x><y>50</y></Position>"
        "<Visible>false</Visible></Transition></Frame></Frames></UILayout>"));
    auto* page = dynamic_cast<UIPage*>(scene.FindControl("Scores"));
    ASSERT_NE(page, nullptr);
    auto* row = new QuadControl;
    row->SetPosition(10, 5);
    row->SetSize(20, 10);
    // The row is added after loading with the offset (10, 5), so it starts at (110, 55). It is
    // never added to the scene itself, only to the page.
    page->AddChild(row);

    SgPointer<halvorn::test::RecordingRenderer> renderer(new halvorn::test::RecordingRenderer);
    SgPointer<SgCamera> camera(new SgCamera);
    camera->SetRenderer(renderer.Get());
    BeginUIFrame(camera.Get());
    scene.Draw();
    // Exactly one recorded operation is expected. That is the row's quad, reached through the
    // page, so the page itself draws nothing of its own.
    EXPECT_EQ(renderer->GetFrameOperations(), (std::vector<std::string>{"DrawScreenPolygon"}));

    // With NOW the transition applies at once. The page goes to x 300, so the row goes to 300 + 10
    // = 310, and its y stays at 50 + 5 = 55.
    scene.FindFrame("Off")->Activate(0.0f, false, UIFrame::NOW);
    EXPECT_EQ(row->GetX(), 310);
    EXPECT_EQ(row->GetY(), 55);
    renderer->ClearFrameCalls();
    scene.Draw();
    EXPECT_TRUE(renderer->GetFrameOperations().empty()) << "the scene skips the hidden page and its rows";
    // Resetting UIDraw and detaching the renderer clear the state set up by BeginUIFrame before
    // the camera and renderer pointers go out of scope.
    UIDraw::Reset();
    camera->SetRenderer(nullptr);
}

TEST_F(UIPageTest, DeletingChildrenReleasesThemAndTheFactoryMakesPages) {
    std::unique_ptr<UIControl> made(UICreateControl("PAGE"));
    auto* page = dynamic_cast<UIPage*>(made.get());
    ASSERT_NE(page, nullptr);
    // A page counts as a control but not as a navigable one, so it never takes focus input.
    EXPECT_TRUE(page->IsA(UIControl::TYPE_CONTROL));
    EXPECT_FALSE(page->IsA(UIControl::TYPE_NAVIGABLE));
    page->AddChild(new QuadControl);
    // A null child is not counted: after one real child and one null, the count is 1.
    page->AddChild(nullptr);
    EXPECT_EQ(page->GetChildCount(), 1u);
    // Release empties the child list, and the QuadControl goes with it. The unique_ptr still
    // deletes the page itself at the end of the test.
    page->Release();
    EXPECT_EQ(page->GetChildCount(), 0u);
    EXPECT_EQ(UICreateControl("Page"), nullptr) << "keywords compare exactly";
    EXPECT_EQ(UICreateControl("PAGES"), nullptr);
}

}  // namespace

}  // namespace ui_page_test
