/*
 * Runs the single process-wide vector of running transitions and steps it once per frame, with two
 * side vectors queuing the removals and deletions a step must not carry out in place. While
 * stepping_ is set, Remove and Delete only clear the alive bit and queue the transition, and
 * Forget nulls its slot. The end of Step sweeps all of these out in one remove_if and then frees
 * the queued deletions. The flags listed_, removalPending_, deletionPending_, finishing_ and
 * restarted_ on each transition are state shared with the vectors, so every path that changes
 * membership keeps both in step.
 */
#include "ui/UITransitionList.h"

#include <algorithm>

#include "ui/UIPositionTransition.h"
#include "ui/UITransition.h"

UITransitionList& UITransitionList::Instance() {
    static UITransitionList list;
    return list;
}

UITransitionList::~UITransitionList() { Clear(); }

void UITransitionList::Add(UITransition* transition) {
    if (transition == nullptr || transition->deletionPending_) {
        return;
    }
    if (transition->listed_) {
        // A run that is ending (or whose removal waits) and is added again runs again.
        if ((transition->removalPending_ || transition->finishing_) && !transition->Begin()) {
            // Reached only when Begin restarted a run that was ending or waiting for removal;
            // restarted_ is set only for a restart from inside the run's own end, and tells Step
            // not to queue the removal it would otherwise make.
            transition->restarted_ = transition->finishing_;
            transition->removalPending_ = false;
            transition->SetAlive(true);
            // The sweep goes by removalPending_, cleared above; the stale entry is dropped so
            // removals_ names only pending transitions.
            removals_.erase(std::remove(removals_.begin(), removals_.end(), transition), removals_.end());
        }
        return;
    }
    // A transition entering the list has no end under way, so a leftover mark cannot steer a later
    // Add into the restart branch.
    transition->finishing_ = false;
    if (transition->Begin()) {
        return;
    }
    transition->SetAlive(true);
    transition->listed_ = true;
    running_.push_back(transition);
}

void UITransitionList::Remove(UITransition* transition, bool finish) {
    if (transition == nullptr || !transition->listed_ || transition->removalPending_) {
        return;
    }
    // Erasing mid-walk would shift running_ under Step's index loop, so the transition is only
    // marked dead and queued.
    if (stepping_) {
        transition->SetAlive(false);
        transition->removalPending_ = true;
        removals_.push_back(transition);
    } else {
        Erase(transition);
    }
    // Finish runs once the transition is out, or marked to leave, so a callback that adds it again
    // gets a fresh Begin or the restart path of Add.
    if (finish) {
        transition->Finish();
    }
}

void UITransitionList::Delete(UITransition* transition) {
    if (transition == nullptr || transition->deletionPending_) {
        return;
    }
    // Outside a step nothing holds an index into running_, so the transition can go at once.
    if (!stepping_) {
        if (transition->listed_) {
            Erase(transition);
        }
        delete transition;
        return;
    }
    // deletionPending_ makes later Add and Delete calls ignore the transition until the end of
    // Step frees it.
    transition->SetAlive(false);
    transition->deletionPending_ = true;
    deletions_.push_back(transition);
}

void UITransitionList::Step(float seconds) {
    // A nested Step from a callback does nothing, not even the sweep.
    if (stepping_) {
        return;
    }
    if (!running_.empty()) {
        stepping_ = true;
        // Transitions that callbacks add during the walk are appended behind `count`.
        const std::size_t count = running_.size();
        // Example: with 3 entries at the start and a callback adding 2, indices 0 to 2 are visited
        // and the new ones wait for the next frame. Indices stay valid because nothing is erased
        // during the walk.
        for (std::size_t i = 0; i < count; ++i) {
            UITransition* transition = running_[i];
            if (transition == nullptr) {
                continue;
            }
            // Taken before the alive check, so a skipped entry also becomes the stepping serial.
            steppingSerial_ = transition->GetSerial();
            if (!transition->IsAlive()) {
                continue;
            }
            bool ended = false;
            // kPosition is taken to mean the object is a UIPositionTransition, whose non-virtual
            // StepPosition avoids the virtual call.
            if (transition->stepKind_ == UITransition::StepKind::kPosition) [[likely]] {
                ended = static_cast<UIPositionTransition*>(transition)->StepPosition(seconds);
            } else {
                ended = transition->Step(seconds);
            }
            if (!ended) [[likely]] {
                continue;
            }
            // The run's end may have destroyed the transition (its place is empty then).
            if (running_[i] != transition) {
                continue;
            }
            transition->finishing_ = false;
            // The callback already began the next run, so the transition stays listed and alive.
            if (transition->restarted_) {
                transition->restarted_ = false;
                continue;
            }
            // The finished run's callback may have asked for its removal already.
            if (!transition->IsAlive() || (transition->IsRepeating() && !transition->Begin())) {
                continue;
            }
            // Reached by a run that does not repeat, or by a repeating one whose Begin answered
            // true (nothing to run); the transition is queued rather than erased, as in Remove.
            transition->SetAlive(false);
            transition->removalPending_ = true;
            removals_.push_back(transition);
        }
        stepping_ = false;
    }
    // One pass takes every waiting removal (and every emptied place) out, so many transitions
    // ending together cost one walk.
    if (!removals_.empty() || !deletions_.empty() || forgotten_) {
        forgotten_ = false;
        // Each queued deletion that is still listed is marked, so the sweep drops it from running_
        // before it is freed below.
        for (UITransition* transition : deletions_) {
            transition->removalPending_ = transition->listed_;
        }
        running_.erase(std::remove_if(running_.begin(), running_.end(),
                                      [](UITransition* transition) {
                                          if (transition == nullptr) {
                                              return true;
                                          }
                                          if (!transition->removalPending_) {
                                              return false;
                                          }
                                          // Left as an unlisted transition: flags cleared and the
                                          // alive bit set again.
                                          transition->removalPending_ = false;
                                          transition->listed_ = false;
                                          transition->SetAlive(true);
                                          return true;
                                      }),
                       running_.end());
        removals_.clear();
    }
    // The sweep has unlisted every queued deletion, so these destructors skip Forget. Swapping
    // first means the loop walks a vector the list no longer holds.
    std::vector<UITransition*> deletions;
    deletions.swap(deletions_);
    for (UITransition* transition : deletions) {
        delete transition;
    }
}

bool UITransitionList::Contains(const UITransition* transition) const {
    return transition != nullptr && transition->listed_ && !transition->removalPending_ &&
           !transition->deletionPending_;
}

void UITransitionList::Forget(UITransition* transition) {
    // No queue keeps a pointer to the object being destroyed.
    removals_.erase(std::remove(removals_.begin(), removals_.end(), transition), removals_.end());
    const auto at = std::find(running_.begin(), running_.end(), transition);
    if (at != running_.end()) {
        // Mid-walk the slot is nulled rather than erased, so indices stay put; forgotten_ makes
        // the end of Step sweep the null out even when nothing else is queued.
        if (stepping_) {
            *at = nullptr;
            forgotten_ = true;
        } else {
            running_.erase(at);
        }
    }
    transition->listed_ = false;
}

void UITransitionList::Clear() {
    // A null entry is a slot that Forget emptied mid-step.
    for (UITransition* transition : running_) {
        if (transition != nullptr) {
            transition->listed_ = false;
            transition->removalPending_ = false;
        }
    }
    running_.clear();
    removals_.clear();
    std::vector<UITransition*> deletions;
    deletions.swap(deletions_);
    for (UITransition* transition : deletions) {
        delete transition;
    }
}

// Used outside a step only; it also clears removalPending_ and restores the alive bit.
void UITransitionList::Erase(UITransition* transition) {
    const auto at = std::find(running_.begin(), running_.end(), transition);
    if (at != running_.end()) {
        running_.erase(at);
    }
    transition->listed_ = false;
    transition->removalPending_ = false;
    transition->SetAlive(true);
}
