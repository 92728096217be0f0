#pragma once
// Helpers of the object, event and timer tests: byte fixtures in the little-endian field layout,
// streams over them, and a capture of the trace messages the framework logs.

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "platform/DebugOutput.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempDir.h"

namespace halvorn::test {

// Collects the trace messages sent while it lives, with tracing in its defaults (no "trace.opt":
// on, to the debugger output, every category).
class TraceCapture {
public:
    TraceCapture() {
        TGPlatform::Instance().RefreshBaseDirectory();
        TGTrace::Reset();
        previous_ = platform::SetDebugOutputSink([this](std::string_view text) {
            const std::lock_guard lock(mutex_);
            text_.append(text);
        });
    }
    ~TraceCapture() { platform::SetDebugOutputSink(previous_); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::string Text() {
        const std::lock_guard lock(mutex_);
        return text_;
    }
    bool Contains(std::string_view part) { return Text().find(part) != std::string::npos; }

private:
    // Restores the working directory's base directory and tracing once the folder is gone.
    struct Restore {
        ~Restore() {
            TGPlatform::Instance().RefreshBaseDirectory();
            TGTrace::Reset();
        }
    };
    Restore restore_;
    TempDir dir_;
    ScopedWorkingDir cwd_{dir_.Path()};
    std::mutex mutex_;
    std::string text_;
    platform::DebugOutputSink previous_;
};

}  // namespace halvorn::test
