#include "framework/text/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/files/TGStream.h"
#include "framework/memory/TGMemory.h"

namespace text_util_test {

namespace {

// A read stream over fixed bytes; it may claim more data than it yields.
class ByteSource : public TGStream {
public:
    explicit ByteSource(std::string bytes, bool claimsMore = false)
        : bytes_(std::move(bytes)), claimsMore_(claimsMore) {}

    std::int32_t Read(void* buffer, std::int32_t count) override {
        const auto n = static_cast<std::int32_t>(
            std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), bytes_.size() - position_));
        std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        position_ += static_cast<std::size_t>(n);
        return n;
    }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    bool IsAtEnd() override { return !claimsMore_ && position_ == bytes_.size(); }

    std::size_t Position() const { return position_; }

private:
    std::string bytes_;
    std::size_t position_ = 0;
    bool claimsMore_;
};

std::vector<std::string> ReadAllLines(TGStream& stream, std::int32_t capacity) {
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<std::size_t>(capacity), 'x');
    for (int guard = 0; guard < 100 && !stream.IsAtEnd(); ++guard) {
        const std::int32_t n = ReadLine(stream, buffer.data(), capacity);
        // The whole buffer is zeroed first, so nothing of an earlier line is left behind.
        EXPECT_TRUE(std::all_of(buffer.begin() + n, buffer.end(), [](char c) { return c == 0; }));
        EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buffer.data()));
        lines.emplace_back(buffer.data());
    }
    return lines;
}

TEST(TextUtilTest, ReadLineEndsAtLineFeedCarriageReturnOrCapacity) {
    const struct {
        const char* bytes;
        std::int32_t capacity;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab\r\ncd", 16, {"ab", "", "cd"}},  // carriage return and line feed: an empty line follows
        {"ab\ncd\n", 16, {"ab", "cd"}},
        {"ab\rcd", 16, {"ab", "cd"}},
        {"\n\nx", 16, {"", "", "x"}},
        {"abcdef\nz", 4, {"abc", "def", "", "z"}},  // capacity - 1 bytes, the rest comes next;
                                                    // a full line leaves its line feed unread
        {"abc\n", 4, {"abc", ""}},
        {"a=1", 256, {"a=1"}},  // no line feed at the end
    };
    for (const auto& c : cases) {
        ByteSource source(c.bytes);
        EXPECT_EQ(ReadAllLines(source, c.capacity), c.lines) << c.bytes << " capacity " << c.capacity;
    }
}

TEST(TextUtilTest, ReadLineWithTinyBuffersOrSilentStreams) {
    ByteSource source("abc");
    char buffer[2] = {'x', 'x'};
    EXPECT_EQ(ReadLine(source, buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 'x') << "nothing beyond the capacity is touched";
    EXPECT_EQ(source.Position(), 0u);
    EXPECT_EQ(ReadLine(source, buffer, 0), 0);
    EXPECT_EQ(ReadLine(source, nullptr, 8), 0);

    // A stream that never reports its end but yields no byte ends the line instead of hanging.
    ByteSource liar("ab", true);
    char line[16];
    EXPECT_EQ(ReadLine(liar, line, sizeof line), 2);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(ReadLine(liar, line, sizeof line), 0);
}

TEST(TextUtilTest, TrimCopyDropsOuterBlanksAndEndsWithThreeZeros) {
    const struct {
        std::string text;  // the buffer as handed over, zeros included
        std::string trimmed;
        std::string textAfter;  // line feeds turned into blanks in place
    } cases[] = {
        {std::string("  a b  \0\0", 9), "a b", std::string("  a b  \0\0", 9)},
        {std::string("\na\nb\n\0\0", 7), "a b", std::string(" a b \0\0", 7)},
        {std::string("   \0\0", 5), "", std::string("   \0\0", 5)},
        {std::string("\0\0", 2), "", std::string("\0\0", 2)},
        // A single zero does not end the text: a wide text keeps its zero high bytes.
        {std::string("a\0 \0b\0 \0\0\0", 10), std::string("a\0 \0b\0", 6), std::string("a\0 \0b\0 \0\0\0", 10)},
        // Without a pair of zeros the text ends with its buffer.
        {std::string("ab c ", 5), "ab c", std::string("ab c ", 5)},
        {std::string("ab\0", 3), "ab", std::string("ab\0", 3)},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer(c.text.begin(), c.text.end());
        char* copy = TrimCopy(buffer.data(), buffer.size());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy, c.trimmed.size()), c.trimmed);
        EXPECT_EQ(std::string(copy + c.trimmed.size(), 3), std::string(3, '\0'));
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.textAfter);
        TGFree(copy);
    }
    EXPECT_EQ(TrimCopy(nullptr, 4), nullptr);
}

TEST(TextUtilTest, DuplicatesAreSeparateAllocatorBlocks) {
    const char text[] = "name\xe9";
    char* copy = StringDuplicate(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    TGFree(copy);

    const char16_t wide[] = u"\u263Aab";
    char16_t* wideCopy = WideStringDuplicate(wide);
    ASSERT_NE(wideCopy, nullptr);
    EXPECT_EQ(std::u16string(wideCopy), std::u16string(wide));
    TGFree(wideCopy);

    char* empty = StringDuplicate("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
    TGFree(empty);

    EXPECT_EQ(StringDuplicate(nullptr), nullptr);
    EXPECT_EQ(WideStringDuplicate(nullptr), nullptr);
}

}  // namespace

}  // namespace text_util_test
