#pragma once
// UITransitionList: the one list of running transitions of all layouts, stepped once per frame.

#include <cstddef>
#include <cstdint>
#include <vector>

class UITransition;

// Transitions stay owned by whoever made them (change records, frames, buttons); the list only
// steps them. While a step runs, a removal or deletion asked for by a callback waits for the end
// of the step, so the walk never meets a freed transition. Main thread only.
class UITransitionList {
public:
    static UITransitionList& Instance();

    UITransitionList() = default;
    ~UITransitionList();
    UITransitionList(const UITransitionList&) = delete;
    UITransitionList& operator=(const UITransitionList&) = delete;

    // Begins the transition and appends it unless Begin answers true (nothing to run). A
    // transition already in the list is left running as it is; one whose run is ending (added
    // again by its own callback) or whose removal waits for the end of the step is begun again and
    // kept when it has something to run.
    void Add(UITransition* transition);
    // Takes the transition out of the list (at the end of the step while stepping: its alive bit
    // is cleared at once); with `finish` its Finish runs. A transition not in the list is ignored
    // (and not finished).
    void Remove(UITransition* transition, bool finish);
    // Takes the transition out without finishing it and frees it: at once outside a step, at the
    // end of the step while stepping. The caller gives up the transition.
    void Delete(UITransition* transition);

    // Advances every transition that was in the list when the step began and is still alive;
    // a finished one begins again when it repeats, else leaves the list. Transitions added by
    // callbacks during the step are first stepped by the next step. Then the removals and
    // deletions asked for during the step are carried out.
    void Step(float seconds);

    bool Contains(const UITransition* transition) const;
    std::size_t GetCount() const { return running_.size(); }
    bool IsStepping() const { return stepping_; }
    // The serial of the transition being stepped (the last one stepped after a step).
    std::uint32_t GetSteppingSerial() const { return steppingSerial_; }

    // Drops every transition from the list (none is freed or finished) and frees those whose
    // deletion waits; for shutting the UI down and for tests.
    void Clear();

private:
    friend class UITransition;
    // A listed transition is being destroyed: its place is emptied (during a step, the step
    // passes over the empty place and the list closes it at the end).
    void Forget(UITransition* transition);

    void Erase(UITransition* transition);

    std::vector<UITransition*> running_;
    std::vector<UITransition*> removals_;
    std::vector<UITransition*> deletions_;
    bool stepping_ = false;
    bool forgotten_ = false;
    std::uint32_t steppingSerial_ = 0;
};
