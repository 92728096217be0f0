// Bitmap fonts and the font manager: font files written by hand (glyphs out of order, a texture
// index past 31, no line spacing, textures missing), shared font files, scaled copies by scale,
// and the front end's font list read from an installation folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "samples/ImageEncoders.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIFont.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace ui_font_test {

namespace {

// Two textures, glyphs listed out of order, one with TextureIndex 33, no LineSpacing.
constexpr const char* kFixture =
    "<Font><Name>FixtureFontWithALongName</Name><Height>14</Height><CharSpacing>2</CharSpacing>"
    "<NumGlyphs>3</NumGlyphs>"
    "<Textures><Texture><RootName>fixture_0</RootName></Texture><Texture><RootName>fixture_1</RootName></Texture>"
    "</Textures><Glyphs>"
    "<Glyph><Value>66</Value><TextureIndex>33</TextureIndex><Bounds><X>16</X><Y>0</Y><W>9</W><H>14</H></Bounds>"
    "<Baseline>-2</Baseline></Glyph>"
    "<Glyph><Value>65</Value><TextureIndex>0</TextureIndex><Bounds><X>0</X><Y>0</Y><W>8</W><H>14</H></Bounds>"
    "<Baseline>3</Baseline></Glyph>"
    "<Glyph><Value>0</Value><TextureIndex>0</TextureIndex><Bounds><X>32</X><Y>16</Y><W>6</W><H>10</H></Bounds>"
    "</Glyph>"
    "</Glyphs></Font>";

// Checks UIFont and UIFontManager. UIFont loading from XML covers the sorted glyphs, the defaults
// and the cut fields. It also covers glyph lookup and line measuring, texture loading and glyph
// quads, and drawing through a RecordingRenderer. UIFontManager covers indexed slots, shared font
// files, scaled copies picked by the current scale, and UILoadFontList reading a list from an
// installation folder. LoadFontXml passes an in-memory XML string through TGBufferStream and
// TGXMLImporter into UIFont::LoadFrom, Tga encodes an all-white 32-bit TGA, and MemoryFont builds
// a one-glyph font with no file. File-based tests write into a TempDir, make it the working
// directory, mount archives, and shut the archive manager down at the end; TearDown empties the
// font manager after every test.
bool LoadFontXml(UIFont& font, const std::string& xml) {
    // A local copy, because the stream is given a mutable pointer and xml is const.
    std::string text = xml;
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    reader.SetConversion(TGXMLImporter::Conversion::OFF);
    if (!reader.OpenStream(stream, nullptr)) {
        return false;
    }
    const bool loaded = font.LoadFrom(reader, false);
    // The reader is closed whatever LoadFrom returned.
    reader.Close();
    return loaded;
}

// Every byte is 255, so each pixel is opaque white.
std::string Tga(std::uint32_t width, std::uint32_t height) {
    halvorn::samples::RgbaImage image(width, height);
    std::fill(image.rgba.begin(), image.rgba.end(), std::uint8_t{255});
    halvorn::samples::TgaOptions options;
    options.pixelDepth = 32;
    const std::vector<std::uint8_t> bytes = halvorn::samples::EncodeTga(image, options);
    return std::string(bytes.begin(), bytes.end());
}

class UIFontTest : public halvorn::test::EngineTest {
protected:
    void TearDown() override {
        // The manager is a singleton, so fonts added by one test would otherwise still be there in
        // the next.
        UIFontManager::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UIFontTest, AFontFileLoadsWithItsGlyphsSortedAndItsDefaults) {
    UIFont font;
    ASSERT_TRUE(LoadFontXml(font, kFixture));
    // The 24-character name keeps its first 15 characters.
    EXPECT_EQ(font.GetName(), "FixtureFontWith") << "15 characters kept";
    EXPECT_EQ(font.GetHeight(), 14);
    EXPECT_EQ(font.GetLineSpacing(), 3) << "no LineSpacing gives 3";
    EXPECT_EQ(font.GetCharSpacing(), 2);
    EXPECT_EQ(font.GetTextureRoot(0), "fixture_0");
    EXPECT_EQ(font.GetTextureRoot(1), "fixture_1");
    EXPECT_EQ(font.GetTextureRoot(2), "");
    ASSERT_EQ(font.GetGlyphs().size(), 3u);
    // The file lists the glyphs as 66, 65, 0; loading sorts them by value.
    EXPECT_EQ(font.GetGlyphs()[0].value, 0);
    EXPECT_EQ(font.GetGlyphs()[1].value, 65);
    EXPECT_EQ(font.GetGlyphs()[2].value, 66);
    const UIGlyph& b = font.GetGlyphs()[static_cast<std::size_t>(font.FindGlyph(u'B'))];
    // 33 & 31 = 1, so B refers to the second texture, fixture_1.
    EXPECT_EQ(b.textureIndex, 1) << "33 keeps its low five bits";
    EXPECT_EQ(b.baseline, -2);
    EXPECT_EQ(b.x, 16);
    EXPECT_EQ(b.width, 9);
    EXPECT_EQ(font.FindGlyph(u'C'), -1);
    // FindGlyph reports -1 for C, but GlyphFor falls back to glyph 0.
    EXPECT_EQ(font.GlyphFor(u'C')->value, 0) << "a missing character stands in as glyph 0";
    // A, B: 8 + 2 + 9 + 2, less the spacing after the last glyph.
    EXPECT_EQ(font.MeasureLine(u"AB"), 19);
}

TEST_F(UIFontTest, DamagedFontFilesAreRefused) {
    const struct {
        const char* name;
        const char* xml;
    } cases[] = {
        {"no Font", "<Typeface><Height>4</Height></Typeface>"},
        {"no Textures", "<Font><NumGlyphs>1</NumGlyphs><Glyphs><Glyph><Value>65</Value></Glyph></Glyphs></Font>"},
        {"no Glyphs", "<Font><NumGlyphs>1</NumGlyphs><Textures/></Font>"},
        {"too many glyphs", "<Font><NumGlyphs>2000000000</NumGlyphs><Textures/><Glyphs/></Font>"},
    };
    // Every damaged file must fail and must also leave the font with no glyphs. That includes a
    // NumGlyphs of 2e9, which is refused rather than read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIFont font;
        EXPECT_FALSE(LoadFontXml(font, c.xml));
        EXPECT_TRUE(font.GetGlyphs().empty());
    }
    // Glyph elements past NumGlyphs and textures past 32 are left out.
    std::string many = "<Font><NumGlyphs>1</NumGlyphs><Textures>";
    for (int i = 0; i < 40; ++i) {
        many += "<Texture><RootName>t" + std::to_string(i) + "</RootName></Texture>";
    }
    many += "</Textures><Glyphs><Glyph><Value>66</Value></Glyph><Glyph><Value>65</Value></Glyph></Glyphs></Font>";
    UIFont font;
    // Forty textures and two glyph elements with NumGlyphs 1: only the first glyph, 66, is read,
    // and texture slots 0 to 31 are filled.
    ASSERT_TRUE(LoadFontXml(font, many));
    ASSERT_EQ(font.GetGlyphs().size(), 1u);
    EXPECT_EQ(font.GetGlyphs()[0].value, 66);
    EXPECT_EQ(font.GetTextureRoot(31), "t31");
}

TEST_F(UIFontTest, GlyphsOnAMissingTextureAreMeasuredButNotDrawn) {
    halvorn::test::TempDir dir;
    // Only fixture_0 is written, at 64 × 32; fixture_1 has no file.
    dir.Write("Textures/fixture_0.tga", Tga(64, 32));
    halvorn::test::ScopedWorkingDir inFolder(dir.Path());
    TGArchiveManager::Instance().MountArchives();
    // The standard image loader is installed only for this test's scope.
    halvorn::test::ScopedCurrentImageLoader loader(new SgStandardImageLoader);
    {
        SgPointer<halvorn::test::RecordingRenderer> renderer(new halvorn::test::RecordingRenderer);
        SgPointer<SgCamera> camera(new SgCamera);
        camera->SetRenderer(renderer.Get());
        UIDraw::SetRenderer(camera.Get());
        UIFont font;
        ASSERT_TRUE(LoadFontXml(font, kFixture));
        font.LoadTextures();
        EXPECT_NE(font.GetTexture(0), nullptr);
        EXPECT_EQ(font.GetTexture(1), nullptr) << "fixture_1 is not there";
        // Texture coordinates of A on its 64 x 32 texture: (0, 0) to (8 / 64, 14 / 32).
        const SgScreenPolygon* a = font.GetGlyphs()[1].quad.Get();
        ASSERT_NE(a, nullptr);
        EXPECT_FLOAT_EQ(a->GetTextures()[0].u, 0.0f);
        EXPECT_FLOAT_EQ(a->GetTextures()[0].v, 14.0f / 32.0f);
        EXPECT_FLOAT_EQ(a->GetTextures()[1].u, 8.0f / 64.0f);
        EXPECT_FLOAT_EQ(a->GetTextures()[2].v, 0.0f);
        // Index 2 is B, whose texture was not found, so it has no quad.
        EXPECT_EQ(font.GetGlyphs()[2].quad.Get(), nullptr);
        // B, B: 9 + 2 + 9.
        EXPECT_EQ(font.MeasureLine(u"BB"), 20) << "measuring counts glyphs without a texture";

        const float white[4] = {1, 1, 1, 1};
        // Of B, A and B only A has a quad, so only one polygon is drawn.
        font.DrawTextPlain(UIDraw::GetRenderer(), u"BAB", {0, 0, 200, 50}, UI_JUSTIFY_LEFT, white, false, 0);
        std::vector<float> lefts;
        for (const auto& call : renderer->GetFrameCalls()) {
            if (call.operation == "DrawScreenPolygon") {
                lefts.push_back(call.positionValues[0].x * 640.0f);
            }
        }
        ASSERT_EQ(lefts.size(), 1u) << "only A has a texture";
        EXPECT_FLOAT_EQ(lefts[0], 0.0f) << "B on its missing texture does not move the pen";
        font.ReleaseTextures();
        EXPECT_EQ(font.GetTexture(0), nullptr);
        // The draw state and the camera's renderer are cleared before the recording renderer goes
        // out of scope.
        UIDraw::Reset();
        camera->SetRenderer(nullptr);
    }
    TGArchiveManager::Instance().Shutdown();
}

std::unique_ptr<UIFont> MemoryFont(std::uint32_t key, std::int32_t height) {
    auto font = std::make_unique<UIFont>();
    font->SetFileKey(key);
    // The tests below read 12 = 10 + 2 as the line height and 1 as the gap in text width, so the
    // second value is the line spacing and the third the character spacing. The glyph width equals
    // the height.
    font->SetMetrics(height, 2, 1);
    UIGlyph glyph;
    glyph.value = u'A';
    glyph.width = static_cast<std::uint8_t>(height);
    font->AddGlyph(glyph);
    return font;
}

TEST_F(UIFontTest, TwoIndicesOnOneFileShareAFontThatOutlivesEitherIndex) {
    halvorn::test::TempDir dir;
    dir.Write("usa/fonts/body.xml", kFixture);
    halvorn::test::ScopedWorkingDir inFolder(dir.Path());
    TGArchiveManager::Instance().MountArchives();
    UIFontManager& manager = UIFontManager::Instance();
    UIFont* first = manager.LoadFont(0, "usa/fonts/body.xml", false);
    ASSERT_NE(first, nullptr);
    // A second index on the same file gets back the same font object.
    EXPECT_EQ(manager.LoadFont(3, "usa/fonts/body.xml", true), first);
    manager.RemoveFont(0);
    EXPECT_EQ(manager.GetFont(0, false), nullptr);
    ASSERT_EQ(manager.GetFont(3, false), first);
    // A is 8 wide in the fixture and is the only glyph, so no spacing is added.
    EXPECT_EQ(first->MeasureLine(u"A"), 8) << "the font shared with index 3 is alive";
    // Loading another file over index 3 lets the last holder go.
    EXPECT_EQ(manager.LoadFont(3, "usa/fonts/missing.xml", false), nullptr);
    EXPECT_EQ(manager.GetFont(3, false), nullptr);
    // Index -1, kMaxFonts and 1000 are all outside the slots and are refused.
    EXPECT_EQ(manager.LoadFont(-1, "usa/fonts/body.xml", false), nullptr);
    EXPECT_EQ(manager.LoadFont(UIFontManager::kMaxFonts, "usa/fonts/body.xml", false), nullptr);
    EXPECT_EQ(manager.GetFont(1000, false), nullptr);
    TGArchiveManager::Instance().Shutdown();
}

TEST_F(UIFontTest, AFontFileOrFontListThatCannotBeOpenedIsNamedInATraceLine) {
    halvorn::test::TempDir dir;
    // A folder named folder.xml: the path exists, but it cannot be opened as a file.
    std::filesystem::create_directories(dir.Path() / "usa" / "fonts" / "folder.xml");
    halvorn::test::ScopedWorkingDir inFolder(dir.Path());
    TGArchiveManager::Instance().MountArchives();
    {
        halvorn::test::ScopedTraceState trace;
        std::string traced;
        // Every piece of debug output goes into traced, so each expected line can be found there.
        halvorn::test::ScopedDebugOutput sink([&traced](std::string_view text) { traced.append(text); });
        UIFontManager& manager = UIFontManager::Instance();
        EXPECT_EQ(manager.LoadFont(0, "usa/fonts/missing.xml", false), nullptr);
        EXPECT_EQ(manager.LoadFont(1, "usa/fonts/folder.xml", false), nullptr);
        EXPECT_FALSE(UILoadFontList("data/nofonts.xml").opened);
        for (const char* line : {"the font file usa/fonts/missing.xml cannot be opened",
                                 "the font file usa/fonts/folder.xml cannot be opened",
                                 "the font list data/nofonts.xml cannot be opened"}) {
            EXPECT_NE(traced.find(line), std::string::npos) << line << "\n" << traced;
        }
    }
    TGArchiveManager::Instance().Shutdown();
}

TEST_F(UIFontTest, TheScaleSwitchesFontsToTheirCopies) {
    UIFontManager& manager = UIFontManager::Instance();
    // Key 1 with height 10; AddFont returns the font now held in slot 1.
    UIFont* base = manager.AddFont(1, MemoryFont(1, 10));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(manager.AddScaledFont(1, 1.6f, MemoryFont(2, 15)));
    // A second copy for one scale replaces (and frees) the first.
    ASSERT_TRUE(manager.AddScaledFont(1, 1.6f, MemoryFont(3, 16)));
    EXPECT_FALSE(manager.AddScaledFont(2, 1.6f, MemoryFont(4, 16))) << "no base font at 2";
    EXPECT_EQ(manager.GetFont(1, false), base);
    EXPECT_EQ(manager.GetLineHeight(1), 12);

    // 1024 / 640 = 1.6, which matches the copy added at scale 1.6.
    manager.SetScale(1024.0f / 640.0f);
    UIFont* copy = manager.GetFont(1, false);
    ASSERT_NE(copy, base);
    EXPECT_EQ(copy->GetHeight(), 16);
    EXPECT_TRUE(copy->AreTexturesLoaded());
    // With true as the second argument the base font comes back even while a copy is active.
    EXPECT_EQ(manager.GetFont(1, true), base);
    EXPECT_EQ(manager.GetCachedFont(1), copy);
    // The copy's height 16 plus line spacing 2.
    EXPECT_EQ(manager.GetLineHeight(1), 18);
    // Two A glyphs of 16 with a gap of 1 between them.
    EXPECT_EQ(manager.GetTextWidth(u"AA", 1), 16 + 1 + 16);
    // Only 20 pixels wide, so 16 + 1 + 16 = 33 already runs past the edge.
    const UITextRect narrow{0, 0, 20, 500};
    // The second A crosses the edge and stays; the third begins line 2.
    EXPECT_EQ(manager.GetTextHeight(u"AAA", 1, &narrow), 2 * 18);
    // With base fonts only, the line height is the base's 10 + 2 again.
    manager.SetBaseFontsOnly(true);
    EXPECT_EQ(manager.GetLineHeight(1), 12);
    manager.SetBaseFontsOnly(false);

    // Scales with no copy fall back to the base, both in GetFont and in the cache.
    manager.SetScale(1.25f);
    EXPECT_EQ(manager.GetFont(1, false), base) << "no copy for 1.25";
    EXPECT_EQ(manager.GetCachedFont(1), base);
    manager.SetScale(1.0f);
    EXPECT_EQ(manager.GetFont(1, false), base);
    EXPECT_TRUE(base->AreTexturesLoaded());
    // Releasing the textures leaves the base reporting none loaded.
    manager.ReleaseTextures(false);
    EXPECT_FALSE(base->AreTexturesLoaded());
}

TEST_F(UIFontTest, TheFontListLoadsLocalizedFontsAndFindsCopiesByTheirScale) {
    halvorn::test::TempDir dir;
    dir.Write("usa/fonts/body.xml", kFixture);
    // The 1.6 copy differs from the base only by its height of 22 instead of 14.
    dir.Write("usa/fonts/body_160.xml",
              std::string(kFixture).replace(std::string(kFixture).find("<Height>14"), 10, "<Height>22"));
    // Font 0 has two sizes, one of which climbs out with ".."; font 1's file does not exist; font
    // 2 gives an absolute path. The last three each count as a failure.
    dir.Write("data/fonts.xml",
              "<Fonts><Font><ID>0</ID><Name>Body</Name><Filename>fonts/body.xml</Filename>"
              "<FrontEndOnly>false</FrontEndOnly><Sizes><Size><Scale>1.6</Scale>"
              "<Filename>fonts/body_160.xml</Filename></Size><Size><Scale>1.25</Scale>"
              "<Filename>../escape.xml</Filename></Size></Sizes></Font>"
              "<Font><ID>1</ID><Filename>fonts/none.xml</Filename></Font>"
              "<Font><ID>2</ID><Filename>/etc/passwd</Filename></Font></Fonts>");
    halvorn::test::ScopedWorkingDir inFolder(dir.Path());
    TGArchiveManager::Instance().MountArchives();
    // The region folder is saved and restored around the load so later tests see it unchanged.
    // With it set to USA, the relative file names are found under usa/.
    const std::string region = TGPlatform::Instance().GetRegionFolder();
    TGPlatform::Instance().SetRegionFolder("USA");
    const UIFontListResult result = UILoadFontList();
    TGPlatform::Instance().SetRegionFolder(region.c_str());
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.fonts, 1u);
    EXPECT_EQ(result.scaledCopies, 1u);
    EXPECT_EQ(result.failed, 3u) << "the escaping copy, the missing font and the absolute path";
    UIFontManager& manager = UIFontManager::Instance();
    ASSERT_NE(manager.GetFont(0, false), nullptr);
    manager.SetScale(1024.0f / 640.0f);
    EXPECT_EQ(manager.GetFont(0, false)->GetHeight(), 22) << "1024 / 640 finds the copy of Scale 1.6";
    // Font 1 failed to load, so its slot stays empty.
    EXPECT_EQ(manager.GetFont(1, false), nullptr);
    TGArchiveManager::Instance().Shutdown();
}

}  // namespace

}  // namespace ui_font_test
