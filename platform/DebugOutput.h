#pragma once
// The debugger output channel: text a developer reads while the program runs. It goes to standard
// error unless a sink is installed (tests capture it that way).

#include <functional>
#include <string_view>

namespace platform {

using DebugOutputSink = std::function<void(std::string_view text)>;

// Sends the text as it stands (no line feed is added); null sends nothing.
void OutputDebugStringA(const char* text);

// Installs a sink for every later OutputDebugStringA, from any thread (the sink runs under a lock
// and must not send debugger output itself); an empty sink restores
// standard error. Returns the sink that was installed before.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

}  // namespace platform
