/*
 * Builds keyframe sequences from sequence files, copies them, hands activation to the owning
 * manager and derives the motion a clip's root makes over one loop. LoadFromFile opens the file as
 * a stream and strips the top-level sequence helper: its text keys move to the sequence, and each
 * remaining extra-data item becomes one entry paired with the helper's current first controller.
 * Duplicate and LoadFromFile both finish with ComputeLoopMotion, which reads only the root entry's
 * keyframe data. Activate and Deactivate change the state only after the owner has rebound or
 * unbound the controllers.
 */
#include "engine/animation/SgKeyframeSequence.h"

#include <algorithm>

#include "engine/animation/SgKeyframeManager.h"
#include "engine/animation/SgSequenceStreamHelper.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgStringExtraData.h"
#include "framework/platform/TGDataName.h"
#include "framework/trace/TGTrace.h"

namespace {

// Counts the sequence-file loads in progress on this thread. It is per thread, so loads on other
// threads do not use up this thread's limit.
thread_local int nestedLoads = 0;

// Scoped guard that keeps the count raised for exactly as long as a stream load runs. A sequence
// loaded from inside that load therefore sees the depth, even when the load returns early.
class NestedLoad {
public:
    NestedLoad() { ++nestedLoads; }
    ~NestedLoad() { --nestedLoads; }
    NestedLoad(const NestedLoad&) = delete;
    NestedLoad& operator=(const NestedLoad&) = delete;
};

}  // namespace

SgKeyframeSequence::SgKeyframeSequence(const char* name, std::uint32_t capacity, std::uint32_t growBy)
    : name_(name != nullptr ? name : ""), targetNames_(capacity, growBy), controllers_(capacity, growBy) {}

SgKeyframeSequence::~SgKeyframeSequence() = default;

const char* SgKeyframeSequence::GetTargetName(std::uint32_t i) const {
    const std::unique_ptr<std::string>& name = targetNames_.GetAt(i);
    return name ? name->c_str() : nullptr;
}

void SgKeyframeSequence::SetFileName(const char* fileName) {
    if (fileName != nullptr) {
        fileName_ = std::string(fileName);
    } else {
        fileName_.reset();
    }
}

void SgKeyframeSequence::AddEntry(const char* targetName, SgKeyframeController* controller) {
    // Both arrays grow together, so an entry's name and controller share one index even when
    // either is null.
    const std::uint32_t index = controllers_.GetSize();
    // Once the arrays reach the last usable index, further entries are dropped without a trace.
    if (index == SgTArray<int>::NO_INDEX - 1) {
        return;
    }
    // The name is stored as a private copy, so the caller's string need not outlive the call.
    targetNames_.SetAt(index, targetName != nullptr ? std::make_unique<std::string>(targetName) : nullptr);
    controllers_.SetAt(index, controller);
}

std::unique_ptr<SgKeyframeSequence> SgKeyframeSequence::LoadFromFile(const char* fileName, const char* sequenceName,
                                                                     std::uint32_t index) {
    if (fileName == nullptr) {
        return nullptr;
    }
    // The outermost load sees 0, so at most kMaxNestedLoads (4) files are open inside one another;
    // the fifth nested request is refused.
    if (nestedLoads >= kMaxNestedLoads) {
        TGTrace::Print(TGANIMATION, "sequence file %s: too many sequence files open inside each other\n", fileName);
        return nullptr;
    }
    const TGDataName dataName(fileName);
    // A name that fails the data-name check yields no path and takes the same refusal as one that
    // cannot be resolved.
    const std::optional<std::string> path = dataName.IsValid() ? dataName.ResolveDataPath() : std::nullopt;
    if (!path) {
        TGTrace::Print(TGANIMATION, "sequence file %s: not a data name inside the installation folder\n", fileName);
        return nullptr;
    }
    SgStream stream;
    {
        // Only the stream load counts as nested; the depth is back down before the helper is taken
        // apart.
        const NestedLoad nested;
        if (!stream.Load(path->c_str())) {
            TGTrace::Print(TGANIMATION, "sequence file %s: %s\n", fileName, stream.GetLastResult().text.c_str());
            return nullptr;
        }
    }
    // An object at another index or of another class is no sequence.
    auto* helper = SgDynamicCast<SgSequenceStreamHelper>(stream.GetTopObject(index));
    if (helper == nullptr) {
        return nullptr;
    }
    // A counted reference keeps the helper alive while its extra-data and controller chains are
    // cut apart below.
    const SgPointer<SgSequenceStreamHelper> held(helper);
    auto sequence = std::make_unique<SgKeyframeSequence>(sequenceName);
    sequence->SetFileName(fileName);
    sequence->objectIndex_ = index;

    // Only a text-key item at the head of the chain is taken. It is unlinked so the loop below
    // sees entries only.
    if (auto* textKeys = SgDynamicCast<SgTextKeyExtraData>(helper->GetExtraData())) {
        sequence->textKeys_ = textKeys;
        helper->SetExtraData(textKeys->GetNext());
        textKeys->SetNext(nullptr);
    }
    // Each remaining item gives one entry, with the item's string as the name (or null for another
    // kind of item). Because the head controller is detached each pass, the k-th item pairs with
    // the k-th controller.
    for (SgPointer<SgExtraData> extra = helper->GetExtraData(); extra;) {
        const auto* text = SgDynamicCast<SgStringExtraData>(extra.Get());
        const SgPointer<SgTimeController> controller = helper->GetControllers();
        sequence->AddEntry(text != nullptr ? text->GetString() : nullptr,
                           SgDynamicCast<SgKeyframeController>(controller.Get()));
        if (controller) {
            // Out of the helper's chain; a controller aimed at the helper forgets it, since the
            // helper goes with the stream.
            if (controller->GetTarget() == helper) {
                controller->SetTarget(nullptr);
            } else {
                helper->RemoveController(controller);
            }
        }
        // The item is cut loose before the helper moves on, so the sequence keeps no chain into
        // the helper's data.
        const SgPointer<SgExtraData> next = extra->GetNext();
        extra->SetNext(nullptr);
        helper->SetExtraData(next);
        extra = next;
    }
    sequence->ComputeLoopMotion();
    return sequence;
}

std::unique_ptr<SgKeyframeSequence> SgKeyframeSequence::Duplicate(bool suffix) const {
    auto copy = std::make_unique<SgKeyframeSequence>((name_ + (suffix ? "$" : "")).c_str(), controllers_.GetCapacity(),
                                                     controllers_.GetGrowBy());
    copy->fileName_ = fileName_;
    copy->objectIndex_ = objectIndex_;
    copy->textKeys_ = textKeys_;
    copy->rootEntry_ = rootEntry_;
    for (std::uint32_t i = 0; i < GetEntryCount(); ++i) {
        SgPointer<SgKeyframeController> clone;
        if (SgKeyframeController* controller = GetController(i)) {
            // Clone returns the base object type, and the cast assumes a keyframe controller
            // clones as one.
            clone = static_cast<SgKeyframeController*>(controller->Clone());
            // A bound controller sits in a chain; its copy must not bring copies of the rest.
            clone->SetNext(nullptr);
        }
        copy->AddEntry(GetTargetName(i), clone);
    }
    copy->ComputeLoopMotion();
    return copy;
}

// The state changes only after the owner accepts, so a refused activation leaves the sequence
// exactly as it was.
bool SgKeyframeSequence::Activate() {
    if (owner_ == nullptr || !owner_->ActivateSequence(*this)) {
        return false;
    }
    state_ = ACTIVE;
    return true;
}

bool SgKeyframeSequence::Deactivate() {
    if (owner_ == nullptr || !owner_->DeactivateSequence(*this)) {
        return false;
    }
    state_ = INACTIVE;
    return true;
}

// Without a root controller or its keyframe data, the loop motion keeps its earlier values.
void SgKeyframeSequence::ComputeLoopMotion() {
    const SgKeyframeController* root = GetController(rootEntry_);
    const SgKeyframeData* data = root != nullptr ? root->GetKeyframeData() : nullptr;
    if (data == nullptr) {
        return;
    }
    float scaleRatio = 1.0f;
    const SgKeyArray& scales = data->GetScaleKeys();
    // A first scale of 0 has no ratio; the loop then keeps the scale.
    if (!scales.IsEmpty() && scales.At<FloatKey>(0).value != 0.0f) {
        // The ratio is last over first. For scale keys 2 then 3 it is 1.5, and the loop rotation
        // is scaled by it.
        scaleRatio = scales.At<FloatKey>(scales.GetCount() - 1).value / scales.At<FloatKey>(0).value;
    }
    const SgKeyArray& rotations = data->GetRotationKeys();
    if (!rotations.IsEmpty()) {
        SgQuat first, last;
        if (rotations.GetType() == EULERKEY) {
            float firstTime = 0.0f, lastTime = 0.0f;
            rotations.GetTimeRange(firstTime, lastTime);
            std::uint32_t scratch = 0;
            // Euler keys are sampled at the ends of their time range. The second search starts
            // from the index the first one left.
            InterpolateRotationKeys(first, firstTime, rotations, scratch);
            InterpolateRotationKeys(last, lastTime, rotations, scratch);
        } else {
            first = rotations.At<RotationKey>(0).value;
            last = rotations.At<RotationKey>(rotations.GetCount() - 1).value;
        }
        SgMatrix3x3 rotation;
        (last * first.Conjugate()).ToMatrix(rotation);
        loopRotation_ = rotation.MultiplyScalar(scaleRatio);
    }
    const SgKeyArray& positions = data->GetPositionKeys();
    if (!positions.IsEmpty()) {
        // Chosen so that R * first + T = last. Example: with identity R, a first position of
        // (0,0,0) and a last of (5,0,0) give T = (5,0,0).
        loopTranslation_ = positions.At<PositionKey>(positions.GetCount() - 1).value -
                           loopRotation_ * positions.At<PositionKey>(0).value;
    }
}
