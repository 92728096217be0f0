#pragma once
// UIListBox: the LISTBOX control: a column (or row) of named entries, each a button sharing the
// list's pictures and text look, of which as many as fit are shown; the selection is kept in view,
// two optional cue buttons scroll, and the list can wrap around at its ends.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/UICallbacks.h"
#include "ui/UIFocusControl.h"

class UIButton;
class UIIconDesc;

class UIListBox : public UIFocusControl {
public:
    static constexpr std::int32_t kDefaultSeparation = 20;
    // Most entries one list holds; a hostile layout cannot make more.
    static constexpr std::size_t kMaxEntries = 1024;
    // Cue modes: 1 shows the cue buttons only while the list or an entry has the focus.
    enum : std::uint32_t { CUE_ALWAYS = 0, CUE_WHILE_FOCUSED = 1 };

    UIListBox();
    // Frees the entries and the cue buttons.
    ~UIListBox() override;

    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_LISTBOX || UIFocusControl::IsA(typeId); }
    // Removes and frees every entry and both cue buttons.
    void Release() override;

    // --- Entries ---
    // A new entry button at the position (clamped to the list; past the end appends) under the
    // name (cut to 31 characters), with the label and the list's look. Null when the list is full.
    UIButton* AddEntry(std::int32_t position, std::string_view name, std::u16string_view label);
    // The same with a button made by the caller (a kind of button of its own); it takes the
    // list's look as a new one would. Null (the button freed) when the list is full.
    UIButton* AddEntry(std::int32_t position, std::string_view name, std::u16string_view label,
                       std::unique_ptr<UIButton> button);
    // Appends an entry.
    UIButton* AddEntry(std::string_view name, std::u16string_view label);
    UIButton* FindEntry(std::string_view name) const;
    UIButton* GetEntry(std::int32_t position) const;
    std::int32_t GetEntryCount() const { return static_cast<std::int32_t>(entries_.size()); }
    // The entry's position; -1 when it is not an entry.
    std::int32_t IndexOf(const UIFocusControl* entry) const;
    // Sets the two click callbacks of the named entry; nothing for an unknown name.
    void SetEntryValues(std::string_view name, UISceneCallback sceneCallback, UIPlainCallback plainCallback,
                        void* userData);
    // Takes the entry out (see the source for where the focus and the selection go); frees it
    // with `destroy`, else hands it to the caller. Nothing for an unknown name or position.
    UIButton* RemoveEntry(std::string_view name, bool destroy);
    UIButton* RemoveEntryAt(std::int32_t position, bool destroy);
    void RemoveAllEntries(bool destroy);

    // --- Selection and scrolling ---
    // Selects the entry (null: none); the focus follows when it was on the old selection or on
    // the list. With `notify` the selection callback hears the previous position.
    void Select(UIButton* entry, bool notify);
    void SelectByIndex(std::int32_t position, bool notify);
    UIButton* GetSelection() const { return selection_; }
    std::int32_t GetSelectedIndex() const { return selectedIndex_; }
    // Moves the window of shown entries one step; see the source for the ends.
    void Scroll(bool forward);
    std::int32_t GetTop() const { return top_; }
    std::int32_t GetShownCount() const { return shownCount_; }
    // The cue buttons' actions: step backward or forward.
    void StepBackward();
    void StepForward();

    // --- Settings ---
    void SetAllowWrapping(bool on);
    bool GetAllowWrapping() const { return allowWrapping_; }
    virtual void SetButtonWidth(std::int32_t width);
    std::int32_t GetButtonWidth() const { return buttonWidth_; }
    // In a row: the button width becomes the widest entry's.
    void FitButtonWidth();
    virtual void SetSelectionCallback(UISelectionCallback callback, void* argument);
    void SetSeparation(std::int32_t separation);
    void SetLeftToRight(bool on);
    bool IsLeftToRight() const { return leftToRight_; }
    void SetShowSingleItem(bool on);
    void SetNavigable(bool on) { navigable_ = on; }
    void SetCueMode(std::uint32_t mode);
    std::uint32_t GetCueMode() const { return cueMode_; }
    // The cue buttons (owned; null when the layout has none). Setting one frees the old one.
    void SetCueButton(bool forward, UIButton* button);
    UIButton* GetCueButton(bool forward) const { return forward ? forwardCue_.get() : backwardCue_.get(); }
    // Whether Draw shows the cue button now.
    bool IsCueButtonShown(bool forward) const;
    // The look entries are made with: the four text colours, the picture of each state, the text
    // placement and shadow.
    void SetEntryLook(const float (&colors)[4][4], const std::array<const UIIconDesc*, 4>& icons,
                      std::int32_t justification, std::int32_t textLeftOffset, bool dropShadow,
                      const float (&shadowColor)[4]);

    // --- Control ---
    void SetSize(std::int32_t width, std::int32_t height) override;
    // The cue buttons move by the same offset; the entries are laid out again.
    void SetPosition(std::int32_t x, std::int32_t y) override;
    void SetHidden(bool hidden) override;
    bool IsSkippedByNavigation() const override { return !navigable_; }
    void SetAlpha(std::int32_t alpha) override;
    void SetOwner(TGScene* scene) override;
    // After the navigable attributes: "Separation", "LeftToRight", "ButtonWidth", "ShowSingleItem",
    // "Justification", "TextLeftOffset", "DropShadow", the shadow and four text colours, the four
    // picture names, "ListEntries" ("ListEntry": "Name", "Label" as a text key),
    // "LeftUpCueButtonExists" with "LeftUpCueButton", "RightDownCueButtonExists" with
    // "RightDownCueButton" (each a BUTTON's attributes), "AllowWrapping".
    void Load(TGDataReader& reader) override;
    // The tab names, and the cue buttons' own.
    void AfterLoad() override;
    // The list's rectangle, else a shown cue button's.
    bool HitTest(float x, float y) const override;
    // The shown entries, then the cue buttons that are shown.
    void Draw() override;

    // --- Focus ---
    void SetTabNeighbour(int direction, UIFocusControl* control) override;
    // From outside the list: downward (rightward in a row) selects the first usable entry, upward
    // (leftward) the last.
    void OnFocusArrived(int direction, UIFocusControl* previous) override;
    // The usable shown entry under the point, else a cue button under it, else null.
    UIFocusControl* ControlAt(float x, float y) override;
    void OnFocusGained(bool notify) override;
    void OnFocusLost(bool notify) override;
    void OnChildFocusGained(UIFocusControl* child) override;
    void OnChildFocusLost(UIFocusControl* child) override;
    void OnChildDisabled(UIFocusControl* child) override;

private:
    struct Entry {
        std::string name;
        std::unique_ptr<UIButton> button;
    };

    void Layout();
    void LinkEnds();
    void LinkNeighbours();
    bool IsUsable(const UIFocusControl* control) const;
    bool IsFocusInside() const;
    void ShowCues(bool shown);
    void DeleteAllEntries();
    std::unique_ptr<UIButton> LoadCueButton(TGDataReader& reader, const char* existsName, const char* elementName);
    UIButton* ReleaseEntry(std::size_t position);
    static void BackwardCueClicked(TGScene* scene, void* list);
    static void ForwardCueClicked(TGScene* scene, void* list);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, UIButton*> byName_;
    std::unique_ptr<UIButton> backwardCue_;
    std::unique_ptr<UIButton> forwardCue_;
    std::int32_t separation_ = kDefaultSeparation;
    std::int32_t buttonWidth_ = 0;
    std::int32_t textLeftOffset_ = 0;
    std::int32_t justification_ = 0;
    bool dropShadow_ = false;
    float shadowColor_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colors_[4][4] = {};
    std::array<const UIIconDesc*, 4> icons_ = {};
    UIButton* selection_ = nullptr;
    std::int32_t selectedIndex_ = -1;
    std::int32_t top_ = 0;
    std::int32_t shownCount_ = 1;
    UISelectionCallback selectionCallback_ = nullptr;
    void* selectionArgument_ = nullptr;
    std::uint32_t cueMode_ = CUE_ALWAYS;
    bool leftToRight_ = false;
    bool allowWrapping_ = true;
    bool navigable_ = true;
    bool showSingleItem_ = false;
};
