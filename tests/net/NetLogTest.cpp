/*
 * Checks that a line logged on a channel reaches the registered consumer as "channel: text", and
 * the debugger sink with a newline added, only while that channel is enabled, and that each
 * channel's enabled state is kept apart from the others.
 */
#include "net/NetLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DebugOutput.h"

namespace net_log_test {

namespace {

struct Lines : HNet::LogConsumer {
    std::vector<std::string> lines;
    void consumeLine(const char* line) override { lines.emplace_back(line); }
};

TEST(NetLog, OnlyEnabledChannelsWriteToConsumersAndTheDebuggerOutput) {
    Lines consumer;
    std::vector<std::string>& consumed = consumer.lines;
    std::string debugger;
    // SetDebugOutputSink returns the sink it replaced, which is put back at the end of the test.
    const auto previous = platform::SetDebugOutputSink([&](std::string_view text) { debugger += text; });
    HNet::addLogConsumer(&consumer);

    HNET_LOG("LogTestChannel", "hidden %d", 1);
    EXPECT_TRUE(consumed.empty());
    // The channel has a record after the call, and that record reads disabled.
    EXPECT_FALSE(HNet::findLogChannel("LogTestChannel")->enabled);

    HNet::setLogChannelEnabled("LogTestChannel", true);
    HNET_LOG("LogTestChannel", "Recv %d %s", 7, "data");
    ASSERT_EQ(consumed.size(), 1u);
    EXPECT_EQ(consumed[0], "LogTestChannel: Recv 7 data");
    EXPECT_EQ(debugger, "LogTestChannel: Recv 7 data\n");

    // Lines are cut at 4096 characters.
    const std::string longText(5000, 'x');
    HNET_LOG("LogTestChannel", "%s", longText.c_str());
    EXPECT_EQ(consumed.back().size(), 4096u);

    // Another channel enabled makes a disabled one no louder; enabling twice and disabling once
    // leaves it quiet.
    HNet::setLogChannelEnabled("LogTestChannel", false);
    HNet::setLogChannelEnabled("LogOtherTestChannel", true);
    HNet::setLogChannelEnabled("LogOtherTestChannel", true);
    HNET_LOG("LogTestChannel", "hidden %d", 2);
    HNet::setLogChannelEnabled("LogOtherTestChannel", false);
    HNET_LOG("LogOtherTestChannel", "hidden %d", 3);
    // Only the Recv line and the long line arrived; all three hidden calls added nothing.
    EXPECT_EQ(consumed.size(), 2u);
    EXPECT_FALSE(HNet::anyLogChannelEnabled());

    HNet::removeLogConsumer(&consumer);
    platform::SetDebugOutputSink(previous);
    // Looking the same name up twice yields the same record.
    EXPECT_EQ(HNet::findLogChannel("LogTestChannel"), HNet::findLogChannel("LogTestChannel"));
}

}  // namespace

}  // namespace net_log_test
