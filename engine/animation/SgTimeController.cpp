/*
 * Implements the controller base: chain bookkeeping, attachment to a target, start and stop, the
 * mapping from application time to key time, and the streaming, cloning and comparison of the
 * shared fields. A controller reaches its target through target_ and the rest of its target's
 * chain through next_. Loading reads fields and link ids, LinkFromStream resolves them, and
 * PostLinkObject then drops a target whose chain lacks the controller.
 */
#include "engine/animation/SgTimeController.h"

#include <cmath>

#include "engine/core/object/SgObjectNET.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/core/scene/SgNode.h"

namespace {

// Linear walk used to avoid inserting a controller twice and to check that a loaded target really
// holds the controller.
bool ChainHolds(const SgTimeController* first, const SgTimeController* controller) {
    for (const SgTimeController* c = first; c != nullptr; c = c->GetNext()) {
        if (c == controller) {
            return true;
        }
    }
    return false;
}

}  // namespace

SgTimeController::SgTimeController() = default;

SgTimeController::~SgTimeController() {
    // Release the rest of the chain iteratively, so that a long chain does not recurse.
    SgPointer<SgTimeController> next = std::move(next_);
    // A controller held only by this local pointer has its next_ moved out before it is released,
    // so its destructor finds nothing to release. For A->B->C held only by the chain: C is taken
    // from B, B is released, then C. The walk stops at a controller referenced elsewhere, which
    // keeps the rest.
    while (next && next->GetRefCount() == 1) {
        SgPointer<SgTimeController> after = std::move(next->next_);
        next = std::move(after);
    }
}

void SgTimeController::SetNext(SgTimeController* next) { next_ = next; }

std::uint32_t SgTimeController::CountChain(const SgTimeController* first) {
    std::uint32_t count = 0;
    for (const SgTimeController* c = first; c != nullptr; c = c->GetNext()) {
        ++count;
    }
    return count;
}

void SgTimeController::SetTarget(SgObjectNET* target) {
    if (target == target_) {
        return;
    }
    // Holds a reference so that removal from the old target's chain cannot destroy the controller
    // mid-call; the controller is released here when nothing else holds it.
    const SgPointer<SgTimeController> self(this);
    if (target_ != nullptr && target_->GetControllers() != nullptr) {
        target_->RemoveController(this);
    }
    target_ = target;
    // Skipping a chain that already holds the controller keeps it from appearing twice.
    if (target_ != nullptr && !ChainHolds(target_->GetControllers(), this)) {
        target_->PrependController(this);
    }
}

void SgTimeController::Start(float time) {
    flags_ |= kActiveBit;
    // Forgetting the last time makes the next ComputeScaledTime restart the accumulated time at
    // zero.
    lastTime_ = kNoTime;
    if (GetAnimType() == APP_INIT) {
        startTime_ = time;
    }
}

void SgTimeController::Stop() {
    flags_ &= static_cast<std::uint16_t>(~kActiveBit);
    lastTime_ = kNoTime;
    if (GetAnimType() == APP_INIT) {
        startTime_ = kNoTime;
    }
}

void SgTimeController::StartSubtree(SgObjectNET* object, float time) {
    if (object == nullptr) {
        return;
    }
    for (SgTimeController* c = object->GetControllers(); c != nullptr; c = c->GetNext()) {
        c->Start(time);
    }
    if (auto* av = SgDynamicCast<SgAVObject>(object)) {
        for (SgProperty* property : av->GetProperties()) {
            StartSubtree(property, time);
        }
    }
    if (auto* node = SgDynamicCast<SgNode>(object)) {
        for (std::uint32_t i = 0; i < node->GetArrayCount(); ++i) {
            StartSubtree(node->GetAt(i), time);
        }
    }
}

void SgTimeController::SetAnimType(AnimType type) {
    // Example: from the default 12, APP_INIT gives (12 & ~1) | 1 = 13.
    flags_ = static_cast<std::uint16_t>((flags_ & ~kAnimTypeMask) | (type & kAnimTypeMask));
}

void SgTimeController::SetCycleType(CycleType type) {
    // Example: from 12, REVERSE gives (12 & ~6) | (1 << 1) = 10, and LOOP gives 8.
    flags_ = static_cast<std::uint16_t>((flags_ & ~kCycleTypeMask) | ((type << kCycleTypeShift) & kCycleTypeMask));
}

float SgTimeController::ComputeScaledTime(float time) {
    forceUpdate_ = false;
    // The first call after construction, or after an APP_INIT Stop, takes its time as the start.
    if (startTime_ == kNoTime) {
        startTime_ = time;
    }
    float elapsed;
    if (lastTime_ == kNoTime) {
        accumulatedTime_ = 0.0f;
        // After a reset APP_INIT counts from zero, while APP_TIME counts the whole application
        // time: APP_TIME at time 1.5 with frequency 2 accumulates 3.
        elapsed = GetAnimType() == APP_INIT ? 0.0f : time;
    } else {
        elapsed = time - lastTime_;
    }
    accumulatedTime_ += elapsed * frequency_;
    lastTime_ = time;

    float scaled = accumulatedTime_ + phase_;
    const float span = hiKeyTime_ - loKeyTime_;
    switch (GetCycleType()) {
        case LOOP:
            if (span == 0.0f) {
                scaled = loKeyTime_;
            } else {
                // Example: keys 0 to 2, scaled 5 gives fmod(5, 2) = 1; scaled -0.5 gives -0.5,
                // which the next step lifts to 1.5.
                float r = std::fmod(scaled - loKeyTime_, span) + loKeyTime_;
                if (r < loKeyTime_) {
                    r += span;
                }
                scaled = r;
            }
            break;
        case REVERSE:
            if (span == 0.0f) {
                scaled = loKeyTime_;
            } else {
                // Folds over a period of twice the span: keys 0 to 2, scaled 3 gives 3, which
                // mirrors to 4 - 3 = 1.
                float r = std::fmod(scaled - loKeyTime_, 2.0f * span);
                if (r < 0.0f) {
                    r += 2.0f * span;
                }
                if (r > span) {
                    r = 2.0f * span - r;
                }
                scaled = r + loKeyTime_;
            }
            break;
        default:  // CLAMP, and the value 3 that behaves as CLAMP
            break;
    }
    // When the low key time exceeds the high one, as with the defaults before any keys, the two
    // clamps leave the result at the low key time.
    if (scaled > hiKeyTime_) {
        scaled = hiKeyTime_;
    }
    if (scaled < loKeyTime_) {
        scaled = loKeyTime_;
    }
    return scaled;
}

void SgTimeController::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    // Link ids are read here and resolved in LinkFromStream in the same order: next, then target.
    stream.ReadLinkId();
    stream.ReadUInt16(flags_);
    stream.ReadFloat(frequency_);
    stream.ReadFloat(phase_);
    stream.ReadFloat(loKeyTime_);
    stream.ReadFloat(hiKeyTime_);
    // The target holds the controller, not the other way round.
    stream.ReadUncountedLinkId();
}

void SgTimeController::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    SgTimeController* next = stream.ResolveNextLink<SgTimeController>();
    if (next != nullptr && stream.AcceptChainLink(this, next)) {
        next_ = next;
    }
    target_ = stream.ResolveNextLink<SgObjectNET>();
}

void SgTimeController::PostLinkObject() {
    SgObject::PostLinkObject();
    if (target_ != nullptr && !ChainHolds(target_->GetControllers(), this)) {
        target_ = nullptr;
    }
}

bool SgTimeController::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    // Only the next controller is registered here; the target is not.
    if (next_) {
        next_->RegisterForSave(stream);
    }
    return true;
}

void SgTimeController::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteLinkId(next_.Get());
    stream.WriteUInt16(flags_);
    stream.WriteFloat(frequency_);
    stream.WriteFloat(phase_);
    stream.WriteFloat(loKeyTime_);
    stream.WriteFloat(hiKeyTime_);
    stream.WriteLinkId(target_);
}

bool SgTimeController::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    // The cast follows the SgObject test, which && runs first.
    const auto* o = static_cast<const SgTimeController*>(other);
    return (flags_ & kAnimTypeMask) == (o->flags_ & kAnimTypeMask) &&
           (flags_ & kCycleTypeMask) == (o->flags_ & kCycleTypeMask) && frequency_ == o->frequency_ &&
           phase_ == o->phase_ && loKeyTime_ == o->loKeyTime_ && hiKeyTime_ == o->hiKeyTime_ &&
           (target_ == nullptr) == (o->target_ == nullptr);
}

void SgTimeController::AddViewerStrings(SgViewerStrings& lines) const {
    static constexpr const char* kAnimTypes[] = {"APP_TIME", "APP_INIT"};
    static constexpr const char* kCycleTypes[] = {"LOOP", "REVERSE", "CLAMP"};
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fFrequency", frequency_));
    lines.push_back(SgViewerStringFloat("m_fPhase", phase_));
    lines.push_back(SgViewerStringFloat("m_fLoKeyTime", loKeyTime_));
    lines.push_back(SgViewerStringFloat("m_fHiKeyTime", hiKeyTime_));
    lines.push_back(SgViewerStringFloat("m_fStartTime", startTime_));
    lines.push_back(SgViewerStringFloat("m_fLastTime", lastTime_));
    lines.push_back(SgViewerStringPointer("m_pTarget", target_));
    lines.push_back(SgViewerStringEnum("anim type", GetAnimType(), kAnimTypes, 2));
    lines.push_back(SgViewerStringEnum("cycle type", GetCycleType(), kCycleTypes, 3));
}

void SgTimeController::FixupClone() {
    SgObject::FixupClone();
    if (next_) {
        next_->FixupClone();
    }
}

void SgTimeController::CopyMembersTo(SgTimeController* copy) {
    // The pair is recorded first so later FindClone lookups can map this controller to its copy.
    RecordClone(this, copy);
    copy->flags_ = flags_;
    copy->frequency_ = frequency_;
    copy->phase_ = phase_;
    copy->loKeyTime_ = loKeyTime_;
    copy->hiKeyTime_ = hiKeyTime_;
    copy->startTime_ = startTime_;
    copy->lastTime_ = lastTime_;
    copy->accumulatedTime_ = accumulatedTime_;
    // A target not yet cloned leaves the copy's target null.
    if (SgObject* targetCopy = FindClone(target_)) {
        copy->target_ = SgDynamicCast<SgObjectNET>(targetCopy);
    }
    // The CreateClone of each controller shown calls CopyMembersTo, so copying recurses once per
    // controller down the chain.
    copy->next_ = next_ ? static_cast<SgTimeController*>(next_->CreateClone()) : nullptr;
}
