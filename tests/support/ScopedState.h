#pragma once
// Scope guards for the process-wide state a test changes: each sets the state when made and puts it
// back when it ends, so that a failing assertion cannot leave the change to the next test.

#include <functional>
#include <utility>

#include "framework/trace/TGTrace.h"
#include "platform/DebugOutput.h"

namespace halvorn::test {

// Runs `undo` when the scope ends.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~ScopeExit() {
        if (undo_) {
            undo_();
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> undo_;
};

// Sends debugger output to `sink` while it lives; the sink before it comes back afterwards.
class ScopedDebugOutput {
public:
    explicit ScopedDebugOutput(platform::DebugOutputSink sink)
        : previous_(platform::SetDebugOutputSink(std::move(sink))) {}
    ~ScopedDebugOutput() { platform::SetDebugOutputSink(previous_); }
    ScopedDebugOutput(const ScopedDebugOutput&) = delete;
    ScopedDebugOutput& operator=(const ScopedDebugOutput&) = delete;

private:
    platform::DebugOutputSink previous_;
};

// Tracing starts over ("trace.opt" read again at the next message) when made and when it ends.
class ScopedTraceState {
public:
    ScopedTraceState() { TGTrace::Reset(); }
    ~ScopedTraceState() { TGTrace::Reset(); }
    ScopedTraceState(const ScopedTraceState&) = delete;
    ScopedTraceState& operator=(const ScopedTraceState&) = delete;
};

}  // namespace halvorn::test
