#pragma once
// UIFocusControl: the base of the controls that can hold a layout's input focus (buttons, text
// entries, list boxes, sliders): four tab neighbours for focus moves and an optional parent to
// which it hands what it does not handle itself.

#include <array>
#include <cstdint>
#include <string>

#include "ui/UIControl.h"

class UIFocusControl : public UIControl {
public:
    // Tab directions, in the order of "TabLeft", "TabRight", "TabUp", "TabDown".
    enum Direction : int { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    // Input codes of HandleInput.
    enum : std::int32_t { INPUT_UP = 0, INPUT_DOWN = 1, INPUT_LEFT = 2, INPUT_RIGHT = 3, INPUT_ACTIVATE = 10 };

    UIFocusControl() = default;
    // A control that holds its scene's focus clears it first (notifying).
    ~UIFocusControl() override;

    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_NAVIGABLE || UIControl::IsA(typeId); }

    // --- Navigation ---
    // Direction 0 to 3; others are ignored (and read null).
    virtual void SetTabNeighbour(int direction, UIFocusControl* control);
    UIFocusControl* GetTabNeighbour(int direction) const;
    // The navigable control that gets what this one does not handle; the "focus delegate" of
    // focus moves.
    UIFocusControl* GetParent() const { return parent_; }
    void SetParent(UIFocusControl* parent) { parent_ = parent; }

    // The focus arrived by a move in `direction` from `previous`; the base forwards to the parent.
    virtual void OnFocusArrived(int direction, UIFocusControl* previous);
    // The navigable control under a screen point; the base answers itself.
    virtual UIFocusControl* ControlAt(float x, float y) { return this; }
    // Navigation input (codes 0 up, 1 down, 2 left, 3 right, 10 activate); true when taken. The
    // base hands it to the parent; false without one.
    virtual bool HandleInput(std::int32_t code, bool released, std::int32_t a, std::int32_t b);
    // With `notify`, the parent hears of it through its child operations.
    virtual void OnFocusGained(bool notify);
    virtual void OnFocusLost(bool notify);
    virtual void OnChildFocusGained(UIFocusControl* child) {}
    virtual void OnChildFocusLost(UIFocusControl* child) {}
    virtual void OnChildEnabled(UIFocusControl* child) {}
    virtual void OnChildDisabled(UIFocusControl* child) {}
    // The pointer's per-frame report while this control has the focus: position, button state and
    // moved flag. True when taken; the base: false.
    virtual bool HandleKey(std::int32_t x, std::int32_t y, std::int32_t state, std::int32_t moved) { return false; }
    // A pointer event (1, 2 button down on the control, 3 released elsewhere, 4 released on it)
    // of button `kind` (0 primary, 1 secondary). True when taken; the base: false.
    virtual bool HandleMouse(float x, float y, std::int32_t event, std::int32_t kind) { return false; }

    // --- Layout file ---
    // The common attributes, then "TabLeft", "TabRight", "TabUp", "TabDown" (control names).
    void Load(TGDataReader& reader) override;
    // Each tab name becomes the navigable control of that name in the owner scene, else null.
    void AfterLoad() override;

private:
    std::array<UIFocusControl*, 4> tabs_ = {};
    std::array<std::string, 4> tabNames_;
    UIFocusControl* parent_ = nullptr;
};
