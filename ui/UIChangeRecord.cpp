/*
 * Keeps one control's target values for a frame as transitions that are built ahead and started
 * later. Each setter replaces its field's transition through Replace and sets the field's flag
 * bit, and Capture and Load feed those setters from the live control or from layout data. Apply
 * climbs the parent chain, and each record starts what it carries through ApplyOwn and passes on
 * the bits still unserved.
 */
#include "ui/UIChangeRecord.h"

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UIControl.h"
#include "ui/UIPositionTransition.h"
#include "ui/UIRotationTransition.h"
#include "ui/UISizeTransition.h"
#include "ui/UITransitionList.h"
#include "ui/UIVisibilityTransition.h"

namespace {

// Makes a fresh transition of kind T for the record's control, freeing the one it replaces.
template <class T>
T* Replace(T*& slot, UIControl* control, float duration) {
    // The old transition may already be running from an earlier Apply, so it is freed through the
    // list's Delete and not directly.
    if (slot != nullptr) {
        UITransitionList::Instance().Delete(slot);
    }
    // The new transition is only built, not added to the running list; it starts when Apply
    // reaches this record.
    slot = new T;
    slot->SetTarget(control);
    slot->SetDuration(duration);
    return slot;
}

}  // namespace

UIChangeRecord::UIChangeRecord(UIControl* control) : control_(control) {}

UIChangeRecord::~UIChangeRecord() {
    Discard(position_);
    Discard(visibility_);
    Discard(size_);
    Discard(rotation_);
}

void UIChangeRecord::Discard(UITransition* transition) {
    if (transition != nullptr) {
        UITransitionList::Instance().Delete(transition);
    }
}

// Transitions made later get the duration from Replace, which reads duration_.
void UIChangeRecord::SetDuration(float seconds) {
    duration_ = seconds;
    UITransition* const transitions[] = {position_, visibility_, size_, rotation_};
    for (UITransition* transition : transitions) {
        if (transition != nullptr) {
            transition->SetDuration(seconds);
        }
    }
}

void UIChangeRecord::SetPosition(std::int32_t x, std::int32_t y) {
    Replace(position_, control_, duration_)->SetTo(x, y);
    flags_ |= UIControl::CHANGE_POSITION;
}

void UIChangeRecord::SetVisibility(bool hidden) {
    Replace(visibility_, control_, duration_)->SetHiddenTarget(hidden);
    flags_ |= UIControl::CHANGE_VISIBILITY;
}

void UIChangeRecord::SetSize(std::int32_t width, std::int32_t height) {
    Replace(size_, control_, duration_)->SetTo(width, height);
    flags_ |= UIControl::CHANGE_SIZE;
}

void UIChangeRecord::SetRotation(float x, float y, float z, float depth) {
    Replace(rotation_, control_, duration_)->SetTo(x, y, z, depth);
    flags_ |= UIControl::CHANGE_ROTATION;
}

void UIChangeRecord::SetZOrder(std::int32_t zOrder) {
    zOrder_ = zOrder;
    flags_ |= UIControl::CHANGE_ZORDER;
}

// Example: kAllFields starts the walk from 0x300B. A record carrying position and size starts
// those two and leaves 0x3002, and its parent then serves visibility or rotation if it carries
// them. The walk stops when every bit is served, the chain ends or 33 records have been visited.
void UIChangeRecord::Apply(std::uint32_t mask) {
    UIChangeRecord* record = this;
    std::uint32_t left = mask & kWalkedFields;
    for (int links = 0; record != nullptr && left != 0 && links <= kMaxParentChain; ++links) {
        left = record->ApplyOwn(left);
        UIChangeRecord* parent = record->parent_;
        // The parent keeps this duration afterwards, with its built transitions, so the fields it
        // serves run at the pace of the record that asked.
        if (parent != nullptr && left != 0) {
            parent->SetDuration(record->duration_);
        }
        record = parent;
    }
}

std::uint32_t UIChangeRecord::ApplyOwn(std::uint32_t mask) {
    UITransitionList& list = UITransitionList::Instance();
    std::uint32_t left = mask & kWalkedFields;
    const struct {
        std::uint32_t bit;
        UITransition* transition;
    } fields[] = {
        {UIControl::CHANGE_POSITION, position_},
        {UIControl::CHANGE_VISIBILITY, visibility_},
        {UIControl::CHANGE_SIZE, size_},
        {UIControl::CHANGE_ROTATION, rotation_},
    };
    for (const auto& field : fields) {
        // A field starts only when it is asked for, flagged and built. The colour bit has no entry
        // here, so this base table always returns it in left.
        if ((mask & field.bit) != 0 && (flags_ & field.bit) != 0 && field.transition != nullptr) {
            list.Add(field.transition);
            left &= ~field.bit;
        }
    }
    return left;
}

void UIChangeRecord::Capture(std::uint32_t mask) {
    if (control_ == nullptr) {
        return;
    }
    if ((mask & UIControl::CHANGE_POSITION) != 0) {
        SetPosition(control_->GetX(), control_->GetY());
    }
    if ((mask & UIControl::CHANGE_VISIBILITY) != 0) {
        SetVisibility(control_->IsHiddenOrDisabled());
    }
    if ((mask & UIControl::CHANGE_ROTATION) != 0) {
        SetRotation(control_->GetRotation(0), control_->GetRotation(1), control_->GetRotation(2),
                    control_->GetZDepth());
    }
    if ((mask & UIControl::CHANGE_SIZE) != 0) {
        SetSize(control_->GetWidth(), control_->GetHeight());
    }
    if ((mask & UIControl::CHANGE_ZORDER) != 0) {
        SetZOrder(control_->GetZOrder());
    }
}

// Flags come from the setters, so only these five fields are recorded; other bits of
// ObjectChangeFlags are ignored here.
void UIChangeRecord::Load(TGDataReader& reader) {
    std::int32_t bits = 0;
    reader.ReadInt("ObjectChangeFlags", bits);
    const auto changes = static_cast<std::uint32_t>(bits);
    if ((changes & UIControl::CHANGE_POSITION) != 0) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        TGScene::ReadPosition(reader, "Position", x, y);
        SetPosition(x, y);
    }
    if ((changes & UIControl::CHANGE_VISIBILITY) != 0) {
        // A missing Visible means a visible target, and SetVisibility takes the hidden sense.
        bool visible = true;
        reader.ReadBool("Visible", visible);
        SetVisibility(!visible);
    }
    if ((changes & UIControl::CHANGE_ZORDER) != 0) {
        std::int32_t zOrder = 0;
        reader.ReadInt("ZOrder", zOrder);
        SetZOrder(zOrder);
    }
    if ((changes & UIControl::CHANGE_SIZE) != 0) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        reader.ReadInt("Width", width);
        reader.ReadInt("Height", height);
        SetSize(width, height);
    }
    if ((changes & UIControl::CHANGE_ROTATION) != 0) {
        // Without the element all angles are 0; a missing ZDepth gives depth 0.
        float rotation[3] = {};
        if (reader.EnterElement("Rotations")) {
            reader.ReadFloat("X", rotation[0]);
            reader.ReadFloat("Y", rotation[1]);
            reader.ReadFloat("Z", rotation[2]);
            reader.LeaveElement();
        }
        float depth = 0.0f;
        reader.ReadFloat("ZDepth", depth);
        SetRotation(rotation[0], rotation[1], rotation[2], depth);
    }
}
