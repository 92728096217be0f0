/*
 * Base timer behaviour for every transition kind: each object takes a serial from a file-wide
 * counter, steps through the inline Advance, and on its end only runs its callback. A listed
 * transition unhooks itself from the list when it is destroyed.
 */
#include "ui/UITransition.h"

#include "ui/UITransitionList.h"

namespace {

// Unsigned, so after the largest uint32 value it wraps to 0 and serials start repeating.
std::uint32_t nextSerial = 0;

}  // namespace

UITransition::UITransition() : serial_(nextSerial++) {}

UITransition::~UITransition() {
    if (listed_) {
        UITransitionList::Instance().Forget(this);
    }
}

bool UITransition::Begin() {
    elapsed_ = 0.0f;
    return false;
}

bool UITransition::Step(float seconds) { return Advance(seconds); }

void UITransition::Finish() { RunCallback(); }

void UITransition::SetRepeating(bool on) {
    flags_ = static_cast<std::uint8_t>(on ? flags_ | FLAG_REPEAT : flags_ & ~FLAG_REPEAT);
}

void UITransition::SetAlive(bool on) {
    flags_ = static_cast<std::uint8_t>(on ? flags_ | FLAG_ALIVE : flags_ & ~FLAG_ALIVE);
}

void UITransition::RunCallback() {
    if (callback_ != nullptr) {
        callback_(this, argument_);
    }
}

bool UITransition::FinishIfImmediate() {
    if (GetDuration() <= 0.0f) {
        Finish();
        return true;
    }
    return false;
}
