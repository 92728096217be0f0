/*
 * Owns named keyframe sequences and plays the active ones on the subtree under its target node.
 * Entries are matched to objects by name in walk order: activation walks depth first, parent
 * before children, giving each entry the next object that bears its target name, and deactivation
 * walks the mirror order from the last entry back. Update plays every active sequence at its own
 * time offset by forcing each entry's controller to sample; for the root entry of a root-motion
 * sequence it also folds an accumulated rotation and translation into the root node. Sequences are
 * saved by file reference or inline, and loading fills pending records that LinkFromStream turns
 * into sequences.
 */
#include "engine/animation/SgKeyframeManager.h"

#include <cmath>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/core/scene/SgNode.h"
#include "framework/trace/TGTrace.h"

namespace {

// A null name on either side never matches; otherwise the text is compared.
bool NameMatches(const SgAVObject* object, const char* targetName) {
    const char* name = object->GetName();
    return name != nullptr && targetName != nullptr && std::string_view(name) == targetName;
}

// Depth first, an object before its children, children in order; stops when `visit` says so.
template <class Visit>
bool WalkForward(SgAVObject* object, Visit& visit) {
    // A true from visit ends the whole walk, passed back up through every level.
    if (visit(object)) {
        return true;
    }
    if (const auto* node = SgDynamicCast<SgNode>(object)) {
        for (std::uint32_t i = 0; i < node->GetArrayCount(); ++i) {
            if (SgAVObject* child = node->GetAt(i); child != nullptr && WalkForward(child, visit)) {
                return true;
            }
        }
    }
    return false;
}

// The mirror order of WalkForward: children in reverse order before their parent.
template <class Visit>
bool WalkBackward(SgAVObject* object, Visit& visit) {
    if (const auto* node = SgDynamicCast<SgNode>(object)) {
        // i-- > 0 counts down without unsigned wrap: a count of 3 visits 2, 1, 0, and a count of 0
        // visits none.
        for (std::uint32_t i = node->GetArrayCount(); i-- > 0;) {
            if (SgAVObject* child = node->GetAt(i); child != nullptr && WalkBackward(child, visit)) {
                return true;
            }
        }
    }
    // The object is visited only after all its children.
    return visit(object);
}

}  // namespace

SgKeyframeManager::SgKeyframeManager() = default;

SgKeyframeManager::SgKeyframeManager(SgAVObject* node) {
    if (node != nullptr) {
        node->RemoveController(this);
        SetTarget(node);
    }
}

SgKeyframeManager::~SgKeyframeManager() = default;

SgAVObject* SgKeyframeManager::GetNode() const { return SgDynamicCast<SgAVObject>(GetTarget()); }

SgKeyframeSequence* SgKeyframeManager::AddSequence(std::unique_ptr<SgKeyframeSequence> sequence) {
    // Null input, like a sequence already owned elsewhere, yields null.
    if (!sequence) {
        return nullptr;
    }
    if (sequence->owner_ != nullptr) {
        // Owned by its manager's map, never by the caller.
        static_cast<void>(sequence.release());
        return nullptr;
    }
    SgKeyframeSequence* added = sequence.get();
    // Ownership moves to this manager's map; owner_ marks the sequence as taken for any later
    // AddSequence.
    added->owner_ = this;
    // The name is copied before the pointer is moved into the map.
    const std::string name = added->GetName();
    sequences_.Set(name, std::move(sequence));
    return added;
}

SgKeyframeSequence* SgKeyframeManager::LoadSequenceFromFile(const char* fileName, const char* sequenceName,
                                                            std::uint32_t index) {
    // A file that fails to load reaches AddSequence as null and gives null.
    return AddSequence(SgKeyframeSequence::LoadFromFile(fileName, sequenceName, index));
}

SgKeyframeSequence* SgKeyframeManager::GetSequence(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    const std::unique_ptr<SgKeyframeSequence>* found = sequences_.Find(name);
    return found != nullptr ? found->get() : nullptr;
}

std::vector<SgKeyframeSequence*> SgKeyframeManager::GetSequences() const {
    std::vector<SgKeyframeSequence*> all;
    // The order is the map's iteration order, which SaveToStream and IsEqualTo rely on.
    sequences_.ForEach([&](const auto& entry) { all.push_back(entry.value.get()); });
    return all;
}

// --- Binding ---

std::uint32_t SgKeyframeManager::CountBindable(const SgKeyframeSequence& sequence) const {
    // Counts how many entries, in order, find an object. For example, entries hip and knee under
    // root, hip, knee match hip and then knee and give 2, while a knee met before any hip is
    // passed over.
    const std::uint32_t n = sequence.GetEntryCount();
    std::uint32_t index = 0;
    auto visit = [&](SgAVObject* object) {
        if (index < n && NameMatches(object, sequence.GetTargetName(index))) {
            ++index;
        }
        // Stopping once every entry is matched keeps later objects with the same names out of the
        // count.
        return index == n;
    };
    // Without a node or without entries the count is 0.
    if (SgAVObject* node = GetNode(); node != nullptr && n > 0) {
        WalkForward(node, visit);
    }
    return index;
}

bool SgKeyframeManager::CanUnbind(const SgKeyframeSequence& sequence) const {
    // Matches from the last entry backwards, pairing with WalkBackward's mirror order; the result
    // is true only when every entry finds an object.
    std::uint32_t left = sequence.GetEntryCount();
    auto visit = [&](SgAVObject* object) {
        if (left > 0 && NameMatches(object, sequence.GetTargetName(left - 1))) {
            --left;
        }
        return left == 0;
    };
    if (SgAVObject* node = GetNode(); node != nullptr && left > 0) {
        WalkBackward(node, visit);
    }
    return left == 0;
}

void SgKeyframeManager::BindEntry(SgKeyframeSequence& sequence, std::uint32_t entry, SgAVObject* object) {
    // Keyframe controllers are collected before any removal, so RemoveController does not cut the
    // GetNext walk.
    std::vector<SgPointer<SgTimeController>> keyframed;
    for (SgTimeController* c = object->GetControllers(); c != nullptr; c = c->GetNext()) {
        if (c->IsDerivedFrom(SgKeyframeController::kClassInfo)) {
            keyframed.emplace_back(c);
        }
    }
    // Every keyframe controller on the object goes, whichever sequence it came from.
    for (const SgPointer<SgTimeController>& c : keyframed) {
        object->RemoveController(c);
        if (c->GetTarget() == object) {
            c->SetTarget(nullptr);  // a controller held elsewhere must not keep pointing here
        }
    }
    SgKeyframeController* controller = sequence.GetController(entry);
    // An entry without a controller still leaves the object cleared of its keyframe controllers.
    if (controller == nullptr) {
        return;
    }
    controller->SetTarget(object);
    // Stopped after targeting; Play sets the active bit itself for each update.
    controller->Stop();
    if (object == GetNode()) {
        // Right behind the manager, so that the root entry runs just after it.
        object->RemoveController(controller);
        controller->SetNext(GetNext());
        SetNext(controller);
    }
}

void SgKeyframeManager::Bind(SgKeyframeSequence& sequence) {
    const std::uint32_t n = sequence.GetEntryCount();
    std::uint32_t index = 0;
    // The same forward walk as CountBindable, binding each entry as it matches.
    auto visit = [&](SgAVObject* object) {
        if (index < n && NameMatches(object, sequence.GetTargetName(index))) {
            BindEntry(sequence, index, object);
            ++index;
        }
        return index == n;
    };
    if (SgAVObject* node = GetNode(); node != nullptr && n > 0) {
        WalkForward(node, visit);
    }
}

void SgKeyframeManager::Unbind(SgKeyframeSequence& sequence) {
    std::uint32_t left = sequence.GetEntryCount();
    auto visit = [&](SgAVObject* object) {
        if (left > 0 && NameMatches(object, sequence.GetTargetName(left - 1))) {
            // The local SgPointer holds a reference to the controller while the object's chain
            // drops it and its target is cleared.
            if (SgKeyframeController* controller = sequence.GetController(left - 1)) {
                const SgPointer<SgKeyframeController> held(controller);
                object->RemoveController(controller);
                controller->SetTarget(nullptr);
            }
            // The entry counts as matched even without a controller.
            --left;
        }
        return left == 0;
    };
    if (SgAVObject* node = GetNode(); node != nullptr && left > 0) {
        WalkBackward(node, visit);
    }
}

bool SgKeyframeManager::ActivateSequence(SgKeyframeSequence& sequence) {
    // Whether every entry finds its object is checked before anything moves, so a failed
    // activation leaves every controller chain as it was.
    if (sequence.state_ != SgKeyframeSequence::INACTIVE || CountBindable(sequence) != sequence.GetEntryCount()) {
        return false;
    }
    // Bind runs only after CountBindable has shown that every entry has an object.
    Bind(sequence);
    const SgKeyframeController* root = sequence.GetController(sequence.rootEntry_);
    // Root motion needs accumulation switched on and the root entry's controller targeting the
    // manager's own node.
    sequence.rootMotion_ = accumulate_ && root != nullptr && GetNode() != nullptr && root->GetTarget() == GetNode();
    if (sequence.rootMotion_) {
        // The first Play then cancels the first sampled root pose instead of checking for a loop.
        sequence.firstRootFrame_ = true;
    }
    return true;
}

bool SgKeyframeManager::DeactivateSequence(SgKeyframeSequence& sequence) {
    if (sequence.state_ == SgKeyframeSequence::INACTIVE || !CanUnbind(sequence)) {
        return false;
    }
    SgAVObject* node = GetNode();
    // The root's current transform, with its uniform scale folded into the rotation, becomes the
    // base that a later activation accumulates from.
    if (sequence.rootMotion_ && node != nullptr) {
        accumulatedRotation_ = node->GetLocalRotation().MultiplyScalar(node->GetLocalScale());
        accumulatedTranslation_ = node->GetLocalTranslation();
    }
    // With a last time of kNoTime or a zero frequency the offset is left alone. For example,
    // accumulated time 6, frequency 2, offset 1 and last time 10 give 6/2+1-10 = -6.
    if (const SgKeyframeController* root = sequence.GetController(sequence.rootEntry_);
        root != nullptr && root->GetLastTime() != kNoTime && root->GetFrequency() != 0.0f) {
        // A later activation continues at the key time where this one stopped.
        sequence.timeOffset =
            root->GetAccumulatedTime() / root->GetFrequency() + sequence.timeOffset - root->GetLastTime();
    }
    // The root controller's times are read before Unbind clears its target.
    Unbind(sequence);
    return true;
}

// --- Playing ---

void SgKeyframeManager::Update(float time) {
    for (SgKeyframeSequence* sequence : GetSequences()) {
        if (sequence->state_ == SgKeyframeSequence::ACTIVE) {
            Play(*sequence, time + sequence->timeOffset);
        }
    }
}

void SgKeyframeManager::PostMultiply(const SgMatrix3x3& m, const SgVector3& v, const SgAVObject& root) {
    // Composes (m, v) after the accumulated transform; the translation uses the rotation from
    // before this step, so it must be updated first.
    accumulatedTranslation_ = accumulatedRotation_ * v + accumulatedTranslation_;
    accumulatedRotation_ = accumulatedRotation_ * m;
    const float scale = root.GetLocalScale();
    // Drift check: with scale 1 and a row of squared length 1.02, 0.02 > 0.01, so the rotation is
    // orthonormalized once.
    for (int row = 0; row < 3; ++row) {
        const SgVector3 r = accumulatedRotation_.GetRow(row);
        const float length2 = r.x * r.x + r.y * r.y + r.z * r.z;
        if (std::fabs(length2 - scale) > 0.01f) {
            accumulatedRotation_.Orthonormalize();
            break;
        }
    }
}

void SgKeyframeManager::Play(SgKeyframeSequence& sequence, float time) {
    for (std::uint32_t i = 0; i < sequence.GetEntryCount(); ++i) {
        SgKeyframeController* controller = sequence.GetController(i);
        if (controller == nullptr || controller->GetKeyframeData() == nullptr) {
            continue;
        }
        // The active bit and the forced update hold for this call only, so Update skips neither an
        // otherwise inactive controller nor a repeated time.
        controller->SetFlags(controller->GetFlags() | kActiveBit);
        controller->ForceUpdate();
        controller->Update(time);
        controller->SetFlags(controller->GetFlags() & static_cast<std::uint16_t>(~kActiveBit));

        SgAVObject* root = GetNode();
        // The rest applies only to the root entry of a root-motion sequence that has a node.
        if (i != sequence.rootEntry_ || !sequence.rootMotion_ || root == nullptr) {
            continue;
        }
        const float keyTime = controller->ComputeScaledTime(time);
        // The inverse of the root's first sampled pose is folded in, so on this frame the root
        // lands exactly on the accumulated transform; a zero scale inverts as 1.
        if (sequence.firstRootFrame_) {
            const float scale = root->GetLocalScale();
            const float inverseScale = scale != 0.0f ? 1.0f / scale : 1.0f;
            const SgMatrix3x3 inverse = root->GetLocalRotation().Transpose().MultiplyScalar(inverseScale);
            PostMultiply(inverse, inverse * -root->GetLocalTranslation(), *root);
            sequence.firstRootFrame_ = false;
        } else if (keyTime < sequence.lastRootKeyTime_) {
            PostMultiply(sequence.loopRotation_, sequence.loopTranslation_, *root);
        }
        sequence.lastRootKeyTime_ = keyTime;
        // The sampled local pose is placed under the accumulated transform.
        root->SetLocalRotation(accumulatedRotation_ * root->GetLocalRotation());
        root->SetLocalTranslation(accumulatedRotation_ * root->GetLocalTranslation() + accumulatedTranslation_);
        sequence.savedRotation_ = accumulatedRotation_;
        sequence.savedTranslation_ = accumulatedTranslation_;
    }
}

bool SgKeyframeManager::TargetIsRequiredType() const { return GetNode() != nullptr; }

// --- Engine object operations ---

SgObject* SgKeyframeManager::CreateClone() {
    auto* copy = new SgKeyframeManager;
    CopyMembersTo(copy);
    return copy;
}

void SgKeyframeManager::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    std::uint32_t count = 0;
    // Each sequence takes at least its name's length and the by-reference byte.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, 5)) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        PendingSequence pending;
        // A name that fails to read becomes an empty name.
        pending.name = stream.ReadString().value_or(std::string());
        std::uint8_t byReference = 0;
        if (!stream.ReadUInt8(byReference)) {
            return;
        }
        // By reference, the record holds a file name and an object index, and the sequence is
        // loaded right away.
        if (byReference != 0) {
            const std::optional<std::string> fileName = stream.ReadString();
            std::uint32_t index = 0;
            if (!stream.ReadUInt32(index)) {
                return;
            }
            pending.byReference =
                SgKeyframeSequence::LoadFromFile(fileName ? fileName->c_str() : "", pending.name.c_str(), index);
            if (!pending.byReference) {
                TGTrace::Print(TGANIMATION, "sequence %s: file %s skipped\n", pending.name.c_str(),
                               fileName ? fileName->c_str() : "");
                // A failed file drops just this sequence; its record has been fully read, so
                // reading goes on with the next one.
                continue;
            }
        } else {
            std::uint32_t entries = 0;
            // Inline records hold the root entry, the text keys' link id and the entries; each
            // entry takes at least 8 bytes.
            if (!stream.ReadUInt32(pending.rootEntry) || !stream.ReadUInt32(pending.textKeysId) ||
                !stream.ReadUInt32(entries) || !stream.CheckCount(entries, 8)) {
                // Earlier complete records stay in pending_ for LinkFromStream.
                return;
            }
            // The sequence will hold its text keys and controllers.
            stream.NoteCountedLink(pending.textKeysId);
            for (std::uint32_t e = 0; e < entries; ++e) {
                std::optional<std::string> target = stream.ReadString();
                std::uint32_t id = 0;
                if (!stream.ReadUInt32(id)) {
                    return;
                }
                stream.NoteCountedLink(id);
                pending.entries.emplace_back(std::move(target), id);
            }
        }
        pending_.push_back(std::move(pending));
    }
}

void SgKeyframeManager::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    // Added last to first: within a bucket of the map the latest comes first, so the walk order
    // of the saved file comes back.
    for (auto it = pending_.rbegin(); it != pending_.rend() && !stream.HasFailed(); ++it) {
        // File sequences were loaded already and are just added.
        if (it->byReference) {
            AddSequence(std::move(it->byReference));
            continue;
        }
        auto sequence = std::make_unique<SgKeyframeSequence>(it->name.c_str());
        sequence->SetRootEntryIndex(it->rootEntry);
        // Links are resolved by id, so this does not depend on reading order.
        sequence->SetTextKeys(stream.ResolveLink<SgTextKeyExtraData>(it->textKeysId));
        for (const auto& [target, id] : it->entries) {
            // A missing target name is passed as null.
            sequence->AddEntry(target ? target->c_str() : nullptr, stream.ResolveLink<SgKeyframeController>(id));
        }
        AddSequence(std::move(sequence));
    }
    // A failed stream stops the loop, and any unused records are dropped here as well.
    pending_.clear();
}

void SgKeyframeManager::PostLinkObject() {
    SgTimeController::PostLinkObject();
    // The entries' keyframe data are linked only now.
    for (SgKeyframeSequence* sequence : GetSequences()) {
        // Only inline sequences compute their loop motion here.
        if (!sequence->GetFileName()) {
            sequence->ComputeLoopMotion();
        }
    }
}

bool SgKeyframeManager::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    for (SgKeyframeSequence* sequence : GetSequences()) {
        // A file sequence saves only its reference, so its objects are not registered.
        if (sequence->GetFileName() != nullptr) {
            continue;
        }
        if (sequence->textKeys_) {
            sequence->textKeys_->RegisterForSave(stream);
        }
        for (std::uint32_t i = 0; i < sequence->GetEntryCount(); ++i) {
            if (SgKeyframeController* controller = sequence->GetController(i)) {
                controller->RegisterForSave(stream);
            }
        }
    }
    return true;
}

void SgKeyframeManager::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    // The count precedes the records, which follow in the order LoadFromStream reads them: the
    // name and the by-reference flag, then either the file name and index, or the root entry, the
    // text keys link, the entry count and the entries.
    stream.WriteUInt32(sequences_.GetCount());
    for (SgKeyframeSequence* sequence : GetSequences()) {
        stream.WriteString(sequence->GetName().c_str());
        if (sequence->GetFileName() != nullptr) {
            stream.WriteUInt8(1);
            stream.WriteString(sequence->GetFileName());
            stream.WriteUInt32(sequence->GetObjectIndex());
            continue;
        }
        stream.WriteUInt8(0);
        stream.WriteUInt32(sequence->GetRootEntryIndex());
        stream.WriteLinkId(sequence->textKeys_.Get());
        stream.WriteUInt32(sequence->GetEntryCount());
        for (std::uint32_t i = 0; i < sequence->GetEntryCount(); ++i) {
            stream.WriteString(sequence->GetTargetName(i));
            stream.WriteLinkId(sequence->GetController(i));
        }
    }
}

bool SgKeyframeManager::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgKeyframeManager*>(other);
    const std::vector<SgKeyframeSequence*> mine = GetSequences();
    const std::vector<SgKeyframeSequence*> theirs = o->GetSequences();
    if (mine.size() != theirs.size()) {
        return false;
    }
    const auto sameText = [](const char* a, const char* b) {
        // Null matches only null.
        return (a == nullptr || b == nullptr) ? a == b : std::string_view(a) == b;
    };
    for (std::size_t s = 0; s < mine.size(); ++s) {
        const SgKeyframeSequence& a = *mine[s];
        const SgKeyframeSequence& b = *theirs[s];
        if (a.GetName() != b.GetName()) {
            return false;
        }
        // If either is a file sequence, only the file names and object indices are compared.
        if (a.GetFileName() != nullptr || b.GetFileName() != nullptr) {
            if (!sameText(a.GetFileName(), b.GetFileName()) || a.GetObjectIndex() != b.GetObjectIndex()) {
                return false;
            }
            continue;
        }
        const bool keysEqual =
            (!a.textKeys_ || !b.textKeys_) ? !a.textKeys_ && !b.textKeys_ : a.textKeys_->IsEqualTo(b.textKeys_.Get());
        if (!keysEqual || a.GetEntryCount() != b.GetEntryCount()) {
            return false;
        }
        for (std::uint32_t i = 0; i < a.GetEntryCount(); ++i) {
            const SgKeyframeController* ca = a.GetController(i);
            const SgKeyframeController* cb = b.GetController(i);
            // A null controller matches only a null one.
            if (!sameText(a.GetTargetName(i), b.GetTargetName(i)) ||
                ((ca == nullptr || cb == nullptr) ? ca != cb : !ca->IsEqualTo(cb))) {
                return false;
            }
        }
    }
    return true;
}
