// The running-transition list: what callbacks do during a step waits for its end (removals,
// deletions, new transitions), repeating runs begin again, and a deletion outside a step frees at
// once.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/UILayoutFixture.h"
#include "ui/UITransition.h"
#include "ui/UITransitionList.h"

namespace ui_transition_list_test {

namespace {

// A timer that counts its steps and can be told to run something when it finishes.
class Timer : public UITransition {
public:
    // The freed vector is optional; when given, the destructor records this timer's address so a
    // test can see exactly when the list frees it.
    explicit Timer(float seconds, std::vector<Timer*>* freed = nullptr) : freed_(freed) { SetDuration(seconds); }
    ~Timer() override {
        if (freed_ != nullptr) {
            freed_->push_back(this);
        }
    }
    // Counts every call the list makes, then leaves the timing to the base class, whose result the
    // list acts on.
    bool Step(float seconds) override {
        ++steps;
        return UITransition::Step(seconds);
    }
    // Runs inside List().Step, so whatever onFinish does to the list happens while a step is under
    // way.
    void Finish() override {
        ++finishes;
        if (onFinish) {
            onFinish();
        }
    }
    int steps = 0;
    int finishes = 0;
    std::function<void()> onFinish;

private:
    // Not owned, and only written to by the destructor.
    std::vector<Timer*>* freed_;
};

class UITransitionListTest : public ::testing::Test {
protected:
    UITransitionList& List() { return UITransitionList::Instance(); }
    halvorn::test::ScopedUIState ui_;
};

// Durations are chosen so that a 1.0 s step ends only the first timer, while the others still have
// time left.
TEST_F(UITransitionListTest, RemovalsAskedForDuringAStepWaitForItsEnd) {
    Timer first(0.5f);
    Timer second(10.0f);
    Timer third(10.0f);
    List().Add(&first);
    List().Add(&second);
    List().Add(&third);
    // The first one's end takes the third out; the third is not stepped any more in this step.
    first.onFinish = [&] {
        List().Remove(&third, false);
        EXPECT_TRUE(List().IsStepping());
        EXPECT_FALSE(third.IsAlive());
        EXPECT_EQ(List().GetCount(), 3u) << "still listed until the step ends";
    };
    // After the step the count drops from 3 to 1: first has finished and third's removal has taken
    // effect, leaving only second.
    List().Step(1.0f);
    EXPECT_EQ(first.finishes, 1);
    EXPECT_EQ(second.steps, 1);
    // Zero steps shows that third was skipped for the rest of the step, not merely removed
    // afterwards.
    EXPECT_EQ(third.steps, 0);
    EXPECT_EQ(List().GetCount(), 1u);
    EXPECT_TRUE(List().Contains(&second));
    EXPECT_TRUE(third.IsAlive()) << "alive again once out of the list";
}

// doomed is listed and deleted inside a callback; loose is never listed, so its Delete has nothing
// to wait for.
TEST_F(UITransitionListTest, DeletionsDuringAStepFreeAtItsEndAndOutsideAtOnce) {
    std::vector<Timer*> freed;
    auto* doomed = new Timer(10.0f, &freed);
    auto* loose = new Timer(10.0f, &freed);
    Timer trigger(0.1f);
    List().Add(&trigger);
    List().Add(doomed);
    trigger.onFinish = [&] {
        List().Delete(doomed);
        EXPECT_TRUE(freed.empty()) << "not while the step runs";
    };
    List().Step(1.0f);
    EXPECT_EQ(freed, (std::vector<Timer*>{doomed}));
    EXPECT_EQ(List().GetCount(), 0u);
    List().Delete(loose);
    EXPECT_EQ(freed.back(), loose);
}

// trigger ends in the first 0.5 s step and adds late, which waits untouched until the next step
// gives it exactly 0.5 s of elapsed time.
TEST_F(UITransitionListTest, TransitionsAddedByACallbackAreFirstSteppedByTheNextStep) {
    Timer trigger(0.1f);
    Timer late(1.0f);
    trigger.onFinish = [&] { List().Add(&late); };
    List().Add(&trigger);
    List().Step(0.5f);
    EXPECT_TRUE(List().Contains(&late));
    EXPECT_EQ(late.steps, 0);
    EXPECT_EQ(late.GetElapsed(), 0.0f);
    List().Step(0.5f);
    EXPECT_EQ(late.steps, 1);
    EXPECT_EQ(late.GetElapsed(), 0.5f);
}

TEST_F(UITransitionListTest, ARepeatingRunBeginsAgainAndStays) {
    Timer pulse(0.5f);
    pulse.SetRepeating(true);
    List().Add(&pulse);
    // Each 0.5 s step exactly fills the 0.5 s duration, so every step ends a run: 4 finishes, and
    // elapsed is back at 0 each time.
    for (int i = 0; i < 4; ++i) {
        List().Step(0.5f);
    }
    EXPECT_EQ(pulse.finishes, 4);
    EXPECT_TRUE(List().Contains(&pulse));
    EXPECT_EQ(pulse.GetElapsed(), 0.0f);
    List().Remove(&pulse, false);
    EXPECT_FALSE(List().Contains(&pulse));
}

TEST_F(UITransitionListTest, AddingTwiceKeepsOneEntryAndARunEndingMayBeRestartedByItsCallback) {
    Timer again(0.5f);
    List().Add(&again);
    List().Add(&again);
    EXPECT_EQ(List().GetCount(), 1u);
    int restarts = 0;
    // restarts++ == 0 holds only on the first call, so the timer is re-added once; the second
    // finish is not followed by an Add, so the timer leaves the list.
    again.onFinish = [&] {
        if (restarts++ == 0) {
            List().Add(&again);
        }
    };
    List().Step(0.5f);
    EXPECT_TRUE(List().Contains(&again)) << "begun again by its own callback, so it stays";
    EXPECT_EQ(again.GetElapsed(), 0.0f);
    List().Step(0.5f);
    EXPECT_FALSE(List().Contains(&again));
    EXPECT_EQ(again.finishes, 2);
}

TEST_F(UITransitionListTest, RemovingWithFinishRunsTheEndOnlyForListedTransitions) {
    Timer listed(1.0f);
    Timer never(1.0f);
    List().Add(&listed);
    List().Remove(&listed, true);
    // never was not listed, so asking to finish it does nothing.
    List().Remove(&never, true);
    EXPECT_EQ(listed.finishes, 1);
    EXPECT_EQ(never.finishes, 0);
}

TEST_F(UITransitionListTest, ATransitionDestroyedWhileListedLeavesTheListEvenDuringAStep) {
    auto* outside = new Timer(10.0f);
    List().Add(outside);
    // Destruction alone takes the timer out of the list.
    delete outside;
    EXPECT_EQ(List().GetCount(), 0u);

    Timer* self = new Timer(0.5f);
    Timer* other = new Timer(0.5f);
    Timer after(10.0f);
    List().Add(self);
    List().Add(other);
    List().Add(&after);
    // The first one's end destroys both itself and the next one while the step runs.
    self->onFinish = [&] {
        // other is listed after self and would also end in this 1.0 s step; deleting it from a
        // callback checks that the step skips it and still reaches after.
        delete other;
        delete self;
    };
    List().Step(1.0f);
    EXPECT_EQ(after.steps, 1);
    EXPECT_EQ(List().GetCount(), 1u);
    EXPECT_TRUE(List().Contains(&after));
}

}  // namespace

}  // namespace ui_transition_list_test
