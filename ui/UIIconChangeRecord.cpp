/*
 * Adds a colour to an icon's frame record through one owned colour transition. SetColor replaces
 * that transition, and SetDuration keeps its duration equal to the record's. Capture and Load fill
 * it from the icon or the layout file. ApplyOwn starts it from the icon's present colour, hands it
 * to the transition list, and clears the colour bit from the mask it returns.
 */
#include "ui/UIIconChangeRecord.h"

#include "ui/UIColor.h"
#include "ui/UIColorTransition.h"
#include "ui/UIControl.h"
#include "ui/UITransitionList.h"

UIIconChangeRecord::~UIIconChangeRecord() { Discard(color_); }

void UIIconChangeRecord::SetColor(const float (&color)[4]) {
    // The previous transition is discarded first, so a record holds at most one.
    if (color_ != nullptr) {
        Discard(color_);
    }
    color_ = new UIColorTransition;
    color_->SetTarget(GetControl());
    // Takes the record's duration as it is now; a later SetDuration updates it.
    color_->SetDuration(GetDuration());
    color_->SetTo(color);
    AddFlags(UIControl::CHANGE_COLOR);
}

void UIIconChangeRecord::SetDuration(float seconds) {
    UIChangeRecord::SetDuration(seconds);
    if (color_ != nullptr) {
        color_->SetDuration(seconds);
    }
}

void UIIconChangeRecord::Capture(std::uint32_t mask) {
    UIChangeRecord::Capture(mask);
    if ((mask & UIControl::CHANGE_COLOR) != 0 && GetControl() != nullptr) {
        float color[4] = {};
        GetControl()->GetColor(color);
        SetColor(color);
    }
}

void UIIconChangeRecord::Load(TGDataReader& reader) {
    UIChangeRecord::Load(reader);
    if ((GetLoadedChangeFlags() & UIControl::CHANGE_COLOR) != 0) {
        float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        UIReadColor(reader, "Color", color);
        SetColor(color);
    }
}

std::uint32_t UIIconChangeRecord::ApplyOwn(std::uint32_t mask) {
    // The base applies its fields and returns the bits still unhandled. The colour bit is removed
    // once its transition is queued.
    std::uint32_t left = UIChangeRecord::ApplyOwn(mask);
    if ((mask & UIControl::CHANGE_COLOR) != 0 && Has(UIControl::CHANGE_COLOR) && color_ != nullptr) {
        if (UIControl* control = GetControl()) {
            // The start colour is read at apply time rather than record time, so the fade begins
            // from whatever colour the icon shows then.
            float current[4] = {};
            control->GetColor(current);
            color_->SetFrom(current);
        }
        UITransitionList::Instance().Add(color_);
        left &= ~UIControl::CHANGE_COLOR;
    }
    return left;
}
