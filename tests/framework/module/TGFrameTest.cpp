/*
 * Tests TGRunFrame. One frame steps each started and enabled module in list order, then delivers
 * the events those steps posted before it returns, so the queue ends the frame empty. Receiver and
 * PostingModule write to a shared log, so the order of steps and deliveries can be checked as one
 * sequence.
 */
#include "framework/module/TGFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGIntEvent.h"
#include "framework/module/TGModule.h"

namespace tg_frame_test {

namespace {

using Lines = std::vector<std::string>;

// Logs the value of every event delivered to it.
class Receiver : public TGEventHandlerObject {
public:
    explicit Receiver(Lines& log) : log_(log) {}
    bool HandleEvent(TGEvent* event) override {
        // An event that is not a TGIntEvent logs -1, which no expected line contains.
        const auto* value = TGObjectCast<TGIntEvent>(event);
        log_.push_back("handled " + std::to_string(value != nullptr ? value->GetValue() : -1));
        return true;
    }

private:
    Lines& log_;
};

// On each per-frame step, logs its name and posts an event carrying `value` to the receiver.
class PostingModule : public TGModule {
public:
    PostingModule(std::string name, std::int32_t value, Receiver& receiver, Lines& log)
        : name_(std::move(name)), value_(value), receiver_(receiver), log_(log) {}
    void Create(std::int32_t) override {}
    void Shutdown() override {}
    void OnIdle() override {
        log_.push_back(name_ + " idle");
        // The event is made on the heap and handed to the event manager; the test never deletes
        // it.
        auto* event = new TGIntEvent();
        event->SetValue(value_);
        event->SetDestination(&receiver_);
        TGEventManager::Instance().PostEvent(event);
    }

private:
    std::string name_;
    std::int32_t value_;
    Receiver& receiver_;
    Lines& log_;
};

TEST(TGFrame, ModulesStepInListOrderAndWhatTheyPostIsDeliveredInTheSameFrame) {
    Lines log;
    Receiver receiver(log);
    PostingModule first("first", 1, receiver, log);
    PostingModule disabled("disabled", 2, receiver, log);
    PostingModule last("last", 3, receiver, log);
    // A module needs to be in the list, started and enabled to get a step.
    for (PostingModule* module : {&first, &disabled, &last}) {
        TGModule::AddToList(module);
        module->Start();
        module->Enable();
    }
    disabled.Disable();

    EXPECT_TRUE(TGRunFrame());
    // Every step comes before any delivery, and the disabled module neither logs nor posts.
    EXPECT_EQ(log, (Lines{"first idle", "last idle", "handled 1", "handled 3"}));
    EXPECT_TRUE(TGEventManager::Instance().IsQueueEmpty());

    log.clear();
    // Stop clears the started bit, so the frame below skips this module.
    last.Stop();
    EXPECT_TRUE(TGRunFrame());
    EXPECT_EQ(log, (Lines{"first idle", "handled 1"})) << "a stopped module gets no step";
}

TEST(TGFrame, AFrameWithoutModulesOrEventsDoesNothing) {
    // The first test's modules were locals, so their destruction already emptied the list.
    ASSERT_EQ(TGModule::GetHead(), nullptr);
    EXPECT_TRUE(TGRunFrame());
    EXPECT_TRUE(TGEventManager::Instance().IsQueueEmpty());
}

}  // namespace

}  // namespace tg_frame_test
