/*
 * Checks IsPlainName: a name passes only as one element holding no slash, backslash or control
 * character and not being "." or "..", while dots inside, a colon and UTF-8 bytes are allowed.
 */
#include "platform/PlainName.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace plain_name_test {

namespace {

TEST(PlainName, OneElementWhateverItHolds) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, bool> cases[] = {
        {"halvorn", true}, {"Data.XML", true}, {".hidden", true},  {"a..b", true},      {"caf\xc3\xa9", true},
        {"c:drive", true}, {"..", false},      {".", false},       {"", false},         {"a/b", false},
        {"a\\b", false},   {"tab\t", false},   {"del\x7f", false}, {"nul\0x"sv, false}, {"line\nbreak", false},
    };
    for (const auto& [name, plain] : cases) {
        EXPECT_EQ(platform::IsPlainName(name), plain) << name;
    }
}

}  // namespace

}  // namespace plain_name_test
