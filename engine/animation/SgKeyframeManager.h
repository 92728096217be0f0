#pragma once
// Time controller on the root node of an animated model that owns animation sequences by name,
// binds a sequence's controllers to the model's objects of the entry names while it is active and
// plays them itself each frame. For the root entry it can accumulate the motion across loops, so
// that a looping clip that moves the root keeps moving instead of jumping back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/SgKeyframeSequence.h"
#include "engine/animation/SgTimeController.h"
#include "engine/core/containers/SgTStringMap.h"
#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVector3.h"

class SgAVObject;

class SgKeyframeManager : public SgTimeController {
    SG_DECLARE_CLASS(SgKeyframeManager, SgTimeController)

public:
    static constexpr std::uint32_t kMapBuckets = 37;

    // A manager without node, for the stream.
    SgKeyframeManager();
    // Becomes `node`'s first controller, with the node as its target.
    explicit SgKeyframeManager(SgAVObject* node);
    // Destroys every sequence.
    ~SgKeyframeManager() override;

    // Takes the sequence into the map under its name (a sequence of the same name is replaced) and
    // becomes its owner; returns it. A sequence that already has an owner is left alone (null).
    SgKeyframeSequence* AddSequence(std::unique_ptr<SgKeyframeSequence> sequence);
    // LoadFromFile, then AddSequence; null when the load failed.
    SgKeyframeSequence* LoadSequenceFromFile(const char* fileName, const char* sequenceName, std::uint32_t index);
    // The sequence of that name (case matters), or null.
    SgKeyframeSequence* GetSequence(const char* name) const;
    std::uint32_t GetSequenceCount() const { return sequences_.GetCount(); }
    // Every sequence in map order.
    std::vector<SgKeyframeSequence*> GetSequences() const;

    // Set by the owner of the model: accumulate the root entry's motion across loops.
    bool GetAccumulate() const { return accumulate_; }
    void SetAccumulate(bool accumulate) { accumulate_ = accumulate; }
    const SgMatrix3x3& GetAccumulatedRotation() const { return accumulatedRotation_; }
    const SgVector3& GetAccumulatedTranslation() const { return accumulatedTranslation_; }

    // Binding and unbinding of one sequence (its Activate and Deactivate call these).
    bool ActivateSequence(SgKeyframeSequence& sequence);
    bool DeactivateSequence(SgKeyframeSequence& sequence);

    // Plays every active sequence at `time` plus its time offset; the manager's own active bit is
    // not tested.
    void Update(float time) override;
    void Start(float) override {}
    void Stop() override {}
    bool TargetIsRequiredType() const override;

    // A new manager without target and the base members; sequences are not copied.
    SgObject* CreateClone() override;
    // After the SgTimeController record: the sequence count, then per sequence its name, a
    // by-reference byte and either the file name and object index (loaded at once) or the root
    // entry, the text keys' link id and the entries (target name, controller link id), which are
    // built when the file is linked.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    // Computes the loop motion of the inline sequences, whose controllers' data are linked now.
    void PostLinkObject() override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;

private:
    struct PendingSequence {
        std::string name;
        std::unique_ptr<SgKeyframeSequence> byReference;  // loaded from its file
        std::uint32_t rootEntry = 0;
        std::uint32_t textKeysId = 0;
        std::vector<std::pair<std::optional<std::string>, std::uint32_t>> entries;
    };

    SgAVObject* GetNode() const;
    // The entries from `from` on that the depth-first walk from the node finds in order (binding)
    // or, walking in mirror order from entry `from` down, how many it finds (unbinding).
    std::uint32_t CountBindable(const SgKeyframeSequence& sequence) const;
    bool CanUnbind(const SgKeyframeSequence& sequence) const;
    void Bind(SgKeyframeSequence& sequence);
    void Unbind(SgKeyframeSequence& sequence);
    void BindEntry(SgKeyframeSequence& sequence, std::uint32_t entry, SgAVObject* object);
    void Play(SgKeyframeSequence& sequence, float time);
    // (R, T) := (R * M, R * v + T), re-orthonormalised when a row's squared length strays from the
    // root's scale.
    void PostMultiply(const SgMatrix3x3& m, const SgVector3& v, const SgAVObject& root);

    SgTStringMap<std::unique_ptr<SgKeyframeSequence>> sequences_{kMapBuckets};
    bool accumulate_ = false;
    SgMatrix3x3 accumulatedRotation_;
    SgVector3 accumulatedTranslation_;
    std::vector<PendingSequence> pending_;
};
