// LISTBOX: how many entries show, the selection kept in view, scrolling and wrapping, the cue
// buttons, focus arriving and leaving, entries disabled or removed, the entry under the pointer,
// and what a list reads from a layout.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"
#include "ui/UIListBox.h"
#include "ui/UIString.h"

namespace ui_list_box_test {

namespace {

// Collects, in order, the previous selection index that each selection callback passes. As the
// tests expect, -1 stands for no earlier selection.
struct Selections {
    std::vector<std::int32_t> previous;
};

// Matches the list's selection callback signature. The void pointer is the Selections object given
// to SetSelectionCallback.
void RecordSelection(TGScene*, void* selections, std::int32_t previous) {
    static_cast<Selections*>(selections)->previous.push_back(previous);
}

// Tests build bare lists or small scenes in the test body itself. The fixture only installs a font
// so that entry heights are known.
class UIListBoxTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Lines 20 high, characters 10 wide: entries without pictures are 20 high.
        auto font = std::make_unique<UIFont>();
        // The single font is registered as font 0, so every entry's line height is 20 and a text
        // entry is 20 high, as the first test checks.
        font->SetMetrics(20, 0, 0);
        UIGlyph glyph;
        glyph.width = 10;
        font->AddGlyph(glyph);
        UIFontManager::Instance().AddFont(0, std::move(font));
    }
    void TearDown() override {
        // The font manager is one shared instance, so removing its fonts keeps this font from
        // carrying over into the next test.
        UIFontManager::Instance().RemoveAll();
        EngineTest::TearDown();
    }

    // `count` entries "E0", "E1", ... in a column at (40, 100), 200 wide and `height` high.
    static void Fill(UIListBox& list, int count, std::int32_t height) {
        list.SetPosition(40, 100);
        list.SetSize(200, height);
        for (int i = 0; i < count; ++i) {
            const std::string name = "E" + std::to_string(i);
            // Each entry's name doubles as its text, with the ASCII name widened char by char into
            // UTF-16.
            list.AddEntry(name, std::u16string(name.begin(), name.end()));
        }
    }

    halvorn::test::ScopedUIState ui_;
};

// Rows step by entry height plus separation, here 20 + 20 = 40. So a list 100 high shows 2
// entries, placed at y 100 and 140.
TEST_F(UIListBoxTest, AsManyEntriesShowAsFit) {
    UIListBox list;
    Fill(list, 5, 100);
    EXPECT_EQ(list.GetEntry(0)->GetHeight(), 20);
    EXPECT_EQ(list.GetShownCount(), 2) << "100 / (20 + 20)";
    EXPECT_EQ(list.GetEntry(0)->GetY(), 100);
    EXPECT_EQ(list.GetEntry(1)->GetY(), 140);
    EXPECT_EQ(list.GetEntry(1)->GetWidth(), 200) << "entries in a column take the list's width";
    list.SetShowSingleItem(true);
    EXPECT_EQ(list.GetShownCount(), 1);
    list.SetShowSingleItem(false);
    // 10 / 40 is 0, which is raised to 1.
    list.SetSize(200, 10);
    EXPECT_EQ(list.GetShownCount(), 1) << "at least one";
    list.SetSeparation(-20);
    list.SetSize(200, 10);
    EXPECT_EQ(list.GetShownCount(), 1) << "a step of 0 shows one";
}

// A height of 120 divided by 40 shows 3 entries. Selecting 9 with notification moves the top to 9
// - 3 + 1 = 7, placing entry 7 at y 100 and entry 9 at 100 + 2 * 40 = 180.
TEST_F(UIListBoxTest, SelectionStaysInViewAndScrollingWrapsOnlyWhenAllowed) {
    UIListBox list;
    Fill(list, 10, 120);
    Selections selections;
    list.SetSelectionCallback(&RecordSelection, &selections);
    ASSERT_EQ(list.GetShownCount(), 3);
    list.SelectByIndex(9, true);
    EXPECT_EQ(list.GetTop(), 7);
    EXPECT_EQ(list.GetEntry(7)->GetY(), 100);
    EXPECT_EQ(list.GetEntry(9)->GetY(), 180);
    ASSERT_EQ(selections.previous.size(), 1u);
    EXPECT_EQ(selections.previous[0], -1);

    list.SetAllowWrapping(false);
    list.Scroll(true);
    EXPECT_EQ(list.GetTop(), 7) << "without wrapping the end stays";
    EXPECT_EQ(list.GetSelectedIndex(), 9);
    list.SetAllowWrapping(true);
    // With wrapping on, scrolling forward past the last window returns to top 0 and selects entry
    // 0.
    list.Scroll(true);
    EXPECT_EQ(list.GetTop(), 0);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(selections.previous.size(), 1u) << "the wrap selects without notifying";

    // Forward in the middle: the selection leaves the window and follows by one, notifying.
    list.Scroll(true);
    EXPECT_EQ(list.GetTop(), 1);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    ASSERT_EQ(selections.previous.size(), 2u);
    EXPECT_EQ(selections.previous[1], 0);
    // Backward from the top wraps to the last window; the selection wraps back to the last entry,
    // passing over a disabled one.
    list.Scroll(false);
    EXPECT_EQ(list.GetTop(), 0);
    // Entry 9 is disabled so that the backward wrap, which lands on the last window of 7 to 9,
    // must select 8 instead.
    list.GetEntry(9)->SetState(UIButton::STATE_DISABLED);
    list.SelectByIndex(0, false);
    list.Scroll(false);
    EXPECT_EQ(list.GetTop(), 7);
    EXPECT_EQ(list.GetSelectedIndex(), 8);
    list.SetAllowWrapping(false);
    list.SelectByIndex(0, false);
    list.Scroll(false);
    EXPECT_EQ(list.GetTop(), 0) << "without wrapping the top stays";

    // Entries taken from the end pull the window back so that it stays full.
    list.SelectByIndex(9, false);
    ASSERT_EQ(list.GetTop(), 7);
    list.Select(nullptr, false);
    list.RemoveEntryAt(9, true);
    list.RemoveEntryAt(8, true);
    EXPECT_EQ(list.GetTop(), 5);
    EXPECT_EQ(list.GetEntry(5)->GetY(), 100);
}

// With 3 shown and wrapping on, both cues show even at entry 0. Without wrapping, back hides at
// entry 0 and ahead hides at entry 9. With 3 or fewer entries all of them fit, so neither cue
// shows, whatever the wrapping.
TEST_F(UIListBoxTest, CueButtonsShowOnlyWhenThereIsSomewhereToGo) {
    UIListBox list;
    Fill(list, 10, 120);
    auto* back = new UIButton;
    auto* ahead = new UIButton;
    list.SetCueButton(false, back);
    list.SetCueButton(true, ahead);
    const struct {
        int count;
        bool wrap;
        std::int32_t select;
        bool backShown, aheadShown;
    } cases[] = {
        {10, true, 0, true, true},   {10, false, 0, false, true}, {10, false, 5, true, true},
        {10, false, 9, true, false}, {3, true, 0, false, false},  {1, true, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " wrap " << c.wrap << " select " << c.select);
        // Cases run from most entries to fewest, so each case only trims entries from the end of
        // the same list.
        while (list.GetEntryCount() > c.count) {
            list.RemoveEntryAt(list.GetEntryCount() - 1, true);
        }
        list.SetAllowWrapping(c.wrap);
        list.SelectByIndex(c.select, false);
        EXPECT_EQ(list.IsCueButtonShown(false), c.backShown);
        EXPECT_EQ(list.IsCueButtonShown(true), c.aheadShown);
    }
    // A hidden cue button never shows.
    UIListBox hidden;
    Fill(hidden, 10, 120);
    auto* cue = new UIButton;
    cue->SetHidden(true);
    hidden.SetCueButton(true, cue);
    EXPECT_FALSE(hidden.IsCueButtonShown(true));
}

// The scene gives the focus to Outside, the first control added, so the list starts unfocused.
TEST_F(UIListBoxTest, InCueModeOneTheCueButtonsShowOnlyWhileTheFocusIsInTheList) {
    TGScene scene;
    UIButton outside;
    UIListBox list;
    // Declared after the controls, so it is destroyed before them.
    halvorn::test::ScopedSceneClear clear(scene);
    scene.AddControl("Outside", &outside, false);
    scene.AddControl("List", &list, false);
    Fill(list, 10, 120);
    list.SetCueButton(false, new UIButton);
    list.SetCueButton(true, new UIButton);
    ASSERT_EQ(scene.GetFocus(), &outside);
    // CUE_WHILE_FOCUSED ties both cues to the focus being on the list, on one of its entries or on
    // one of its cue buttons.
    list.SetCueMode(UIListBox::CUE_WHILE_FOCUSED);
    EXPECT_FALSE(list.IsCueButtonShown(false));
    EXPECT_FALSE(list.IsCueButtonShown(true));
    scene.SetFocus(list.GetEntry(2), true);
    EXPECT_TRUE(list.IsCueButtonShown(true)) << "an entry has the focus";
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    scene.SetFocus(list.GetCueButton(true), true);
    EXPECT_TRUE(list.IsCueButtonShown(true)) << "a cue button has it";
    EXPECT_EQ(list.GetSelectedIndex(), 2) << "a cue button taking the focus selects nothing";
    scene.SetFocus(&outside, true);
    EXPECT_FALSE(list.IsCueButtonShown(false));
    // Hiding the list and showing it again re-checks the cues. Without the focus they stay hidden,
    // and with the list focused they stay shown.
    list.SetHidden(true);
    list.SetHidden(false);
    EXPECT_FALSE(list.IsCueButtonShown(true)) << "shown again without the focus: still hidden";
    scene.SetFocus(&list, true);
    EXPECT_TRUE(list.IsCueButtonShown(true));
    list.SetHidden(true);
    list.SetHidden(false);
    EXPECT_TRUE(list.IsCueButtonShown(true));
}

// One entry shows at a time, so each cue click moves the selection by one and the top follows it.
// Back from 3 lands on 2, with the top at 2.
TEST_F(UIListBoxTest, CueButtonsStepOneEntryAtATimeWhenOneShows) {
    UIListBox list;
    Fill(list, 4, 100);
    list.SetShowSingleItem(true);
    auto* back = new UIButton;
    auto* ahead = new UIButton;
    list.SetCueButton(false, back);
    list.SetCueButton(true, ahead);
    list.SelectByIndex(3, false);
    ahead->Click();
    EXPECT_EQ(list.GetSelectedIndex(), 0) << "wrapping from the last to the first";
    back->Click();
    EXPECT_EQ(list.GetSelectedIndex(), 3);
    back->Click();
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(list.GetTop(), 2);
    list.SetAllowWrapping(false);
    list.SelectByIndex(3, false);
    ahead->Click();
    EXPECT_EQ(list.GetSelectedIndex(), 3);
}

// A height of 200 divided by 40 shows all four entries. Entry 0 is disabled and entry 3 is hidden,
// so only entries 1 and 2 can take the focus.
TEST_F(UIListBoxTest, FocusArrivingPicksTheFirstOrLastUsableEntry) {
    TGScene scene;
    UIButton above;
    UIListBox list;
    halvorn::test::ScopedSceneClear clear(scene);
    scene.AddControl("Above", &above, false);
    scene.AddControl("List", &list, false);
    Fill(list, 4, 200);
    list.GetEntry(0)->SetState(UIButton::STATE_DISABLED);
    list.GetEntry(3)->SetHidden(true);
    // Neighbours are set only between Above and the list itself. The entries' outward neighbours
    // come from the list's, as the checks below show.
    above.SetTabNeighbour(UIFocusControl::DOWN, &list);
    list.SetTabNeighbour(UIFocusControl::UP, &above);
    ASSERT_EQ(scene.GetFocus(), &above);
    EXPECT_TRUE(scene.MoveFocus(UIFocusControl::DOWN));
    EXPECT_EQ(list.GetSelectedIndex(), 1) << "downward: the first usable";
    EXPECT_EQ(scene.GetFocus(), list.GetEntry(1)) << "the focus follows the selection off the list";
    EXPECT_EQ(list.GetEntry(1)->GetState(), UIButton::STATE_HIGHLIGHTED);
    scene.SetFocus(&above, true);
    // Called directly with each direction. Moving up into the list picks the last usable entry, 2.
    // A sideways move into a column list, or a move from one of its own entries, changes nothing.
    list.OnFocusArrived(UIFocusControl::UP, &above);
    EXPECT_EQ(list.GetSelectedIndex(), 2) << "upward: the last usable";
    list.OnFocusArrived(UIFocusControl::LEFT, &above);
    EXPECT_EQ(list.GetSelectedIndex(), 2) << "sideways in a column: nothing";
    list.OnFocusArrived(UIFocusControl::DOWN, list.GetEntry(2));
    EXPECT_EQ(list.GetSelectedIndex(), 2) << "a move from its own entry is ignored";
    // The first entry's way up leads out of the list.
    EXPECT_EQ(list.GetEntry(0)->GetTabNeighbour(UIFocusControl::UP), &above);
    // Entry 3 is hidden, yet its down neighbour still wraps to entry 0. With wrapping off, it has
    // none.
    EXPECT_EQ(list.GetEntry(3)->GetTabNeighbour(UIFocusControl::DOWN), list.GetEntry(0)) << "wrapping";
    list.SetAllowWrapping(false);
    EXPECT_EQ(list.GetEntry(3)->GetTabNeighbour(UIFocusControl::DOWN), nullptr);
}

TEST_F(UIListBoxTest, DisabledOrRemovedEntriesPassTheSelectionAndFocusOn) {
    TGScene scene;
    UIListBox list;
    halvorn::test::ScopedSceneClear clear(scene);
    scene.AddControl("List", &list, false);
    Fill(list, 5, 200);
    Selections selections;
    list.SetSelectionCallback(&RecordSelection, &selections);
    list.SelectByIndex(1, false);
    ASSERT_EQ(scene.GetFocus(), list.GetEntry(1));
    // Disabling the focused selection moves both to the next entry that navigation takes.
    list.GetEntry(2)->SetState(UIButton::STATE_DISABLED);
    list.GetEntry(1)->SetState(UIButton::STATE_DISABLED);
    EXPECT_EQ(list.GetSelectedIndex(), 3);
    EXPECT_EQ(scene.GetFocus(), list.GetEntry(3));
    // Not focused: only the selection moves.
    scene.SetFocus(nullptr, true);
    list.GetEntry(3)->SetState(UIButton::STATE_DISABLED);
    EXPECT_EQ(list.GetSelectedIndex(), 4);
    EXPECT_EQ(scene.GetFocus(), nullptr);
    // Entry 4 is the last, so moving on wraps to entry 0, which is still enabled.
    list.GetEntry(4)->SetState(UIButton::STATE_DISABLED);
    EXPECT_EQ(list.GetSelectedIndex(), 0) << "wrapping";

    // Removing the focused entry gives the focus to the first.
    for (int i = 1; i < 5; ++i) {
        list.GetEntry(i)->SetState(UIButton::STATE_ENABLED);
    }
    list.SelectByIndex(3, false);
    scene.SetFocus(list.GetEntry(3), true);
    // With true, the removed entry is not handed back. The remaining entries are E0, E1, E2 and
    // E4, and E2 now leads down to E4.
    EXPECT_EQ(list.RemoveEntry("E3", true), nullptr);
    EXPECT_EQ(list.GetEntryCount(), 4);
    EXPECT_EQ(list.FindEntry("E3"), nullptr);
    EXPECT_EQ(scene.GetFocus(), list.GetEntry(0));
    EXPECT_EQ(list.GetSelection(), list.GetEntry(0));
    EXPECT_EQ(list.GetEntry(2)->GetTabNeighbour(UIFocusControl::DOWN), list.GetEntry(3)) << "neighbours joined";
    // Removing the selection that has no focus selects the first; others keep their place.
    list.SelectByIndex(2, false);
    scene.SetFocus(nullptr, true);
    // With false, the entry is handed back and the test holds it in a unique_ptr. The list is now
    // E0, E1, E4.
    std::unique_ptr<UIButton> kept(list.RemoveEntry("E2", false));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    list.SelectByIndex(2, false);
    // E4 is selected at index 2, so removing E0 shifts the selection to index 1 while it stays on
    // the same entry.
    list.RemoveEntryAt(0, true);
    EXPECT_EQ(list.GetSelectedIndex(), 1) << "the selection's position follows";
    EXPECT_EQ(list.RemoveEntry("nothing", true), nullptr);
    list.RemoveAllEntries(true);
    EXPECT_EQ(list.GetEntryCount(), 0);
    EXPECT_EQ(list.GetSelection(), nullptr);
    EXPECT_EQ(scene.GetFocus(), &list) << "with nothing focused the list takes the focus";
}

// Six entries with 3 shown. Selecting 4 puts the top at 4 - 3 + 1 = 2, so the list covers x 40 to
// 240 and shows E2 to E4, each 20 high with 20-high gaps between them.
TEST_F(UIListBoxTest, ThePointerFindsTheShownEntryUnderIt) {
    TGScene scene;
    UIListBox list;
    halvorn::test::ScopedSceneClear clear(scene);
    scene.AddControl("List", &list, false);
    Fill(list, 6, 120);
    list.SelectByIndex(4, false);
    ASSERT_EQ(list.GetTop(), 2);
    // Shown: E2 at y 100, E3 at 140, E4 at 180.
    EXPECT_EQ(scene.FindControlAt(50, 105, UIControl::TYPE_NAVIGABLE), list.GetEntry(2));
    EXPECT_EQ(scene.FindControlAt(50, 185, UIControl::TYPE_NAVIGABLE), list.GetEntry(4));
    // y 125 falls after E2's band of 100 to 120 and before E3 starts at 140.
    EXPECT_EQ(scene.FindControlAt(50, 125, UIControl::TYPE_NAVIGABLE), nullptr) << "between entries";
    EXPECT_EQ(scene.FindControlAt(50, 300, UIControl::TYPE_NAVIGABLE), nullptr);
    list.GetEntry(3)->SetState(UIButton::STATE_DISABLED);
    // E3 is shown and covers y 145, but it is not returned because it is disabled.
    EXPECT_EQ(list.ControlAt(50, 145), nullptr);
    auto* cue = new UIButton;
    cue->SetPosition(250, 100);
    cue->SetSize(20, 20);
    list.SetCueButton(true, cue);
    EXPECT_EQ(scene.FindControlAt(255, 105, UIControl::TYPE_NAVIGABLE), cue) << "a shown cue outside the list";
    // The list moves down by 20, and the cue moves with it from y 100 to 120.
    list.SetPosition(40, 120);
    EXPECT_EQ(cue->GetY(), 120) << "cue buttons move with the list";
}

// Top is added first and holds the focus. The table below then feeds in one input at a time,
// checking focus and selection after each.
TEST_F(UIListBoxTest, NavigationCodesMoveTheFocusAcrossControlsAndActivate) {
    TGScene scene;
    UIButton top;
    UIListBox list;
    UIButton bottom;
    halvorn::test::ScopedSceneClear clear(scene);
    scene.AddControl("Top", &top, false);
    scene.AddControl("List", &list, false);
    scene.AddControl("Bottom", &bottom, false);
    Fill(list, 3, 200);
    top.SetTabNeighbour(UIFocusControl::DOWN, &list);
    list.SetTabNeighbour(UIFocusControl::UP, &top);
    list.SetTabNeighbour(UIFocusControl::DOWN, &bottom);
    bottom.SetTabNeighbour(UIFocusControl::UP, &list);
    int clicks = 0;
    // Gives E2 a click callback that counts into clicks.
    list.SetEntryValues(
        "E2", [](TGScene*, void* count) { ++*static_cast<int*>(count); }, nullptr, &clicks);
    // The rows read as follows. A press of DOWN enters the list at entry 0, and its release
    // changes nothing. Further DOWNs walk to entry 2 and then out to Bottom. UP comes back to the
    // selected entry 2, and LEFT does nothing in a column. UP then walks out to Top, after which
    // the selection stays 0.
    const struct {
        std::int32_t code;
        bool released;
        UIFocusControl* focus;
        std::int32_t selected;
    } steps[] = {
        {UIFocusControl::INPUT_DOWN, false, list.GetEntry(0), 0},
        {UIFocusControl::INPUT_DOWN, true, list.GetEntry(0), 0},
        {UIFocusControl::INPUT_DOWN, false, list.GetEntry(1), 1},
        {UIFocusControl::INPUT_DOWN, false, list.GetEntry(2), 2},
        {UIFocusControl::INPUT_DOWN, false, &bottom, 2},
        {UIFocusControl::INPUT_UP, false, list.GetEntry(2), 2},
        {UIFocusControl::INPUT_LEFT, false, list.GetEntry(2), 2},
        {UIFocusControl::INPUT_UP, false, list.GetEntry(1), 1},
        {UIFocusControl::INPUT_UP, false, list.GetEntry(0), 0},
        {UIFocusControl::INPUT_UP, false, &top, 0},
        {UIFocusControl::INPUT_DOWN, false, list.GetEntry(0), 0},
    };
    int index = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(index++);
        scene.HandleNavigation(s.code, s.released, 0, 0);
        EXPECT_EQ(scene.GetFocus(), s.focus);
        EXPECT_EQ(list.GetSelectedIndex(), s.selected);
    }
    list.SelectByIndex(2, false);
    EXPECT_EQ(scene.GetFocus(), list.GetEntry(2));
    // Activating the focused E2 runs its callback once on the press and leaves the entry pressed.
    // The release returns it to highlighted.
    EXPECT_TRUE(scene.HandleNavigation(UIFocusControl::INPUT_ACTIVATE, false, 0, 1));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.GetEntry(2)->GetState(), UIButton::STATE_PRESSED);
    EXPECT_TRUE(scene.HandleNavigation(UIFocusControl::INPUT_ACTIVATE, true, 0, 1));
    EXPECT_EQ(list.GetEntry(2)->GetState(), UIButton::STATE_HIGHLIGHTED);
}

// The test below expects a step of 20 + 10 = 30, so the separation 10.7 counts as 10. Only the up
// cue button exists, and wrapping is off.
constexpr const char* kLayout =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Controls>"
    "<Control><Type>LISTBOX</Type><Name>Menu</Name><Position><x>100</x><y>50</y></Position><Width>200</Width>"
    "<Height>90</Height><TabDown>Ok</TabDown><Separation>10.7</Separation><LeftToRight>false</LeftToRight>"
    "<ButtonWidth>0</ButtonWidth><ShowSingleItem>false</ShowSingleItem><Justification>1</Justification>"
    "<TextLeftOffset>3</TextLeftOffset><DropShadow>1</DropShadow>"
    "<EnabledTextColor><Type>2</Type><Color><R>0</R><G>255</G><B>0</B><A>255</A></Color></EnabledTextColor>"
    "<ListEntries><ListEntry><Name>One</Name><Label>k1</Label></ListEntry>"
    "<ListEntry><Name>Two</Name><Label>k2</Label></ListEntry>"
    "<ListEntry><Name>Three</Name><Label>k3</Label></ListEntry></ListEntries>"
    "<LeftUpCueButtonExists>true</LeftUpCueButtonExists><LeftUpCueButton><Name>Up</Name>"
    "<Position><x>310</x><y>50</y></Position><Width>16</Width><Height>16</Height></LeftUpCueButton>"
    "<RightDownCueButtonExists>false</RightDownCueButtonExists><AllowWrapping>false</AllowWrapping></Control>"
    "<Control><Type>BUTTON</Type><Name>Ok</Name></Control>"
    "</Controls></UILayout>";

TEST_F(UIListBoxTest, ALayoutListReadsItsEntriesLookAndCueButtons) {
    TGScene scene;
    ASSERT_TRUE(halvorn::test::LoadLayoutXml(scene, kLayout));
    auto* list = dynamic_cast<UIListBox*>(scene.FindControl("Menu"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsA(UIControl::TYPE_LISTBOX));
    EXPECT_TRUE(list->IsA(UIControl::TYPE_NAVIGABLE));
    ASSERT_EQ(list->GetEntryCount(), 3);
    EXPECT_NE(list->FindEntry("Two"), nullptr);
    EXPECT_FALSE(list->GetAllowWrapping());
    // Step 20 + 10: 90 / 30 shows 3.
    EXPECT_EQ(list->GetShownCount(), 3);
    // Entry 2 sits two steps below the list's top: 50 + 2 * 30.
    EXPECT_EQ(list->GetEntry(2)->GetY(), 50 + 60);
    EXPECT_EQ(list->GetEntry(1)->GetJustification(), 1);
    EXPECT_EQ(list->GetEntry(1)->GetTextLeftOffset(), 3);
    float color[4];
    list->GetEntry(0)->GetTextColor(UIButton::STATE_ENABLED, color);
    // A green value of 255 reads back as 1.0 in the float colour.
    EXPECT_FLOAT_EQ(color[1], 1.0f);
    ASSERT_NE(list->GetCueButton(false), nullptr);
    EXPECT_EQ(list->GetCueButton(false)->GetX(), 310);
    EXPECT_EQ(list->GetCueButton(true), nullptr);
    // The last entry's way down leads to Ok, taken from the list's TabDown. The first entry's way
    // up is null, because wrapping is off and the list has no up neighbour.
    EXPECT_EQ(list->GetEntry(2)->GetTabNeighbour(UIFocusControl::DOWN), scene.FindControl("Ok"))
        << "the last entry leads to the list's own neighbour";
    EXPECT_EQ(list->GetEntry(0)->GetTabNeighbour(UIFocusControl::UP), nullptr) << "no wrapping";
}

}  // namespace

}  // namespace ui_list_box_test
