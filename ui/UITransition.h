#pragma once
// UITransition: one timed change of a control (its position, size, visibility, rotation and depth,
// or colour) run by the process-wide transition list; the base class itself is the plain timer
// that ends a frame.

#include <cstdint>

class UIControl;
class UITransition;

// Called when a transition finishes: the transition and the argument it was given.
using UITransitionCallback = void (*)(UITransition* transition, void* argument);

class UITransition {
public:
    // Flag bits.
    enum : std::uint8_t {
        FLAG_REPEAT = 0x1,  // when it ends it begins again and stays in the list
        FLAG_ALIVE = 0x2,   // stepped by the list
    };

    // Duration 0, no target, no callback; alive, not repeating; the next serial number.
    UITransition();
    // A transition still in the running list takes itself out.
    virtual ~UITransition();
    UITransition(const UITransition&) = delete;
    UITransition& operator=(const UITransition&) = delete;

    // Prepares a run from the start (elapsed 0). True means there is nothing to run: the value is
    // already final (the list then does not keep the transition). The timer answers false.
    virtual bool Begin();
    // Advances by `seconds`; true once the run has ended (the final value is then in place and the
    // callback has run).
    virtual bool Step(float seconds);
    // Puts the final value in place, then calls the callback when there is one.
    virtual void Finish();
    virtual void SetTarget(UIControl* control) { target_ = control; }

    UIControl* GetTarget() const { return target_; }
    float GetDuration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds; }
    float GetElapsed() const { return elapsed_; }
    void SetCallback(UITransitionCallback callback, void* argument) {
        callback_ = callback;
        argument_ = argument;
    }
    std::uint32_t GetSerial() const { return serial_; }
    std::uint8_t GetFlags() const { return flags_; }
    bool IsRepeating() const { return (flags_ & FLAG_REPEAT) != 0; }
    void SetRepeating(bool on);
    bool IsAlive() const { return (flags_ & FLAG_ALIVE) != 0; }
    void SetAlive(bool on);

protected:
    // The timer's part of a step, for the kinds to run first: adds the seconds and, once the
    // duration is reached, finishes the run (true).
    bool Advance(float seconds) {
        elapsed_ += seconds;
        if (elapsed_ < duration_) {
            return false;
        }
        // Nothing of the transition is touched after Finish: its callback may destroy it. The
        // list clears the mark once the step is over.
        finishing_ = true;
        Finish();
        return true;
    }
    // Calls the callback when there is one.
    void RunCallback();
    // "Immediate" kinds: with a duration of 0 or less the run ends at once (Finish) and Begin
    // answers true.
    bool FinishIfImmediate();

    float elapsed_ = 0.0f;

    // How the list steps the transition: through the virtual Step, or (a kind whose Step is final)
    // straight through that kind's inline step. Most running transitions move controls, and a
    // layout runs many at once.
    enum class StepKind : std::uint8_t { kVirtual, kPosition };
    StepKind stepKind_ = StepKind::kVirtual;

private:
    friend class UITransitionList;

    UITransitionCallback callback_ = nullptr;
    void* argument_ = nullptr;
    float duration_ = 0.0f;
    UIControl* target_ = nullptr;
    std::uint32_t serial_ = 0;
    std::uint8_t flags_ = FLAG_ALIVE;
    // Kept by the list: whether it holds the transition, and whether its removal or deletion
    // waits for the end of the step.
    bool listed_ = false;
    bool removalPending_ = false;
    bool deletionPending_ = false;
    // Set while the run's end (Finish and its callback) is under way inside Step, and when that
    // callback begins the transition again, so that the list keeps it.
    bool finishing_ = false;
    bool restarted_ = false;
};
