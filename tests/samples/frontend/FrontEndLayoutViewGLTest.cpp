// The generated layouts as the game shows them: every layout loaded as a plain scene with the
// toolkit's own controls, its list boxes given a few entries, drawn on the OpenGL backend at
// 640 x 480, 800 x 600 and 1024 x 768 and kept as <build>/screenshots/layout-<Name>-<width>.png.
// On the title layout at 1024 x 768 a scripted pointer and the navigation codes pick menu entries
// where they are drawn.

#include <gtest/gtest.h>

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
#include "samples/frontend/FrontEndLayouts.h"
#include "samples/frontend/UIAtlas.h"
#include "tests/support/EngineTest.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UIDraw.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"
#include "ui/UIListBox.h"

namespace front_end_layout_view_gl_test {

namespace {

namespace fe = halvorn::samples::frontend;
using halvorn::test::SurfacePicture;

// Names a list without entries of its own is given, so that its rows show.
constexpr const char16_t* kSampleEntries[] = {u"Kestrel", u"Marlow", u"Juniper", u"Ostrava", u"Tamsin"};

struct Screen {
    int width, height;
};
constexpr Screen kScreens[] = {{640, 480}, {800, 600}, {1024, 768}};

// One window and renderer of a screen size, drawing scenes as the screens do: the fonts at the
// screen's scale and the layout scaled to the screen.
class Display {
public:
    explicit Display(const Screen& screen) : screen_(screen) {
        platform::d3d8::SelectBackend(nullptr);
        window_ = platform::CreateWindow("Halvorn", screen.width, screen.height, true);
        if (window_ == nullptr) {
            return;
        }
        SgDX8Renderer::CreateResult made =
            SgDX8Renderer::Create({.deviceWindow = window_.get(), .focusWindow = window_.get()});
        if (!made) {
            return;
        }
        renderer_ = made.renderer;
        camera_ = new SgCamera;
        camera_->SetRenderer(renderer_.Get());
    }
    ~Display() {
        UIFontManager::Instance().ReleaseTextures(false);
        UIDraw::Reset();
        if (camera_ != nullptr) {
            camera_->SetRenderer(nullptr);
        }
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool IsOpen() const { return renderer_ != nullptr; }
    float Scale() const { return static_cast<float>(screen_.width) / 640.0f; }

    // Draws the scene and reads the screen back.
    bool Draw(TGScene& scene, SurfacePicture& picture) {
        UIFontManager::Instance().SetScale(Scale());
        renderer_->SetBackgroundColor(0.0f, 0.0f, 0.0f);
        camera_->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        camera_->BeginFrame();
        BeginUIFrame(camera_.Get());
        TGScene::SetUIScaling(true);
        scene.Draw();
        camera_->EndFrame();
        renderer_->SetRenderState(nullptr, nullptr);
        const bool read = picture.Read(renderer_->GetBackBuffer().color, static_cast<std::uint32_t>(screen_.width),
                                       static_cast<std::uint32_t>(screen_.height));
        renderer_->DisplayFrame();
        return read;
    }

    // Starts a frame's UI state without drawing, for pointer lookups between frames.
    void BeginFrame() { BeginUIFrame(camera_.Get()); }

private:
    Screen screen_;
    platform::UniqueWindow window_;
    SgPointer<SgDX8Renderer> renderer_;
    SgPointer<SgCamera> camera_;
};

void FillEmptyLists(TGScene& scene) {
    for (UIControl* control : scene.GetControls()) {
        auto* list = dynamic_cast<UIListBox*>(control);
        if (list == nullptr || list->GetEntryCount() > 0) {
            continue;
        }
        for (const char16_t* name : kSampleEntries) {
            const std::u16string label(name);
            list->AddEntry(std::string(label.begin(), label.end()), label);
        }
        list->SelectByIndex(0, false);
    }
}

class FrontEndLayoutViewGLTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (halvorn::test::kSanitized) {
            GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
        }
        files_ = fe::BuildFrontEndData(faces_);
        std::string error;
        ASSERT_TRUE(fe::WriteFileSet(dir_.Path().string(), files_, &error)) << error;
    }
    void TearDown() override {
        UIFontManager::Instance().RemoveAll();
        EngineTest::TearDown();
    }

    // Runs `body` inside the installation folder with the fonts loaded; pictures it keeps are
    // saved once the folder is left.
    template <class Body>
    void InInstallation(Body body) {
        std::vector<std::pair<std::string, SurfacePicture>> pictures;
        {
            halvorn::test::ScopedWorkingDir inFolder(dir_.Path());
            TGArchiveManager::Instance().MountArchives();
            halvorn::test::ScopedCurrentImageLoader loader(new SgStandardImageLoader);
            const std::string region = TGPlatform::Instance().GetRegionFolder();
            TGPlatform::Instance().SetRegionFolder("USA");
            ASSERT_EQ(UILoadFontList().fonts, 4u);
            body(pictures);
            UIFontManager::Instance().RemoveAll();
            TGPlatform::Instance().SetRegionFolder(region.c_str());
            TGArchiveManager::Instance().Shutdown();
        }
        for (const auto& [name, picture] : pictures) {
            EXPECT_TRUE(picture.SavePng(name));
        }
    }

    halvorn::test::ScopedUIState ui_;
    const fe::FrontEndFonts faces_{};
    fe::FileSet files_;
    halvorn::test::TempDir dir_;
};

TEST_F(FrontEndLayoutViewGLTest, EveryLayoutIsDrawnAtThreeSizes) {
    const fe::UIAtlas atlas(faces_.bold);
    const std::vector<fe::LayoutRecipe> layouts = fe::BuildFrontEndLayouts(atlas);
    InInstallation([&](std::vector<std::pair<std::string, SurfacePicture>>& pictures) {
        for (const Screen& screen : kScreens) {
            SCOPED_TRACE(screen.width);
            Display display(screen);
            ASSERT_TRUE(display.IsOpen());
            for (const fe::LayoutRecipe& layout : layouts) {
                SCOPED_TRACE(layout.name);
                TGScene scene;
                ASSERT_TRUE(scene.LoadLayout(("UI/" + layout.name + ".uix").c_str(), false));
                EXPECT_EQ(scene.GetLoadReport().skippedControls, 0u);
                FillEmptyLists(scene);
                SurfacePicture picture;
                ASSERT_TRUE(display.Draw(scene, picture));
                pictures.emplace_back("layout-" + layout.name + "-" + std::to_string(screen.width), picture);
                scene.DestroyAll();
            }
        }
    });
}

// What a click on an entry reports.
struct Clicked {
    std::vector<std::string>* log;
    std::string name;
};

void LogClick(TGScene*, void* clicked) {
    auto* c = static_cast<Clicked*>(clicked);
    c->log->push_back(c->name);
}

// Pixels of the highlighted entry's white text inside a screen rectangle.
int WhitePixels(const SurfacePicture& picture, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = std::max(top, 0); y < bottom; ++y) {
        for (int x = std::max(left, 0); x < right; ++x) {
            const halvorn::test::Rgb c = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            count += c.r > 245 && c.g > 245 && c.b > 245 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(FrontEndLayoutViewGLTest, ThePointerAndNavigationPickTitleMenuEntriesWhereTheyAreDrawn) {
    InInstallation([&](std::vector<std::pair<std::string, SurfacePicture>>& pictures) {
        Display display({1024, 768});
        ASSERT_TRUE(display.IsOpen());
        TGScene scene;
        ASSERT_TRUE(scene.LoadLayout("UI/TitleScreen.uix", false));
        auto* menu = dynamic_cast<UIListBox*>(scene.FindControl("MainMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->GetEntryCount(), 5);
        ASSERT_GE(menu->GetShownCount(), 5) << "every entry shows";
        std::vector<std::string> clicks;
        std::vector<Clicked> records;
        records.reserve(5);
        for (int i = 0; i < 5; ++i) {
            records.push_back({&clicks, menu->GetEntry(i)->GetName()});
            menu->SetEntryValues(records.back().name, &LogClick, nullptr, &records.back());
        }
        const float scale = display.Scale();
        SurfacePicture picture;
        ASSERT_TRUE(display.Draw(scene, picture));

        // The screen base's pointer handling: the layout scale pushed, the control under the pointer
        // found, focused, pressed (phase 2) and let go on it (phase 4).
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const UIButton* entry = menu->GetEntry(i);
            const float x = (static_cast<float>(entry->GetX()) + static_cast<float>(entry->GetWidth()) / 2) * scale;
            const float y = (static_cast<float>(entry->GetY()) + static_cast<float>(entry->GetHeight()) / 2) * scale;
            display.BeginFrame();
            TGScene::SetUIScaling(true);
            scene.PushLayoutScale();
            UIControl* under = scene.FindControlAt(x, y, UIControl::TYPE_NAVIGABLE);
            ASSERT_EQ(under, entry);
            auto* button = static_cast<UIButton*>(under);
            scene.SetFocus(button, true);
            EXPECT_TRUE(button->HandleMouse(x, y, 2, 0));
            EXPECT_EQ(button->GetState(), UIButton::STATE_PRESSED);
            EXPECT_TRUE(button->HandleMouse(x, y, 4, 0));
            // Just below the entry, in the gap before the next one, there is nothing.
            const float gap = (static_cast<float>(entry->GetBottom()) + 3.0f) * scale;
            EXPECT_EQ(scene.FindControlAt(x, gap, UIControl::TYPE_NAVIGABLE), nullptr);
            scene.PopLayoutScale();
            ASSERT_EQ(clicks.size(), static_cast<std::size_t>(i + 1));
            EXPECT_EQ(clicks.back(), entry->GetName());
            EXPECT_EQ(menu->GetSelectedIndex(), i);

            // The highlighted entry's white text is drawn inside its own scaled rectangle only.
            ASSERT_TRUE(display.Draw(scene, picture));
            for (int j = 0; j < 5; ++j) {
                const UIButton* other = menu->GetEntry(j);
                const int white = WhitePixels(
                    picture, static_cast<int>(other->GetX() * scale), static_cast<int>(other->GetY() * scale),
                    static_cast<int>(other->GetRight() * scale), static_cast<int>(other->GetBottom() * scale));
                if (j == i) {
                    EXPECT_GT(white, 40) << "the selected entry shows white";
                } else {
                    EXPECT_EQ(white, 0) << "entry " << j << " is not highlighted";
                }
            }
            if (i == 2) {
                pictures.emplace_back("title-pointer-1024", picture);
            }
        }

        // The navigation codes: 1 down, 0 up (wrapping at the ends), 2 and 3 lead nowhere in a
        // column, 10 activates the focused entry.
        menu->SelectByIndex(0, false);
        scene.SetFocus(menu->GetEntry(0), true);
        const struct {
            std::int32_t code;
            bool released;
            std::int32_t selected;
        } steps[] = {{1, false, 1}, {1, false, 2}, {0, false, 1}, {0, false, 0}, {0, false, 4},
                     {1, false, 0}, {2, false, 0}, {3, false, 0}, {1, true, 0},  {1, false, 1}};
        for (const auto& s : steps) {
            scene.HandleNavigation(s.code, s.released, 0, 0);
            EXPECT_EQ(scene.GetFocus(), menu->GetEntry(s.selected)) << s.code;
            EXPECT_EQ(menu->GetSelectedIndex(), s.selected) << s.code;
        }
        clicks.clear();
        EXPECT_TRUE(scene.HandleNavigation(UIFocusControl::INPUT_ACTIVATE, false, 0, 1));
        EXPECT_EQ(menu->GetEntry(1)->GetState(), UIButton::STATE_PRESSED);
        EXPECT_TRUE(scene.HandleNavigation(UIFocusControl::INPUT_ACTIVATE, true, 0, 1));
        EXPECT_EQ(menu->GetEntry(1)->GetState(), UIButton::STATE_HIGHLIGHTED);
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0], "Training");
        scene.DestroyAll();
    });
}

}  // namespace

}  // namespace front_end_layout_view_gl_test
