#include "platform/EventPump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dinput/ScanCodes.h"
#include "platform/dinput/SyntheticInput.h"
#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlUse.h"

namespace event_pump_test {

namespace {

using platform::EventPump;
using platform::SdlUse;

// Records which listener saw how many events, and runs an action on a chosen event.
class RecordingListener final : public platform::EventListener {
public:
    RecordingListener(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void OnEvent(const SDL_Event&) override {
        ++seen_;
        log_.push_back(name_ + std::to_string(seen_));
        if (action_ && seen_ == actionAt_) {
            action_();
        }
    }
    void OnEventNumber(int n, std::function<void()> action) {
        actionAt_ = n;
        action_ = std::move(action);
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    int seen_ = 0;
    int actionAt_ = 0;
    std::function<void()> action_;
};

TEST(EventPump, DoesNothingWhileSdlEventsAreNotRunning) {
    EXPECT_EQ(EventPump::Instance().Pump(), 0);
    EXPECT_EQ(EventPump::Instance().WaitAndPump(), 0) << "nothing to wait for: no sleep";
    EXPECT_EQ(EventPump::Instance().WaitAndPump(0.001), 0) << "the wait between frames only sleeps";
    EXPECT_FALSE(platform::dinput::PushMouseWheel(1));
}

TEST(EventPump, HandsEachEventOnceToEveryListenerInRegistrationOrder) {
    SdlUse sdl(SdlUse::kEvents);
    ASSERT_TRUE(sdl.IsReady());
    std::vector<std::string> log;
    RecordingListener a("a", log);
    RecordingListener b("b", log);
    EventPump& pump = EventPump::Instance();
    pump.AddListener(&a);
    pump.AddListener(&b);
    pump.AddListener(&a);  // a second registration is ignored

    ASSERT_TRUE(platform::dinput::PushMouseWheel(1));
    ASSERT_TRUE(platform::dinput::PushKey(platform::dinput::DIK_A, true));
    EXPECT_EQ(pump.Pump(), 2);
    EXPECT_EQ(pump.Pump(), 0);  // drained: nothing is handed out twice
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));

    // The waiting form hands out the same way: the event it woke for, then the rest.
    ASSERT_TRUE(platform::dinput::PushMouseWheel(-1));
    ASSERT_TRUE(platform::dinput::PushKey(platform::dinput::DIK_A, false));
    EXPECT_EQ(pump.WaitAndPump(), 2);
    EXPECT_EQ(pump.Pump(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"}));

    // So does the wait between frames; with no time left it takes nothing.
    ASSERT_TRUE(platform::dinput::PushMouseWheel(1));
    EXPECT_EQ(pump.WaitAndPump(0.0), 0);
    EXPECT_EQ(pump.WaitAndPump(5.0), 1) << "the waiting event ends the wait";
    EXPECT_EQ(log.size(), 10u);

    pump.RemoveListener(&a);
    pump.RemoveListener(&b);
    pump.RemoveListener(&b);  // unknown by now: ignored
}

TEST(EventPump, ListenersChangedDuringAnEventTakeEffectFromTheNextEvent) {
    SdlUse sdl(SdlUse::kEvents);
    ASSERT_TRUE(sdl.IsReady());
    std::vector<std::string> log;
    RecordingListener first("f", log);
    RecordingListener removed("r", log);
    RecordingListener added("n", log);
    EventPump& pump = EventPump::Instance();
    pump.AddListener(&first);
    pump.AddListener(&removed);
    // On its first event, `first` removes `removed` (which then misses that very event, since it
    // comes later in the order) and adds `added` (which starts with the second event).
    first.OnEventNumber(1, [&] {
        pump.RemoveListener(&removed);
        pump.AddListener(&added);
    });

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(platform::dinput::PushMouseWheel(1));
    }
    const std::size_t before = pump.GetListenerCount();
    EXPECT_EQ(pump.Pump(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"f1", "f2", "n1", "f3", "n2"}));
    EXPECT_EQ(pump.GetListenerCount(), before);  // one gone, one come

    pump.RemoveListener(&first);
    pump.RemoveListener(&added);
}

TEST(EventPump, SdlStopsWithTheLastHolderAndStartsAgain) {
    {
        SdlUse outer(SdlUse::kEvents);
        ASSERT_TRUE(outer.IsReady());
        {
            SdlUse inner(SdlUse::kEvents | SdlUse::kJoystick);
            ASSERT_TRUE(inner.IsReady());
        }
        // The outer holder still keeps the queue running.
        EXPECT_TRUE(platform::dinput::PushMouseWheel(1));
        EXPECT_EQ(EventPump::Instance().Pump(), 1);
    }
    EXPECT_FALSE(platform::dinput::PushMouseWheel(1));
    SdlUse again(SdlUse::kEvents);
    EXPECT_TRUE(again.IsReady());
    EXPECT_TRUE(platform::dinput::PushMouseWheel(1));
    EXPECT_EQ(EventPump::Instance().Pump(), 1);
}

}  // namespace

}  // namespace event_pump_test
