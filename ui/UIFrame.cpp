/*
 * A frame is one state of a scene's controls. It owns one change record per control, held in load
 * order and also in a control-to-record map that AddRecord and RemoveRecord keep in step. A frame
 * may inherit records from a base frame; LinkBaseFrame must set that link before FindRecord,
 * LinkParents and ApplyZOrders can follow it, each for up to kMaxBaseChain links. BringIn applies
 * the records, then either finishes at once or starts a timer transition whose callback calls
 * Finished, which ends the scene's busy state and reports to the scene and to the finished
 * callback.
 */
#include "ui/UIFrame.h"

#include <algorithm>

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UIChangeRecord.h"
#include "ui/UIControl.h"
#include "ui/UITransition.h"
#include "ui/UITransitionList.h"

UIFrame::UIFrame(TGScene* scene) : timer_(new UITransition), scene_(scene) {
    // The frame itself is the callback argument, which lets the static TimerDone reach it.
    timer_->SetCallback(&UIFrame::TimerDone, this);
}

UIFrame::~UIFrame() {
    records_.clear();
    // The timer may be the transition being stepped (a callback deleting the frame): the list
    // frees it once the step is over.
    timer_->SetCallback(nullptr, nullptr);
    UITransitionList::Instance().Delete(timer_);
}

void UIFrame::SetName(const std::string& name) { name_ = name.substr(0, kMaxName); }

void UIFrame::SetBaseFrameName(const std::string& name) { baseFrameName_ = name.substr(0, kMaxName); }

void UIFrame::SetUseBaseAnimations(bool on) {
    flags_ = static_cast<std::uint8_t>(on ? flags_ | FLAG_USE_BASE : flags_ & ~FLAG_USE_BASE);
}

void UIFrame::SetFinishedCallback(Callback callback, void* argument) {
    callback_ = callback;
    argument_ = argument;
}

void UIFrame::AddRecord(std::unique_ptr<UIChangeRecord> record) {
    if (record == nullptr) {
        return;
    }
    // operator[] inserts a null entry for a new control, so one lookup serves both the replace
    // case and the append case.
    UIChangeRecord*& slot = recordMap_[record->GetControl()];
    if (slot != nullptr) {
        const auto at = std::find_if(records_.begin(), records_.end(),
                                     [old = slot](const std::unique_ptr<UIChangeRecord>& r) { return r.get() == old; });
        // The new record takes the old one's place in load order, and the move frees the old
        // record.
        slot = record.get();
        *at = std::move(record);
        return;
    }
    slot = record.get();
    records_.push_back(std::move(record));
}

UIChangeRecord* UIFrame::FindOwnRecord(const UIControl* control) const {
    const auto at = recordMap_.find(control);
    return at != recordMap_.end() ? at->second : nullptr;
}

UIChangeRecord* UIFrame::FindRecord(const UIControl* control) const {
    const UIFrame* frame = this;
    // At most kMaxBaseChain + 1 frames are searched, so a chain that loops back still ends. The
    // walk stops at the first frame that does not use base animations.
    for (int links = 0; frame != nullptr && links <= kMaxBaseChain; ++links) {
        if (UIChangeRecord* record = frame->FindOwnRecord(control)) {
            return record;
        }
        frame = frame->UsesBaseAnimations() ? frame->baseFrame_ : nullptr;
    }
    return nullptr;
}

void UIFrame::RemoveRecord(const UIControl* control) {
    const auto at = recordMap_.find(control);
    if (at == recordMap_.end()) {
        return;
    }
    UIChangeRecord* record = at->second;
    recordMap_.erase(at);
    records_.erase(std::find_if(records_.begin(), records_.end(),
                                [record](const std::unique_ptr<UIChangeRecord>& r) { return r.get() == record; }));
}

UIChangeRecord* UIFrame::GetRecord(std::size_t index) const {
    return index < records_.size() ? records_[index].get() : nullptr;
}

std::size_t UIFrame::Load(TGDataReader& reader) {
    const char* base = nullptr;
    if (reader.ReadString("BaseFrameName", base) && base != nullptr) {
        SetBaseFrameName(base);
    }
    bool useBase = true;
    if (reader.ReadBool("UseBaseAnimations", useBase)) {
        SetUseBaseAnimations(useBase);
    }
    std::size_t skipped = 0;
    while (reader.EnterElement("Transition")) {
        const char* name = nullptr;
        UIControl* control = nullptr;
        // A Transition without a name, without a scene, or naming no control is counted as
        // skipped; that count is the return value.
        if (reader.ReadString("ObjectName", name) && name != nullptr && scene_ != nullptr) {
            control = scene_->FindControl(name);
        }
        if (control != nullptr) {
            // The control decides the record's type, and the record reads its own fields from the
            // open Transition element.
            std::unique_ptr<UIChangeRecord> record = control->CreateRecord();
            record->Load(reader);
            AddRecord(std::move(record));
        } else {
            ++skipped;
        }
        reader.LeaveElement();
    }
    return skipped;
}

void UIFrame::LinkBaseFrame() {
    baseFrame_ = scene_ != nullptr && !baseFrameName_.empty() ? scene_->FindFrame(baseFrameName_) : nullptr;
}

void UIFrame::LinkParents() {
    const bool linked = UsesBaseAnimations() && baseFrame_ != nullptr;
    for (const std::unique_ptr<UIChangeRecord>& record : records_) {
        // The parent may come from further down the base chain. A chain leading back to this frame
        // would find this very record, which must not become its own parent.
        UIChangeRecord* parent = linked ? baseFrame_->FindRecord(record->GetControl()) : nullptr;
        record->SetParent(parent != record.get() ? parent : nullptr);
    }
}

void UIFrame::Activate(float seconds, bool blocking, int mode) {
    // Queueing needs a scene; without one, a queued activation falls through to an immediate
    // BringIn.
    if (scene_ != nullptr && (mode == QUEUE || mode == QUEUE_REPLACING)) {
        scene_->QueueFrame(this, seconds, blocking, mode == QUEUE_REPLACING);
        return;
    }
    BringIn(seconds, blocking);
}

void UIFrame::BringIn(float seconds, bool blocking) {
    if (scene_ != nullptr) {
        // A copy: applying records may not change the list, but a control class could.
        const std::vector<UIControl*> controls = scene_->GetControls();
        for (UIControl* control : controls) {
            if (UIChangeRecord* record = FindRecord(control)) {
                record->SetDuration(seconds);
                record->ApplyAll();
            }
        }
        ApplyZOrders(0);
    }
    if (seconds > 0.0f) {
        timer_->SetDuration(seconds);
        UITransitionList::Instance().Add(timer_);
        flags_ |= FLAG_RUNNING;
        flags_ = static_cast<std::uint8_t>(blocking ? flags_ | FLAG_BLOCKING : flags_ & ~FLAG_BLOCKING);
        if (blocking && scene_ != nullptr) {
            scene_->SetBusy(true);
        }
        return;
    }
    // The flag is cleared so that Finished does not end a busy state this call never started.
    flags_ &= static_cast<std::uint8_t>(~FLAG_BLOCKING);
    Finished();
}

void UIFrame::ApplyZOrders(int depth) const {
    if (depth > kMaxBaseChain || scene_ == nullptr) {
        return;
    }
    // Base frames apply first, so this frame's z-orders win for controls that both set. The self
    // check stops the simplest loop, and the depth limit stops longer ones.
    if (UsesBaseAnimations() && baseFrame_ != nullptr && baseFrame_ != this) {
        baseFrame_->ApplyZOrders(depth + 1);
    }
    for (const std::unique_ptr<UIChangeRecord>& record : records_) {
        if (record->Has(UIControl::CHANGE_ZORDER)) {
            scene_->SetZOrder(record->GetControl(), record->GetZOrder());
        }
    }
}

void UIFrame::Finished() {
    const bool wasBlocking = (flags_ & FLAG_BLOCKING) != 0;
    flags_ &= static_cast<std::uint8_t>(~FLAG_RUNNING);
    // The callback and its argument are read before FrameFinished, so the callback that runs is
    // the one set when the frame finished, even if the scene sets another.
    const Callback callback = callback_;
    void* const argument = argument_;
    if (scene_ != nullptr) {
        if (wasBlocking) {
            scene_->SetBusy(false);
        }
        scene_->FrameFinished(this);
    }
    if (callback != nullptr) {
        callback(this, argument);
    }
}

void UIFrame::TimerDone(UITransition* /*timer*/, void* frame) { static_cast<UIFrame*>(frame)->Finished(); }
