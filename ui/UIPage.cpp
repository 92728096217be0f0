/*
 * Keeps the page's children in an owning vector and hands moves, owner, alpha, update and draw on
 * to each child in the order they were added. A child is placed relative to the page once, when
 * added; after that, each page move shifts every child by the same distance. RemoveChild gives up
 * ownership without deleting, while DeleteChildren releases each child and then deletes it.
 */
#include "ui/UIPage.h"

#include <algorithm>

UIPage::~UIPage() { DeleteChildren(); }

void UIPage::SetPosition(std::int32_t x, std::int32_t y) {
    // The distance is taken before the base move changes GetX, and in double so that the
    // difference of two 32-bit values cannot overflow; a page moved from 10 to 40 takes a child at
    // 15 to 45.
    const double dx = static_cast<double>(x) - GetX();
    const double dy = static_cast<double>(y) - GetY();
    UIControl::SetPosition(x, y);
    for (const std::unique_ptr<UIControl>& child : children_) {
        child->SetPosition(TruncateToInt32(child->GetX() + dx), TruncateToInt32(child->GetY() + dy));
    }
}

void UIPage::SetOwner(TGScene* scene) {
    UIControl::SetOwner(scene);
    for (const std::unique_ptr<UIControl>& child : children_) {
        child->SetOwner(scene);
    }
}

void UIPage::SetAlpha(std::int32_t alpha) {
    for (const std::unique_ptr<UIControl>& child : children_) {
        child->SetAlpha(alpha);
    }
}

void UIPage::Update(float seconds) {
    for (const std::unique_ptr<UIControl>& child : children_) {
        child->Update(seconds);
    }
}

void UIPage::Draw() {
    for (const std::unique_ptr<UIControl>& child : children_) {
        child->Draw();
    }
}

void UIPage::AddChild(UIControl* control) {
    if (control == nullptr) {
        return;
    }
    children_.emplace_back(control);
    control->SetOwner(GetOwner());
    // The child's own coordinates count from the page's corner, so a child at (5, 5) on a page at
    // (100, 50) ends up at (105, 55).
    control->SetPosition(SaturatingAdd(control->GetX(), GetX()), SaturatingAdd(control->GetY(), GetY()));
}

UIControl* UIPage::RemoveChild(UIControl* control) {
    const auto at = std::find_if(children_.begin(), children_.end(),
                                 [control](const std::unique_ptr<UIControl>& child) { return child.get() == control; });
    if (at == children_.end()) {
        return nullptr;
    }
    UIControl* released = at->release();
    children_.erase(at);
    return released;
}

void UIPage::DeleteChildren() {
    // Swapping first leaves children_ empty before any Release runs, so nothing reached from a
    // Release sees half-freed children; the local vector deletes them when it goes out of scope.
    std::vector<std::unique_ptr<UIControl>> children;
    children.swap(children_);
    for (const std::unique_ptr<UIControl>& child : children) {
        child->Release();
    }
}
