#pragma once
// Abstract base of every animation controller: maps application time to key time (frequency,
// phase, cycle type, key range), keeps the start/stop state and the link to the next controller of
// its target's chain, and streams, clones, compares and describes these fields.

#include <cfloat>
#include <cstdint>

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"

class SgObjectNET;

class SgTimeController : public SgObject {
    SG_DECLARE_CLASS(SgTimeController, SgObject)

public:
    // Flags word: bit 0 animation type, bits 1-2 cycle type, bit 3 active.
    enum AnimType : std::uint16_t { APP_TIME = 0, APP_INIT = 1 };
    enum CycleType : std::uint16_t { LOOP = 0, REVERSE = 1, CLAMP = 2 };
    static constexpr std::uint16_t kAnimTypeMask = 0x0001;
    static constexpr std::uint16_t kCycleTypeMask = 0x0006;
    static constexpr std::uint16_t kCycleTypeShift = 1;
    static constexpr std::uint16_t kActiveBit = 0x0008;
    // APP_TIME, CLAMP, active.
    static constexpr std::uint16_t kDefaultFlags = 12;
    // Start and last time before a controller has run.
    static constexpr float kNoTime = -FLT_MAX;

    SgTimeController();
    // Releases the next controller (the rest of the chain unless held elsewhere). Does not detach
    // the controller from its target.
    ~SgTimeController() override;

    // --- Chain ---
    SgTimeController* GetNext() const { return next_.Get(); }
    // Replaces the next controller (the old one released).
    void SetNext(SgTimeController* next);
    // Number of controllers from `first` to the end of its chain; 0 for null.
    static std::uint32_t CountChain(const SgTimeController* first);

    // --- Target ---
    // The animated object (not counted: the target holds the controller through its chain).
    SgObjectNET* GetTarget() const { return target_; }
    // Moves the controller to `target`: out of the old target's chain, and to the front of the new
    // target's chain unless it is already in it. Nothing when the target is unchanged. The
    // controller is destroyed when no chain or other reference keeps it.
    virtual void SetTarget(SgObjectNET* target);
    // True when the target is of the class the controller animates.
    virtual bool TargetIsRequiredType() const = 0;

    // --- Timing ---
    // Sets the active bit and forgets the last time; APP_INIT controllers also start at `time`.
    virtual void Start(float time);
    // Clears the active bit and forgets the last time; APP_INIT controllers also forget the start.
    virtual void Stop();
    // Advances to `time` and applies the result to the target. A controller does nothing when it
    // is not active, and nothing when `time` equals the last time unless a forced update is set.
    virtual void Update(float time) = 0;
    // Key time for application time `time`: accumulates frequency-scaled elapsed time, adds the
    // phase, wraps by the cycle type and clamps to the key range. Clears a forced update.
    virtual float ComputeScaledTime(float time);
    // Hook run right before the target shape is drawn; the base does nothing.
    virtual void UpdateBeforeDraw() {}
    // Starts at `time` every controller of `object`'s chain, of the chains of its properties (when
    // it is a scene-graph object) and, for a node, of its whole subtree.
    static void StartSubtree(SgObjectNET* object, float time);

    std::uint16_t GetFlags() const { return flags_; }
    void SetFlags(std::uint16_t flags) { flags_ = flags; }
    AnimType GetAnimType() const { return static_cast<AnimType>(flags_ & kAnimTypeMask); }
    void SetAnimType(AnimType type);
    // The cycle type bits (the value 3 behaves as CLAMP).
    std::uint16_t GetCycleType() const { return (flags_ & kCycleTypeMask) >> kCycleTypeShift; }
    void SetCycleType(CycleType type);
    bool IsActive() const { return (flags_ & kActiveBit) != 0; }
    float GetFrequency() const { return frequency_; }
    void SetFrequency(float frequency) { frequency_ = frequency; }
    float GetPhase() const { return phase_; }
    void SetPhase(float phase) { phase_ = phase; }
    float GetLoKeyTime() const { return loKeyTime_; }
    float GetHiKeyTime() const { return hiKeyTime_; }
    void SetKeyTimes(float lo, float hi) {
        loKeyTime_ = lo;
        hiKeyTime_ = hi;
    }
    float GetStartTime() const { return startTime_; }
    float GetLastTime() const { return lastTime_; }
    // Frequency-scaled time summed since the first update after construction or Start.
    float GetAccumulatedTime() const { return accumulatedTime_; }
    // Makes the next Update recompute even when the time has not changed.
    void ForceUpdate() { forceUpdate_ = true; }
    bool IsUpdateForced() const { return forceUpdate_; }

    // --- Engine object operations ---
    // Record after the SgObject part: next link id, flags (16 bits), frequency, phase, low and high
    // key time (floats), target link id. Start, last and accumulated time are not stored.
    void LoadFromStream(SgStream& stream) override;
    // Resolves next (a SgTimeController; a cycle fails the load) and target (a SgObjectNET).
    void LinkFromStream(SgStream& stream) override;
    // A target whose controller chain does not hold this controller is dropped (the controller
    // would otherwise outlive it); derived controllers call this first.
    void PostLinkObject() override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject part, animation and cycle type, frequency, phase, key range, and a target on
    // both or neither. Not the active bit, times or next controller.
    bool IsEqualTo(const SgObject* other) const override;
    // "--- SgTimeController ---", the times, "m_pTarget", "anim type" and "cycle type".
    void AddViewerStrings(SgViewerStrings& lines) const override;
    // Passes the fix-up on to the next controller.
    void FixupClone() override;

protected:
    // Records the pair and copies flags, frequency, phase, key range, start, last and accumulated
    // time; the target becomes the target's copy when the clone map has one; the next controller
    // is copied through its CreateClone (so copying the first copies the whole chain).
    void CopyMembersTo(SgTimeController* copy);

private:
    friend class SgObjectNET;

    std::uint16_t flags_ = kDefaultFlags;
    float frequency_ = 1.0f;
    float phase_ = 0.0f;
    float loKeyTime_ = FLT_MAX;
    float hiKeyTime_ = -FLT_MAX;
    float startTime_ = kNoTime;
    float lastTime_ = kNoTime;
    float accumulatedTime_ = 0.0f;
    SgObjectNET* target_ = nullptr;
    SgPointer<SgTimeController> next_;
    bool forceUpdate_ = false;
};
