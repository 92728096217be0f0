#pragma once
// UIFrame: a named state of a layout: for some of its controls a target position, visibility,
// ZOrder, size, rotation and depth. Bringing a frame in over a time moves every control it names
// there through timed transitions; "BASEFRAME" holds every control as loaded, and other frames may
// fall back on it for the controls they do not name.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TGDataReader;
class TGScene;
class UIChangeRecord;
class UIControl;
class UITransition;

class UIFrame {
public:
    // Called when the frame has finished coming in: the frame and the argument given.
    using Callback = void (*)(UIFrame* frame, void* argument);
    // Flag bits.
    enum : std::uint8_t { FLAG_RUNNING = 0x1, FLAG_USE_BASE = 0x2, FLAG_BLOCKING = 0x4 };
    // Activation modes.
    enum Mode : int { NOW = 0, QUEUE = 1, QUEUE_REPLACING = 2 };
    static constexpr std::size_t kMaxName = 31;
    // Longest chain of base frames followed (frames naming each other as bases form loops).
    static constexpr int kMaxBaseChain = 32;

    // An idle frame of the scene, using base animations, blocking, without records.
    explicit UIFrame(TGScene* scene);
    // Frees the records (and their transitions) and the timer, which leave the running list.
    ~UIFrame();
    UIFrame(const UIFrame&) = delete;
    UIFrame& operator=(const UIFrame&) = delete;

    const std::string& GetName() const { return name_; }
    // Cut to kMaxName characters.
    void SetName(const std::string& name);
    const std::string& GetBaseFrameName() const { return baseFrameName_; }
    void SetBaseFrameName(const std::string& name);
    UIFrame* GetBaseFrame() const { return baseFrame_; }
    void SetBaseFrame(UIFrame* frame) { baseFrame_ = frame; }
    bool UsesBaseAnimations() const { return (flags_ & FLAG_USE_BASE) != 0; }
    void SetUseBaseAnimations(bool on);
    bool IsRunning() const { return (flags_ & FLAG_RUNNING) != 0; }
    std::uint8_t GetFlags() const { return flags_; }
    TGScene* GetScene() const { return scene_; }
    // The timer that ends a run (its duration is the run's time).
    UITransition* GetTimer() const { return timer_; }
    void SetFinishedCallback(Callback callback, void* argument);

    // --- Records ---
    // Takes the record over; it replaces an earlier record of the same control.
    void AddRecord(std::unique_ptr<UIChangeRecord> record);
    // The frame's own record for the control, else (with base animations) its base frame's
    // answer, and so on up the chain; null when none.
    UIChangeRecord* FindRecord(const UIControl* control) const;
    UIChangeRecord* FindOwnRecord(const UIControl* control) const;
    // Deletes the frame's record for the control (a control leaving the scene).
    void RemoveRecord(const UIControl* control);
    // The records in the order they were added.
    std::size_t GetRecordCount() const { return records_.size(); }
    UIChangeRecord* GetRecord(std::size_t index) const;

    // --- Layout file ---
    // "BaseFrameName", "UseBaseAnimations", then every "Transition" ("ObjectName" and the record's
    // content). A transition naming no control of the scene is skipped; returns how many were.
    std::size_t Load(TGDataReader& reader);
    // The base frame becomes the scene's frame of the base frame name (null when unknown).
    void LinkBaseFrame();
    // Every record's parent becomes the base frame's record for its control when the frame uses
    // base animations and has a base frame, else null.
    void LinkParents();

    // --- Running ---
    // NOW brings the frame in at once; QUEUE queues it on the scene's frame queue (nothing when it
    // already ends the queue; it starts at once when it is the only entry); QUEUE_REPLACING first
    // drops every waiting entry but the running one. Other modes count as NOW.
    void Activate(float seconds, bool blocking, int mode);
    // Brings the frame in now: each control's record (from the scene's control list, base frame
    // included) is applied with `seconds` as its duration, then the ZOrders are set (the base
    // frame's first). Above 0 seconds the frame runs until its timer ends (holding the scene busy
    // when blocking); otherwise it finishes at once.
    void BringIn(float seconds, bool blocking);

private:
    void ApplyZOrders(int depth) const;
    // The end of a run: running and blocking end, the scene's frame queue moves on, then the
    // callback runs (the last thing done, since it may delete the frame).
    void Finished();
    static void TimerDone(UITransition* timer, void* frame);

    std::vector<std::unique_ptr<UIChangeRecord>> records_;
    std::unordered_map<const UIControl*, UIChangeRecord*> recordMap_;
    UITransition* timer_;
    Callback callback_ = nullptr;
    void* argument_ = nullptr;
    UIFrame* baseFrame_ = nullptr;
    TGScene* scene_;
    std::string baseFrameName_;
    std::string name_;
    std::uint8_t flags_ = FLAG_USE_BASE | FLAG_BLOCKING;
};
