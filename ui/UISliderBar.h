#pragma once
// UISliderBar: the SLIDERBAR control: a value from 0 to 100 shown as a "tick" picture sliding
// along a "base" picture, moved by the left and right input codes or by dragging with the pointer.

#include <cstdint>

#include "ui/UICallbacks.h"
#include "ui/UIFocusControl.h"

class UISprite;

class UISliderBar : public UIFocusControl {
public:
    static constexpr std::int32_t kDefaultInputStep = 10;

    // No pictures, value -100 (not yet set), step 10, navigable.
    UISliderBar() = default;
    // Frees the pictures it owns.
    ~UISliderBar() override;

    void Release() override;

    // Stores the pictures and whether the slider frees them; the slider takes the base picture's
    // size; then value 50.
    void SetIcons(UISprite* base, UISprite* tick, bool owned);
    // Held to 0-100; a new value is stored and the tick placed. No callback.
    void SetValue(std::int32_t value);
    std::int32_t GetValue() const { return value_; }
    // Called (owner scene, argument) whenever input or a drag changes the value.
    void SetCallback(UISceneCallback callback, void* argument);
    // Where the tick's left edge sits at 0 and at 100 (pixels from the control's x), and its top.
    void SetTrack(std::int32_t horizontalStart, std::int32_t horizontalEnd, std::int32_t verticalOffset);
    std::int32_t GetHorizontalStart() const { return horizontalStart_; }
    std::int32_t GetHorizontalEnd() const { return horizontalEnd_; }
    void SetInputStep(std::int32_t step) { inputStep_ = step; }
    std::int32_t GetInputStep() const { return inputStep_; }
    void SetNavigable(bool on) { navigable_ = on; }
    bool IsDragging() const { return dragging_; }
    UISprite* GetBase() const { return base_; }
    UISprite* GetTick() const { return tick_; }
    // Moves the value to the screen point (see the source for the rounding); true when it changed,
    // after the callback.
    bool DragTo(float x, float y);

    // Base at the position, the tick along the track by the value.
    void SetPosition(std::int32_t x, std::int32_t y) override;
    void SetHidden(bool hidden) override;
    void SetAlpha(std::int32_t alpha) override;
    bool IsSkippedByNavigation() const override { return !navigable_; }
    // After the navigable attributes: "BaseIconName", "TickIconName", "HorizontalStart",
    // "HorizontalEnd", "VerticalOffset", "InputStep" (a float, truncated: absent gives 0); then
    // SetIcons (owned).
    void Load(TGDataReader& reader) override;
    // Base, then tick; nothing when hidden or disabled.
    void Draw() override;
    // Presses of 2 (left) and 3 (right) step the value down or up by the input step, calling back
    // when it changed, and are taken; anything else is the parent's.
    bool HandleInput(std::int32_t code, bool released, std::int32_t a, std::int32_t b) override;
    // While dragging, drags to the pointer (true); else false.
    bool HandleKey(std::int32_t x, std::int32_t y, std::int32_t state, std::int32_t moved) override;
    // Button 0 only: 1 and 2 start a drag there, 4 drags there and ends it, 3 ends it (true).
    bool HandleMouse(float x, float y, std::int32_t event, std::int32_t kind) override;

private:
    void FreeIcons();
    void ChangeValue(std::int32_t value);

    UISprite* base_ = nullptr;
    UISprite* tick_ = nullptr;
    UISceneCallback callback_ = nullptr;
    void* argument_ = nullptr;
    std::int32_t value_ = -100;
    std::int32_t horizontalStart_ = 0;
    std::int32_t horizontalEnd_ = 0;
    std::int32_t verticalOffset_ = 0;
    std::int32_t inputStep_ = kDefaultInputStep;
    bool owned_ = false;
    bool navigable_ = true;
    bool dragging_ = false;
};
