// Sprites, ICON and STRING controls: texture coordinates of the four mirror modes, rotation kept
// in [0, 360), a frame strip read left to right and down that loops one frame per update, ICON and
// STRING read from layouts (colour records, missing icons and colours, AutoSize, shadows).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIAnimatedSprite.h"
#include "ui/UIColorTransition.h"
#include "ui/UIDraw.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"
#include "ui/UIFrame.h"
#include "ui/UIIcon.h"
#include "ui/UIIconChangeRecord.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"
#include "ui/UITransitionList.h"

namespace ui_sprite_test {

namespace {

// Builds a texture of the given size from a fresh RGBA32 pixel buffer, so texture coordinates can
// be worked out against known dimensions.
SgPointer<SgSourceTexture> PixelTexture(std::uint32_t width, std::uint32_t height) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(width, height, SgPixelLayout::RGBA32, 1);
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

class UISpriteTest : public halvorn::test::EngineTest {
protected:
    // Removes the fonts added by the tests from the shared font manager before the base teardown,
    // so no font outlives its test.
    void TearDown() override {
        UIFontManager::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UISpriteTest, MirrorModesGiveTheirTextureCoordinates) {
    SgPointer<SgSourceTexture> texture = PixelTexture(200, 100);
    UISprite sprite;
    sprite.SetImage(texture.Get(), 20, 10, 40, 30);
    // Worked coordinates: the rectangle (20, 10, 40, 30) on a 200 x 100 texture gives u 20/200 =
    // 0.1 to 60/200 = 0.3, and v 10/100 = 0.1 to 40/100 = 0.4.
    const float x1 = 0.1f, y1 = 0.1f, x2 = 0.3f, y2 = 0.4f;
    const struct {
        std::uint32_t mode;
        float uv[4];
    } cases[] = {
        {0, {x1, y1, x2, y2}}, {1, {x2, y1, x1, y2}}, {2, {x1, y2, x2, y1}}, {3, {x2, y2, x1, y1}}, {5, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sprite.SetMirror(c.mode);
        float uv[4];
        sprite.GetMirroredCoordinates(uv);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(uv[i], c.uv[i]) << i;
        }
        // SetTexture is called again after each SetMirror, and the quad's corner coordinates are
        // read after it.
        sprite.SetTexture(texture.Get());
        // Corners bottom-left, bottom-right, top-right, top-left: (uA, vB), (uB, vB), (uB, vA), (uA, vA).
        const SgTexCoord* quad = sprite.GetQuad()->GetTextures();
        // Corner 0 (bottom-left) takes (uA, vB), which is uv[0] and uv[3]. Corner 2 (top-right)
        // takes (uB, vA), which is uv[2] and uv[1].
        EXPECT_FLOAT_EQ(quad[0].u, c.uv[0]);
        EXPECT_FLOAT_EQ(quad[0].v, c.uv[3]);
        EXPECT_FLOAT_EQ(quad[2].u, c.uv[2]);
        EXPECT_FLOAT_EQ(quad[2].v, c.uv[1]);
    }
    // Mirroring leaves the image size at the rectangle's 40 x 30.
    EXPECT_EQ(sprite.GetImageWidth(), 40);
    EXPECT_EQ(sprite.GetImageHeight(), 30);
}

TEST_F(UISpriteTest, RotationIsKeptWithinATurnWhileEnabled) {
    UISprite sprite;
    sprite.SetRotation(45.0f);
    // Before EnableRotation, the rotation set here reads back as 0.
    EXPECT_FLOAT_EQ(sprite.GetSpriteRotation(), 0.0f) << "rotation not enabled";
    sprite.EnableRotation(true);
    // Angles are wrapped into [0, 360): 370 becomes 10, -90 becomes 270, 720 becomes 0, and 359.5
    // is kept.
    const struct { float in, stored; } cases[] = {{370.0f, 10.0f}, {-90.0f, 270.0f}, {720.0f, 0.0f}, {359.5f, 359.5f}};
    for (const auto& c : cases) {
        sprite.SetRotation(c.in);
        EXPECT_FLOAT_EQ(sprite.GetSpriteRotation(), c.stored) << c.in;
    }
}

TEST_F(UISpriteTest, AFrameStripStepsAcrossThenDownAndLoops) {
    // Three 16 x 16 frames to a row.
    SgPointer<SgSourceTexture> texture = PixelTexture(48, 32);
    UIAnimatedSprite sprite;
    sprite.SetImage(texture.Get(), 0, 0, 16, 16);
    // Five frames at a rate of 10 make each frame 0.1 seconds. On the 48 x 32 texture, frames 0 to
    // 2 fill the top row of 16 x 16 cells and frames 3 and 4 start the second row.
    sprite.SetAnimation(5, 10.0f, 0, 0, 16, 16);
    // The expected corners are frames 1, 2, 3 and 4, then frame 0 again after the loop, then frame
    // 1.
    const std::int32_t expected[][2] = {{16, 0}, {32, 0}, {0, 16}, {16, 16}, {0, 0}, {16, 0}};
    sprite.Update(0.05f);
    EXPECT_EQ(sprite.GetCurrentFrame(), 0) << "half a frame: nothing yet";
    for (const auto& corner : expected) {
        sprite.Update(2.5f);  // far past the frame: one step only
        std::int32_t x1, y1, x2, y2;
        sprite.GetTextureRect(x1, y1, x2, y2);
        EXPECT_EQ(x1, corner[0]);
        EXPECT_EQ(y1, corner[1]);
        EXPECT_EQ(x2 - x1, 16);
        EXPECT_EQ(y2 - y1, 16);
    }
    UIAnimatedSprite still;
    still.SetAnimation(3, 0.0f, 0, 0, 16, 16);
    // Even 100 seconds do not step a strip whose rate is 0.
    still.Update(100.0f);
    EXPECT_EQ(still.GetCurrentFrame(), 0) << "no rate, no steps";
}

// An atlas of the layout is "Textures/atlas.tga", which is not there: icons keep their rectangle
// but have no picture, so ICONs naming them get no sprite.
constexpr const char* kLayout =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Icons><Icon><Type>1</Type><Name>Pip</Name><TextureName>atlas</TextureName><Left>0</Left><Top>0</Top>"
    "<Width>12</Width><Height>8</Height></Icon></Icons>"
    "<Controls>"
    "<Control><Type>ICON</Type><Name>Bare</Name><Position><x>5</x><y>6</y></Position><Width>20</Width>"
    "<Height>20</Height></Control>"
    "<Control><Type>ICON</Type><Name>Missing</Name><IconName>Pip</IconName></Control>"
    "<Control><Type>STRING</Type><Name>Plain</Name><Position><x>10</x><y>20</y></Position><Width>100</Width>"
    "<Height>30</Height><ShadowOffset>0</ShadowOffset></Control>"
    "<Control><Type>STRING</Type><Name>Sized</Name><AutoSize>true</AutoSize><Position><x>10</x><y>60</y>"
    "</Position><Width>300</Width><Height>90</Height>"
    "<TextColor><Type>2</Type><Color><R>255</R><G>0</G><B>51</B><A>255</A></Color></TextColor>"
    "<Justification>1</Justification><ShadowOffset>3</ShadowOffset></Control>"
    "</Controls></UILayout>";

TEST_F(UISpriteTest, LayoutControlsTakeTheirAttributes) {
    auto font = std::make_unique<UIFont>();
    // The font gets metrics and a single glyph 10 wide, and is registered as font 0, which the
    // layout's strings use.
    font->SetMetrics(12, 3, 1);
    UIGlyph glyph;
    glyph.width = 10;
    font->AddGlyph(glyph);  // value 0 stands in for every character
    UIFontManager::Instance().AddFont(0, std::move(font));
    TGScene scene;
    ASSERT_TRUE(halvorn::test::LoadLayoutXml(scene, kLayout));
    auto* bare = dynamic_cast<UIIcon*>(scene.FindControl("Bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->IsA(UIControl::TYPE_ICON));
    EXPECT_EQ(bare->GetSprite(), nullptr) << "no IconName, no sprite";
    float color[4];
    bare->GetColor(color);
    // An ICON with no colour in the layout reads back a red channel of 1.
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    // Missing names the icon Pip, whose atlas texture cannot be loaded, so it ends up with no
    // sprite just like Bare.
    EXPECT_EQ(dynamic_cast<UIIcon*>(scene.FindControl("Missing"))->GetSprite(), nullptr);

    auto* plain = dynamic_cast<UIString*>(scene.FindControl("Plain"));
    ASSERT_NE(plain, nullptr);
    plain->GetColor(color);
    // A string with no TextColor has alpha 0, and a ShadowOffset of 0 means no drop shadow.
    EXPECT_FLOAT_EQ(color[3], 0.0f) << "no TextColor: transparent";
    EXPECT_FALSE(plain->HasDropShadow());
    EXPECT_TRUE(plain->GetWrap()) << "layout strings wrap";
    // The text rectangle comes from the layout's position and size: x 10, height 30.
    EXPECT_EQ(plain->GetTextRect().x, 10);
    EXPECT_EQ(plain->GetTextRect().height, 30);
    // A negative offset also leaves the shadow off.
    plain->SetShadowOffset(-4);
    EXPECT_FALSE(plain->HasDropShadow());

    auto* sized = dynamic_cast<UIString*>(scene.FindControl("Sized"));
    ASSERT_NE(sized, nullptr);
    sized->GetColor(color);
    // The colour record's blue of 51 out of 255 reads back as 0.2.
    EXPECT_FLOAT_EQ(color[2], 0.2f);
    EXPECT_TRUE(sized->HasDropShadow());
    EXPECT_EQ(sized->GetShadowOffset(), 3);
    EXPECT_EQ(sized->GetJustification(), UI_JUSTIFY_CENTER);
    // With AutoSize on but no text, the loaded width of 300 is kept.
    EXPECT_EQ(sized->GetWidth(), 300) << "no text: the loaded size stays";
}

TEST_F(UISpriteTest, StringsMadeInCodeFillTheScreenAndKeepPlayerTextsPlain) {
    const float white[4] = {1, 1, 1, 1};
    // A width and height of 0 in the rectangle make the text area the whole UI screen.
    std::unique_ptr<UIString> label = UIString::Create("Pilot", 2, {4, 8, 0, 0}, white, false, UI_JUSTIFY_RIGHT);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetTextRect().width, UIDraw::GetScreenWidth()) << "width 0 spans the UI screen";
    EXPECT_EQ(label->GetTextRect().height, UIDraw::GetScreenHeight());
    EXPECT_EQ(label->GetFont(), 2u);
    EXPECT_EQ(label->GetText(), u"Pilot");
    EXPECT_EQ(label->GetTags(), UITextTags::ON);
    // SetPlayerText turns tag parsing off, and a later SetText turns it back on.
    label->SetPlayerText(u"<c=FF0000FF>Bob");
    EXPECT_EQ(label->GetTags(), UITextTags::OFF) << "names other players chose are drawn as they stand";
    label->SetText(u"<c=FF0000FF>Ours");
    EXPECT_EQ(label->GetTags(), UITextTags::ON);
    // A null C string gives an empty text, not a failure.
    EXPECT_EQ(UIString::Create(static_cast<const char*>(nullptr), 0, {}, white, true, 0)->GetText(), u"");
}

TEST_F(UISpriteTest, AnIconRecordChangesItsColourOverTheRecordsDuration) {
    SgPointer<SgSourceTexture> texture = PixelTexture(64, 64);
    UIIcon icon;
    auto* sprite = new UISprite;
    sprite->SetImage(texture.Get(), 0, 0, 16, 16);
    icon.SetIcon(sprite);
    const float red[4] = {1, 0, 0, 1};
    icon.SetColor(red);
    std::unique_ptr<UIChangeRecord> captured = icon.CaptureRecord();
    // The icon's captured record includes the colour field, since a colour was set on the icon.
    EXPECT_TRUE(captured->Has(UIControl::CHANGE_COLOR));
    UIIconChangeRecord record(&icon);
    const float blue[4] = {0, 0, 1, 1};
    record.SetColor(blue);
    record.SetDuration(1.0f);
    // Applying the record starts a colour change from red to blue over 1 second. The shared
    // transition list advances it with each Step.
    record.Apply(UIControl::CHANGE_COLOR);
    UITransitionList::Instance().Step(0.5f);
    float color[4];
    icon.GetColor(color);
    // Halfway through (0.5 of 1 second), red has fallen to 0.5 and blue has risen to 0.5, a linear
    // blend.
    EXPECT_NEAR(color[0], 0.5f, 1e-4);
    EXPECT_NEAR(color[2], 0.5f, 1e-4);
    // A further 0.6 seconds passes the 1-second duration, so the colour ends fully blue.
    UITransitionList::Instance().Step(0.6f);
    icon.GetColor(color);
    EXPECT_FLOAT_EQ(color[2], 1.0f);
    // A record without the colour field leaves the colour to its parent.
    UIChangeRecord plain(&icon);
    plain.SetDuration(0.0f);
    record.SetColor(red);
    plain.SetParent(&record);
    // The plain record has no colour of its own, so applying it with duration 0 takes the colour
    // from its parent, which is now red. After the step, red reads 1 again.
    plain.Apply(UIControl::CHANGE_COLOR);
    UITransitionList::Instance().Step(2.0f);
    icon.GetColor(color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
}

}  // namespace

}  // namespace ui_sprite_test
