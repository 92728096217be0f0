/*
 * Implements the base for navigable controls: tab neighbours stored by direction index, plus
 * default handlers that pass focus arrivals, input and focus changes up to the parent control.
 * Loading runs in two phases. Load keeps the neighbour names as strings, and AfterLoad, once the
 * scene's controls exist, resolves them through the owner scene.
 */
#include "ui/UIFocusControl.h"

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"

namespace {

// The order matches Direction, so index i holds the attribute name for direction i.
constexpr const char* kTabNames[4] = {"TabLeft", "TabRight", "TabUp", "TabDown"};

}  // namespace

UIFocusControl::~UIFocusControl() {
    TGScene* scene = GetOwner();
    // Clears the focus only when this control holds it, so the scene keeps no pointer to a
    // destroyed control.
    if (scene != nullptr && scene->GetFocus() == this) {
        scene->SetFocus(nullptr, true);
    }
}

void UIFocusControl::SetTabNeighbour(int direction, UIFocusControl* control) {
    // Directions outside 0 to 3 leave the neighbours unchanged.
    if (direction >= 0 && direction < 4) {
        tabs_[static_cast<std::size_t>(direction)] = control;
    }
}

UIFocusControl* UIFocusControl::GetTabNeighbour(int direction) const {
    return direction >= 0 && direction < 4 ? tabs_[static_cast<std::size_t>(direction)] : nullptr;
}

void UIFocusControl::OnFocusArrived(int direction, UIFocusControl* previous) {
    if (parent_ != nullptr) {
        parent_->OnFocusArrived(direction, previous);
    }
}

bool UIFocusControl::HandleInput(std::int32_t code, bool released, std::int32_t a, std::int32_t b) {
    // Returns false when there is no parent, so the caller sees the input as not taken.
    return parent_ != nullptr && parent_->HandleInput(code, released, a, b);
}

void UIFocusControl::OnFocusGained(bool notify) {
    if (notify && parent_ != nullptr) {
        parent_->OnChildFocusGained(this);
    }
}

void UIFocusControl::OnFocusLost(bool notify) {
    if (notify && parent_ != nullptr) {
        parent_->OnChildFocusLost(this);
    }
}

void UIFocusControl::Load(TGDataReader& reader) {
    UIControl::Load(reader);
    for (std::size_t i = 0; i < 4; ++i) {
        const char* name = nullptr;
        // A missing or null name leaves the stored name as it was.
        if (reader.ReadString(kTabNames[i], name) && name != nullptr) {
            tabNames_[i] = name;
        }
    }
}

void UIFocusControl::AfterLoad() {
    TGScene* scene = GetOwner();
    for (std::size_t i = 0; i < 4; ++i) {
        // An empty name skips the lookup. The cast below relies on IsA(TYPE_NAVIGABLE), which
        // UIFocusControl answers true; any other control gives a null neighbour.
        UIControl* control = scene != nullptr && !tabNames_[i].empty() ? scene->FindControl(tabNames_[i]) : nullptr;
        SetTabNeighbour(static_cast<int>(i), control != nullptr && control->IsA(TYPE_NAVIGABLE)
                                                 ? static_cast<UIFocusControl*>(control)
                                                 : nullptr);
    }
}
