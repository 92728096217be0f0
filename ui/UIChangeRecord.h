#pragma once
// UIChangeRecord: one control's entry in a frame: the target values (position, visibility, size,
// rotations and depth, ZOrder) the frame brings the control to, each held as the transition that
// moves it there.

#include <cstdint>

class TGDataReader;
class UIControl;
class UIPositionTransition;
class UIRotationTransition;
class UISizeTransition;
class UITransition;
class UIVisibilityTransition;

class UIChangeRecord {
public:
    // The fields ApplyAll brings in.
    static constexpr std::uint32_t kAllFields = 0x3C0F;
    // The fields the parent walk carries (ZOrder is applied apart, by the frame).
    static constexpr std::uint32_t kWalkedFields = 0x1 | 0x2 | 0x8 | 0x1000 | 0x2000;
    // Longest parent chain followed; frames that name one another as base frames form loops.
    static constexpr int kMaxParentChain = 32;

    // An empty record (no fields, duration 0) for `control`.
    explicit UIChangeRecord(UIControl* control);
    // Takes each of its transitions out of the running list without finishing it and frees it.
    virtual ~UIChangeRecord();
    UIChangeRecord(const UIChangeRecord&) = delete;
    UIChangeRecord& operator=(const UIChangeRecord&) = delete;

    UIControl* GetControl() const { return control_; }
    // The same control's record in the base frame, or null.
    UIChangeRecord* GetParent() const { return parent_; }
    void SetParent(UIChangeRecord* parent) { parent_ = parent; }
    // The field bits the record carries (UIControl::CHANGE_...).
    std::uint32_t GetFlags() const { return flags_; }
    bool Has(std::uint32_t field) const { return (flags_ & field) != 0; }

    float GetDuration() const { return duration_; }
    // Also given to each of its transitions.
    virtual void SetDuration(float seconds);

    // Each setter makes the field's transition with the target (replacing and freeing an earlier
    // one), gives it the record's duration and sets the field's bit.
    void SetPosition(std::int32_t x, std::int32_t y);
    void SetVisibility(bool hidden);
    void SetSize(std::int32_t width, std::int32_t height);
    void SetRotation(float x, float y, float z, float depth);
    void SetZOrder(std::int32_t zOrder);
    std::int32_t GetZOrder() const { return zOrder_; }
    UIPositionTransition* GetPositionTransition() const { return position_; }
    UIVisibilityTransition* GetVisibilityTransition() const { return visibility_; }
    UISizeTransition* GetSizeTransition() const { return size_; }
    UIRotationTransition* GetRotationTransition() const { return rotation_; }

    // Apply(kAllFields).
    virtual void ApplyAll() { Apply(kAllFields); }
    // Starts the transitions of the fields in the mask that the record carries; fields it lacks
    // go up the parent chain (each parent taking this record's duration first). ZOrder is not
    // part of this.
    void Apply(std::uint32_t mask);
    // The record takes the control's current values of the fields in the mask: position,
    // visibility (hidden or disabled counts as hidden), rotations and depth, size, ZOrder.
    virtual void Capture(std::uint32_t mask);
    // "ObjectChangeFlags", then by its bits "Position", "Visible", "ZOrder", "Width" and
    // "Height", "Rotations" (X, Y, Z) and "ZDepth".
    virtual void Load(TGDataReader& reader);

protected:
    // Starts this record's own transitions for the fields of `mask` it carries and returns the
    // walked fields of the mask it does not carry. Record classes with more fields extend it.
    virtual std::uint32_t ApplyOwn(std::uint32_t mask);
    void AddFlags(std::uint32_t bits) { flags_ |= bits; }
    // Frees a transition the record held (through the running list, which defers it mid-step).
    static void Discard(UITransition* transition);

private:
    UIControl* control_;
    UIChangeRecord* parent_ = nullptr;
    std::uint32_t flags_ = 0;
    float duration_ = 0.0f;
    UIPositionTransition* position_ = nullptr;
    UIVisibilityTransition* visibility_ = nullptr;
    UISizeTransition* size_ = nullptr;
    UIRotationTransition* rotation_ = nullptr;
    std::int32_t zOrder_ = 0;
};
