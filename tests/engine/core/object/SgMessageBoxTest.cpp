/*
 * Tests SgMessageBox, which passes its text and caption to a handler set through
 * platform::SetMessageBoxHandler. With no handler and no display, it writes "caption: text" to
 * standard error instead. Clearing the handler at the end of the first test keeps it from catching
 * later messages.
 */
#include "engine/core/object/SgMessageBox.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sg_message_box_test {

namespace {

TEST(SgMessageBoxTest, HandlerReceivesTextAndCaption) {
    std::vector<std::string> shown;
    platform::SetMessageBoxHandler([&](std::string_view text, std::string_view caption) {
        shown.push_back(std::string(caption) + "|" + std::string(text));
    });
    SgMessageBox("Cannot open sound file", "Error");
    SgMessageBox("", "Halvorn");
    platform::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"Error|Cannot open sound file", "Halvorn|"}));
}

TEST(SgMessageBoxTest, WithoutDisplayTheMessageGoesToStandardError) {
    if (platform::HasMessageBoxDisplay()) {
        GTEST_SKIP() << "a display is present; the box would appear on screen";
    }
    testing::internal::CaptureStderr();
    SgMessageBox("Device lost", "Halvorn");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Halvorn: Device lost\n");
}

}  // namespace

}  // namespace sg_message_box_test
