/*
 * Tests TGModule's intrusive doubly linked list of modules and the passes run over it. CreateAll,
 * StartAll and IdleAll walk from head to tail, while StopAll and ShutdownAll walk from tail to
 * head. Each pass selects modules by their started and enabled bits, and ForEachForward and
 * ForEachBackward expose that filtering directly. LoggingModule records every call, so each pass's
 * order and selection can be compared with the expected lines. The fixture owns the modules, so
 * clearing them at teardown must leave the list empty.
 */
#include "framework/module/TGModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tg_module_test {

namespace {

using Lines = std::vector<std::string>;

// Logs every operation as "<name>.<operation>".
class LoggingModule : public TGModule {
public:
    // Passing startSetsBit as false makes Start log without calling the base Start, so the module
    // stays not started.
    LoggingModule(std::string name, Lines& log, bool startSetsBit = true)
        : name_(std::move(name)), log_(log), startSetsBit_(startSetsBit) {}

    void Create(std::int32_t argument) override { log_.push_back(name_ + ".Create" + std::to_string(argument)); }
    void Start() override {
        log_.push_back(name_ + ".Start");
        if (startSetsBit_) {
            // The base Start sets the started bit that IdleAll and StopAll select on.
            TGModule::Start();
        }
    }
    void OnIdle() override { log_.push_back(name_ + ".OnIdle"); }
    void BeforeStop() override { log_.push_back(name_ + ".BeforeStop"); }
    void Stop() override {
        log_.push_back(name_ + ".Stop");
        // The base Stop clears the started bit, so the module gets no more idle steps.
        TGModule::Stop();
    }
    void Shutdown() override { log_.push_back(name_ + ".Shutdown"); }

private:
    std::string name_;
    Lines& log_;
    bool startSetsBit_;
};

class TGModuleTest : public ::testing::Test {
protected:
    // The list is shared by all tests, so any module left behind would change every later pass.
    void SetUp() override { ASSERT_EQ(TGModule::GetHead(), nullptr) << "an earlier test left modules in the list"; }
    void TearDown() override {
        // Destroying each module takes it out of the list, so both ends must be null afterwards.
        modules_.clear();
        EXPECT_EQ(TGModule::GetHead(), nullptr);
        EXPECT_EQ(TGModule::GetTail(), nullptr);
    }

    // Appends the module at the tail and enables it, but does not start it.
    LoggingModule& Add(const std::string& name, bool startSetsBit = true) {
        modules_.push_back(std::make_unique<LoggingModule>(name, log_, startSetsBit));
        LoggingModule& module = *modules_.back();
        TGModule::AddToList(&module);
        module.Enable();
        return module;
    }
    std::vector<TGModule*> Order() const {
        std::vector<TGModule*> order;
        for (TGModule* m = TGModule::GetHead(); m != nullptr; m = m->GetNext()) {
            order.push_back(m);
        }
        return order;
    }
    // Swapping returns the log so far and leaves it empty for the next step.
    Lines Take() {
        Lines lines;
        lines.swap(log_);
        return lines;
    }

    Lines log_;
    std::vector<std::unique_ptr<LoggingModule>> modules_;
};

TEST_F(TGModuleTest, ThePassesRunInTheirDirectionsOverTheModulesTheyFilter) {
    Add("debug");
    Add("object");
    LoggingModule& front = Add("front");
    TGModule::CreateAll(0);
    EXPECT_EQ(Take(), (Lines{"debug.Create0", "object.Create0", "front.Create0"}));
    // Appended after the creation pass and never created, like the resource module, whose Start
    // leaves it not started.
    Add("resource", false);
    // StartAll reaches resource even though it was never created; its Start leaves it not started.
    TGModule::StartAll();
    EXPECT_EQ(Take(), (Lines{"debug.Start", "object.Start", "front.Start", "resource.Start"}));
    front.Disable();
    // IdleAll skips front because it is disabled, and skips resource because it is not started.
    TGModule::IdleAll();
    EXPECT_EQ(Take(), (Lines{"debug.OnIdle", "object.OnIdle"}));
    front.Enable();
    TGModule::IdleAll();
    EXPECT_EQ(Take(), (Lines{"debug.OnIdle", "object.OnIdle", "front.OnIdle"}));
    TGModule::StopAll();
    // StopAll walks tail to head twice, first calling BeforeStop on every started module and then
    // Stop; resource, never started, gets neither call.
    EXPECT_EQ(Take(), (Lines{"front.BeforeStop", "object.BeforeStop", "debug.BeforeStop", "front.Stop", "object.Stop",
                             "debug.Stop"}));
    // Stop cleared every started bit, so nothing is idle any more.
    TGModule::IdleAll();
    EXPECT_TRUE(Take().empty());
    TGModule::ShutdownAll();
    // ShutdownAll reaches resource and the stopped modules alike, so being started is not
    // required.
    EXPECT_EQ(Take(), (Lines{"resource.Shutdown", "front.Shutdown", "object.Shutdown", "debug.Shutdown"}));
}

TEST_F(TGModuleTest, StartAllPassesModulesThatAreStartedAndIdleAllNeedsBothBits) {
    LoggingModule& started = Add("started");
    LoggingModule& idle = Add("idle");
    // StartAll below skips the module that is already started, yet starts idle even though idle is
    // disabled.
    started.Start();
    idle.Disable();
    Take();
    TGModule::StartAll();
    EXPECT_EQ(Take(), (Lines{"idle.Start"}));
    // Now idle is started but disabled, so only started has both bits.
    TGModule::IdleAll();
    EXPECT_EQ(Take(), (Lines{"started.OnIdle"}));
}

TEST_F(TGModuleTest, TheWalksFilterByEachBit) {
    LoggingModule& both = Add("both");
    LoggingModule& startedOnly = Add("startedOnly");
    Add("enabledOnly");
    LoggingModule& neither = Add("neither");
    both.Start();
    startedOnly.Start();
    // Four modules cover the four combinations of the two bits.
    startedOnly.Disable();
    neither.Disable();
    Take();
    const struct {
        TGModule::Filter started;
        TGModule::Filter enabled;
        Lines forward;
    } cases[] = {
        {TGModule::ANY, TGModule::ANY, {"both.OnIdle", "startedOnly.OnIdle", "enabledOnly.OnIdle", "neither.OnIdle"}},
        {TGModule::SET, TGModule::ANY, {"both.OnIdle", "startedOnly.OnIdle"}},
        {TGModule::CLEAR, TGModule::ANY, {"enabledOnly.OnIdle", "neither.OnIdle"}},
        {TGModule::ANY, TGModule::SET, {"both.OnIdle", "enabledOnly.OnIdle"}},
        {TGModule::SET, TGModule::CLEAR, {"startedOnly.OnIdle"}},
        {TGModule::CLEAR, TGModule::CLEAR, {"neither.OnIdle"}},
    };
    for (const auto& c : cases) {
        TGModule::ForEachForward(&TGModule::OnIdle, c.started, c.enabled);
        EXPECT_EQ(Take(), c.forward);
        TGModule::ForEachBackward(&TGModule::OnIdle, c.started, c.enabled);
        // The backward walk selects the same modules and visits them in reverse order.
        EXPECT_EQ(Take(), Lines(c.forward.rbegin(), c.forward.rend()));
    }
    // The argument 7 reaches every selected module, and only both has both bits set.
    TGModule::ForEachForwardWithArg(&TGModule::Create, 7, TGModule::SET, TGModule::SET);
    EXPECT_EQ(Take(), (Lines{"both.Create7"}));
}

TEST_F(TGModuleTest, AddingIgnoresNullAndModulesAlreadyInTheList) {
    // A null module is ignored.
    TGModule::AddToList(nullptr);
    EXPECT_EQ(TGModule::GetHead(), nullptr);
    LoggingModule& alone = Add("alone");
    // The only module has no neighbour, yet it is in the list.
    TGModule::AddToList(&alone);
    EXPECT_EQ(Order(), (std::vector<TGModule*>{&alone}));
    EXPECT_EQ(alone.GetNext(), nullptr);
    EXPECT_EQ(alone.GetPrevious(), nullptr);
    LoggingModule& second = Add("second");
    LoggingModule& third = Add("third");
    // Adding a middle member or the head again leaves the order and the tail unchanged.
    TGModule::AddToList(&second);
    TGModule::AddToList(&alone);
    EXPECT_EQ(Order(), (std::vector<TGModule*>{&alone, &second, &third}));
    EXPECT_EQ(TGModule::GetTail(), &third);
}

TEST_F(TGModuleTest, RemovingFixesTheNeighboursAndTheEnds) {
    LoggingModule& a = Add("a");
    LoggingModule& b = Add("b");
    LoggingModule& c = Add("c");
    LoggingModule outsider("outsider", log_);
    // Removing a module that was never added leaves the list untouched.
    TGModule::RemoveFromList(&outsider);
    EXPECT_EQ(Order(), (std::vector<TGModule*>{&a, &b, &c}));
    TGModule::RemoveFromList(&b);
    EXPECT_EQ(Order(), (std::vector<TGModule*>{&a, &c}));
    // Removing the middle module links its neighbours directly.
    EXPECT_EQ(c.GetPrevious(), &a);
    TGModule::RemoveFromList(&a);
    EXPECT_EQ(TGModule::GetHead(), &c);
    EXPECT_EQ(c.GetPrevious(), nullptr);
    TGModule::RemoveFromList(&c);
    EXPECT_EQ(TGModule::GetHead(), nullptr);
    EXPECT_EQ(TGModule::GetTail(), nullptr);
    // Removed modules keep their old links, yet join again (an application run after another).
    TGModule::AddToList(&b);
    TGModule::AddToList(&a);
    EXPECT_EQ(Order(), (std::vector<TGModule*>{&b, &a}));
    // b's stale link to c must not survive: joining resets both of its links.
    EXPECT_EQ(b.GetPrevious(), nullptr);
    EXPECT_EQ(a.GetNext(), nullptr);
    TGModule::RemoveFromList(&a);
    TGModule::RemoveFromList(&b);
    // A module's end takes it out of the list.
    {
        // Going out of scope runs the destructor, which removes the module from the list.
        LoggingModule temporary("temporary", log_);
        TGModule::AddToList(&temporary);
        EXPECT_EQ(TGModule::GetHead(), &temporary);
    }
    EXPECT_EQ(TGModule::GetHead(), nullptr);
}

TEST_F(TGModuleTest, AnEmptyListMakesEveryPassANoOp) {
    // With no head, every pass has nothing to walk.
    TGModule::CreateAll(0);
    TGModule::StartAll();
    TGModule::IdleAll();
    TGModule::StopAll();
    TGModule::ShutdownAll();
    EXPECT_TRUE(Take().empty());
}

}  // namespace

}  // namespace tg_module_test
