#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

DebugOutputSink& Sink() {
    static DebugOutputSink sink;
    return sink;
}

}  // namespace

void OutputDebugStringA(const char* text) {
    if (text == nullptr) {
        return;
    }
    // The lock also keeps texts of different threads from interleaving on standard error.
    const std::lock_guard lock(SinkMutex());
    if (Sink()) {
        Sink()(std::string_view(text));
        return;
    }
    std::fwrite(text, 1, std::strlen(text), stderr);
    std::fflush(stderr);
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
    const std::lock_guard lock(SinkMutex());
    return std::exchange(Sink(), std::move(sink));
}

}  // namespace platform
