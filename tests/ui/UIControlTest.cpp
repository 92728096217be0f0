// The control base: the anchor grid, names, flags, captured records and the change records' own
// file form and parent walk.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIChangeRecord.h"
#include "ui/UIControl.h"
#include "ui/UIFrame.h"
#include "ui/UIPositionTransition.h"
#include "ui/UIRotationTransition.h"
#include "ui/UISizeTransition.h"
#include "ui/UITransitionList.h"
#include "ui/UIVisibilityTransition.h"

namespace ui_control_test {

namespace {

// Checks UIControl and UIChangeRecord through their public calls. It covers the nine anchors laid
// on a three-by-three grid of offsets, and names and font values cut to fixed widths. It also
// covers a captured record copying the control's state, a loaded record keeping only the fields
// its flags select, and a record borrowing absent fields from its parent. The rest checks that
// records taken away leave the shared UITransitionList, and that geometry near the int32 ends
// saturates or interpolates without wrapping. Each test holds a ScopedUIState from the test
// support for its whole run.
class UIControlTest : public ::testing::Test {
protected:
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UIControlTest, TheAnchorOffsetFollowsTheGridRowByRow) {
    UIControl control;
    // Odd sizes show that the middle column and row use integer halves: 101 / 2 = 50 and 51 / 2 =
    // 25.
    control.SetSize(101, 51);
    const int across[3] = {0, 50, 101};
    const int down[3] = {0, 25, 51};
    // Anchors run row by row: anchor % 3 picks the column and anchor / 3 the row. For example,
    // anchor 5 is column 2, row 1, giving an offset of (101, 25).
    for (std::uint32_t anchor = 0; anchor < 9; ++anchor) {
        control.SetAnchor(anchor);
        // Seeded with -1 so a call that left its outputs untouched would fail.
        std::int32_t dx = -1;
        std::int32_t dy = -1;
        control.GetAnchorOffset(dx, dy);
        EXPECT_EQ(dx, across[anchor % 3]) << anchor;
        EXPECT_EQ(dy, down[anchor / 3]) << anchor;
    }
    // A new control starts at anchor 4, the centre cell of the grid.
    EXPECT_EQ(UIControl().GetAnchor(), 4u);
}

TEST_F(UIControlTest, NamesAreCutAndFlagsAreKeptApart) {
    UIControl control;
    // Forty characters go in; the name keeps at most 31.
    control.SetName(std::string(40, 'n'));
    EXPECT_EQ(control.GetName().size(), 31u);
    EXPECT_TRUE(control.NeedsRefresh());
    // Disabled alone counts for IsHiddenOrDisabled but not for IsHidden. Clearing it again after
    // hiding shows the two flags are stored apart.
    control.SetDisabled(true);
    EXPECT_TRUE(control.IsHiddenOrDisabled());
    EXPECT_FALSE(control.IsHidden());
    control.SetHidden(true);
    control.SetDisabled(false);
    EXPECT_TRUE(control.IsHiddenOrDisabled());
    // A control not yet added to any scene reports a Z order of -1.
    EXPECT_EQ(control.GetZOrder(), -1) << "no owner";
    // Seeded with ones so the zero alpha proves GetColor wrote the default.
    float color[4] = {1, 1, 1, 1};
    control.GetColor(color);
    EXPECT_EQ(color[3], 0.0f);
    // Only the low four bits of 0x1F survive. The anchor check after it shows the dropped bit does
    // not land in the neighbouring anchor field.
    control.SetFont(0x1F);
    EXPECT_EQ(control.GetFont(), 0xFu);
    EXPECT_EQ(control.GetAnchor(), 4u) << "the font does not spill into the anchor";
}

TEST_F(UIControlTest, ACapturedRecordHoldsEveryFieldOfTheControl) {
    TGScene scene;
    // Not deleted here; the scene is handed the pointer by AddControl.
    auto* control = new UIControl;
    // A first control is added ahead so the captured record's Z order reads 1, the second slot.
    scene.AddControl("c", new UIControl, true);
    scene.AddControl("Me", control, true);
    control->SetPosition(3, 4);
    control->SetSize(5, 6);
    // Axis 1 holds the rotation; the Z depth set next comes back from slot 3 of the same rotation
    // transition.
    control->SetRotation(1, 7.0f);
    control->SetZDepth(0.5f);
    control->SetHidden(true);
    const std::unique_ptr<UIChangeRecord> record = control->CaptureRecord();
    EXPECT_EQ(record->GetFlags(), 0x1u | 0x2u | 0x4u | 0x8u | 0x2000u);
    EXPECT_EQ(record->GetPositionTransition()->GetToX(), 3);
    EXPECT_EQ(record->GetPositionTransition()->GetToY(), 4);
    EXPECT_TRUE(record->GetVisibilityTransition()->GetHiddenTarget());
    EXPECT_EQ(record->GetZOrder(), 1);
    EXPECT_EQ(record->GetSizeTransition()->GetToWidth(), 5);
    EXPECT_EQ(record->GetRotationTransition()->GetTo(1), 7.0f);
    EXPECT_EQ(record->GetRotationTransition()->GetTo(3), 0.5f);
}

TEST_F(UIControlTest, ARecordReadsTheFieldsItsFlagsName) {
    // Frame F names only visibility, Z order and rotation in its flags, yet its element also lists
    // a position and a size. Frame G gives P two Transition elements.
    const std::string xml =
        "<UILayout><MajorVersion>2</MajorVersion><Controls><Control><Type>PAGE</Type><Name>P</Name></Control>"
        "</Controls><Frames><Frame><FrameName>F</FrameName>"
        "<Transition><ObjectName>P</ObjectName><ObjectChangeFlags>8198</ObjectChangeFlags>"
        "<Position><x>1</x><y>2</y></Position><Visible>false</Visible><ZOrder>3</ZOrder>"
        "<Width>4</Width><Height>5</Height><Rotations><Y>6</Y></Rotations><ZDepth>7</ZDepth></Transition>"
        "</Frame><Frame><FrameName>G</FrameName>"
        "<Transition><ObjectName>P</ObjectName><ObjectChangeFlags>9</ObjectChangeFlags></Transition>"
        "<Transition><ObjectName>P</ObjectName><ObjectChangeFlags>2</ObjectChangeFlags></Transition>"
        "</Frame></Frames></UILayout>";
    TGScene loaded;
    ASSERT_TRUE(halvorn::test::LoadLayoutXml(loaded, xml));
    const UIControl* p = loaded.FindControl("P");
    // FindOwnRecord finds the record the frame holds for control p.
    const UIChangeRecord* record = loaded.FindFrame("F")->FindOwnRecord(p);
    ASSERT_NE(record, nullptr);
    // 8198 = 0x2006: visibility, ZOrder, rotation; the position and the size are not read.
    EXPECT_EQ(record->GetFlags(), 0x2006u);
    EXPECT_TRUE(record->GetVisibilityTransition()->GetHiddenTarget());
    EXPECT_EQ(record->GetZOrder(), 3);
    EXPECT_EQ(record->GetPositionTransition(), nullptr);
    EXPECT_EQ(record->GetSizeTransition(), nullptr);
    // Only Y is given under Rotations, so slot 0 stays 0, Y lands in slot 1 and ZDepth in slot 3.
    EXPECT_EQ(record->GetRotationTransition()->GetTo(0), 0.0f);
    EXPECT_EQ(record->GetRotationTransition()->GetTo(1), 6.0f);
    EXPECT_EQ(record->GetRotationTransition()->GetTo(3), 7.0f);

    const UIFrame* g = loaded.FindFrame("G");
    // The later Transition for P in G, with flags 2, is the one kept.
    ASSERT_EQ(g->GetRecordCount(), 1u) << "a second record of the control replaces the first";
    const UIChangeRecord* replaced = g->FindOwnRecord(p);
    EXPECT_EQ(replaced->GetFlags(), 0x2u);
    EXPECT_FALSE(replaced->GetVisibilityTransition()->GetHiddenTarget()) << "no Visible: visible";
}

TEST_F(UIControlTest, FieldsARecordLacksComeFromItsParentWithTheRecordsDuration) {
    UIControl control;
    // The parent holds a size and visibility with a long duration; the child holds only a
    // position.
    UIChangeRecord parent(&control);
    parent.SetSize(80, 20);
    parent.SetVisibility(true);
    parent.SetDuration(9.0f);
    UIChangeRecord child(&control);
    child.SetPosition(40, 0);
    child.SetParent(&parent);
    child.SetDuration(1.0f);
    // The mask asks for position, size and Z order. The child supplies the position, the size
    // comes from the parent, and visibility is left out because the mask omits it.
    child.Apply(UIControl::CHANGE_POSITION | UIControl::CHANGE_SIZE | UIControl::CHANGE_ZORDER);
    UITransitionList& list = UITransitionList::Instance();
    EXPECT_TRUE(list.Contains(child.GetPositionTransition()));
    EXPECT_TRUE(list.Contains(parent.GetSizeTransition()));
    EXPECT_FALSE(list.Contains(parent.GetVisibilityTransition())) << "not in the mask";
    // The borrowed size transition runs at the child's 1.0 rather than the parent's own 9.0.
    EXPECT_EQ(parent.GetSizeTransition()->GetDuration(), 1.0f);
    // Halfway through a one-second run: x goes 0 to 40, so 20, and the width goes 0 to 80, so 40.
    list.Step(0.5f);
    EXPECT_EQ(control.GetX(), 20);
    EXPECT_EQ(control.GetWidth(), 40);
}

TEST_F(UIControlTest, ARecordThatGoesTakesItsTransitionsOutOfTheRunningList) {
    UIControl control;
    auto record = std::make_unique<UIChangeRecord>(&control);
    record->SetPosition(10, 10);
    record->SetDuration(1.0f);
    // Applying puts the one position transition into the shared list.
    record->ApplyAll();
    ASSERT_EQ(UITransitionList::Instance().GetCount(), 1u);
    // Replacing a field frees the earlier transition (and takes it out of the list).
    record->SetPosition(20, 20);
    EXPECT_EQ(UITransitionList::Instance().GetCount(), 0u);
    // The new position is queued again, then destroying the record takes it back out.
    record->ApplyAll();
    record.reset();
    EXPECT_EQ(UITransitionList::Instance().GetCount(), 0u);
    // A full duration's step would move x if any transition remained.
    UITransitionList::Instance().Step(1.0f);
    EXPECT_EQ(control.GetX(), 0) << "nothing runs any more";
}

TEST_F(UIControlTest, ValuesAtTheEndsOfTheRangeSaturateInsteadOfOverflowing) {
    constexpr std::int32_t kBig = 2000000000;
    UIControl control;
    control.SetPosition(kBig, -kBig);
    // Right edge = 2e9 + 2e9 = 4e9, past INT32_MAX, so GetRight clamps. Bottom = -2e9 + 2e9 = 0.
    control.SetSize(kBig, kBig);
    EXPECT_EQ(control.GetRight(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(control.GetBottom(), 0);
    // x 3e9 lies in [2e9, 4e9] and y -1e9 in [-2e9, 0], so the hit test uses the true extent
    // rather than the clamped right edge.
    EXPECT_TRUE(control.HitTest(3.0e9f, -1.0e9f)) << "inside, though its right edge lies beyond 32 bits";
    EXPECT_FALSE(control.HitTest(0.0f, 0.0f));

    UIPositionTransition move;
    move.SetTarget(&control);
    // From (2e9, -2e9) to (-2e9, 2e9), each axis spans 4e9, more than an int32 holds.
    move.SetTo(-kBig, kBig);
    move.SetDuration(1.0f);
    UITransitionList::Instance().Add(&move);
    // At half time both axes sit at the midpoint, 0, with no wrap-around.
    UITransitionList::Instance().Step(0.5f);
    EXPECT_EQ(control.GetX(), 0);
    EXPECT_EQ(control.GetY(), 0);
    // The total time of 1.5 is past the duration, and x rests on the target.
    UITransitionList::Instance().Step(1.0f);
    EXPECT_EQ(control.GetX(), -kBig);
}

}  // namespace

}  // namespace ui_control_test
