/*
 * Keeps the channel records and the consumer list in function-local statics, so both exist from
 * their first use by whichever code logs first. logLine builds one line and hands it to each
 * consumer, then to the debugger output.
 */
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

// Consumers are kept in the order they were added. A pointer added twice is called twice per line,
// and one removeLogConsumer drops both, since std::erase removes every match.
std::vector<LogConsumer*>& Consumers() {
    static std::vector<LogConsumer*> consumers;
    return consumers;
}

}  // namespace

LogChannel* findLogChannel(const char* name) {
    // A null name is treated as the empty name, so every null lookup shares one channel.
    const char* key = name != nullptr ? name : "";
    for (LogChannel& channel : Channels()) {
        if (channel.name == key) {
            return &channel;
        }
    }
    Channels().push_back(LogChannel{key, false});
    return &Channels().back();
}

void setLogChannelEnabled(const char* name, bool enabled) {
    LogChannel* channel = findLogChannel(name);
    // The count moves only on a real change. Enabling a channel twice therefore cannot leave
    // g_enabledLogChannels one too high after a single later disable.
    if (channel->enabled != enabled) {
        channel->enabled = enabled;
        g_enabledLogChannels.fetch_add(enabled ? 1 : -1, std::memory_order_relaxed);
    }
}

void addLogConsumer(LogConsumer* consumer) {
    if (consumer != nullptr) {
        Consumers().push_back(consumer);
    }
}

void removeLogConsumer(LogConsumer* consumer) { std::erase(Consumers(), consumer); }

void logLine(const LogChannel& channel, const char* format, ...) {
    char line[4097];
    int used = std::snprintf(line, sizeof line, "%s: ", channel.name.c_str());
    if (used < 0) {
        return;
    }
    // The text is added only when the prefix left room. A channel name of 4094 characters or more
    // has already filled the buffer, so the text is left out.
    if (static_cast<std::size_t>(used) < sizeof line - 1) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(line + used, sizeof line - static_cast<std::size_t>(used), format, args);
        va_end(args);
    }
    line[sizeof line - 1] = '\0';
    // A consumer may add or remove consumers; walk a copy.
    const auto consumers = Consumers();
    for (LogConsumer* consumer : consumers) {
        consumer->consumeLine(line);
    }
    std::string withEnd(line);
    withEnd += '\n';
    platform::OutputDebugStringA(withEnd.c_str());
}

}  // namespace HNet
