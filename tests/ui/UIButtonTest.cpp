// BUTTON: its states under focus, pointer and activation, the highlight pulse of its text, the
// placement of its pictures and text by justification, and what it reads from a layout.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UIColorTransition.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"
#include "ui/UITransitionList.h"

namespace ui_button_test {

namespace {

// Builds a source texture over freshly created RGBA32 pixel data of the given size. The tests here
// use it only to give sprites a texture, and its pixel contents are never inspected.
SgPointer<SgSourceTexture> PixelTexture(std::uint32_t width, std::uint32_t height) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(width, height, SgPixelLayout::RGBA32, 1);
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

// A sprite of the given size on a small texture.
UISprite* Sprite(SgTexture* texture, std::int32_t width, std::int32_t height) {
    // The sprite is returned as a raw pointer. The placement test hands it straight to SetIcon and
    // never deletes it itself.
    auto* sprite = new UISprite;
    sprite->SetImage(texture, 0, 0, width, height);
    // The size matches the image rectangle. The placement test depends on these sizes: the
    // disabled icon is 25 x 20 and the enabled icon is 10 x 31.
    sprite->SetSize(width, height);
    return sprite;
}

// Counters that the callbacks below bump through their void* user pointer. Every registration in
// this file passes the address of a Calls, because each callback casts the pointer straight back
// to that type.
struct Calls {
    int clicks = 0;
    int plainClicks = 0;
    int secondary = 0;
    int left = 0;
    int right = 0;
};

// The scene form receives the scene and the user pointer; CountPlainClick further down receives
// only the user pointer.
void CountClick(TGScene*, void* calls) { ++static_cast<Calls*>(calls)->clicks; }
void CountPlainClick(void* calls) { ++static_cast<Calls*>(calls)->plainClicks; }
void CountSecondary(TGScene*, void* calls) { ++static_cast<Calls*>(calls)->secondary; }
void CountLeft(TGScene*, void* calls) { ++static_cast<Calls*>(calls)->left; }
void CountRight(TGScene*, void* calls) { ++static_cast<Calls*>(calls)->right; }

// The fixture installs font 0 with a single 10 x 16 glyph, so any text is 10 pixels per character
// wide and 16 high. For example, "ABCD" measures 40 x 16.
class UIButtonTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Every character is 10 pixels wide and 16 high, with no spacing.
        auto font = std::make_unique<UIFont>();
        font->SetMetrics(16, 0, 0);
        UIGlyph glyph;
        glyph.width = 10;
        glyph.height = 16;
        font->AddGlyph(glyph);
        UIFontManager::Instance().AddFont(0, std::move(font));
    }
    // The font manager is a shared instance, so the fonts added in SetUp are removed here. The
    // next test then starts from an empty manager.
    void TearDown() override {
        UIFontManager::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UIButtonTest, StatesFollowFocusPointerAndActivation) {
    TGScene scene;
    UIButton a;
    UIButton b;
    halvorn::test::ScopedSceneClear clear(scene);
    a.SetPosition(0, 0);
    a.SetSize(100, 20);
    b.SetPosition(0, 40);
    b.SetSize(100, 20);
    Calls calls;
    a.SetClickCallback(&CountClick, &calls);
    a.SetSecondaryCallback(&CountSecondary, &calls);
    b.SetClickCallback(&CountClick, &calls);
    scene.AddControl("A", &a, false);
    scene.AddControl("B", &b, false);
    EXPECT_EQ(a.GetState(), UIButton::STATE_HIGHLIGHTED) << "the first navigable control takes the focus";
    EXPECT_EQ(b.GetState(), UIButton::STATE_ENABLED);

    // (x, y) is on A at y 10 and on B at y 50; A has the focus throughout until the last steps.
    const struct {
        const char* step;
        UIButton* button;
        float y;
        std::int32_t event, kind;
        bool answer;
        std::uint32_t a, b;
        int clicks, secondary;
    } steps[] = {
        {"down on A", &a, 10, 2, 0, true, 3, 1, 0, 0},
        {"up on A", &a, 10, 4, 0, true, 2, 1, 1, 0},
        {"A down elsewhere", &a, 50, 2, 0, true, 2, 1, 1, 0},
        {"A released elsewhere", &a, 50, 3, 0, true, 2, 1, 1, 0},
        {"A phase 1 on A", &a, 10, 1, 0, true, 3, 1, 1, 0},
        {"A secondary up", &a, 10, 4, 1, true, 2, 1, 1, 1},
        {"B down on A", &b, 10, 1, 0, true, 2, 1, 1, 1},
        {"B down on B", &b, 50, 2, 0, true, 2, 3, 1, 1},
        {"B released elsewhere", &b, 10, 3, 0, true, 2, 1, 1, 1},
        {"B pressed again", &b, 50, 2, 0, true, 2, 3, 1, 1},
        {"B up without focus", &b, 50, 4, 0, false, 2, 1, 1, 1},
        {"other events", &a, 10, 5, 0, false, 2, 1, 1, 1},
    };
    // The steps share the two buttons and one Calls, so each row's expectations depend on every
    // row before it. Reordering or removing a row changes the states and counts that the following
    // rows must expect.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // x is always 10, so only y decides the target. A spans 0..20 and B spans 40..60, so y 10
        // lands on A and y 50 lands on B.
        EXPECT_EQ(s.button->HandleMouse(10, s.y, s.event, s.kind), s.answer);
        EXPECT_EQ(a.GetState(), s.a);
        EXPECT_EQ(b.GetState(), s.b);
        EXPECT_EQ(calls.clicks, s.clicks);
        EXPECT_EQ(calls.secondary, s.secondary);
    }

    // Activation clicks on the press, and only with b set.
    EXPECT_TRUE(a.HandleInput(UIFocusControl::INPUT_ACTIVATE, false, 0, 1));
    // The click count reaches 2 because the pointer steps already counted one click, on "up on A".
    EXPECT_EQ(a.GetState(), UIButton::STATE_PRESSED);
    EXPECT_EQ(calls.clicks, 2);
    EXPECT_TRUE(a.HandleInput(UIFocusControl::INPUT_ACTIVATE, true, 0, 1));
    EXPECT_EQ(a.GetState(), UIButton::STATE_HIGHLIGHTED);
    EXPECT_EQ(calls.clicks, 2) << "the release does not click";
    EXPECT_TRUE(a.HandleInput(UIFocusControl::INPUT_ACTIVATE, false, 0, 0));
    EXPECT_EQ(calls.clicks, 2) << "a press without b does not click";

    // Left and right are taken only with their callbacks; without a parent the rest is refused.
    EXPECT_FALSE(a.HandleInput(UIFocusControl::INPUT_LEFT, false, 0, 0));
    a.SetLeftCallback(&CountLeft, &calls);
    a.SetRightCallback(&CountRight, &calls);
    EXPECT_TRUE(a.HandleInput(UIFocusControl::INPUT_LEFT, false, 0, 0));
    EXPECT_TRUE(a.HandleInput(UIFocusControl::INPUT_RIGHT, true, 0, 0));
    EXPECT_EQ(calls.left, 1);
    EXPECT_EQ(calls.right, 0) << "a release is taken but calls nothing";
    EXPECT_FALSE(a.HandleInput(UIFocusControl::INPUT_UP, false, 0, 0));

    // Focus moving to B: A back to enabled, B highlighted.
    scene.SetFocus(&b, true);
    EXPECT_EQ(a.GetState(), UIButton::STATE_ENABLED);
    EXPECT_EQ(b.GetState(), UIButton::STATE_HIGHLIGHTED);

    // The plain click runs only without the scene form.
    UIButton plain;
    plain.SetPlainClickCallback(&CountPlainClick, &calls);
    plain.Click();
    EXPECT_EQ(calls.plainClicks, 1);
    plain.SetClickCallback(&CountClick, &calls);
    // Once a scene-form click callback is set, Click runs that callback instead of the plain one.
    // plainClicks stays at 1, and clicks goes from 2 to 3.
    plain.Click();
    EXPECT_EQ(calls.plainClicks, 1);
    EXPECT_EQ(calls.clicks, 3);
}

TEST_F(UIButtonTest, ADisabledButtonIsSkippedMissedAndStaysDisabled) {
    TGScene scene;
    UIButton top, middle, bottom;
    halvorn::test::ScopedSceneClear clear(scene);
    const std::int32_t ys[3] = {0, 40, 80};
    UIButton* buttons[3] = {&top, &middle, &bottom};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->SetPosition(0, ys[i]);
        buttons[i]->SetSize(100, 20);
        scene.AddControl("B" + std::to_string(i), buttons[i], false);
    }
    // The down chain runs top, then middle, then bottom. A skipped middle therefore has bottom as
    // the next stop.
    top.SetTabNeighbour(UIFocusControl::DOWN, &middle);
    middle.SetTabNeighbour(UIFocusControl::DOWN, &bottom);
    scene.SetFocus(&middle, true);
    // The button is disabled while it holds the focus, and it must stay disabled after the focus
    // leaves.
    middle.SetState(UIButton::STATE_DISABLED);
    EXPECT_TRUE(middle.IsSkippedByNavigation());
    // (10, 50) lies inside middle's rectangle, which spans y 40..60, yet neither the hit test nor
    // the scene lookup finds it.
    EXPECT_FALSE(middle.HitTest(10, 50));
    EXPECT_EQ(scene.FindControlAt(10, 50, UIControl::TYPE_NAVIGABLE), nullptr);
    scene.SetFocus(&top, true);
    EXPECT_EQ(middle.GetState(), UIButton::STATE_DISABLED) << "losing the focus does not enable it";
    // Moving down from top passes over the disabled middle and lands on bottom, which becomes
    // highlighted.
    EXPECT_TRUE(scene.MoveFocus(UIFocusControl::DOWN));
    EXPECT_EQ(scene.GetFocus(), &bottom);
    EXPECT_EQ(bottom.GetState(), UIButton::STATE_HIGHLIGHTED);
}

TEST_F(UIButtonTest, TheHighlightPulseSwingsEveryHalfSecond) {
    UIButton button;
    // The four colours differ so that each state can be told apart by its channels. Red and green
    // swing in the pulse, and green is 0.5 only when the button is pressed.
    const float disabled[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float enabled[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float highlighted[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float pressed[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    button.SetTextColors(disabled, enabled, highlighted, pressed);

    // Without a text no pulse is made.
    button.SetState(UIButton::STATE_HIGHLIGHTED);
    // With no text child there is nothing to colour. No pulse exists and the transition list stays
    // empty.
    EXPECT_EQ(button.GetPulse(), nullptr);
    EXPECT_EQ(UITransitionList::Instance().GetCount(), 0u);
    button.SetState(UIButton::STATE_ENABLED);

    // SetText creates the text child, and the child takes the enabled colour, which is blue only.
    button.SetText(u"Go");
    ASSERT_NE(button.GetTextChild(), nullptr);
    float color[4];
    button.GetTextChild()->GetColor(color);
    EXPECT_FLOAT_EQ(color[2], 1.0f);
    EXPECT_FLOAT_EQ(color[0], 0.0f) << "the enabled colour";
    button.SetState(UIButton::STATE_HIGHLIGHTED);
    ASSERT_NE(button.GetPulse(), nullptr);
    // Highlighted (1, 1, 1) to enabled (0, 0, 1) and back; red and green go 1 -> 0 -> 1.
    const struct {
        float step, red;
    } samples[] = {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.25f, 0.0f}, {0.25f, 0.5f}, {0.25f, 1.0f}, {0.125f, 0.75f}};
    for (const auto& s : samples) {
        UITransitionList::Instance().Step(s.step);
        button.GetTextChild()->GetColor(color);
        EXPECT_NEAR(color[0], s.red, 1e-5) << s.step;
        EXPECT_NEAR(color[1], s.red, 1e-5);
        EXPECT_FLOAT_EQ(color[2], 1.0f);
    }
    // Leaving the highlight stops the pulse and shows the new state's colour.
    button.SetState(UIButton::STATE_PRESSED);
    EXPECT_EQ(button.GetPulse(), nullptr);
    EXPECT_EQ(UITransitionList::Instance().GetCount(), 0u);
    button.GetTextChild()->GetColor(color);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    UITransitionList::Instance().Step(0.3f);
    button.GetTextChild()->GetColor(color);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
}

TEST_F(UIButtonTest, PicturesAndTextArePlacedByJustification) {
    SgPointer<SgSourceTexture> texture = PixelTexture(64, 64);
    // Button at (100, 50), 200 wide; text "ABCD" 40 wide and 16 high; offset 6. With pictures the
    // widest is 25 and the tallest 31: text y = 50 + (31 - 16) / 2 = 57.
    const struct {
        // Expected values are given for the icon's x, the text's x and the text's y. The text's y
        // is the same for the button and its child.
        std::int32_t justification;
        bool icons;
        std::int32_t iconX, textX, textY;
    } cases[] = {
        {0, true, 100, 100 + 25 + 6, 57},
        {1, true, 100 + (200 - 40 - 25) / 2, 100 + 25 / 2 + 6, 57},
        {2, true, 100 + 200 - 6 - 40 - 25, 100, 57},
        {0, false, 100, 106, 50},
        {1, false, 100 + (200 - 40) / 2, 106, 50},
        {2, false, 100 + 200 - 6 - 40, 100, 50},
    };
    const float black[4] = {0, 0, 0, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.justification << (c.icons ? " with" : " without") << " pictures");
        UIButton button;
        button.SetSize(200, 40);
        button.SetText(u"ABCD");
        // Sets justification, a 6-pixel text offset, no drop shadow and a black text colour. The
        // expected x values are built from this offset.
        button.SetTextLook(c.justification, 6, false, black);
        if (c.icons) {
            // The widest icon (25) comes from the disabled sprite and the tallest (31) from the
            // enabled one. This shows that the layout takes the maximum over all icons, not just
            // the current state's.
            button.SetIcon(UIButton::STATE_DISABLED, Sprite(texture.Get(), 25, 20));
            button.SetIcon(UIButton::STATE_ENABLED, Sprite(texture.Get(), 10, 31));
        }
        // The position is set after the text, look and icons. The checks read both the button's
        // own computed positions and those of its children.
        button.SetPosition(100, 50);
        EXPECT_EQ(button.GetIconX(), c.iconX);
        EXPECT_EQ(button.GetTextX(), c.textX);
        EXPECT_EQ(button.GetTextY(), c.textY);
        EXPECT_EQ(button.GetTextChild()->GetX(), c.textX);
        EXPECT_EQ(button.GetTextChild()->GetY(), c.textY);
        if (c.icons) {
            EXPECT_EQ(button.GetIcon(UIButton::STATE_DISABLED)->GetX(), c.iconX);
            EXPECT_EQ(button.GetIcon(UIButton::STATE_ENABLED)->GetX(), c.iconX);
            EXPECT_EQ(button.GetIcon(UIButton::STATE_ENABLED)->GetY(), 50);
        }
        button.Release();
    }
}

// The layout gives Ok a TabUp that names a STRING control, and an enabled colour given as RGBA
// 255, 0, 0, 255. It also gives a highlighted colour by name and an icon name that matches
// nothing, which the test below checks one by one.
constexpr const char* kLayout =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Controls>"
    "<Control><Type>BUTTON</Type><Name>Ok</Name><AutoSize>true</AutoSize><Position><x>8</x><y>16</y></Position>"
    "<Width>30</Width><Height>24</Height><TabUp>Label</TabUp><TabDown>Cancel</TabDown>"
    "<Justification>2</Justification><TextLeftOffset>4</TextLeftOffset><DropShadow>1</DropShadow>"
    "<ShadowColor><Type>2</Type><Color><R>0</R><G>0</G><B>0</B><A>128</A></Color></ShadowColor>"
    "<EnabledTextColor><Type>2</Type><Color><R>255</R><G>0</G><B>0</B><A>255</A></Color></EnabledTextColor>"
    "<HighlightedTextColor><Type>1</Type><Name>Gold</Name></HighlightedTextColor>"
    "<EnabledIcon>Nowhere</EnabledIcon></Control>"
    "<Control><Type>BUTTON</Type><Name>Cancel</Name><Position><x>8</x><y>48</y></Position></Control>"
    "<Control><Type>STRING</Type><Name>Label</Name></Control>"
    "</Controls></UILayout>";

TEST_F(UIButtonTest, ALayoutButtonReadsItsLookAndNeighbours) {
    TGScene scene;
    ASSERT_TRUE(halvorn::test::LoadLayoutXml(scene, kLayout));
    auto* ok = dynamic_cast<UIButton*>(scene.FindControl("Ok"));
    auto* cancel = dynamic_cast<UIButton*>(scene.FindControl("Cancel"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(ok->IsA(UIControl::TYPE_BUTTON));
    EXPECT_TRUE(ok->IsA(UIControl::TYPE_NAVIGABLE));
    EXPECT_TRUE(ok->IsA(UIControl::TYPE_CONTROL));
    EXPECT_FALSE(ok->IsA(UIControl::TYPE_LISTBOX));
    // TabDown resolves to the Cancel button that the same layout creates.
    EXPECT_EQ(ok->GetTabNeighbour(UIFocusControl::DOWN), cancel);
    EXPECT_EQ(ok->GetTabNeighbour(UIFocusControl::UP), nullptr) << "a STRING is no navigable neighbour";
    EXPECT_EQ(ok->GetJustification(), 2);
    EXPECT_EQ(ok->GetTextLeftOffset(), 4);
    EXPECT_EQ(ok->GetTextChild(), nullptr) << "no ButtonText, no text";
    EXPECT_EQ(ok->GetIcon(UIButton::STATE_ENABLED), nullptr) << "an unknown icon gives no picture";
    // AutoSize is on, but with no text and no icon the width stays at the layout's 30.
    EXPECT_EQ(ok->GetWidth(), 30) << "AutoSize with nothing to measure keeps the size";
    float color[4];
    // An RGBA byte of 255 reads back as 1.0.
    ok->GetTextColor(UIButton::STATE_ENABLED, color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    ok->GetTextColor(UIButton::STATE_HIGHLIGHTED, color);
    EXPECT_FLOAT_EQ(color[3], 0.0f) << "named colours find nothing and leave the colour";
    // Ok is the first navigable control, so it takes the focus on load and is highlighted.
    EXPECT_EQ(scene.GetFocus(), ok);
    EXPECT_EQ(ok->GetState(), UIButton::STATE_HIGHLIGHTED);
    // Navigating down follows Ok's TabDown to Cancel.
    EXPECT_TRUE(scene.HandleNavigation(UIFocusControl::INPUT_DOWN, false, 0, 0));
    EXPECT_EQ(scene.GetFocus(), cancel);
    // The layout's DropShadow setting is kept and applied to text created later through SetText.
    ok->SetText(u"OK");
    EXPECT_TRUE(ok->GetTextChild()->HasDropShadow());
}

}  // namespace

}  // namespace ui_button_test
