#include "net/NetLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "platform/DebugOutput.h"

namespace HNet {

namespace {

// A deque keeps the records in place as channels are added, so kept pointers stay valid.
std::deque<LogChannel>& Channels() {
    static std::deque<LogChannel> channels;
    return channels;
}

std::vector<std::pair<int, LogConsumer>>& Consumers() {
    static std::vector<std::pair<int, LogConsumer>> consumers;
    return consumers;
}

int g_nextConsumerId = 1;

}  // namespace

LogChannel* findLogChannel(const char* name) {
    const char* key = name != nullptr ? name : "";
    for (LogChannel& channel : Channels()) {
        if (channel.name == key) {
            return &channel;
        }
    }
    Channels().push_back(LogChannel{key, false});
    return &Channels().back();
}

void setLogChannelEnabled(const char* name, bool enabled) { findLogChannel(name)->enabled = enabled; }

int addLogConsumer(LogConsumer consumer) {
    const int id = g_nextConsumerId++;
    Consumers().emplace_back(id, std::move(consumer));
    return id;
}

void removeLogConsumer(int id) {
    auto& consumers = Consumers();
    for (auto it = consumers.begin(); it != consumers.end(); ++it) {
        if (it->first == id) {
            consumers.erase(it);
            return;
        }
    }
}

void logLine(const LogChannel& channel, const char* format, ...) {
    char line[4097];
    int used = std::snprintf(line, sizeof line, "%s: ", channel.name.c_str());
    if (used < 0) {
        return;
    }
    if (static_cast<std::size_t>(used) < sizeof line - 1) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(line + used, sizeof line - static_cast<std::size_t>(used), format, args);
        va_end(args);
    }
    line[sizeof line - 1] = '\0';
    // A consumer may add or remove consumers; walk a copy.
    const auto consumers = Consumers();
    for (const auto& entry : consumers) {
        entry.second(line);
    }
    std::string withEnd(line);
    withEnd += '\n';
    platform::OutputDebugStringA(withEnd.c_str());
}

}  // namespace HNet
