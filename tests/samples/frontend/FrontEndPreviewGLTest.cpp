// A look at the generated layouts before their control classes exist: stand-ins draw each icon and
// button picture from the atlas at its place and each text as a bar as long as its English text,
// through the UI draw stack on the OpenGL backend. The pictures are kept as
// <build>/screenshots/frontend-preview-<layout>[-<width>].png; a few pixels are checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/data/TGDataReader.h"
#include "framework/resources/TGArchiveManager.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/frontend/FrontEndStrings.h"
#include "samples/frontend/UIAtlas.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIFocusControl.h"

namespace front_end_preview_gl_test {

namespace {

using halvorn::samples::frontend::UIAtlas;

// What every stand-in shares: the atlas (for icon rectangles) and the English texts by key.
struct PreviewData {
    const UIAtlas* atlas = nullptr;
    // Text key to the number of chars (bytes) in its English text; a key missing here yields a bar
    // of length zero.
    std::map<std::string, std::size_t> textLengths;
};
PreviewData preview;

// An absent element or a null value gives an empty string, so callers never hold a null pointer.
std::string ReadText(TGDataReader& reader, const char* name) {
    const char* value = nullptr;
    return reader.ReadString(name, value) && value != nullptr ? value : "";
}

// An "outer" colour element of the layout form: Type, then the colour.
void ReadLayoutColor(TGDataReader& reader, const char* name, float (&color)[4]) {
    // When the element is absent, `color` is left as it was, so the controls' white default stays.
    if (reader.EnterElement(name)) {
        std::int32_t type = 0;
        reader.ReadInt("Type", type);
        ReadColorElement(reader, "Color", color);
        reader.LeaveElement();
    }
}

// One atlas picture (or a plain bar) drawn through the UI draw stack.
class Picture {
public:
    void Set(TGScene& scene, const std::string& icon) {
        // A name not in the atlas, or an atlas texture that does not load, takes the untextured
        // path below.
        const halvorn::samples::frontend::AtlasIcon* rect = preview.atlas->Find(icon);
        SgSourceTexture* texture = rect != nullptr ? scene.LoadTexture(UIAtlas::kTextureName) : nullptr;
        if (texture == nullptr) {
            quad_ = UIDrawModule::CreateScreenQuad(nullptr);
            return;
        }
        // Turns the atlas pixel rectangle into 0..1 texture coordinates; e.g. x 64 and width 32 in
        // an atlas of side 256 give u0 0.25 and u1 0.375.
        const float s = 1.0f / static_cast<float>(UIAtlas::kSize);
        const float u0 = rect->x * s, v0 = rect->y * s;
        const float u1 = (rect->x + rect->width) * s, v1 = (rect->y + rect->height) * s;
        // The first two corners take the rectangle's far row v1 and the last two its near row v0.
        const SgTexCoord uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
        quad_ = UIDrawModule::CreateScreenQuad(texture, uv);
    }
    // Draws nothing until Set has made a quad.
    void Draw(float x, float y, float w, float h, const SgRGBA& color) {
        if (quad_ != nullptr) {
            UIDraw::DrawQuad(*quad_, x, y, w, h, color);
        }
    }

private:
    SgPointer<SgScreenPolygon> quad_;
};

class PreviewIcon : public UIControl {
public:
    static UIControl* Make() { return new PreviewIcon; }
    void Load(TGDataReader& reader) override {
        UIControl::Load(reader);
        const std::string icon = ReadText(reader, "IconName");
        ReadLayoutColor(reader, "Color", color_);
        // The owning scene loads the atlas texture, so this runs only for a control that has an
        // owner.
        picture_.Set(*GetOwner(), icon);
    }
    void Draw() override {
        picture_.Draw(static_cast<float>(GetX()), static_cast<float>(GetY()), static_cast<float>(GetWidth()),
                      static_cast<float>(GetHeight()), SgRGBA(color_[0], color_[1], color_[2], color_[3]));
    }

private:
    // Opaque white, kept when the layout has no Color, so the picture shows untinted.
    float color_[4] = {1, 1, 1, 1};
    Picture picture_;
};

// A text shown as a bar of its colour: about 8 pixels a character in the body font.
class PreviewString : public UIControl {
public:
    static UIControl* Make() { return new PreviewString; }
    void Load(TGDataReader& reader) override {
        UIControl::Load(reader);
        const std::string key = ReadText(reader, "StringText");
        ReadLayoutColor(reader, "TextColor", color_);
        // Justification stays 0 (left) when the layout gives none.
        reader.ReadInt("Justification", justification_);
        const auto length = preview.textLengths.find(key);
        // A key not in the English texts gives zero characters, and Draw then draws no bar.
        characters_ = length != preview.textLengths.end() ? length->second : 0;
        // The bar is an untextured quad tinted with the text colour at draw time.
        bar_.Set(*GetOwner(), "");
    }
    void Draw() override {
        // Fonts 2 and 3 take 12 pixels a character and 18-pixel lines, font 1 takes 6.5 and 10,
        // any other font 8 and 12.
        const float perCharacter = GetFont() == 2 || GetFont() == 3 ? 12.0f : GetFont() == 1 ? 6.5f : 8.0f;
        const float lineHeight = GetFont() == 2 || GetFont() == 3 ? 18.0f : GetFont() == 1 ? 10.0f : 12.0f;
        const float width = static_cast<float>(GetWidth());
        // The text's whole length laid end to end, cut into lines no wider than the control; e.g.
        // 20 characters in font 0 make 160 pixels, which on a 100-wide control gives a 100 line
        // and a 60 line.
        float remaining = static_cast<float>(characters_) * perCharacter;
        float y = static_cast<float>(GetY()) + 3;
        // A line is drawn only while it fits within the control's height (at least 20) plus one
        // pixel, starting 3 below the top; with height 20 and font 0 the first line ends at Y+15
        // and fits, the next would end at Y+33 and does not, so the rest of the text is dropped.
        while (remaining > 0 && y + lineHeight <= static_cast<float>(GetY() + std::max(GetHeight(), 20)) + 1) {
            const float line = std::min(remaining, width);
            // 1 centres the line, 2 puts it at the right edge, any other value at the left.
            const float x = justification_ == 1   ? GetX() + (width - line) / 2
                            : justification_ == 2 ? GetX() + width - line
                                                  : static_cast<float>(GetX());
            // The layout colour's alpha is replaced by a fixed 0.55.
            bar_.Draw(x, y, line, lineHeight, SgRGBA(color_[0], color_[1], color_[2], 0.55f));
            remaining -= line;
            // 6 pixels of space between lines.
            y += lineHeight + 6;
        }
    }

private:
    float color_[4] = {1, 1, 1, 1};
    std::int32_t justification_ = 0;
    std::size_t characters_ = 0;
    Picture bar_;
};

// A button drawn in its enabled state with its label as a bar.
class PreviewButton : public UIFocusControl {
public:
    static UIControl* Make() { return new PreviewButton; }
    void Load(TGDataReader& reader) override {
        UIFocusControl::Load(reader);
        const std::string key = ReadText(reader, "ButtonText");
        const auto length = preview.textLengths.find(key);
        characters_ = length != preview.textLengths.end() ? length->second : 0;
        // The button's picture is its enabled icon only; other state icons are not read.
        picture_.Set(*GetOwner(), ReadText(reader, "EnabledIcon"));
        label_.Set(*GetOwner(), "");
    }
    void Draw() override {
        picture_.Draw(static_cast<float>(GetX()), static_cast<float>(GetY()), static_cast<float>(GetWidth()),
                      static_cast<float>(GetHeight()), SgRGBA(1, 1, 1, 1));
        // 8 pixels a character, capped 16 short of the width so at least 8 stay free on each side;
        // on a 120-wide button 10 characters make an 80 bar and 20 characters a 104 bar.
        const float line = std::min(static_cast<float>(characters_) * 8.0f, static_cast<float>(GetWidth() - 16));
        // Centred across the button, 10 pixels below its top, 12 high.
        label_.Draw(GetX() + (GetWidth() - line) / 2, GetY() + 10.0f, line, 12.0f, SgRGBA(1, 1, 1, 0.7f));
    }

private:
    std::size_t characters_ = 0;
    Picture picture_;
    Picture label_;
};

// A list box's entries, one below the other, each as its label's bar.
class PreviewList : public UIFocusControl {
public:
    static UIControl* Make() { return new PreviewList; }
    void Load(TGDataReader& reader) override {
        UIFocusControl::Load(reader);
        // 20 is the value before the read.
        float separation = 20;
        reader.ReadFloat("Separation", separation);
        separation_ = separation;
        if (reader.EnterElement("ListEntries")) {
            // Each entry's Name is read and dropped; an unknown Label records 0, so that entry
            // still takes a row but shows no bar.
            while (reader.EnterElement("ListEntry")) {
                ReadText(reader, "Name");
                const auto length = preview.textLengths.find(ReadText(reader, "Label"));
                labels_.push_back(length != preview.textLengths.end() ? length->second : 0);
                reader.LeaveElement();
            }
            reader.LeaveElement();
        }
        bar_.Set(*GetOwner(), "");
        // The highlight picture is drawn only behind the first entry.
        glow_.Set(*GetOwner(), "MenuHighlighted");
    }
    void Draw() override {
        float y = static_cast<float>(GetY());
        // Rows are 36 high plus the separation; with separation 20 the entries start at Y, Y+56
        // and Y+112, each label bar 18 high at 9 below its row's top and 12 pixels a character,
        // capped at the width.
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            if (i == 0) {
                glow_.Draw(static_cast<float>(GetX()), y, static_cast<float>(GetWidth()), 36, SgRGBA(1, 1, 1, 1));
            }
            const float line = std::min(static_cast<float>(labels_[i]) * 12.0f, static_cast<float>(GetWidth()));
            bar_.Draw(GetX() + (GetWidth() - line) / 2, y + 9, line, 18, SgRGBA(0.9f, 0.95f, 1, 0.7f));
            y += 36 + separation_;
        }
    }

private:
    std::vector<std::size_t> labels_;
    float separation_ = 20;
    Picture bar_;
    Picture glow_;
};

class FrontEndPreviewGLTest : public halvorn::test::EngineTest {
protected:
    halvorn::test::ScopedUIState ui_;
    halvorn::test::ScopedControlClass icons_{"ICON", &PreviewIcon::Make};
    halvorn::test::ScopedControlClass strings_{"STRING", &PreviewString::Make};
    halvorn::test::ScopedControlClass buttons_{"BUTTON", &PreviewButton::Make};
    halvorn::test::ScopedControlClass lists_{"LISTBOX", &PreviewList::Make};
};

TEST_F(FrontEndPreviewGLTest, LayoutsShowTheirPicturesAndTextsWhereTheLookPutsThem) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    const halvorn::samples::frontend::FrontEndFonts fonts;
    // The atlas, built from the bold font, lives until this body ends, which is why `preview` is
    // emptied on the way out.
    const UIAtlas atlas(fonts.bold);
    preview.atlas = &atlas;
    // The lengths are byte counts of the English texts.
    for (const auto& [key, text] : halvorn::samples::frontend::FrontEndTexts()) {
        preview.textLengths[key] = text.size();
    }
    halvorn::test::TempDir dir;
    std::string error;
    // Writes the generated data files into the temporary folder; on failure the writer's message
    // is shown.
    ASSERT_TRUE(halvorn::samples::frontend::WriteFileSet(dir.Path().string(),
                                                         halvorn::samples::frontend::BuildFrontEndData(fonts), &error))
        << error;
    // The pictures are kept once the working folder is the build's again.
    std::vector<std::pair<std::string, halvorn::test::SurfacePicture>> pictures;
    {
        // Archives are mounted and UI/<layout>.uix is opened relative to the temporary folder
        // while this guard lives.
        halvorn::test::ScopedWorkingDir inFolder(dir.Path());
        TGArchiveManager::Instance().MountArchives();
        // The loader guard ends inside the test, before EngineTest counts the live objects.
        halvorn::test::ScopedCurrentImageLoader loader(new SgStandardImageLoader);

        const struct {
            const char* layout;
            int width, height;
        } shots[] = {{"TitleScreen", 640, 480}, {"TitleScreen", 1024, 768}, {"Options", 640, 480},
                     {"Lobby", 640, 480},       {"Authenticate", 640, 480}, {"MessageDialog", 640, 480},
                     {"SelectCraft", 640, 480}, {"HUD", 800, 600}};
        // Each shot gets its own window and renderer; TitleScreen is taken at two sizes.
        for (const auto& shot : shots) {
            SCOPED_TRACE(shot.layout);
            platform::d3d8::SelectBackend(nullptr);
            platform::UniqueWindow window = platform::CreateWindow("Halvorn", shot.width, shot.height, true);
            ASSERT_NE(window, nullptr);
            SgDX8Renderer::CreateResult made =
                SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()});
            ASSERT_TRUE(made) << made.failure;
            SgPointer<SgDX8Renderer> renderer = made.renderer;
            {
                // The scene lives in an inner block, so it and its controls go before `renderer`
                // is released.
                TGScene scene;
                ASSERT_TRUE(scene.LoadLayout((std::string("UI/") + shot.layout + ".uix").c_str(), false));
                SgPointer<SgCamera> camera(new SgCamera);
                camera->SetRenderer(renderer.Get());
                // A black clear, so the corner check below can tell that the backdrop stays dark.
                renderer->SetBackgroundColor(0.0f, 0.0f, 0.0f);
                camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
                camera->BeginFrame();
                BeginUIFrame(camera.Get());
                // With UI scaling on, wider shots draw the layout scaled; `scale` below maps
                // 640-wide positions to the shot, e.g. 1.6 at 1024.
                TGScene::SetUIScaling(true);
                scene.Draw();
                camera->EndFrame();
                renderer->SetRenderState(nullptr, nullptr);
                halvorn::test::SurfacePicture picture;
                ASSERT_TRUE(picture.Read(renderer->GetBackBuffer().color, static_cast<std::uint32_t>(shot.width),
                                         static_cast<std::uint32_t>(shot.height)));
                // 640-wide shots have no suffix, others take their width, e.g.
                // frontend-preview-HUD-800.
                const std::string suffix = shot.width == 640 ? "" : "-" + std::to_string(shot.width);
                pictures.emplace_back(std::string("frontend-preview-") + shot.layout + suffix, picture);
                const float scale = static_cast<float>(shot.width) / 640.0f;
                if (std::string(shot.layout) == "Options") {
                    // The OK button (bottom right) shows the enabled button's blue, the backdrop is dark.
                    const halvorn::test::Rgb ok =
                        picture.At(static_cast<std::uint32_t>(560 * scale), static_cast<std::uint32_t>(440 * scale));
                    // Blue must exceed red by more than 20.
                    EXPECT_GT(ok.b, ok.r + 20);
                    const halvorn::test::Rgb corner = picture.At(4, 4);
                    // The three channels of the top-left corner add up to under 150.
                    EXPECT_LT(corner.r + corner.g + corner.b, 150);
                }
                // Controls are destroyed, the UI draw state is reset and the camera is detached
                // before the renderer is released.
                scene.DestroyAll();
                UIDraw::Reset();
                camera->SetRenderer(nullptr);
            }
        }
        // The archives are shut down while the temporary folder is still the working folder.
        TGArchiveManager::Instance().Shutdown();
    }
    // Saved only after the working folder is the build's again, so the PNGs land there.
    for (const auto& [name, picture] : pictures) {
        EXPECT_TRUE(picture.SavePng(name));
    }
    // Empties the shared data so no other test sees a pointer to this test's atlas or these
    // lengths.
    preview = PreviewData{};
}

}  // namespace

}  // namespace front_end_preview_gl_test
