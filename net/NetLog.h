#pragma once
// Named log channels of the network library. A line is produced only when its channel is enabled;
// it reads "<channel>: <text>" (at most 4096 characters), goes to every registered consumer in
// order and then, followed by a line feed, to the debugger output. Every channel starts disabled.
// Main thread only, like the rest of the library.

#include <atomic>
#include <cstdint>
#include <string>

namespace HNet {

struct LogChannel {
    std::string name;
    bool enabled = false;  // set through setLogChannelEnabled
};

// The number of enabled channels: a log site looks no further while it is 0, as it is whenever
// nothing asked for lines.
inline std::atomic<int> g_enabledLogChannels{0};
inline bool anyLogChannelEnabled() { return g_enabledLogChannels.load(std::memory_order_relaxed) != 0; }

// The channel of that name (compared byte by byte); an unknown name gets a new, disabled channel.
// The record lives for the process, so a log site may keep the pointer.
LogChannel* findLogChannel(const char* name);
void setLogChannelEnabled(const char* name, bool enabled);

// Takes every produced line (without the line feed).
class LogConsumer {
public:
    virtual void consumeLine(const char* line) = 0;

protected:
    ~LogConsumer() = default;
};
// Adds a consumer after those already there (a plain pointer, kept until it is removed).
void addLogConsumer(LogConsumer* consumer);
// Removes the consumer; one that is not there changes nothing.
void removeLogConsumer(LogConsumer* consumer);

// Formats and emits one line on the channel, whether or not it is enabled; callers test first
// (the HNET_LOG macro does).
void logLine(const LogChannel& channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace HNet

// Logs on the named channel when it is enabled; the channel is looked up once per log site, and
// not at all while no channel is enabled.
#define HNET_LOG(channelName, ...)                                                                  \
    do {                                                                                            \
        if (::HNet::anyLogChannelEnabled()) {                                                       \
            static ::HNet::LogChannel* const hnetLogChannel_ = ::HNet::findLogChannel(channelName); \
            if (hnetLogChannel_->enabled) {                                                         \
                ::HNet::logLine(*hnetLogChannel_, __VA_ARGS__);                                     \
            }                                                                                       \
        }                                                                                           \
    } while (false)
