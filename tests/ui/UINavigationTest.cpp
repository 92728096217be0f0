// Focus navigation over a text entry, a slider and a button: the codes 0-3 move the focus along
// the tab neighbours unless the focused control takes them (the slider takes left and right), and
// 10 activates the focused control (the entry submits, the button clicks).

#include <gtest/gtest.h>

#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UISliderBar.h"
#include "ui/UISprite.h"
#include "ui/UITextEntry.h"

namespace ui_navigation_test {

namespace {

void Count(TGScene*, void* count) { ++*static_cast<int*>(count); }

UISprite* Sprite(SgTexture* texture, std::int32_t width, std::int32_t height) {
    auto* sprite = new UISprite;
    sprite->SetImage(texture, 0, 0, width, height);
    sprite->SetSize(width, height);
    return sprite;
}

class UINavigationTest : public halvorn::test::EngineTest {
protected:
    halvorn::test::ScopedUIState ui_;
};

TEST_F(UINavigationTest, CodesMoveTheFocusOrGoToTheFocusedControl) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(64, 64, SgPixelLayout::RGBA32, 1);
    SgPointer<SgSourceTexture> texture =
        SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
    TGScene scene;
    UITextEntry entry;
    UISliderBar slider;
    UIButton button;
    halvorn::test::ScopedSceneClear clear(scene);
    slider.SetIcons(Sprite(texture.Get(), 60, 10), Sprite(texture.Get(), 4, 8), true);
    slider.SetTrack(0, 50, 1);
    int submits = 0, changes = 0, clicks = 0;
    entry.SetSubmitCallback(&Count, &submits);
    slider.SetCallback(&Count, &changes);
    button.SetClickCallback(&Count, &clicks);
    scene.AddControl("Entry", &entry, false);
    scene.AddControl("Slider", &slider, false);
    scene.AddControl("Button", &button, false);
    entry.SetTabNeighbour(UIFocusControl::DOWN, &slider);
    slider.SetTabNeighbour(UIFocusControl::UP, &entry);
    slider.SetTabNeighbour(UIFocusControl::DOWN, &button);
    button.SetTabNeighbour(UIFocusControl::UP, &slider);
    button.SetTabNeighbour(UIFocusControl::RIGHT, &entry);
    ASSERT_EQ(scene.GetFocus(), &entry);

    const struct {
        std::int32_t code;
        bool released;
        std::int32_t b;
        bool answer;
        UIFocusControl* focus;
        std::int32_t value;
        int submits, changes, clicks;
    } steps[] = {
        {10, false, 1, true, &entry, 50, 1, 0, 0},    // the entry submits on a press with b
        {10, true, 1, true, &entry, 50, 1, 0, 0},     // and takes the release
        {2, false, 0, false, &entry, 50, 1, 0, 0},    // no left neighbour: nothing
        {1, false, 0, true, &slider, 50, 1, 0, 0},    // down
        {3, false, 0, true, &slider, 60, 1, 1, 0},    // the slider takes right
        {2, false, 0, true, &slider, 50, 1, 2, 0},    // and left
        {2, true, 0, false, &slider, 50, 1, 2, 0},    // not their releases
        {10, false, 1, false, &slider, 50, 1, 2, 0},  // nor activation
        {1, false, 0, true, &button, 50, 1, 2, 0},    // down
        {10, false, 1, true, &button, 50, 1, 2, 1},   // the button clicks
        {10, true, 1, true, &button, 50, 1, 2, 1},   {3, false, 0, true, &entry, 50, 1, 2, 1},  // right from the button
        {1, false, 0, true, &slider, 50, 1, 2, 1},   {0, false, 0, true, &entry, 50, 1, 2, 1},  // up
        {0, false, 0, false, &entry, 50, 1, 2, 1},                                              // nothing above
    };
    int index = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(index++);
        EXPECT_EQ(scene.HandleNavigation(s.code, s.released, 0, s.b), s.answer);
        EXPECT_EQ(scene.GetFocus(), s.focus);
        EXPECT_EQ(slider.GetValue(), s.value);
        EXPECT_EQ(submits, s.submits);
        EXPECT_EQ(changes, s.changes);
        EXPECT_EQ(clicks, s.clicks);
    }
    EXPECT_EQ(button.GetState(), UIButton::STATE_ENABLED) << "the focus left it";
}

}  // namespace

}  // namespace ui_navigation_test
