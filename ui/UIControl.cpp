/*
 * Holds the state every control shares. Geometry setters mark a refresh, font and anchor share one
 * packed style word, and the flag setters change single bits of one byte. HitTest inverts the same
 * screen transform that position, anchor and optional placement build. Load applies the common
 * attributes through the overridable setters.
 */
#include "ui/UIControl.h"

#include <algorithm>

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UIChangeRecord.h"
#include "ui/UIDraw.h"

UIControl::UIControl() = default;

UIControl::~UIControl() = default;

void UIControl::SetSize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    flags_ |= FLAG_NEEDS_REFRESH;
}

void UIControl::SetPosition(std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
    flags_ |= FLAG_NEEDS_REFRESH;
}

void UIControl::GetPosition(std::int32_t& x, std::int32_t& y) const {
    x = GetX();
    y = GetY();
}

void UIControl::SetRotation(int axis, float value) {
    // Axes outside 0 to 2 are dropped without marking a refresh.
    if (axis >= 0 && axis < 3) {
        rotation_[axis] = value;
        flags_ |= FLAG_NEEDS_REFRESH;
    }
}

float UIControl::GetRotation(int axis) const { return axis >= 0 && axis < 3 ? rotation_[axis] : 0.0f; }

void UIControl::SetZDepth(float depth) { zDepth_ = depth; }

void UIControl::GetColor(float (&color)[4]) const { std::fill(color, color + 4, 0.0f); }

// Only the low 4 bits change, so the anchor bits above them are kept; font 18 is stored as 2.
void UIControl::SetFont(std::uint32_t font) { style_ = (style_ & ~0xFu) | (font & 0xFu); }

// The anchor takes bits 4 to 8; anchor 5 is stored as 0x50 and leaves the font bits untouched.
void UIControl::SetAnchor(std::uint32_t anchor) { style_ = (style_ & ~(0x1Fu << 4)) | ((anchor & 0x1Fu) << 4); }

void UIControl::GetAnchorOffset(std::int32_t& dx, std::int32_t& dy) const {
    const std::uint32_t anchor = GetAnchor();
    // Example: anchor 5 on a 100 by 50 control gives column 2 and row 1, so dx is 100 and dy is
    // 25. The row is held at 2, so anchor 20 lands in the bottom row.
    const std::uint32_t column = anchor % 3;
    const std::uint32_t row = std::min<std::uint32_t>(anchor / 3, 2);
    dx = column == 0 ? 0 : column == 1 ? GetWidth() / 2 : GetWidth();
    dy = row == 0 ? 0 : row == 1 ? GetHeight() / 2 : GetHeight();
}

void UIControl::SetHidden(bool hidden) {
    // The bit operations widen to int, so the result is cast back to the byte.
    flags_ = static_cast<std::uint8_t>(hidden ? flags_ | FLAG_HIDDEN : flags_ & ~FLAG_HIDDEN);
}

void UIControl::SetDisabled(bool disabled) {
    flags_ = static_cast<std::uint8_t>(disabled ? flags_ | FLAG_DISABLED : flags_ & ~FLAG_DISABLED);
}

void UIControl::SetAutoSize(bool on) {
    flags_ = static_cast<std::uint8_t>(on ? flags_ | FLAG_AUTOSIZE : flags_ & ~FLAG_AUTOSIZE);
}

void UIControl::SetNeedsRefresh(bool on) {
    flags_ = static_cast<std::uint8_t>(on ? flags_ | FLAG_NEEDS_REFRESH : flags_ & ~FLAG_NEEDS_REFRESH);
}

void UIControl::SetName(const std::string& name) { name_ = name.substr(0, kMaxName); }

void UIControl::SetZOrder(std::int32_t index) {
    if (owner_ != nullptr) {
        owner_->SetZOrder(this, index);
    }
}

std::int32_t UIControl::GetZOrder() const { return owner_ != nullptr ? owner_->GetZOrder(this) : -1; }

void UIControl::SetPlacement(const UITransform* placement) {
    // The transform is copied, so the caller keeps ownership of its own.
    placement_ = placement != nullptr ? std::make_unique<UITransform>(*placement) : nullptr;
}

UITransform UIControl::GetScreenTransform() const {
    // Without a placement the control's position is not subtracted.
    if (placement_ == nullptr) {
        return UIDraw::Top();
    }
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    GetAnchorOffset(dx, dy);
    // The sum is taken in double so that position plus offset cannot overflow int. Example:
    // position (10, 20), anchor 4 and size 100 by 50 give a translation of (-60, -45).
    return UITransform::Translation(-static_cast<float>(static_cast<double>(GetX()) + dx),
                                    -static_cast<float>(static_cast<double>(GetY()) + dy))
        .Then(UIDraw::Top())
        .Then(*placement_);
}

void UIControl::Load(TGDataReader& reader) {
    const char* name = nullptr;
    if (reader.ReadString("Name", name) && name != nullptr) {
        SetName(name);
    }
    std::int32_t font = 0;
    if (reader.ReadInt("Font", font)) {
        SetFont(static_cast<std::uint32_t>(font));
    }
    bool autoSize = false;
    if (reader.ReadBool("AutoSize", autoSize)) {
        SetAutoSize(autoSize);
    }
    bool visible = true;
    if (reader.ReadBool("Visible", visible)) {
        SetHidden(!visible);
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Position, Width and Height are always applied, so missing values become 0.
    TGScene::ReadPosition(reader, "Position", x, y);
    SetPosition(x, y);
    std::int32_t width = 0;
    std::int32_t height = 0;
    reader.ReadInt("Width", width);
    reader.ReadInt("Height", height);
    SetSize(width, height);
    if (reader.EnterElement("Rotations")) {
        // The array is seeded with the current angles so that an axis missing from the element
        // keeps its value.
        float rotation[3] = {GetRotation(0), GetRotation(1), GetRotation(2)};
        reader.ReadFloat("X", rotation[0]);
        reader.ReadFloat("Y", rotation[1]);
        reader.ReadFloat("Z", rotation[2]);
        reader.LeaveElement();
        for (int axis = 0; axis < 3; ++axis) {
            SetRotation(axis, rotation[axis]);
        }
    }
    float depth = 0.0f;
    reader.ReadFloat("ZDepth", depth);
    SetZDepth(depth);
    // A missing Anchor gives 4.
    std::int32_t anchor = static_cast<std::int32_t>(kDefaultAnchor);
    reader.ReadInt("Anchor", anchor);
    SetAnchor(static_cast<std::uint32_t>(anchor));
}

bool UIControl::HitTest(float x, float y) const {
    const std::optional<UITransform> inverse = GetScreenTransform().Inverse();
    // A transform that cannot be inverted, for example one that scales to zero, hits nothing.
    if (!inverse) {
        return false;
    }
    inverse->ApplyToPoint(x, y);
    const double left = GetX();
    const double top = GetY();
    // The rectangle is half-open: with x 10 and width 100, 109.5 hits and 110 misses.
    return left <= x && x < left + GetWidth() && top <= y && y < top + GetHeight();
}

std::unique_ptr<UIChangeRecord> UIControl::CreateRecord() { return std::make_unique<UIChangeRecord>(this); }

std::unique_ptr<UIChangeRecord> UIControl::CaptureRecord() {
    // CreateRecord is virtual, so a subclass's record class is used. Visibility uses IsHidden
    // only, so a disabled but visible control is recorded as visible.
    std::unique_ptr<UIChangeRecord> record = CreateRecord();
    record->SetPosition(GetX(), GetY());
    record->SetVisibility(IsHidden());
    record->SetZOrder(GetZOrder());
    record->SetSize(GetWidth(), GetHeight());
    record->SetRotation(GetRotation(0), GetRotation(1), GetRotation(2), GetZDepth());
    return record;
}
