#pragma once
// A named, reusable animation clip: (target object name, keyframe controller) entries plus optional
// text keys, usually loaded from a sequence file. A keyframe manager owns it, binds its controllers
// to the named objects of its model while it is active and plays them itself.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgTextKeyExtraData.h"
#include "engine/core/containers/SgTArray.h"
#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"

class SgKeyframeManager;

class SgKeyframeSequence {
public:
    enum State : std::uint32_t { INACTIVE = 0, ACTIVE = 1, TEMPORARY = 2 };
    // Capacity and growth step of the entry arrays of loaded sequences.
    static constexpr std::uint32_t kEntryBlock = 12;
    // Sequence files that may be opened while loading another one (a file naming itself by
    // reference would otherwise open itself without end).
    static constexpr int kMaxNestedLoads = 4;

    explicit SgKeyframeSequence(const char* name, std::uint32_t capacity = kEntryBlock,
                                std::uint32_t growBy = kEntryBlock);
    // Releases the text keys and every controller.
    ~SgKeyframeSequence();
    SgKeyframeSequence(const SgKeyframeSequence&) = delete;
    SgKeyframeSequence& operator=(const SgKeyframeSequence&) = delete;

    // Reads the sequence file named by `fileName` (a data name below the installation folder;
    // absolute names and ".." are refused) and builds a sequence from its top-level object
    // `index`, which must be a sequence helper. Null when the file cannot be read or the object is
    // missing or of another class. The helper's text keys, target names and controllers move to
    // the sequence; the loop motion is computed.
    static std::unique_ptr<SgKeyframeSequence> LoadFromFile(const char* fileName, const char* sequenceName,
                                                            std::uint32_t index);
    // A copy with the same name (followed by "$" when `suffix`), file name, object index, text keys
    // (shared), root entry and target names, and a clone of each controller; no owner, inactive.
    std::unique_ptr<SgKeyframeSequence> Duplicate(bool suffix) const;

    // Bind or unbind the controllers through the owner; false without an owner, when already in
    // (or not in) the active state, or when an entry's object is missing (nothing changes then).
    bool Activate();
    bool Deactivate();

    // Appends a copy of the name (null allowed) and the controller (null allowed).
    void AddEntry(const char* targetName, SgKeyframeController* controller);
    std::uint32_t GetEntryCount() const { return controllers_.GetSize(); }
    // Null when the entry has no name.
    const char* GetTargetName(std::uint32_t i) const;
    SgKeyframeController* GetController(std::uint32_t i) const { return controllers_.GetAt(i).Get(); }

    const std::string& GetName() const { return name_; }
    const char* GetFileName() const { return fileName_ ? fileName_->c_str() : nullptr; }
    void SetFileName(const char* fileName);
    std::uint32_t GetObjectIndex() const { return objectIndex_; }
    void SetObjectIndex(std::uint32_t index) { objectIndex_ = index; }
    SgTextKeyExtraData* GetTextKeys() const { return textKeys_.Get(); }
    void SetTextKeys(SgTextKeyExtraData* keys) { textKeys_ = keys; }
    std::uint32_t GetRootEntryIndex() const { return rootEntry_; }
    void SetRootEntryIndex(std::uint32_t index) { rootEntry_ = index; }
    SgKeyframeManager* GetOwner() const { return owner_; }
    State GetState() const { return state_; }
    void SetState(State state) { state_ = state; }
    bool HasRootMotion() const { return rootMotion_; }
    const SgMatrix3x3& GetLoopRotation() const { return loopRotation_; }
    const SgVector3& GetLoopTranslation() const { return loopTranslation_; }
    // Computes the loop rotation and translation from the root entry's keyframe data.
    void ComputeLoopMotion();

    // Added to the application time when the sequence plays: a clip is at key time 0 at
    // application time s when this is -s before Activate.
    float timeOffset = 0.0f;

private:
    friend class SgKeyframeManager;

    std::string name_;
    std::optional<std::string> fileName_;
    std::uint32_t objectIndex_ = 0;
    SgTArray<std::unique_ptr<std::string>> targetNames_;
    SgTArray<SgPointer<SgKeyframeController>> controllers_;
    SgPointer<SgTextKeyExtraData> textKeys_;
    std::uint32_t rootEntry_ = 0;
    SgKeyframeManager* owner_ = nullptr;
    State state_ = INACTIVE;
    bool rootMotion_ = false;
    bool firstRootFrame_ = false;
    float lastRootKeyTime_ = -3.4028235e38f;
    SgMatrix3x3 loopRotation_;
    SgVector3 loopTranslation_;
    SgMatrix3x3 savedRotation_;
    SgVector3 savedTranslation_;
};
