// SLIDERBAR: stepping by input with the callback only on a change, dragging with the ends held and
// the offset rounded to the step, the tick's place along the track, and the layout's step.

#include <gtest/gtest.h>

#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UISliderBar.h"
#include "ui/UISprite.h"

namespace ui_slider_bar_test {

namespace {

// Builds a texture of the given size from a fresh RGBA32 pixel buffer; both pictures below cut
// from it.
SgPointer<SgSourceTexture> PixelTexture(std::uint32_t width, std::uint32_t height) {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(width, height, SgPixelLayout::RGBA32, 1);
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

UISprite* Sprite(SgTexture* texture, std::int32_t width, std::int32_t height) {
    auto* sprite = new UISprite;
    sprite->SetImage(texture, 0, 0, width, height);
    sprite->SetSize(width, height);
    return sprite;
}

// Callback for the slider: it adds one to the int passed as its user pointer, so changes_ counts
// the callbacks.
void CountChange(TGScene*, void* count) { ++*static_cast<int*>(count); }

class UISliderBarTest : public halvorn::test::EngineTest {
protected:
    // A slider at (100, 50): base 140 x 20, tick 8 x 16; the track runs from x + 10 to x + 110
    // (a range of 100), the tick 2 below the top.
    void SetUp() override {
        // Worked numbers: the track spans 100 pixels, which matches the value range of 0 to 100.
        // At value 50 the tick's x is 100 + 10 + 50 = 160, and its y is 50 + 2 = 52.
        EngineTest::SetUp();
        texture_ = PixelTexture(256, 64);
        slider_.SetPosition(100, 50);
        slider_.SetIcons(Sprite(texture_.Get(), 140, 20), Sprite(texture_.Get(), 8, 16), true);
        slider_.SetTrack(10, 110, 2);
        slider_.SetCallback(&CountChange, &changes_);
    }
    void TearDown() override {
        // Release and clearing the icons come before the texture pointer is dropped, while the
        // sprites may still refer to the texture.
        slider_.Release();
        slider_.SetIcons(nullptr, nullptr, false);
        texture_ = nullptr;
        EngineTest::TearDown();
    }
    halvorn::test::ScopedUIState ui_;
    SgPointer<SgSourceTexture> texture_;
    UISliderBar slider_;
    int changes_ = 0;
};

TEST_F(UISliderBarTest, InputStepsTheValueAndCallsBackOnlyOnAChange) {
    EXPECT_EQ(slider_.GetValue(), 50);
    EXPECT_EQ(slider_.GetWidth(), 140) << "the slider takes the base picture's size";
    EXPECT_EQ(slider_.GetTick()->GetX(), 100 + 10 + 50);
    EXPECT_EQ(slider_.GetTick()->GetY(), 52);
    // SetValue moves the value without calling the callback, so 95 is set silently.
    slider_.SetValue(95);
    EXPECT_EQ(changes_, 0) << "setting the value calls nothing";
    const struct {
        std::int32_t code;
        bool released;
        bool taken;
        std::int32_t value;
        int changes;
    } steps[] = {
        {UIFocusControl::INPUT_RIGHT, false, true, 100, 1}, {UIFocusControl::INPUT_RIGHT, false, true, 100, 1},
        {UIFocusControl::INPUT_RIGHT, true, false, 100, 1}, {UIFocusControl::INPUT_LEFT, false, true, 90, 2},
        {UIFocusControl::INPUT_UP, false, false, 90, 2},    {UIFocusControl::INPUT_ACTIVATE, false, false, 90, 2},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(slider_.HandleInput(s.code, s.released, 0, 0), s.taken) << s.code;
        EXPECT_EQ(slider_.GetValue(), s.value);
        EXPECT_EQ(changes_, s.changes);
    }
    // The tick follows the value: 100 + 10 + 90 = 200.
    EXPECT_EQ(slider_.GetTick()->GetX(), 100 + 10 + 90);
    // With a step of 0 the input is still taken, but the value stays where it is.
    slider_.SetInputStep(0);
    EXPECT_TRUE(slider_.HandleInput(UIFocusControl::INPUT_LEFT, false, 0, 0));
    EXPECT_EQ(slider_.GetValue(), 90) << "a step of 0 moves nothing";
}

TEST_F(UISliderBarTest, DraggingHoldsTheEndsAndRoundsToTheStep) {
    // offset = x - (100 + 10) - 8 / 4 = x - 112.
    const struct {
        float x;
        std::int32_t step;
        std::int32_t value;
    } drags[] = {
        {50.0f, 10, 0},            // left of the start
        {400.0f, 10, 100},         // past the end
        {112.0f + 23.0f, 10, 20},  // 23 rounds to 20
        {112.0f + 25.0f, 10, 30},  // 25 rounds up
        {112.0f + 23.0f, 0, 23},   // no step: no rounding
        {112.0f + 23.0f, 1, 23},  {112.0f + 95.0f, 10, 100},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.x);
        slider_.SetInputStep(d.step);
        // Each of these calls starts a drag, so IsDragging holds and the value jumps straight to
        // the pointer's offset.
        EXPECT_TRUE(slider_.HandleMouse(d.x, 60.0f, 2, 0));
        EXPECT_TRUE(slider_.IsDragging());
        EXPECT_EQ(slider_.GetValue(), d.value);
    }
    const int before = changes_;
    // While dragging, a pointer move to an offset of 40 sets 40 and fires one callback. Here the
    // step is still 10 from the last drag case.
    EXPECT_TRUE(slider_.HandleKey(112 + 40, 60, 1, 1));
    EXPECT_EQ(slider_.GetValue(), 40) << "a pointer move drags while dragging";
    EXPECT_EQ(changes_, before + 1);
    // This call ends the drag at an offset of 60 and still applies that value, so 60 is set and
    // the callback fires a second time.
    EXPECT_TRUE(slider_.HandleMouse(112.0f + 60.0f, 60.0f, 4, 0));
    EXPECT_FALSE(slider_.IsDragging());
    EXPECT_EQ(slider_.GetValue(), 60);
    // With no drag active, the move is not taken and the value stays at 60.
    EXPECT_FALSE(slider_.HandleKey(112 + 10, 60, 0, 1)) << "no drag, no move";
    EXPECT_EQ(slider_.GetValue(), 60);
    EXPECT_TRUE(slider_.HandleMouse(0.0f, 0.0f, 3, 0));
    EXPECT_EQ(slider_.GetValue(), 60) << "released elsewhere ends without a drag";
    EXPECT_FALSE(slider_.HandleMouse(0.0f, 0.0f, 2, 1)) << "only the primary button";
    EXPECT_FALSE(slider_.HandleMouse(0.0f, 0.0f, 5, 0));
    // Only two callbacks since the count was taken, for 40 and 60. The calls that ended without a
    // drag changed nothing.
    EXPECT_EQ(changes_, before + 2);
}

// Stepped names a base icon the layout does not define, and gives a fractional InputStep.
// Unstepped gives no step at all.
constexpr const char* kLayout =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Controls>"
    "<Control><Type>SLIDERBAR</Type><Name>Stepped</Name><BaseIconName>Nowhere</BaseIconName>"
    "<HorizontalStart>4</HorizontalStart><HorizontalEnd>104</HorizontalEnd><VerticalOffset>3</VerticalOffset>"
    "<InputStep>5.9</InputStep></Control>"
    "<Control><Type>SLIDERBAR</Type><Name>Unstepped</Name></Control>"
    "</Controls></UILayout>";

TEST_F(UISliderBarTest, ALayoutWithoutAStepGivesStepZero) {
    TGScene scene;
    ASSERT_TRUE(halvorn::test::LoadLayoutXml(scene, kLayout));
    auto* stepped = dynamic_cast<UISliderBar*>(scene.FindControl("Stepped"));
    auto* unstepped = dynamic_cast<UISliderBar*>(scene.FindControl("Unstepped"));
    ASSERT_NE(stepped, nullptr);
    ASSERT_NE(unstepped, nullptr);
    EXPECT_TRUE(stepped->IsA(UIControl::TYPE_NAVIGABLE));
    // An InputStep of 5.9 is read as 5, so the fraction is dropped, not rounded.
    EXPECT_EQ(stepped->GetInputStep(), 5);
    EXPECT_EQ(stepped->GetHorizontalEnd(), 104);
    EXPECT_EQ(unstepped->GetInputStep(), 0);
    // A slider loaded without a step starts at value 50 with step 0, so a right input is taken but
    // leaves the value at 50.
    EXPECT_EQ(unstepped->GetValue(), 50);
    EXPECT_TRUE(unstepped->HandleInput(UIFocusControl::INPUT_RIGHT, false, 0, 0));
    EXPECT_EQ(unstepped->GetValue(), 50);
}

}  // namespace

}  // namespace ui_slider_bar_test
