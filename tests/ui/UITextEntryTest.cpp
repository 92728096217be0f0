// TEXTENTRY: which characters it takes, its limit, the masked copy, the blinking cursor and its
// place behind the text, submitting, and what it reads from a layout.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"
#include "ui/UITextEntry.h"

namespace ui_text_entry_test {

namespace {

// Builds a width x height RGBA32 texture from fresh pixel data; the cursor test cuts its 2 x 14
// cursor image out of it.
SgPointer<SgSourceTexture> PixelTexture(std::uint32_t width, std::uint32_t height) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(width, height, SgPixelLayout::RGBA32, 1);
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

// Submit callback handed to SetSubmitCallback: its void* is the int counter given with it, so each
// call adds one and the test can count submits.
void CountSubmit(TGScene*, void* count) { ++*static_cast<int*>(count); }

// Every test gets font 0, with one 10-wide glyph, from SetUp, and loses it again in TearDown
// through RemoveAll.
class UITextEntryTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Every character 10 wide; lines 16 high with 2 of spacing: a line height of 18.
        auto font = std::make_unique<UIFont>();
        // The third argument is the character spacing (the layout tests use the same order); at 0
        // two characters measure exactly 20, which the cursor places below rely on.
        font->SetMetrics(16, 2, 0);
        UIGlyph glyph;
        glyph.width = 10;
        font->AddGlyph(glyph);
        UIFontManager::Instance().AddFont(0, std::move(font));
    }
    void TearDown() override {
        // Fonts are removed before the engine is torn down, the reverse of the order SetUp
        // installed them in.
        UIFontManager::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UITextEntryTest, CharactersAreTakenByKindAndUpToTheLimit) {
    UITextEntry entry;
    // Each row is a key, the alphanumeric-only flag and whether it is taken: ASCII from blank to
    // '~' goes in, while DEL, the other control characters, CR, LF and every non-ASCII letter are
    // refused; alphanumeric-only mode also refuses '-', the blank and an accented letter.
    const struct {
        char16_t character;
        bool alphanumericOnly;
        bool taken;
    } cases[] = {
        {u'a', false, true},       {u' ', false, true},       {u'~', false, true},      {u'\x7f', false, false},
        {u'\x1f', false, false},   {13, false, false},        {10, false, false},       {u'\u0141', false, false},
        {u'\u0161', false, false}, {u'\u3042', false, false}, {u'Z', true, true},       {u'7', true, true},
        {u'-', true, false},       {u' ', true, false},       {u'\u00e9', true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.character));
        // Cleared every round so GetText holds at most this one character, and stays empty when
        // the key is refused.
        entry.Clear();
        entry.SetAlphanumericOnly(c.alphanumericOnly);
        EXPECT_EQ(entry.HandleChar(c.character), c.taken);
        EXPECT_EQ(entry.GetText(), c.taken ? std::u16string(1, c.character) : std::u16string());
    }

    // 100 characters by default: the next key is taken but adds nothing.
    entry.Clear();
    entry.SetAlphanumericOnly(false);
    // Letters cycle a..z through i % 26 until the text reaches the default limit.
    for (int i = 0; i < UITextEntry::kDefaultMaxCharacters; ++i) {
        ASSERT_TRUE(entry.HandleChar(u'a' + i % 26));
    }
    // At the limit the key is still reported as taken although the text stays at 100, so
    // HandleChar's result means the key was consumed, not that the text grew.
    EXPECT_TRUE(entry.HandleChar(u'x'));
    EXPECT_EQ(entry.GetText().size(), 100u);
    // 99 % 26 is 21, so the last character is u'a' + 21, 'v', not the refused 'x'.
    EXPECT_EQ(entry.GetText().back(), u'a' + 99 % 26);
    // Lowering the limit cuts the existing text to its first three characters, and the masked copy
    // follows with one star each.
    entry.SetMaxCharacters(3);
    EXPECT_EQ(entry.GetText(), u"abc");
    EXPECT_EQ(entry.GetMaskedChild()->GetText(), u"***");
    // A negative limit empties the text; keys are still answered afterwards but nothing is added.
    entry.SetMaxCharacters(-5);
    EXPECT_EQ(entry.GetText(), u"") << "a negative limit holds nothing";
    EXPECT_TRUE(entry.HandleChar(u'q'));
    EXPECT_EQ(entry.GetText(), u"");
}

TEST_F(UITextEntryTest, AMaskedEntryShowsStarsAndKeepsTheText) {
    UITextEntry entry;
    for (const char16_t c : std::u16string(u"s3cr3")) {
        entry.HandleChar(c);
    }
    // Masking after typing turns the shown text into one star per character while GetText keeps
    // the typed characters.
    entry.SetMasked(true);
    EXPECT_EQ(entry.GetShownText(), u"*****");
    EXPECT_EQ(entry.GetText(), u"s3cr3");
    // Backspace arrives through HandleChar as its own code and removes the last character from
    // both the text and the stars.
    EXPECT_TRUE(entry.HandleChar(UITextEntry::kBackspace));
    EXPECT_EQ(entry.GetShownText(), u"****");
    EXPECT_EQ(entry.GetText(), u"s3cr");
    entry.SetMasked(false);
    EXPECT_EQ(entry.GetShownText(), u"s3cr");
    // Tags typed by the player stay text.
    entry.SetText(u"<c=FF0000FF>");
    EXPECT_EQ(entry.GetTextChild()->GetTags(), UITextTags::OFF);
}

TEST_F(UITextEntryTest, TheCursorBlinksBehindTheTextInsideTheField) {
    SgPointer<SgSourceTexture> texture = PixelTexture(16, 16);
    TGScene scene;
    UITextEntry entry;
    // Declared after the scene and the entry, so it is destroyed before both.
    halvorn::test::ScopedSceneClear clear(scene);
    entry.SetPosition(20, 30);
    entry.SetSize(60, 24);
    // The test never deletes this sprite; it is given to the entry through SetCursor.
    auto* cursor = new UISprite;
    cursor->SetImage(texture.Get(), 0, 0, 2, 14);
    cursor->SetSize(2, 14);
    entry.SetCursor(cursor);
    scene.AddControl("Entry", &entry, false);
    // The cursor positions below are read after the entry is in the scene and focused.
    entry.SetFocus(true);
    // Empty: x + 0 + 1, y + line height 18 - cursor height 14.
    EXPECT_EQ(cursor->GetX(), 21);
    EXPECT_EQ(cursor->GetY(), 34);
    entry.HandleChar(u'a');
    entry.HandleChar(u'b');
    // Two 10-wide characters with no spacing: 20 + 20 + 1 = 41.
    EXPECT_EQ(cursor->GetX(), 20 + 20 + 1);

    // 0.5 s on, 0.5 s off, stepped through the scene's update list.
    const struct {
        // Seconds added by one Update, not a time: the steps add up to 0, 0.3, 0.49, 0.51, 0.91,
        // 1.01 and 1.26.
        float step;
        bool shown;
    } blink[] = {{0.0f, true}, {0.3f, true}, {0.19f, true}, {0.02f, false}, {0.4f, false}, {0.1f, true}, {0.25f, true}};
    // Shown in the first half of each 1 s period: 0.49 is shown, 0.51 and 0.91 are hidden, 1.01
    // wraps to 0.01 and 1.26 to 0.26, both shown.
    for (const auto& b : blink) {
        scene.Update(b.step);
        EXPECT_EQ(entry.IsCursorShown(), b.shown) << entry.GetBlinkTime();
    }
    // 0.26 + 0.3 = 0.56, in the hidden half.
    scene.Update(0.3f);
    EXPECT_FALSE(entry.IsCursorShown());
    // Typing restarts the blink at 0, so the cursor is visible straight after a key.
    EXPECT_TRUE(entry.HandleChar(UITextEntry::kBackspace));
    EXPECT_FLOAT_EQ(entry.GetBlinkTime(), 0.0f);
    entry.Clear();
    scene.Update(0.7f);
    EXPECT_TRUE(entry.HandleChar(UITextEntry::kBackspace)) << "backspace on an empty entry";
    EXPECT_EQ(entry.GetText(), u"");
    EXPECT_FLOAT_EQ(entry.GetBlinkTime(), 0.0f) << "still restarts the blink";
    scene.Update(1e30f);
    EXPECT_GE(entry.GetBlinkTime(), 0.0f);
    EXPECT_LT(entry.GetBlinkTime(), 1.0f) << "a huge step stays within a period";

    // The cursor's right edge must stay left of the field's (80): 20 + text + 1 + 2 < 80.
    entry.SetText(u"abcd");
    EXPECT_EQ(cursor->GetX(), 61);
    // Advancing by what is left of the period brings the blink time back to 0, the start of the
    // shown half.
    scene.Update(1.0f - entry.GetBlinkTime());
    EXPECT_TRUE(entry.IsCursorShown());
    entry.SetText(u"abcde");
    EXPECT_TRUE(entry.IsCursorShown()) << "71 + 2 < 80";
    // Hidden now because of the edge, whatever the blink phase: 20 + 60 + 1 = 81.
    entry.SetText(u"abcdef");
    EXPECT_FALSE(entry.IsCursorShown()) << "81 + 2 is past the edge";
    entry.SetFocus(false);
    entry.SetText(u"");
    EXPECT_FALSE(entry.IsCursorShown()) << "not focused";
}

TEST_F(UITextEntryTest, ActivationAndPressesSubmit) {
    TGScene scene;
    UITextEntry entry;
    UITextEntry other;
    halvorn::test::ScopedSceneClear clear(scene);
    int submits = 0;
    entry.SetSubmitCallback(&CountSubmit, &submits);
    scene.AddControl("Entry", &entry, false);
    scene.AddControl("Other", &other, false);
    // All three activate calls are answered, yet only one submit is counted across them.
    EXPECT_TRUE(entry.HandleInput(UIFocusControl::INPUT_ACTIVATE, false, 0, 1));
    EXPECT_TRUE(entry.HandleInput(UIFocusControl::INPUT_ACTIVATE, true, 0, 1));
    EXPECT_TRUE(entry.HandleInput(UIFocusControl::INPUT_ACTIVATE, false, 0, 0));
    EXPECT_EQ(submits, 1);
    // A left press is not consumed by the entry.
    EXPECT_FALSE(entry.HandleInput(UIFocusControl::INPUT_LEFT, false, 0, 0));
    // Across these three mouse calls exactly one submit is added, taking the count from 1 to 2.
    EXPECT_TRUE(entry.HandleMouse(0, 0, 2, 0));
    EXPECT_TRUE(entry.HandleMouse(0, 0, 1, 1)) << "another button is answered but submits nothing";
    EXPECT_FALSE(entry.HandleMouse(0, 0, 4, 0));
    EXPECT_EQ(submits, 2);
    // With the scene's focus on the other entry, the same mouse call is refused and the count
    // stays at 2.
    scene.SetFocus(&other, true);
    EXPECT_FALSE(entry.HandleMouse(0, 0, 2, 0)) << "only while it has the focus";
    EXPECT_EQ(submits, 2);
}

// Two TEXTENTRY controls: "Name" sets every field the test reads, plus a cursor icon that no icon
// in this layout provides; "Plain" has only a name, so the defaults can be checked.
constexpr const char* kLayout =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Controls>"
    "<Control><Type>TEXTENTRY</Type><Name>Name</Name><Position><x>8</x><y>16</y></Position><Width>120</Width>"
    "<Height>20</Height><MaxCharacters>12</MaxCharacters><DropShadow>1</DropShadow>"
    "<Color><Type>2</Type><Color><R>255</R><G>255</G><B>0</B><A>255</A></Color></Color>"
    "<CursorIcon>Missing</CursorIcon></Control>"
    "<Control><Type>TEXTENTRY</Type><Name>Plain</Name></Control>"
    "</Controls></UILayout>";

TEST_F(UITextEntryTest, ALayoutEntryReadsItsLimitColourAndShadow) {
    TGScene scene;
    ASSERT_TRUE(halvorn::test::LoadLayoutXml(scene, kLayout));
    auto* entry = dynamic_cast<UITextEntry*>(scene.FindControl("Name"));
    auto* plain = dynamic_cast<UITextEntry*>(scene.FindControl("Plain"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(entry->IsA(UIControl::TYPE_TEXTENTRY));
    EXPECT_TRUE(entry->IsA(UIControl::TYPE_NAVIGABLE));
    EXPECT_EQ(entry->GetMaxCharacters(), 12);
    // Plain has no MaxCharacters, so it keeps kDefaultMaxCharacters.
    EXPECT_EQ(plain->GetMaxCharacters(), 100);
    // An unresolved cursor icon leaves the entry with no cursor rather than failing the load.
    EXPECT_EQ(entry->GetCursor(), nullptr);
    float color[4];
    entry->GetTextChild()->GetColor(color);
    // Channels read as 0..1: G 255 gives 1.0 and B 0 gives 0.0.
    EXPECT_FLOAT_EQ(color[1], 1.0f);
    EXPECT_FLOAT_EQ(color[2], 0.0f);
    // The layout's drop shadow reaches the masked copy as well as the text.
    EXPECT_TRUE(entry->GetMaskedChild()->HasDropShadow());
    plain->GetTextChild()->GetColor(color);
    EXPECT_FLOAT_EQ(color[3], 1.0f) << "opaque black by default";
    EXPECT_FALSE(plain->GetTextChild()->HasDropShadow());
    // The text child takes the control's layout position, 8 and 16.
    EXPECT_EQ(entry->GetTextChild()->GetX(), 8);
    EXPECT_EQ(entry->GetTextChild()->GetY(), 16);
}

}  // namespace

}  // namespace ui_text_entry_test
