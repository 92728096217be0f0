/*
 * Checks GetCurrentDirectory's contract. On success it copies the resolved path with a terminator
 * and returns its length without the terminator. When the buffer is too small it returns the size
 * needed, terminator included, and leaves the buffer untouched.
 */
#include "platform/CurrentDirectory.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

namespace current_directory_test {

namespace {

TEST(CurrentDirectory, CopiesTheWorkingDirectoryWhenItFits) {
    const halvorn::test::TempDir temp;
    std::filesystem::create_directory(temp.Path() / "Mixed Case");
    // getcwd reports the resolved path.
    const std::string expected = std::filesystem::canonical(temp.Path() / "Mixed Case").string();
    const halvorn::test::ScopedWorkingDir cwd(expected);

    char buffer[512];
    // The 512-char array is passed as a span.
    const std::size_t length = platform::GetCurrentDirectory(buffer);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::string(buffer), expected);
}

TEST(CurrentDirectory, TooSmallBufferGetsTheNeededSizeAndStaysUnchanged) {
    const halvorn::test::TempDir temp;
    const halvorn::test::ScopedWorkingDir cwd(temp.Path());
    const std::string expected = std::filesystem::canonical(temp.Path()).string();

    // Exactly the length (no room for the terminator) is still too small.
    std::string buffer(expected.size(), '#');
    EXPECT_EQ(platform::GetCurrentDirectory(std::span<char>(buffer.data(), buffer.size())), expected.size() + 1);
    EXPECT_EQ(buffer, std::string(expected.size(), '#'));

    // An empty span only asks for the needed size.
    EXPECT_EQ(platform::GetCurrentDirectory({}), expected.size() + 1);
}

}  // namespace

}  // namespace current_directory_test
