#pragma once
// Handler classes for the event tests: a Recorder logs every delivery as
// "<name>:<handler>:<value>" (the value of a TGIntEvent, else the event id), and may run an
// action from inside a handler; SubRecorder derives from it with a class table of its own.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"

namespace halvorn::test {

// Lines of deliveries in the order they happened.
class DeliveryLog {
public:
    void Add(std::string line) {
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> Take() {
        const std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        lines.swap(lines_);
        return lines;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class Recorder : public TGEventHandlerObject {
public:
    Recorder(std::string name, DeliveryLog& log, bool* destroyed = nullptr)
        : name_(std::move(name)), log_(log), destroyed_(destroyed) {}
    ~Recorder() override {
        if (destroyed_ != nullptr) {
            *destroyed_ = true;
        }
    }

    TGEventHandlerTable* GetClassHandlerTable() const override { return &ClassTable(); }
    static TGEventHandlerTable& ClassTable() {
        static TGEventHandlerTable table(&TGEventHandlerObject::ClassHandlerTable());
        return table;
    }

    // Registers every handler function of the two classes under its name.
    static void RegisterHandlers();

    void OnClass(TGEvent* event) { Log("class", event); }
    void OnList(TGEvent* event) { Log("list", event); }
    // Logs, then passes the event on.
    void OnOwnPassOn(TGEvent* event) {
        Log("own", event);
        CallNextHandler(event);
    }
    void OnFirst(TGEvent* event) { Log("first", event); }
    void OnSecond(TGEvent* event) {
        Log("second", event);
        CallNextHandler(event);
    }
    // Logs, then runs the action.
    void OnAct(TGEvent* event) {
        Log("act", event);
        if (action) {
            action(event);
        }
    }

    const std::string& Name() const { return name_; }
    std::function<void(TGEvent*)> action;

protected:
    void Log(const char* handler, TGEvent* event) {
        const auto* value = TGObjectCast<TGIntEvent>(event);
        log_.Add(name_ + ":" + handler + ":" +
                 std::to_string(value != nullptr ? value->GetValue() : event->GetEventId()));
    }

private:
    std::string name_;
    DeliveryLog& log_;
    bool* destroyed_;
};

class SubRecorder : public Recorder {
public:
    using Recorder::Recorder;
    TGEventHandlerTable* GetClassHandlerTable() const override { return &ClassTable(); }
    static TGEventHandlerTable& ClassTable() {
        static TGEventHandlerTable table(&Recorder::ClassTable());
        return table;
    }
    void OnSubPassOn(TGEvent* event) {
        Log("sub", event);
        CallNextHandler(event);
    }
    void OnHide(TGEvent* event) { Log("hide", event); }
};

inline void Recorder::RegisterHandlers() {
    RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnClass>, "Recorder::OnClass");
    RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnList>, "Recorder::OnList");
    RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnOwnPassOn>, "Recorder::OnOwnPassOn");
    RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnFirst>, "Recorder::OnFirst");
    RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnSecond>, "Recorder::OnSecond");
    RegisterHandlerFunction(&TGMemberHandler<&Recorder::OnAct>, "Recorder::OnAct");
    RegisterHandlerFunction(&TGMemberHandler<&SubRecorder::OnSubPassOn>, "SubRecorder::OnSubPassOn");
    RegisterHandlerFunction(&TGMemberHandler<&SubRecorder::OnHide>, "SubRecorder::OnHide");
}

}  // namespace halvorn::test
