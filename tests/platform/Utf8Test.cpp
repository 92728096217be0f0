// The one UTF-8 decoder: every well-formed length, and the forms that must not pass.

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace utf8_test {

namespace {

// The UTF-16 units of well-formed text, or "malformed at N" for the byte offset that stops it.
std::u16string Decode(std::string_view text, std::string* failure = nullptr) {
    std::u16string units;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = 0;
        const std::size_t before = at;
        if (!platform::DecodeUtf8(text, &at, &code)) {
            EXPECT_EQ(at, before) << "a failed decode leaves the position";
            if (failure != nullptr) {
                *failure = "malformed at " + std::to_string(at);
            }
            return units;
        }
        platform::AppendUtf16(units, code);
    }
    return units;
}

TEST(Utf8Test, EveryLengthDecodesToItsUnits) {
    EXPECT_EQ(Decode("Az"), u"Az");
    EXPECT_EQ(Decode("\xC3\xA9"), u"\u00E9");                // 2 bytes
    EXPECT_EQ(Decode("\xE2\x82\xAC"), u"\u20AC");            // 3 bytes
    EXPECT_EQ(Decode("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");  // 4 bytes: a surrogate pair
    EXPECT_EQ(Decode("\xF4\x8F\xBF\xBF"), u"\xDBFF\xDFFF");  // U+10FFFF, the last character
    EXPECT_EQ(Decode(std::string_view("\0", 1)), std::u16string(1, u'\0'));
}

TEST(Utf8Test, MalformedSequencesAreRefusedWhereTheyStart) {
    struct Case {
        const char* name;
        std::string_view text;
        const char* failure;
    };
    const Case cases[] = {
        {"overlong slash", "a\xC0\xAF", "malformed at 1"},
        {"overlong three bytes", "\xE0\x80\xAF", "malformed at 0"},
        {"surrogate", "\xED\xA0\x80", "malformed at 0"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "malformed at 0"},
        {"stray continuation", "ab\x80", "malformed at 2"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", "malformed at 0"},
        {"cut short", "x\xE2\x82", "malformed at 1"},
        {"continuation missing", "\xC3(", "malformed at 0"},
    };
    for (const Case& c : cases) {
        std::string failure;
        Decode(c.text, &failure);
        EXPECT_EQ(failure, c.failure) << c.name;
    }
    std::size_t end = 3;
    std::uint32_t code = 7;
    EXPECT_FALSE(platform::DecodeUtf8("abc", &end, &code));
    EXPECT_EQ(code, 7u);
}

}  // namespace

}  // namespace utf8_test
