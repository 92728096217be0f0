#include "net/NetLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DebugOutput.h"

namespace {

TEST(NetLog, OnlyEnabledChannelsWriteToConsumersAndTheDebuggerOutput) {
    std::vector<std::string> consumed;
    std::string debugger;
    const auto previous = platform::SetDebugOutputSink([&](std::string_view text) { debugger += text; });
    const int id = HNet::addLogConsumer([&](const char* line) { consumed.emplace_back(line); });

    HNET_LOG("LogTestChannel", "hidden %d", 1);
    EXPECT_TRUE(consumed.empty());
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

    HNet::removeLogConsumer(id);
    HNet::setLogChannelEnabled("LogTestChannel", false);
    platform::SetDebugOutputSink(previous);
    EXPECT_EQ(HNet::findLogChannel("LogTestChannel"), HNet::findLogChannel("LogTestChannel"));
}

}  // namespace
