/*
 * A list control whose entries are owned buttons, kept in order in entries_ with a name map for
 * lookup. Entries form one row (left to right) or one column. Layout works out how many fit
 * (shownCount_), keeps the window start top_ in range and around the selection, and places the
 * visible entries; Draw and ControlAt touch only that window. The selection pointer and its index
 * are kept together through inserts, removals, stepping, scrolling and focus events. Tab links are
 * rebuilt after each change: the end entries link to the list's own neighbours or, with wrapping,
 * to each other. Two optional cue buttons step backward and forward.
 */
#include "ui/UIListBox.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/data/TGDataReader.h"
#include "framework/data/TGStringTable.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIDraw.h"
#include "ui/UIIconDesc.h"
#include "ui/UISprite.h"
#include "ui/UITextMetrics.h"

namespace {

// Index 0 to 3 means disabled, enabled, highlighted and pressed, the same order used for colors_,
// icons_ and the button's icon slots.
constexpr const char* kEntryColorNames[4] = {"DisabledTextColor", "EnabledTextColor", "HighlightedTextColor",
                                             "PressedTextColor"};
constexpr const char* kEntryIconNames[4] = {"DisabledIcon", "EnabledIcon", "HighlightedIcon", "PressedIcon"};

std::int32_t Hold(std::int64_t value) {
    // Clamps a 64-bit sum into 32 bits instead of letting it wrap, so INT32_MAX + 10 becomes
    // INT32_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// A float of the layout kept as an integer (truncated, held to the 32-bit range; not a number: 0).
std::int32_t FloatToInt(float value) {
    // The float is clamped to ±3e9 first so that the cast to 64 bits is defined. For example, 1e20
    // becomes 3e9 and then INT32_MAX, and -2.7 becomes -2.
    return std::isfinite(value) ? Hold(static_cast<std::int64_t>(std::clamp(value, -3e9f, 3e9f))) : 0;
}

}  // namespace

UIListBox::UIListBox() = default;

UIListBox::~UIListBox() { DeleteAllEntries(); }

void UIListBox::Release() {
    DeleteAllEntries();
    backwardCue_.reset();
    forwardCue_.reset();
}

void UIListBox::DeleteAllEntries() {
    // The selection is cleared first and the entries are swapped out, so the list is already empty
    // while each button is released.
    selection_ = nullptr;
    selectedIndex_ = -1;
    top_ = 0;
    std::vector<Entry> entries;
    entries.swap(entries_);
    byName_.clear();
    for (Entry& entry : entries) {
        entry.button->Release();
        entry.button.reset();
    }
}

// --- Entries -----------------------------------------------------------------------------------------

UIButton* UIListBox::AddEntry(std::string_view name, std::u16string_view label) {
    return AddEntry(GetEntryCount(), name, label);
}

UIButton* UIListBox::AddEntry(std::int32_t position, std::string_view name, std::u16string_view label) {
    // Checked before allocating so that a full list creates no button.
    if (entries_.size() >= kMaxEntries) {
        return nullptr;
    }
    // The nothrow allocation yields null on failure, which the next overload refuses.
    return AddEntry(position, name, label, std::unique_ptr<UIButton>(new (std::nothrow) UIButton));
}

UIButton* UIListBox::AddEntry(std::int32_t position, std::string_view name, std::u16string_view label,
                              std::unique_ptr<UIButton> button) {
    // On refusal the button passed in is deleted when its unique_ptr leaves scope.
    if (entries_.size() >= kMaxEntries || button == nullptr) {
        return nullptr;
    }
    // Each entry takes the list's owner, font, text colours, text look and icons as they are now.
    // SetEntryLook later affects only entries added after it.
    button->SetOwner(GetOwner());
    button->SetName(std::string(name));
    button->SetFont(GetFont());
    button->SetParent(this);
    button->SetTextColors(colors_[0], colors_[1], colors_[2], colors_[3]);
    button->SetTextLook(justification_, textLeftOffset_, dropShadow_, shadowColor_);
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (icons_[i] != nullptr && GetOwner() != nullptr) {
            // One sprite per state from the list's descriptors; a state without a descriptor gets
            // no icon.
            button->SetIcon(i, GetOwner()->CreateIconSprite(icons_[i]));
        }
    }
    button->SetText(label);
    button->SetHidden(IsHidden());
    // An entry is as tall as its tallest picture, or its text's line without one; its own width
    // holds its picture column and its text.
    std::int32_t iconWidth = 0;
    std::int32_t iconHeight = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (const UISprite* icon = button->GetIcon(i)) {
            iconWidth = std::max(iconWidth, icon->GetWidth());
            iconHeight = std::max(iconHeight, icon->GetHeight());
        }
    }
    const std::int32_t height = iconHeight > 0 ? iconHeight : UIBaseLineHeight(GetFont());
    // For example, an icon 16 wide, text 40 wide and a text offset of 4 give 60. A vertical list,
    // a single-item list or a set button width overrides this.
    std::int32_t width = Hold(std::int64_t{iconWidth} + UIBaseTextWidth(label, GetFont()) + textLeftOffset_);
    if (!leftToRight_) {
        width = GetWidth();
    } else if (showSingleItem_) {
        width = GetWidth();
    } else if (buttonWidth_ > 0) {
        width = buttonWidth_;
    }
    // Entries of a row take the list's height; entries of a column take the height found above.
    button->SetSize(width, leftToRight_ ? GetHeight() : height);
    // Every entry starts at the list's origin; Layout moves the visible ones.
    button->SetPosition(GetX(), GetY());
    // A negative position inserts at the front and one past the end appends, so 99 in a 3-entry
    // list becomes 3.
    const std::size_t at = position < 0 ? 0 : std::min(static_cast<std::size_t>(position), entries_.size());
    UIButton* raw = button.get();
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{raw->GetName(), std::move(button)});
    // With duplicate names, the map points at the latest entry added.
    byName_[raw->GetName()] = raw;
    if (selection_ != nullptr) {
        // Inserting before the selection shifts its index; a selection at 2 moves to 3 after an
        // insert at 0.
        selectedIndex_ = IndexOf(selection_);
    }
    // Neighbours are linked first, then the ends overwrite the first entry's back link and the
    // last entry's forward link, and then the window is laid out.
    LinkNeighbours();
    LinkEnds();
    Layout();
    return raw;
}

UIButton* UIListBox::FindEntry(std::string_view name) const {
    const auto at = byName_.find(std::string(name));
    return at != byName_.end() ? at->second : nullptr;
}

UIButton* UIListBox::GetEntry(std::int32_t position) const {
    return position >= 0 && static_cast<std::size_t>(position) < entries_.size()
               ? entries_[static_cast<std::size_t>(position)].button.get()
               : nullptr;
}

// Takes any focus control so that the focus or a child can be tested. Null or a control that is
// not an entry gives -1.
std::int32_t UIListBox::IndexOf(const UIFocusControl* entry) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].button.get() == entry) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void UIListBox::SetEntryValues(std::string_view name, UISceneCallback sceneCallback, UIPlainCallback plainCallback,
                               void* userData) {
    if (UIButton* entry = FindEntry(name)) {
        entry->SetPlainClickCallback(plainCallback, userData);
        entry->SetClickCallback(sceneCallback, userData);
    }
}

UIButton* UIListBox::RemoveEntry(std::string_view name, bool destroy) {
    // An unknown name gives null from FindEntry, which gives -1 here and so returns null.
    const std::int32_t position = IndexOf(FindEntry(name));
    return position >= 0 ? RemoveEntryAt(position, destroy) : nullptr;
}

UIButton* UIListBox::ReleaseEntry(std::size_t position) {
    // The caller must pass an index in range.
    Entry entry = std::move(entries_[position]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    UIButton* button = entry.button.release();
    const auto named = byName_.find(entry.name);
    // The name is unmapped only when it points at this button, so a newer entry with the same name
    // keeps its mapping.
    if (named != byName_.end() && named->second == button) {
        byName_.erase(named);
        // An older entry of the same name is found by it again.
        for (const Entry& other : entries_) {
            if (other.name == entry.name) {
                byName_[other.name] = other.button.get();
            }
        }
    }
    return button;
}

UIButton* UIListBox::RemoveEntryAt(std::int32_t position, bool destroy) {
    if (position < 0 || static_cast<std::size_t>(position) >= entries_.size()) {
        return nullptr;
    }
    // Held here so the button is deleted on return unless ownership is released to the caller.
    std::unique_ptr<UIButton> removed(ReleaseEntry(static_cast<std::size_t>(position)));
    // Detached from the list and its tab links cleared, so it keeps no pointer into the list.
    removed->SetParent(nullptr);
    for (int direction = 0; direction < 4; ++direction) {
        removed->SetTabNeighbour(direction, nullptr);
    }
    LinkNeighbours();
    LinkEnds();
    // The window keeps showing the same entries when one above it goes: with top at 3, removing
    // entry 1 gives top 2.
    if (position < top_) {
        --top_;
    }
    TGScene* scene = GetOwner();
    const bool wasSelected = selection_ == removed.get();
    if (wasSelected) {
        selection_ = nullptr;
        selectedIndex_ = -1;
    } else if (selection_ != nullptr) {
        selectedIndex_ = IndexOf(selection_);
    }
    UIButton* first = GetEntry(0);
    // If the removed entry had focus, focus and selection move to the first remaining entry.
    // Otherwise a removed selection alone falls back to the first entry, or to none when the list
    // is empty.
    if (scene != nullptr && scene->GetFocus() == removed.get()) {
        scene->SetFocus(first, true);
        if (first != nullptr && selection_ != first) {
            selection_ = first;
            selectedIndex_ = 0;
        }
    } else if (wasSelected) {
        selection_ = first;
        selectedIndex_ = first != nullptr ? 0 : -1;
    }
    Layout();
    // With destroy the button is released and then deleted here, and null is returned. Otherwise
    // the caller owns the returned button.
    if (destroy) {
        removed->Release();
        return nullptr;
    }
    return removed.release();
}

void UIListBox::RemoveAllEntries(bool destroy) {
    selection_ = nullptr;
    selectedIndex_ = -1;
    top_ = 0;
    TGScene* scene = GetOwner();
    // The focus must not stay on an entry that is about to go.
    if (scene != nullptr && (scene->GetFocus() == nullptr || IndexOf(scene->GetFocus()) >= 0)) {
        // Focus moves to the list itself when there is no focus or it sits on an entry.
        scene->SetFocus(this, true);
    }
    std::vector<Entry> entries;
    entries.swap(entries_);
    byName_.clear();
    for (Entry& entry : entries) {
        entry.button->SetParent(nullptr);
        if (destroy) {
            // Destroyed buttons are deleted when the local vector goes at the end of the function.
            entry.button->Release();
        } else {
            // The caller holds the entries it kept.
            entry.button.release();
        }
    }
}

// --- Selection and scrolling -------------------------------------------------------------------------

void UIListBox::Select(UIButton* entry, bool notify) {
    // The previous index is passed to the selection callback.
    const std::int32_t previous = selectedIndex_;
    TGScene* scene = GetOwner();
    // Focus follows the new selection only when the list or the old selection held it; otherwise
    // focus stays where it is.
    if (scene != nullptr && entry != nullptr &&
        (scene->GetFocus() == this || (selection_ != nullptr && scene->GetFocus() == selection_))) {
        scene->SetFocus(entry, false);
    }
    selection_ = entry;
    selectedIndex_ = IndexOf(entry);
    // A null entry or one not in this list leaves no selection and index -1.
    if (selectedIndex_ < 0) {
        selection_ = nullptr;
    }
    // Layout moves the window so the new selection is shown.
    Layout();
    if (notify && selectionCallback_ != nullptr) {
        selectionCallback_(GetOwner(), selectionArgument_, previous);
    }
}

void UIListBox::SelectByIndex(std::int32_t position, bool notify) {
    if (UIButton* entry = GetEntry(position)) {
        Select(entry, notify);
    }
}

// Moves the window one entry. With 10 entries and 3 shown, top 7 going forward becomes 8; 8 + 3 >
// 10, so it wraps to 0 or stops. Going backward from 0 wraps to 10 - 3 = 7.
void UIListBox::Scroll(bool forward) {
    const std::int32_t count = GetEntryCount();
    const std::int32_t step = forward ? 1 : -1;
    std::int32_t top = top_ + step;
    if (top < 0) {
        if (!allowWrapping_ || count == 0) {
            return;
        }
        top = std::max(count - shownCount_, 0);
    }
    if (top + shownCount_ > count) {
        if (!allowWrapping_ || count == 0) {
            return;
        }
        top = 0;
        // Wrapping to the start also selects the first entry, without notifying.
        SelectByIndex(0, false);
    }
    top_ = top;
    // When the selection falls outside the window, entries are tried circularly from it in the
    // scroll direction until a usable one is selected with notification. From 0 going back in a
    // list of 10, ((0 - 1) % 10 + 10) % 10 gives 9.
    if (selectedIndex_ < top_ || selectedIndex_ >= top_ + shownCount_) {
        std::int32_t position = selectedIndex_;
        for (std::int32_t tries = 0; tries < count; ++tries) {
            position = ((position + step) % count + count) % count;
            UIButton* candidate = GetEntry(position);
            if (IsUsable(candidate)) {
                Select(candidate, true);
                return;
            }
        }
    }
    // Reached when the selection is already shown or no entry is usable.
    Layout();
}

void UIListBox::StepBackward() {
    // When several entries are shown, stepping scrolls the window; otherwise it moves the
    // selection. Wrapping from the first entry to the last happens only with wrapping on, and
    // nothing happens when nothing is selected.
    if (shownCount_ > 1) {
        Scroll(false);
    } else if (selectedIndex_ > 0) {
        SelectByIndex(selectedIndex_ - 1, true);
    } else if (selectedIndex_ == 0 && allowWrapping_) {
        SelectByIndex(GetEntryCount() - 1, true);
    }
}

void UIListBox::StepForward() {
    if (shownCount_ > 1) {
        Scroll(true);
    } else if (selectedIndex_ >= 0 && selectedIndex_ + 1 < GetEntryCount()) {
        SelectByIndex(selectedIndex_ + 1, true);
    } else if (selectedIndex_ >= 0 && allowWrapping_) {
        SelectByIndex(0, true);
    }
}

// The list arrives as the callback argument registered in SetCueButton.
void UIListBox::BackwardCueClicked(TGScene*, void* list) { static_cast<UIListBox*>(list)->StepBackward(); }

void UIListBox::ForwardCueClicked(TGScene*, void* list) { static_cast<UIListBox*>(list)->StepForward(); }

// --- Settings ----------------------------------------------------------------------------------------

void UIListBox::SetAllowWrapping(bool on) {
    allowWrapping_ = on;
    LinkEnds();
}

void UIListBox::SetButtonWidth(std::int32_t width) {
    buttonWidth_ = width;
    // A width of 0 or less leaves the entries' widths as they are, but Layout still runs.
    if (width > 0) {
        for (Entry& entry : entries_) {
            entry.button->SetSize(width, entry.button->GetHeight());
        }
    }
    Layout();
}

void UIListBox::FitButtonWidth() {
    // A column already takes the list's width in Layout, so only a row is fitted.
    if (!leftToRight_) {
        return;
    }
    std::int32_t widest = 0;
    for (const Entry& entry : entries_) {
        widest = std::max(widest, entry.button->GetWidth());
    }
    SetButtonWidth(widest);
}

void UIListBox::SetSelectionCallback(UISelectionCallback callback, void* argument) {
    selectionCallback_ = callback;
    selectionArgument_ = argument;
}

void UIListBox::SetSeparation(std::int32_t separation) {
    separation_ = separation;
    Layout();
}

void UIListBox::SetLeftToRight(bool on) {
    leftToRight_ = on;
    LinkNeighbours();
    LinkEnds();
    Layout();
}

void UIListBox::SetShowSingleItem(bool on) {
    showSingleItem_ = on;
    Layout();
}

void UIListBox::SetCueMode(std::uint32_t mode) {
    // Only the low three bits are kept. The cues are updated at once only for the while-focused
    // mode.
    cueMode_ = mode & 7;
    if (cueMode_ == CUE_WHILE_FOCUSED) {
        ShowCues(IsFocusInside());
    }
}

void UIListBox::SetCueButton(bool forward, UIButton* button) {
    std::unique_ptr<UIButton>& slot = forward ? forwardCue_ : backwardCue_;
    // The old cue is released, then deleted by reset.
    if (slot != nullptr) {
        slot->Release();
    }
    slot.reset(button);
    if (button != nullptr) {
        button->SetOwner(GetOwner());
        button->SetParent(this);
        button->SetClickCallback(forward ? &UIListBox::ForwardCueClicked : &UIListBox::BackwardCueClicked, this);
    }
}

bool UIListBox::IsCueButtonShown(bool forward) const {
    const UIButton* cue = GetCueButton(forward);
    const std::int32_t count = GetEntryCount();
    // A cue is hidden when it is absent or hidden, the list has at most one entry, or every entry
    // fits. For example, with 5 entries, 2 shown and top 3, the forward cue hides (3 + 2 = 5) and
    // the backward cue shows.
    if (cue == nullptr || cue->IsHidden() || count <= 1 || shownCount_ >= count) {
        return false;
    }
    return allowWrapping_ || (forward ? top_ + shownCount_ < count : top_ > 0);
}

void UIListBox::SetEntryLook(const float (&colors)[4][4], const std::array<const UIIconDesc*, 4>& icons,
                             std::int32_t justification, std::int32_t textLeftOffset, bool dropShadow,
                             const float (&shadowColor)[4]) {
    // Only stored: existing entries keep their look, and entries added later take this one.
    for (int i = 0; i < 4; ++i) {
        std::copy(colors[i], colors[i] + 4, colors_[i]);
    }
    icons_ = icons;
    justification_ = justification;
    textLeftOffset_ = textLeftOffset;
    dropShadow_ = dropShadow;
    std::copy(shadowColor, shadowColor + 4, shadowColor_);
}

// --- Layout ------------------------------------------------------------------------------------------

void UIListBox::Layout() {
    if (entries_.empty()) {
        return;
    }
    const UIButton& first = *entries_.front().button;
    // The first entry's size along the axis plus the separation sets the step. A height of 100
    // with entries 20 high and separation 5 gives a step of 25, so 4 are shown. A step of 0 or
    // less still shows 1.
    const std::int64_t step = std::int64_t{leftToRight_ ? first.GetWidth() : first.GetHeight()} + separation_;
    const std::int64_t room = leftToRight_ ? GetWidth() : GetHeight();
    std::int64_t shown = step > 0 ? room / step : 0;
    shown = showSingleItem_ ? 1 : std::clamp<std::int64_t>(shown, 1, static_cast<std::int64_t>(kMaxEntries));
    shownCount_ = static_cast<std::int32_t>(shown);
    // Entries removed from the end must not leave the window past the last one.
    top_ = std::clamp(top_, 0, std::max(GetEntryCount() - shownCount_, 0));
    if (selectedIndex_ >= 0) {
        // With top 2 and 4 shown, selecting 7 moves top to 4 so that 7 is the last entry shown.
        if (selectedIndex_ >= top_ + shownCount_) {
            top_ = selectedIndex_ - shownCount_ + 1;
        } else if (selectedIndex_ < top_) {
            top_ = selectedIndex_;
        }
    }
    // The pen advances by each entry's own size plus the separation, so entries of different
    // widths pack together. Entries outside the window keep their old positions.
    std::int64_t pen = leftToRight_ ? GetX() : GetY();
    const std::int32_t end = std::min(std::max(top_, 0) + shownCount_, GetEntryCount());
    for (std::int32_t i = std::max(top_, 0); i < end; ++i) {
        UIButton& entry = *entries_[static_cast<std::size_t>(i)].button;
        if (leftToRight_) {
            std::int32_t width = entry.GetWidth();
            if (showSingleItem_) {
                width = GetWidth();
            } else if (buttonWidth_ > 0) {
                width = buttonWidth_;
            }
            entry.SetSize(width, GetHeight());
            entry.SetPosition(Hold(pen), GetY());
            pen += std::int64_t{entry.GetWidth()} + separation_;
        } else {
            entry.SetSize(GetWidth(), entry.GetHeight());
            entry.SetPosition(GetX(), Hold(pen));
            pen += std::int64_t{entry.GetHeight()} + separation_;
        }
    }
}

void UIListBox::LinkNeighbours() {
    const int back = leftToRight_ ? LEFT : UP;
    // The forward direction is taken to be the direction number right after the backward one.
    const int ahead = back + 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        UIButton* entry = entries_[i].button.get();
        // The first entry's back link and the last entry's forward link are left null here for
        // LinkEnds to fill.
        entry->SetTabNeighbour(back, i > 0 ? entries_[i - 1].button.get() : nullptr);
        entry->SetTabNeighbour(ahead, i + 1 < entries_.size() ? entries_[i + 1].button.get() : nullptr);
    }
}

void UIListBox::LinkEnds() {
    if (entries_.empty()) {
        return;
    }
    const int back = leftToRight_ ? LEFT : UP;
    const int ahead = back + 1;
    UIButton* first = entries_.front().button.get();
    UIButton* last = entries_.back().button.get();
    UIFocusControl* before = GetTabNeighbour(back);
    UIFocusControl* after = GetTabNeighbour(ahead);
    // The list's own neighbour comes first, then the other end when wrapping, else null.
    first->SetTabNeighbour(back, before != nullptr ? before : allowWrapping_ ? last : nullptr);
    last->SetTabNeighbour(ahead, after != nullptr ? after : allowWrapping_ ? first : nullptr);
}

bool UIListBox::IsUsable(const UIFocusControl* control) const {
    return control != nullptr && !control->IsHiddenOrDisabled() && !control->IsSkippedByNavigation();
}

bool UIListBox::IsFocusInside() const {
    const TGScene* scene = GetOwner();
    const UIFocusControl* focus = scene != nullptr ? scene->GetFocus() : nullptr;
    // Focus counts as inside when it is on the list, an entry or a cue.
    return focus != nullptr &&
           (focus == this || IndexOf(focus) >= 0 || focus == backwardCue_.get() || focus == forwardCue_.get());
}

void UIListBox::ShowCues(bool shown) {
    for (UIButton* cue : {backwardCue_.get(), forwardCue_.get()}) {
        if (cue != nullptr) {
            cue->SetHidden(!shown);
        }
    }
}

// --- Control -----------------------------------------------------------------------------------------

void UIListBox::SetSize(std::int32_t width, std::int32_t height) {
    UIControl::SetSize(width, height);
    Layout();
}

void UIListBox::SetPosition(std::int32_t x, std::int32_t y) {
    // The offsets are taken before the base moves, so the cues keep their place relative to the
    // list. A move from (10, 10) to (30, 5) takes a cue at (0, 40) to (20, 35).
    const std::int64_t dx = std::int64_t{x} - GetX();
    const std::int64_t dy = std::int64_t{y} - GetY();
    UIControl::SetPosition(x, y);
    for (UIButton* cue : {backwardCue_.get(), forwardCue_.get()}) {
        if (cue != nullptr) {
            cue->SetPosition(Hold(cue->GetX() + dx), Hold(cue->GetY() + dy));
        }
    }
    Layout();
}

void UIListBox::SetHidden(bool hidden) {
    UIControl::SetHidden(hidden);
    for (Entry& entry : entries_) {
        entry.button->SetHidden(hidden);
    }
    // Showing the list shows its cues, but in the while-focused mode they hide again unless focus
    // is inside. Hiding the list hides them.
    ShowCues(!hidden);
    if (!hidden && cueMode_ == CUE_WHILE_FOCUSED && !IsFocusInside()) {
        ShowCues(false);
    }
}

// Alpha goes only to the entries and cues.
void UIListBox::SetAlpha(std::int32_t alpha) {
    for (Entry& entry : entries_) {
        entry.button->SetAlpha(alpha);
    }
    for (UIButton* cue : {backwardCue_.get(), forwardCue_.get()}) {
        if (cue != nullptr) {
            cue->SetAlpha(alpha);
        }
    }
}

void UIListBox::SetOwner(TGScene* scene) {
    UIControl::SetOwner(scene);
    for (Entry& entry : entries_) {
        entry.button->SetOwner(scene);
    }
    for (UIButton* cue : {backwardCue_.get(), forwardCue_.get()}) {
        if (cue != nullptr) {
            cue->SetOwner(scene);
        }
    }
}

std::unique_ptr<UIButton> UIListBox::LoadCueButton(TGDataReader& reader, const char* existsName,
                                                   const char* elementName) {
    bool exists = false;
    reader.ReadBool(existsName, exists);
    // No cue is made unless the exists flag reads true and the element is present.
    if (!exists || !reader.EnterElement(elementName)) {
        return nullptr;
    }
    std::unique_ptr<UIButton> cue(new (std::nothrow) UIButton);
    if (cue != nullptr) {
        // The owner is set before Load so that the cue's load can reach the scene.
        cue->SetOwner(GetOwner());
        cue->Load(reader);
    }
    reader.LeaveElement();
    return cue;
}

void UIListBox::Load(TGDataReader& reader) {
    UIFocusControl::Load(reader);
    // The separation defaults to kDefaultSeparation and is read as a float, then truncated.
    float separation = static_cast<float>(kDefaultSeparation);
    reader.ReadFloat("Separation", separation);
    separation_ = FloatToInt(separation);
    reader.ReadBool("LeftToRight", leftToRight_);
    float buttonWidth = 0.0f;
    reader.ReadFloat("ButtonWidth", buttonWidth);
    buttonWidth_ = FloatToInt(buttonWidth);
    reader.ReadBool("ShowSingleItem", showSingleItem_);
    reader.ReadInt("Justification", justification_);
    reader.ReadInt("TextLeftOffset", textLeftOffset_);
    std::int32_t dropShadow = 0;
    reader.ReadInt("DropShadow", dropShadow);
    dropShadow_ = dropShadow != 0;
    UIReadColor(reader, "ShadowColor", shadowColor_);
    for (int i = 0; i < 4; ++i) {
        UIReadColor(reader, kEntryColorNames[i], colors_[i]);
    }
    const TGScene* scene = GetOwner();
    for (std::size_t i = 0; i < 4; ++i) {
        const char* icon = nullptr;
        // An icon is looked up only when its name was read.
        if (reader.ReadString(kEntryIconNames[i], icon) && icon != nullptr && scene != nullptr) {
            icons_[i] = scene->FindIcon(icon);
        }
    }
    // Entries go through AddEntry and so take the look read above, which is why that look must be
    // read first. A label is looked up in the scene's string table. Without a table or a label the
    // text is empty, and a missing name becomes an empty name.
    if (reader.EnterElement("ListEntries")) {
        const TGStringTable* table = scene != nullptr ? scene->GetStringTable() : nullptr;
        while (reader.EnterElement("ListEntry")) {
            const char* name = nullptr;
            const char* label = nullptr;
            reader.ReadString("Name", name);
            reader.ReadString("Label", label);
            const char16_t* text =
                table != nullptr && label != nullptr ? table->Lookup(label).text.GetBuffer() : nullptr;
            AddEntry(name != nullptr ? name : "", text != nullptr ? std::u16string_view(text) : std::u16string_view());
            reader.LeaveElement();
        }
        reader.LeaveElement();
    }
    // Cues are read after the entries; release hands each one to SetCueButton.
    SetCueButton(false, LoadCueButton(reader, "LeftUpCueButtonExists", "LeftUpCueButton").release());
    SetCueButton(true, LoadCueButton(reader, "RightDownCueButtonExists", "RightDownCueButton").release());
    // Wrapping is read last; LinkEnds below applies it to the end links.
    reader.ReadBool("AllowWrapping", allowWrapping_);
    // Passes the current visibility to the entries and cues.
    SetHidden(IsHidden());
    LinkNeighbours();
    LinkEnds();
    Layout();
}

void UIListBox::AfterLoad() {
    UIFocusControl::AfterLoad();
    for (UIButton* cue : {backwardCue_.get(), forwardCue_.get()}) {
        if (cue != nullptr) {
            cue->AfterLoad();
        }
    }
}

bool UIListBox::HitTest(float x, float y) const {
    // A hit counts on the list's own rectangle or on a cue that is shown.
    if (UIControl::HitTest(x, y)) {
        return true;
    }
    for (const bool forward : {false, true}) {
        if (IsCueButtonShown(forward) && GetCueButton(forward)->HitTest(x, y)) {
            return true;
        }
    }
    return false;
}

void UIListBox::Draw() {
    if (IsHiddenOrDisabled()) {
        return;
    }
    // Only the entries in the window are drawn.
    const std::int32_t end = std::min(std::max(top_, 0) + shownCount_, GetEntryCount());
    for (std::int32_t i = std::max(top_, 0); i < end; ++i) {
        entries_[static_cast<std::size_t>(i)].button->Draw();
    }
    for (const bool forward : {false, true}) {
        if (IsCueButtonShown(forward)) {
            GetCueButton(forward)->Draw();
        }
    }
}

// --- Focus -------------------------------------------------------------------------------------------

void UIListBox::SetTabNeighbour(int direction, UIFocusControl* control) {
    UIFocusControl::SetTabNeighbour(direction, control);
    // The end entries are relinked so that they reach the list's new neighbour.
    LinkEnds();
}

void UIListBox::OnFocusArrived(int direction, UIFocusControl* previous) {
    // Focus moving within the list, from an entry or from the list itself, does not reselect.
    if (previous != nullptr && (IndexOf(previous) >= 0 || previous == this)) {
        return;
    }
    const int forward = leftToRight_ ? RIGHT : DOWN;
    const int backward = leftToRight_ ? LEFT : UP;
    // Arriving along the other axis leaves the selection as it is.
    if (direction != forward && direction != backward) {
        return;
    }
    const std::int32_t count = GetEntryCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // Arriving forward selects the first usable entry from the top, and arriving backward
        // selects it from the bottom; with 5 entries, coming up tries index 4 first.
        UIButton* entry = GetEntry(direction == forward ? i : count - 1 - i);
        if (IsUsable(entry)) {
            Select(entry, true);
            return;
        }
    }
}

UIFocusControl* UIListBox::ControlAt(float x, float y) {
    // With a placement the list is drawn through it, and its entries with it: carry the point
    // back to where the entries' own tests expect it.
    if (GetPlacement() != nullptr) {
        const std::optional<UITransform> inverse = GetScreenTransform().Inverse();
        // When the screen transform has no inverse, nothing is found.
        if (!inverse) {
            return nullptr;
        }
        inverse->ApplyToPoint(x, y);
        UIDraw::Top().ApplyToPoint(x, y);
    }
    const std::int32_t end = std::min(std::max(top_, 0) + shownCount_, GetEntryCount());
    for (std::int32_t i = std::max(top_, 0); i < end; ++i) {
        UIButton* entry = entries_[static_cast<std::size_t>(i)].button.get();
        // The first usable visible entry under the point wins, and only then the shown cues.
        if (IsUsable(entry) && entry->HitTest(x, y)) {
            return entry;
        }
    }
    for (const bool forward : {false, true}) {
        if (IsCueButtonShown(forward) && GetCueButton(forward)->HitTest(x, y)) {
            return GetCueButton(forward);
        }
    }
    return nullptr;
}

void UIListBox::OnFocusGained(bool notify) {
    UIFocusControl::OnFocusGained(notify);
    if (cueMode_ == CUE_WHILE_FOCUSED) {
        ShowCues(true);
    }
}

void UIListBox::OnFocusLost(bool notify) {
    UIFocusControl::OnFocusLost(notify);
    // Losing focus to one of the list's own children keeps the cues shown.
    if (cueMode_ == CUE_WHILE_FOCUSED && !IsFocusInside()) {
        ShowCues(false);
    }
}

void UIListBox::OnChildFocusGained(UIFocusControl* child) {
    const bool cue = child == backwardCue_.get() || child == forwardCue_.get();
    // An entry gaining focus becomes the selection; a cue does not.
    if (!cue && child != selection_ && IndexOf(child) >= 0) {
        Select(static_cast<UIButton*>(child), true);
    }
    if (cueMode_ == CUE_WHILE_FOCUSED) {
        ShowCues(true);
    }
}

void UIListBox::OnChildFocusLost(UIFocusControl* child) {
    if (cueMode_ == CUE_WHILE_FOCUSED && !IsFocusInside()) {
        ShowCues(false);
    }
}

void UIListBox::OnChildDisabled(UIFocusControl* child) {
    const std::int32_t position = IndexOf(child);
    // Only the disabling of the selected entry matters here.
    if (position < 0 || child != selection_) {
        return;
    }
    const std::int32_t count = GetEntryCount();
    TGScene* scene = GetOwner();
    const bool focused = scene != nullptr && scene->GetFocus() == child;
    // Entries after the disabled one are tried circularly, skipping the entry itself and entries
    // skipped by navigation. With 4 entries and position 3 the order is 0, 1, 2 and then 3.
    for (std::int32_t tries = 1; tries < count + 1; ++tries) {
        UIButton* next = GetEntry((position + tries) % count);
        if (next == child || next->IsSkippedByNavigation()) {
            continue;
        }
        // Focus moves along only when the disabled entry held it.
        if (focused) {
            scene->SetFocus(next, true);
        }
        if (selection_ != next) {
            Select(next, true);
        }
        break;
    }
    // Runs whether or not a replacement was found.
    Layout();
}
