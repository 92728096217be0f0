/*
 * Checks that SetDebugOutputSink installs a sink and returns the one it replaced. It also checks
 * that OutputDebugStringA passes text through unchanged, with null and empty strings adding
 * nothing. Once the earlier sink is back, output goes to stderr instead.
 */
#include "platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace debug_output_test {

namespace {

TEST(PlatformDebugOutput, AnInstalledSinkReceivesTheTextAsItStands) {
    std::string captured;
    const platform::DebugOutputSink previous =
        platform::SetDebugOutputSink([&](std::string_view text) { captured.append(text); });
    platform::OutputDebugStringA("first line\n");
    platform::OutputDebugStringA("no line feed");
    // Neither a null pointer nor an empty string adds anything to the capture.
    platform::OutputDebugStringA(nullptr);
    platform::OutputDebugStringA("");
    EXPECT_EQ(captured, "first line\nno line feed");

    // Putting the old sink back hands ours out again and stops the capture.
    const platform::DebugOutputSink ours = platform::SetDebugOutputSink(previous);
    ASSERT_TRUE(ours);
    testing::internal::CaptureStderr();
    platform::OutputDebugStringA("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr");
    EXPECT_EQ(captured, "first line\nno line feed");
}

}  // namespace

}  // namespace debug_output_test
