// Text and pictures on the OpenGL backend under the offscreen driver: a layout written by the
// front-end generator's layout writer over the generated fonts and icon atlas holds a STRING (a
// colour tag, an inline icon, a drop shadow) and an ICON; drawn at 640 x 480, 800 x 600 and
// 1024 x 768 with the font copies of each scale, pixels are read back at the text, its shadow and
// both icons, and each picture is kept as <build>/screenshots/text-<width>.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/frontend/UIAtlas.h"
#include "samples/frontend/UILayoutRecipe.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIFont.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"
#include "ui/UIIconDesc.h"
#include "ui/UIString.h"

namespace ui_text_gl_test {

namespace {

namespace fe = halvorn::samples::frontend;
using halvorn::test::Rgb;

// Clear colour of every frame; the text, shadow and background checks below are thresholds set
// around it.
constexpr Rgb kBackground{0, 0, 96};
// "Score " uses the control's white; FF6000FF colours "42" orange until </c>; after a blank, the
// Pip icon is drawn inline.
constexpr const char16_t* kText = u"Score <c=FF6000FF>42</c> <i S=\"Pip\">";
// Layout coordinates on the 640 x 480 screen; at each size they are multiplied by the scale.
constexpr int kTextX = 40, kTextY = 40, kIconX = 500, kIconY = 300;

// Both atlas descriptors go into the layout's icon list, so the scene can resolve "Pip" inside the
// string and "OnlineIcon" for the ICON.
fe::LayoutRecipe CheckLayout(const fe::UIAtlas& atlas) {
    fe::LayoutRecipe layout;
    layout.name = "TextCheck";
    // This name is the key the layout XML is stored under in the file set, next to the generated
    // data.
    layout.fileName = "ui/textcheck.uix";
    layout.icons = {atlas.Descriptor("Pip"), atlas.Descriptor("OnlineIcon")};
    fe::ControlRecipe text;
    text.kind = fe::ControlKind::STRING;
    text.name = "Message";
    text.x = kTextX;
    text.y = kTextY;
    text.width = 400;
    text.height = 60;
    text.color = fe::Rgba{255, 255, 255, 255};
    // Shadow offset 2: the test looks for the shadow's black about two pixels right of and below
    // the white.
    text.shadowOffset = 2;
    fe::ControlRecipe icon;
    icon.kind = fe::ControlKind::ICON;
    icon.name = "Badge";
    icon.x = kIconX;
    icon.y = kIconY;
    // The ICON is as large as its atlas entry, so at scale 1 it shows the atlas texels one for
    // one.
    icon.width = atlas.Find("OnlineIcon")->width;
    icon.height = atlas.Find("OnlineIcon")->height;
    icon.iconName = "OnlineIcon";
    layout.controls = {text, icon};
    return layout;
}

// Reads the atlas pixel at an icon's centre: for an icon at x 10, y 20, 8 wide and 6 high, the
// index is ((20 + 3) * kSize + (10 + 4)) * 4, four bytes per RGBA pixel, of which only RGB is
// returned.
Rgb AtlasCentre(const fe::UIAtlas& atlas, const char* name) {
    const fe::AtlasIcon* icon = atlas.Find(name);
    const std::size_t at = (static_cast<std::size_t>(icon->y + icon->height / 2) * fe::UIAtlas::kSize +
                            static_cast<std::size_t>(icon->x + icon->width / 2)) *
                           4;
    const auto& rgba = atlas.Image().rgba;
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

// Pixels of a box that are near a colour, and the box of those pixels.
struct Found {
    int count = 0;
    // The minimums start at 1 << 30 so the first match replaces them; with no match they keep that
    // value.
    int minX = 1 << 30, minY = 1 << 30;
};
// Scans the half-open box [x0, x1) x [y0, y1), counting the pixels that match and keeping the
// leftmost x and topmost y among them, taken independently.
Found FindColor(const halvorn::test::SurfacePicture& picture, int x0, int y0, int x1, int y1,
                bool (*match)(const Rgb&)) {
    Found found;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (match(picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))) {
                ++found.count;
                found.minX = std::min(found.minX, x);
                found.minY = std::min(found.minY, y);
            }
        }
    }
    return found;
}

bool IsWhite(const Rgb& c) { return c.r > 225 && c.g > 225 && c.b > 225; }
// The tag's orange is R 255, G 0x60 = 96, B 0, so G is accepted between 70 and 130.
bool IsOrange(const Rgb& c) { return c.r > 225 && c.g > 70 && c.g < 130 && c.b < 40; }
// Near black; the background's blue of 96 is kept out by b < 30.
bool IsShadow(const Rgb& c) { return c.r < 20 && c.g < 20 && c.b < 30; }
// Any pixel unlike the background (r 0, b 96) counts: more red than 60, or blue above 140 or below
// 60.
bool IsText(const Rgb& c) { return c.r > 60 || c.b > 140 || c.b < 60; }

class UITextGLTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // TearDown sets the loader back to nullptr after removing every font.
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
    }
    void TearDown() override {
        UIFontManager::Instance().RemoveAll();
        SgImageLoader::SetCurrent(nullptr);
        EngineTest::TearDown();
    }
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UITextGLTest, ATaggedStringAndAnIconLandOnTheScaledScreen) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    const fe::FrontEndFonts faces;
    const fe::UIAtlas atlas(faces.bold);
    // The file set carries the generated fonts, the font list and the atlas; the check layout is
    // added to it under its recipe file name before everything is written into the temporary
    // folder.
    fe::FileSet files = fe::BuildFrontEndData(faces);
    const std::string layoutXml = fe::WriteLayoutXml(CheckLayout(atlas));
    files["ui/textcheck.uix"] = std::vector<std::uint8_t>(layoutXml.begin(), layoutXml.end());
    halvorn::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(fe::WriteFileSet(dir.Path().string(), files, &error)) << error;
    // Pictures are kept once the test has left the installation folder.
    std::vector<std::pair<std::string, halvorn::test::SurfacePicture>> pictures;
    {
        // From here to the end of the block the working directory is the temporary folder; the
        // region saved on the next lines is put back before leaving it.
        halvorn::test::ScopedWorkingDir inFolder(dir.Path());
        TGArchiveManager::Instance().MountArchives();
        const std::string region = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder("USA");
        // The written font list has to give four fonts before anything is drawn.
        ASSERT_EQ(UILoadFontList().fonts, 4u);

        // The expected icon colours come from the atlas pixels, not from the drawn frame.
        const Rgb pip = AtlasCentre(atlas, "Pip");
        const Rgb online = AtlasCentre(atlas, "OnlineIcon");
        const struct { int width, height; } sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
        for (const auto& size : sizes) {
            SCOPED_TRACE(size.width);
            platform::d3d8::SelectBackend(nullptr);
            platform::UniqueWindow window = platform::CreateWindow("Halvorn", size.width, size.height, true);
            ASSERT_NE(window, nullptr);
            SgDX8Renderer::CreateResult made =
                SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()});
            ASSERT_TRUE(made) << made.failure;
            SgPointer<SgDX8Renderer> renderer = made.renderer;
            SgPointer<SgCamera> camera(new SgCamera);
            camera->SetRenderer(renderer.Get());
            camera->SetFrustum(SgViewFrustum{-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 1000.0f});
            {
                TGScene scene;
                // Scoped in its own block so the scene goes away before the font textures are
                // released and the renderer is let go.
                ASSERT_TRUE(scene.LoadLayout("UI/TextCheck.uix", false));
                auto* message = dynamic_cast<UIString*>(scene.FindControl("Message"));
                ASSERT_NE(message, nullptr);
                message->SetText(kText);
                // 1.0 at 640, 1.25 at 800 and 1.6 at 1024.
                const float scale = static_cast<float>(size.width) / 640.0f;
                UIFontManager::Instance().SetScale(scale);
                // Taken after SetScale, so the measurements below use the font copy for this
                // scale.
                const UIFont* font = UIFontManager::Instance().GetFont(0, false);
                ASSERT_NE(font, nullptr);

                renderer->SetBackgroundColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f);
                camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
                camera->BeginFrame();
                BeginUIFrame(camera.Get());
                TGScene::SetUIScaling(true);
                scene.Draw();
                camera->EndFrame();
                renderer->SetRenderState(nullptr, nullptr);
                halvorn::test::SurfacePicture picture;
                ASSERT_TRUE(picture.Read(renderer->GetBackBuffer().color, static_cast<std::uint32_t>(size.width),
                                         static_cast<std::uint32_t>(size.height)));
                // Copied into the list before DisplayFrame, so each back-buffer picture is kept as
                // drawn.
                pictures.emplace_back("text-" + std::to_string(size.width), picture);
                renderer->DisplayFrame();

                // The text's box starts at its layout place times the scale (once, not squared).
                const int left = static_cast<int>(kTextX * scale);
                const int top = static_cast<int>(kTextY * scale);
                const int line = font->GetHeight() + font->GetLineSpacing();
                const int scoreWidth = font->MeasureLine(u"Score ");
                // The upper-left region that holds the string and keeps clear of the ICON: 420 x
                // 160 at 640 x 480.
                const Found text = FindColor(picture, 0, 0, size.width / 2 + 100, size.height / 3, IsText);
                ASSERT_GT(text.count, 0);
                EXPECT_GE(text.minX, left);
                EXPECT_LE(text.minX, left + 4);
                EXPECT_GE(text.minY, top);
                // The first text pixel may sit up to half a line below the top, room for a glyph's
                // blank rows above its ink.
                EXPECT_LE(text.minY, top + line / 2);
                // "Score" in white, "42" in the tag's orange beside it, never the other way round.
                EXPECT_GT(FindColor(picture, left, top, left + scoreWidth, top + line, IsWhite).count, 20);
                EXPECT_EQ(FindColor(picture, left, top, left + scoreWidth, top + line, IsOrange).count, 0);
                // "42" begins after the measured "Score " plus one character spacing.
                const int fortyTwo = left + scoreWidth + font->GetCharSpacing();
                const int fortyTwoWidth = font->MeasureLine(u"42");
                EXPECT_GT(FindColor(picture, fortyTwo, top, fortyTwo + fortyTwoWidth, top + line, IsOrange).count, 10);
                // The shadow: black pixels two to the right and below the white of "Score".
                const Found white = FindColor(picture, left, top, left + scoreWidth, top + line, IsWhite);
                // Four extra pixels to the right and below take in the shadow cast by offset 2.
                const Found shadow = FindColor(picture, left, top, left + scoreWidth + 4, top + line + 4, IsShadow);
                EXPECT_GT(shadow.count, 10);
                // Two pixels, give or take the one an anti-aliased edge moves across the thresholds.
                EXPECT_NEAR(shadow.minX - white.minX, 2, 1);
                EXPECT_NEAR(shadow.minY - white.minY, 2, 1);
                // The inline icon sits after "Score 42 " on the font's middle, at its own size.
                const UIIconDesc* pipIcon = scene.FindIcon("Pip");
                ASSERT_NE(pipIcon, nullptr);
                // MeasureLine leaves the colour tags out of the width, so the prefix is measured
                // with its tags; one spacing follows it.
                const int pipX = left + font->MeasureLine(u"Score <c=FF6000FF>42</c> ") + font->GetCharSpacing();
                // Centred on the font's height: with an icon shorter than the font, it starts half
                // the difference below the top.
                const int pipY = top + (font->GetHeight() - pipIcon->GetHeight()) / 2;
                EXPECT_TRUE(picture.IsNear(static_cast<std::uint32_t>(pipX + pipIcon->GetWidth() / 2),
                                           static_cast<std::uint32_t>(pipY + pipIcon->GetHeight() / 2), pip, 12));
                // The ICON at its scaled place, the background just outside it.
                const fe::AtlasIcon* badge = atlas.Find("OnlineIcon");
                // Centre of the badge, scaled once: at 800 it lands at (500 + width / 2) * 1.25.
                const auto bx = static_cast<std::uint32_t>((kIconX + badge->width / 2.0f) * scale);
                const auto by = static_cast<std::uint32_t>((kIconY + badge->height / 2.0f) * scale);
                // Filtered between texels when scaled, so near rather than equal.
                EXPECT_TRUE(picture.IsNear(bx, by, online, 40));
                // Three pixels left of the scaled left edge, still background.
                EXPECT_TRUE(picture.IsNear(static_cast<std::uint32_t>(kIconX * scale) - 3, by, kBackground, 8));
                scene.DestroyAll();
            }
            // Font textures, UI draw state and the camera's renderer are let go in this order
            // before the window and renderer leave scope with the loop iteration.
            UIFontManager::Instance().ReleaseTextures(false);
            UIDraw::Reset();
            camera->SetRenderer(nullptr);
        }
        // The saved region is put back and the archives are shut down before the working directory
        // returns.
        TGPlatform::Instance().SetRegionFolder(region.c_str());
        TGArchiveManager::Instance().Shutdown();
    }
    for (const auto& [name, picture] : pictures) {
        // Saved only after the working directory is restored; each name carries the width, as in
        // "text-800".
        EXPECT_TRUE(picture.SavePng(name));
    }
}

}  // namespace

}  // namespace ui_text_gl_test
