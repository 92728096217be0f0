// The five kinds of transition stepped by hand: interpolation with truncation, fades that keep the
// control visible until they end, rates of rotation and depth, clamped colours, and the values
// already in place that never start a run.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "tests/support/UILayoutFixture.h"
#include "ui/UIArithmetic.h"
#include "ui/UIColorTransition.h"
#include "ui/UIPage.h"
#include "ui/UIPositionTransition.h"
#include "ui/UIRotationTransition.h"
#include "ui/UISizeTransition.h"
#include "ui/UITransitionList.h"
#include "ui/UIVisibilityTransition.h"

namespace ui_transition_test {

namespace {

// A control that remembers the alphas it was given.
class AlphaControl : public halvorn::test::QuadControl {
public:
    void SetAlpha(std::int32_t alpha) override { alphas.push_back(alpha); }
    std::vector<std::int32_t> alphas;
};

class UITransitionTest : public ::testing::Test {
protected:
    UITransitionList& List() { return UITransitionList::Instance(); }

    halvorn::test::ScopedUIState ui_;
    AlphaControl control_;
};

TEST_F(UITransitionTest, APositionRunTruncatesTowardZeroOnTheWay) {
    UIPositionTransition move;
    move.SetTarget(&control_);
    move.SetTo(10, 0);
    move.SetDuration(1.0f);
    List().Add(&move);
    ASSERT_TRUE(List().Contains(&move));
    List().Step(0.35f);
    EXPECT_EQ(control_.GetX(), 3) << "10 x 0.35 = 3.5";
    List().Step(0.3f);
    EXPECT_EQ(control_.GetX(), 6);
    List().Step(0.4f);
    EXPECT_EQ(control_.GetX(), 10);
    EXPECT_FALSE(List().Contains(&move)) << "a finished run leaves the list";

    // Backwards and negative: from (10, 0) to (-10, -5), half-way is (0, -2).
    move.SetTo(-10, -5);
    List().Add(&move);
    List().Step(0.5f);
    EXPECT_EQ(control_.GetX(), 0);
    EXPECT_EQ(control_.GetY(), -2);
    List().Remove(&move, true);
    EXPECT_EQ(control_.GetX(), -10) << "removed with finish: the final value";
    EXPECT_EQ(control_.GetY(), -5);
}

// The list steps position runs through their inline step: every step must put the control where
// the formula does, with spans up to the whole 32-bit range and the end of the run exact.
TEST_F(UITransitionTest, APositionRunFollowsItsFormulaAtEveryStepOfTheList) {
    const struct {
        std::int32_t fromX, fromY, toX, toY;
    } cases[] = {
        {0, 0, 640, 480},
        {-5, 7, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<std::int32_t>::min(), 100, std::numeric_limits<std::int32_t>::max(), -100},
        {300, 200, 301, 199},
        // Just inside the range on both sides: the steps take their quick truncation.
        {-2147483000, 2147483000, -2147483500, 2147483500},
        // |from| + |span| rounds to 2^31: every step saturates where it must.
        {2147483000, -2147483000, std::numeric_limits<std::int32_t>::max(), -2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toX);
        control_.SetPosition(c.fromX, c.fromY);
        UIPositionTransition move;
        move.SetTarget(&control_);
        move.SetTo(c.toX, c.toY);
        move.SetDuration(1.7f);
        List().Add(&move);
        const float spanX = static_cast<float>(static_cast<double>(c.toX) - c.fromX);
        const float spanY = static_cast<float>(static_cast<double>(c.toY) - c.fromY);
        float elapsed = 0.0f;
        int steps = 0;
        while (List().Contains(&move)) {
            ASSERT_LT(++steps, 200);
            List().Step(0.013f);
            elapsed += 0.013f;
            if (elapsed >= 1.7f) {
                EXPECT_FALSE(List().Contains(&move));
                break;
            }
            const float t = elapsed / 1.7f;
            EXPECT_EQ(control_.GetX(), TruncateToInt32(static_cast<float>(c.fromX) + spanX * t)) << steps;
            EXPECT_EQ(control_.GetY(), TruncateToInt32(static_cast<float>(c.fromY) + spanY * t)) << steps;
        }
        EXPECT_EQ(control_.GetX(), c.toX);
        EXPECT_EQ(control_.GetY(), c.toY);
    }
}

// A control that places parts of its own when it moves (here a page and its child) must see every
// step of a position run through its own SetPosition, not only the base class's.
TEST_F(UITransitionTest, APositionRunMovesAPageTogetherWithItsChildren) {
    UIPage page;
    auto* child = new UIControl;
    child->SetPosition(5, 7);
    page.AddChild(child);
    const std::int32_t offsetX = child->GetX() - page.GetX();
    const std::int32_t offsetY = child->GetY() - page.GetY();
    UIPositionTransition move;
    move.SetTarget(&page);
    move.SetTo(100, -40);
    move.SetDuration(1.0f);
    List().Add(&move);
    for (int step = 1; List().Contains(&move); ++step) {
        ASSERT_LT(step, 20);
        List().Step(0.125f);
        EXPECT_EQ(child->GetX() - page.GetX(), offsetX) << "step " << step;
        EXPECT_EQ(child->GetY() - page.GetY(), offsetY) << "step " << step;
    }
    EXPECT_EQ(page.GetX(), 100);
    EXPECT_EQ(page.GetY(), -40);
}

TEST_F(UITransitionTest, ASizeRunInterpolatesWidthAndHeight) {
    control_.SetSize(100, 40);
    UISizeTransition grow;
    grow.SetTarget(&control_);
    grow.SetTo(200, 20);
    grow.SetDuration(2.0f);
    List().Add(&grow);
    List().Step(0.5f);
    EXPECT_EQ(control_.GetWidth(), 125);
    EXPECT_EQ(control_.GetHeight(), 35);
    List().Step(2.0f);
    EXPECT_EQ(control_.GetWidth(), 200);
    EXPECT_EQ(control_.GetHeight(), 20);
}

TEST_F(UITransitionTest, AHidingFadeKeepsTheControlVisibleUntilItEnds) {
    UIVisibilityTransition fade;
    fade.SetTarget(&control_);
    fade.SetHiddenTarget(true);
    fade.SetDuration(1.0f);
    List().Add(&fade);
    EXPECT_FALSE(control_.IsHidden());
    EXPECT_EQ(control_.alphas, (std::vector<std::int32_t>{255}));
    List().Step(0.25f);
    EXPECT_FALSE(control_.IsHidden());
    EXPECT_EQ(control_.alphas.back(), 191) << "255 - 63.75, truncated";
    List().Step(0.5f);
    EXPECT_EQ(control_.alphas.back(), 63);
    EXPECT_FALSE(control_.IsHidden());
    List().Step(0.25f);
    EXPECT_EQ(control_.alphas.back(), 255) << "the alpha goes back to full";
    EXPECT_TRUE(control_.IsHidden());

    // Showing starts from 0 and makes the control visible at once.
    control_.alphas.clear();
    fade.SetHiddenTarget(false);
    List().Add(&fade);
    EXPECT_FALSE(control_.IsHidden());
    List().Step(0.5f);
    EXPECT_EQ(control_.alphas, (std::vector<std::int32_t>{0, 127}));
}

TEST_F(UITransitionTest, RotationAndDepthMoveAtConstantRates) {
    control_.SetRotation(2, 10.0f);
    UIRotationTransition turn;
    turn.SetTarget(&control_);
    turn.SetTo(0.0f, 4.0f, 30.0f, 1.0f);
    turn.SetDuration(2.0f);
    List().Add(&turn);
    List().Step(0.5f);
    EXPECT_FLOAT_EQ(control_.GetRotation(1), 1.0f);
    EXPECT_FLOAT_EQ(control_.GetRotation(2), 15.0f);
    EXPECT_FLOAT_EQ(control_.GetZDepth(), 0.25f);
    EXPECT_TRUE(control_.NeedsRefresh());
    List().Step(5.0f);
    EXPECT_EQ(control_.GetRotation(2), 30.0f);
    EXPECT_EQ(control_.GetZDepth(), 1.0f);
}

TEST_F(UITransitionTest, AColourRunStartsFromTheControlsColourAndClamps) {
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 0.5f};
    control_.SetColor(red);
    UIColorTransition tint;
    tint.SetTarget(&control_);
    tint.SetTo(blue);
    tint.SetDuration(1.0f);
    List().Add(&tint);
    List().Step(0.25f);
    float color[4] = {};
    control_.GetColor(color);
    EXPECT_FLOAT_EQ(color[0], 0.75f);
    EXPECT_FLOAT_EQ(color[2], 0.25f);
    EXPECT_FLOAT_EQ(color[3], 0.875f);
    List().Step(1.0f);
    control_.GetColor(color);
    EXPECT_EQ(color[2], 1.0f);
    EXPECT_EQ(color[3], 0.5f);
}

TEST_F(UITransitionTest, AValueAlreadyAtItsTargetNeverEntersTheList) {
    control_.SetPosition(4, 5);
    control_.SetSize(6, 7);
    UIPositionTransition move;
    move.SetTarget(&control_);
    move.SetTo(4, 5);
    move.SetDuration(1.0f);
    UISizeTransition size;
    size.SetTarget(&control_);
    size.SetTo(6, 7);
    size.SetDuration(1.0f);
    UIVisibilityTransition show;
    show.SetTarget(&control_);
    show.SetHiddenTarget(false);
    show.SetDuration(1.0f);
    UIRotationTransition turn;
    turn.SetTarget(&control_);
    turn.SetDuration(1.0f);
    for (UITransition* transition : std::initializer_list<UITransition*>{&move, &size, &show, &turn}) {
        List().Add(transition);
        EXPECT_FALSE(List().Contains(transition));
    }
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_TRUE(control_.alphas.empty());
}

TEST_F(UITransitionTest, ARunOfNoTimeFinishesAtOnceWithItsCallback) {
    int calls = 0;
    UIPositionTransition move;
    move.SetTarget(&control_);
    move.SetTo(30, 40);
    move.SetDuration(0.0f);
    move.SetCallback([](UITransition*, void* counter) { ++*static_cast<int*>(counter); }, &calls);
    List().Add(&move);
    EXPECT_FALSE(List().Contains(&move));
    EXPECT_EQ(control_.GetX(), 30);
    EXPECT_EQ(calls, 1);
}

}  // namespace

}  // namespace ui_transition_test
