/*
 * Tests the line and float helpers of SgByteStream through MemoryByteStream, a test stream that
 * reads from a string and collects writes in output. It also records the size of each read and
 * write call in readCalls and writeCalls, which shows how many bytes each helper asks for at a
 * time.
 */
#include "engine/core/object/SgByteStream.h"

#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sg_byte_stream_test {

namespace {

using halvorn::test::MemoryByteStream;

TEST(SgByteStreamTest, ReadLineSplitsLinesAndCountsEveryConsumedByte) {
    struct Case {
        std::string input;
        std::uint32_t maximum;
        std::vector<std::pair<std::string, std::uint32_t>> lines;  // text, bytes consumed
    };
    // ReadLine returns the bytes consumed, line ends included, not the text length: "ab\r\n" gives
    // "ab" and 4. A maximum of 3 leaves room for two characters plus the terminator, so "abcdef\n"
    // comes back in pairs and then its newline as an empty line.
    const Case cases[] = {
        {"ab\r\ncd", 128, {{"ab", 4}, {"cd", 2}, {"", 0}}},
        // After maximum - 1 characters the rest of the line stays for the next call.
        {"abcdef\n", 3, {{"ab", 2}, {"cd", 2}, {"ef", 2}, {"", 1}, {"", 0}}},
        {"\r\r\n\nx", 10, {{"", 3}, {"", 1}, {"x", 1}}},
        {"ab\r", 10, {{"ab", 3}, {"", 0}}},
    };
    for (const Case& c : cases) {
        MemoryByteStream stream(c.input);
        for (const auto& [text, consumed] : c.lines) {
            char buffer[16];
            // Filling with Z first exposes a call that leaves text behind or fails to write its
            // terminator.
            std::fill(std::begin(buffer), std::end(buffer), 'Z');
            EXPECT_EQ(stream.ReadLine(buffer, c.maximum), consumed) << c.input << " -> " << text;
            EXPECT_EQ(std::string(buffer), text);
        }
        for (const std::uint32_t size : stream.readCalls) {
            EXPECT_EQ(size, 1u) << "lines are read one byte at a time";
        }
    }
}

TEST(SgByteStreamTest, ReadLineWithTinyMaximumReadsNothing) {
    MemoryByteStream stream("abc\n");
    char buffer[2] = {'Z', 'Z'};
    EXPECT_EQ(stream.ReadLine(buffer, 1), 0u);
    EXPECT_EQ(buffer[0], '\0');
    buffer[0] = 'Z';
    EXPECT_EQ(stream.ReadLine(buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'Z') << "a zero-sized buffer is never written";
    EXPECT_EQ(stream.ReadLine(nullptr, 5), 0u);
    // Four bytes remain, so none of the three calls consumed any input.
    EXPECT_EQ(stream.Remaining(), 4u);
}

TEST(SgByteStreamTest, FloatsAreFourLittleEndianBytesInOneCall) {
    MemoryByteStream out;
    EXPECT_TRUE(out.WriteFloat(1.0f));
    EXPECT_TRUE(out.WriteFloat(-2.5f));
    EXPECT_EQ(out.output, std::string("\x00\x00\x80\x3f\x00\x00\x20\xc0", 8));
    EXPECT_EQ(out.writeCalls, (std::vector<std::uint32_t>{4, 4}));

    MemoryByteStream in(std::string("\x00\x00\x80\xbf\xdb\x0f\x49\x40\x01\x02", 10));
    float value = 7.0f;
    EXPECT_TRUE(in.ReadFloat(value));
    EXPECT_EQ(value, -1.0f);
    EXPECT_TRUE(in.ReadFloat(value));
    EXPECT_EQ(value, 3.14159274f);
    // The failed read still asks for 4 bytes and sets the value to zero rather than leaving the
    // earlier one.
    EXPECT_FALSE(in.ReadFloat(value)) << "two bytes left";
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(in.readCalls, (std::vector<std::uint32_t>{4, 4, 4}));
}

}  // namespace

}  // namespace sg_byte_stream_test
