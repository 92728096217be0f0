#include "platform/StatusWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace status_window_test {

namespace {

using platform::StatusWindow;

// True when some pixel of the rectangle is dark, as text is and the window colour is not.
bool HasDarkPixel(const StatusWindow& window, int width, int left, int top, int right, int bottom) {
    const auto pixels = window.ShownPixels();
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            if (p[0] < 96 && p[1] < 96 && p[2] < 96) {
                return true;
            }
        }
    }
    return false;
}

TEST(StatusWindow, ShowsItsLinesWhereAskedAndSavesAScreenshot) {
    auto window = StatusWindow::Open("Halvorn Updater", 400, 95);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(StatusWindow::Open("Halvorn Updater", 0, 95), nullptr);
    EXPECT_TRUE(window->ShownPixels().empty()) << "nothing is shown before the first paint";

    const StatusWindow::Line lines[] = {{"copying", 5, 5}, {"/opt/halvorn/Maps/Deep/Level1.MAP", 5, 25}};
    window->Paint(lines);
    ASSERT_EQ(window->ShownPixels().size(), 400u * 95u * 3u);
    // The corner away from every line and label keeps the window colour.
    const unsigned char* corner = &window->ShownPixels()[(2 * 400 + 397) * 3];
    EXPECT_GT(corner[0], 150);
    if (!window->HasFont()) {
        GTEST_SKIP() << "no DejaVu Sans font on this system";
    }
    EXPECT_TRUE(HasDarkPixel(*window, 400, 5, 5, 60, 22));
    EXPECT_TRUE(HasDarkPixel(*window, 400, 5, 25, 300, 42));
    EXPECT_FALSE(HasDarkPixel(*window, 400, 0, 44, 300, 95)) << "nothing below the two lines but the label";
    EXPECT_FALSE(HasDarkPixel(*window, 400, 70, 0, 400, 22)) << "the first line is short";

    // Kept in the test folder of the build for people to look at.
    ASSERT_TRUE(window->SaveScreenshot("updater-window.png"));
    std::ifstream png("updater-window.png", std::ios::binary);
    const std::string head(std::istreambuf_iterator<char>(png), {});
    ASSERT_GE(head.size(), 8u);
    EXPECT_EQ(head.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    EXPECT_EQ(window->WaitForInput(0), StatusWindow::Input::kNone);
    StatusWindow::Wake();
    EXPECT_EQ(window->WaitForInput(1000), StatusWindow::Input::kNone) << "a wake-up asks for nothing";
}

}  // namespace

}  // namespace status_window_test
