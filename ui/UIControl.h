#pragma once
// UIControl: the base of every UI control, a named rectangle of a layout with position, size,
// rotations, depth, anchor, font index and hidden, disabled and AutoSize flags, which loads its
// common attributes, answers hit tests and makes the change records of frames.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/UIArithmetic.h"
#include "ui/UITransform.h"

class TGDataReader;
class TGScene;
class UIChangeRecord;

// Positions and sizes are layout pixels (x right, y down). Controls are plain classes, not
// framework objects; the type ids below are what IsA answers.
class UIControl {
public:
    // Type ids.
    enum : std::int32_t {
        TYPE_CONTROL = 0,
        TYPE_NAVIGABLE = 1,
        TYPE_STRING = 2,
        TYPE_SPRITE = 3,
        TYPE_BUTTON = 4,
        TYPE_LISTBOX = 5,
        TYPE_TEXTENTRY = 6,
        TYPE_ICON = 7,
    };
    // Flag bits.
    enum : std::uint8_t {
        FLAG_NEEDS_REFRESH = 0x1,
        FLAG_HIDDEN = 0x2,
        FLAG_DISABLED = 0x4,
        FLAG_AUTOSIZE = 0x8,
    };
    // Change-record field bits (also the masks of UIChangeRecord::Capture and Apply).
    enum : std::uint32_t {
        CHANGE_POSITION = 0x1,
        CHANGE_VISIBILITY = 0x2,
        CHANGE_ZORDER = 0x4,
        CHANGE_SIZE = 0x8,
        CHANGE_COLOR = 0x1000,
        CHANGE_ROTATION = 0x2000,
    };
    // Longest name kept (characters).
    static constexpr std::size_t kMaxName = 31;
    static constexpr std::uint32_t kDefaultAnchor = 4;

    // Empty name, everything 0, font 0, anchor 4 (centre), visible, enabled, needs refresh.
    UIControl();
    // Frees the placement.
    virtual ~UIControl();
    UIControl(const UIControl&) = delete;
    UIControl& operator=(const UIControl&) = delete;

    // --- Kind ---
    // True for the class's own type id and those of its bases; the base answers TYPE_CONTROL.
    virtual bool IsA(std::int32_t typeId) const { return typeId == TYPE_CONTROL; }
    // Frees the engine resources the control holds; the base holds none.
    virtual void Release() {}

    // --- Geometry ---
    virtual void SetSize(std::int32_t width, std::int32_t height);
    virtual void SetPosition(std::int32_t x, std::int32_t y);
    void GetPosition(std::int32_t& x, std::int32_t& y) const;
    virtual std::int32_t GetX() const { return x_; }
    virtual std::int32_t GetY() const { return y_; }
    void SetWidth(std::int32_t width) { SetSize(width, GetHeight()); }
    virtual std::int32_t GetWidth() const { return width_; }
    void SetHeight(std::int32_t height) { SetSize(GetWidth(), height); }
    virtual std::int32_t GetHeight() const { return height_; }
    // Held to the 32-bit range.
    std::int32_t GetRight() const { return SaturatingAdd(GetX(), GetWidth()); }
    std::int32_t GetBottom() const { return SaturatingAdd(GetY(), GetHeight()); }
    // Axis 0 to 2 (X, Y, Z); other axes are ignored (and read 0).
    virtual void SetRotation(int axis, float value);
    virtual float GetRotation(int axis) const;
    virtual void SetZDepth(float depth);
    virtual float GetZDepth() const { return zDepth_; }

    // --- Look ---
    // The base has no colour: setting does nothing and the colour reads (0, 0, 0, 0).
    virtual void SetColor(const float (&color)[4]) {}
    virtual void GetColor(float (&color)[4]) const;
    // 0 (transparent) to 255; the base draws nothing, so it ignores it.
    virtual void SetAlpha(std::int32_t alpha) {}
    // Font index 0 to 15 (low 4 bits kept).
    std::uint32_t GetFont() const { return style_ & 0xF; }
    void SetFont(std::uint32_t font);
    // Anchor 0 to 8, row by row from the top-left; values above 8 are kept modulo 32 as read.
    std::uint32_t GetAnchor() const { return (style_ >> 4) & 0x1F; }
    void SetAnchor(std::uint32_t anchor);
    // The anchor point's offset from the top-left corner: 0, half or all of the width across by
    // the anchor's column, and of the height down by its row (integer halves).
    void GetAnchorOffset(std::int32_t& dx, std::int32_t& dy) const;

    // --- Flags ---
    virtual void SetHidden(bool hidden);
    bool IsHidden() const { return (flags_ & FLAG_HIDDEN) != 0; }
    virtual bool IsHiddenOrDisabled() const { return (flags_ & (FLAG_HIDDEN | FLAG_DISABLED)) != 0; }
    virtual void SetDisabled(bool disabled);
    bool IsDisabled() const { return (flags_ & FLAG_DISABLED) != 0; }
    void SetAutoSize(bool on);
    bool GetAutoSize() const { return (flags_ & FLAG_AUTOSIZE) != 0; }
    // Whether focus moves pass over the control; the base: false.
    virtual bool IsSkippedByNavigation() const { return false; }
    std::uint8_t GetFlags() const { return flags_; }
    bool NeedsRefresh() const { return (flags_ & FLAG_NEEDS_REFRESH) != 0; }
    void SetNeedsRefresh(bool on);

    // --- Name, owner, draw order ---
    const std::string& GetName() const { return name_; }
    // Cut to kMaxName characters.
    void SetName(const std::string& name);
    TGScene* GetOwner() const { return owner_; }
    virtual void SetOwner(TGScene* scene) { owner_ = scene; }
    // The control's index in its owner's draw list (-1 without an owner or when not in it).
    void SetZOrder(std::int32_t index);
    std::int32_t GetZOrder() const;

    // --- Placement: when present, the control is drawn and hit-tested through it with its anchor
    // point at the placement's origin ---
    const UITransform* GetPlacement() const { return placement_.get(); }
    // Null removes it.
    void SetPlacement(const UITransform* placement);
    // The map from this control's layout pixels (at its own position) to screen pixels: the top
    // of the stack, or, with a placement, the anchor moved to the origin, the top, then the
    // placement. Drawing and hit tests go through the same map.
    UITransform GetScreenTransform() const;

    // --- Layout file ---
    // The common attributes "Name", "Font", "AutoSize", "Visible", "Position", "Width", "Height",
    // "Rotations" (X, Y, Z), "ZDepth", "Anchor", in that order; absent ones keep their defaults.
    virtual void Load(TGDataReader& reader);
    // Runs once every control of the layout exists; the base does nothing.
    virtual void AfterLoad() {}

    // --- Per frame ---
    // The screen point (pixels, y down) carried into the control's layout space through the
    // inverse of its screen transform lies in [x, x + width) x [y, y + height).
    virtual bool HitTest(float x, float y) const;
    // Runs every frame while the control is on its scene's update list; the base does nothing.
    virtual void Update(float seconds) {}
    // The base draws nothing.
    virtual void Draw() {}

    // --- Change records ---
    // A new empty record for this control (control classes with more fields supply their own).
    virtual std::unique_ptr<UIChangeRecord> CreateRecord();
    // A new record holding the control's current position, visibility, ZOrder, size, rotations
    // and depth, every field flag set.
    virtual std::unique_ptr<UIChangeRecord> CaptureRecord();

private:
    std::string name_;
    float rotation_[3] = {0.0f, 0.0f, 0.0f};
    float zDepth_ = 0.0f;
    TGScene* owner_ = nullptr;
    std::unique_ptr<UITransform> placement_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t style_ = kDefaultAnchor << 4;
    std::uint8_t flags_ = FLAG_NEEDS_REFRESH;
};
