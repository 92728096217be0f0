#pragma once
// UIPage: a container control (keyword PAGE): a rectangle of a layout to which a screen attaches
// controls at run time, so that they move, fade, update and draw with it.

#include <memory>
#include <vector>

#include "ui/UIControl.h"

// Children are owned by the page and placed relative to its top-left corner when added; the scene
// knows only the page, so a hidden page hides them too.
class UIPage : public UIControl {
public:
    UIPage() = default;
    // Deletes the children.
    ~UIPage() override;

    // Releases and deletes every child.
    void Release() override { DeleteChildren(); }
    // Moves every child by the page's move (new position - old position).
    void SetPosition(std::int32_t x, std::int32_t y) override;
    // The page and every child.
    void SetOwner(TGScene* scene) override;
    // Handed to every child.
    void SetAlpha(std::int32_t alpha) override;
    // Every child's update, in order.
    void Update(float seconds) override;
    // Every child's draw, in order (each child's own flags decide whether it shows).
    void Draw() override;

    // Takes the control over, gives it the page's owner and moves it by the page's position (its
    // coordinates are taken as relative to the page's top-left corner). Null is ignored.
    void AddChild(UIControl* control);
    // Hands the control back without deleting it; it stays where it stands. Nothing when it is
    // not a child.
    UIControl* RemoveChild(UIControl* control);
    // Releases and deletes every child, in order.
    void DeleteChildren();

    std::size_t GetChildCount() const { return children_.size(); }
    UIControl* GetChild(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<UIControl>> children_;
};
