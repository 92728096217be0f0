/*
 * Tests TGFileStream, a TGStream that reads and writes a TGFile, using real files created in a
 * TempDir. Each test drives the stream's read, write, seek and size calls and then checks two
 * things: the stream's own state, and the error that the wrapped file recorded. A failed open, a
 * short read or a refused write leaves the object usable in STATE_FILE_ERROR. ClearError followed
 * by a new Open puts it back to work. In strict mode a short typed read throws
 * TGStream::ReadFailed with the byte counts instead of returning zero.
 */
#include "framework/files/TGFileStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/TempDir.h"

namespace tg_file_stream_test {

namespace {

using halvorn::test::TempDir;

TEST(TGFileStream, FailedOpenLeavesAUsableStreamInStateSeven) {
    const TempDir temp;
    // The file does not exist, so the open inside the constructor fails. The stream object is
    // still built, and its name stays empty.
    TGFileStream stream(temp.File("missing.bin").c_str(), TGFile::MODE_READ, 0);
    EXPECT_EQ(stream.GetError(), TGStream::STATE_FILE_ERROR);
    EXPECT_STREQ(stream.GetName(), "");
    // Code 2 is the code that TGFile::ErrorName maps to "File Not Found".
    EXPECT_EQ(stream.GetFile().GetErrorCode(), 2u);
    char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    // ClearError resets the stream state and also the wrapped file's recorded error, so the file's
    // error name goes back to "None".
    stream.ClearError();
    EXPECT_EQ(stream.GetError(), TGStream::STATE_OK);
    EXPECT_STREQ(stream.GetFile().GetErrorName(), "None");

    const std::string name = temp.Write("present.bin", "abc");
    EXPECT_TRUE(stream.Open(name.c_str(), TGFile::MODE_READ, 0));
    EXPECT_STREQ(stream.GetName(), name.c_str());
    EXPECT_EQ(stream.ReadChar(), 'a');
    // Mode 9 is none of the three modes that TGFile accepts, so this second Open fails and the
    // stream drops back to STATE_FILE_ERROR.
    EXPECT_FALSE(stream.Open(name.c_str(), 9, 0));
    EXPECT_EQ(stream.GetError(), TGStream::STATE_FILE_ERROR);
}

TEST(TGFileStream, ShortReadsSetStateSevenOrThrowWhenStrict) {
    const TempDir temp;
    const std::string name = temp.Write("two.bin", "\x01\x02");
    {
        TGFileStream stream(name.c_str(), TGFile::MODE_READ, 0);
        // Only two of the four bytes exist. The non-strict read therefore returns 0 and sets
        // STATE_FILE_ERROR, where a buffer stream would report STATE_END_OF_DATA.
        EXPECT_EQ(stream.ReadInt(), 0);
        EXPECT_EQ(stream.GetError(), TGStream::STATE_FILE_ERROR);
    }
    TGFileStream stream(name.c_str(), TGFile::MODE_READ, 0);
    stream.SetStrict(true);
    try {
        stream.ReadInt();
        ADD_FAILURE() << "no ReadFailed";
    } catch (const TGStream::ReadFailed& failed) {
        // asked is the size of the int, 4. read counts the bytes that actually arrived, 2.
        EXPECT_EQ(failed.asked, 4);
        EXPECT_EQ(failed.read, 2);
    }
}

TEST(TGFileStream, PassesPositionSizeAndEndToTheFile) {
    const TempDir temp;
    const std::string name = temp.File("data.bin");
    {
        TGFileStream stream(name.c_str(), TGFile::MODE_WRITE, TGFile::FLAG_WRITE_THROUGH);
        EXPECT_EQ(stream.WriteInt(7), 4);
        // WriteString writes a 4-byte length followed by the four characters, with no terminator,
        // which makes 8 bytes. Tell then reaches 4 + 8 = 12.
        EXPECT_EQ(stream.WriteString("name"), 8);
        EXPECT_EQ(stream.Tell(), 12);
        EXPECT_TRUE(stream.Flush());
        EXPECT_EQ(stream.GetSize(), 12);
    }
    // The file holds 7 as a little-endian int, the length 4 the same way, then "name". The
    // explicit size of 12 is needed because the literal contains zero bytes.
    EXPECT_EQ(TempDir::Read(name), std::string("\x07\x00\x00\x00\x04\x00\x00\x00name", 12));
    {
        TGFileStream stream(name.c_str(), TGFile::MODE_APPEND, 0);
        // Append mode starts at the end of the file, so Tell is the old size of 12. The '!'
        // written next makes the file 13 bytes long.
        EXPECT_EQ(stream.Tell(), 12);
        EXPECT_EQ(stream.WriteChar('!'), 1);
    }
    TGFileStream stream(name.c_str(), TGFile::MODE_READ, 0);
    EXPECT_EQ(stream.GetSize(), 13);
    // Offset 4 skips the int and lands on the string's length prefix, which is where ReadString
    // expects to start.
    EXPECT_TRUE(stream.Seek(4, TGStream::ORIGIN_BEGIN));
    char text[16];
    EXPECT_EQ(stream.ReadString(text, sizeof text), 4);
    EXPECT_STREQ(text, "name");
    // The '!' is still unread after the string, so the stream only reaches its end once ReadChar
    // has consumed it.
    EXPECT_FALSE(stream.IsAtEnd());
    EXPECT_EQ(stream.ReadChar(), '!');
    EXPECT_TRUE(stream.IsAtEnd());
    EXPECT_EQ(stream.GetError(), TGStream::STATE_OK);
    // Close also closes the wrapped file and empties the stream's name.
    stream.Close();
    EXPECT_STREQ(stream.GetName(), "");
    EXPECT_FALSE(stream.GetFile().IsOpen());
}

TEST(TGFileStream, SizesPastTheSignedRangeReadAsMinusOne) {
    const TempDir temp;
    const std::string name = temp.Write("big.bin", "");
    struct Case {
        uintmax_t size;
        int32_t reported;
    };
    // GetSize returns an int32_t. 0x7FFFFFFF is the largest value that fits and passes through
    // unchanged, while both larger sizes are reported as -1.
    const Case cases[] = {{0x7FFFFFFFu, 0x7FFFFFFF}, {0x80000000u, -1}, {0xC0000000u, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::error_code error;
        std::filesystem::resize_file(name, c.size, error);  // sparse: no data is written
        if (error) {
            // On a file system that cannot make a sparse file this large, the test is skipped
            // instead of failing.
            GTEST_SKIP() << "no sparse file of that size here: " << error.message();
        }
        TGFileStream stream(name.c_str(), TGFile::MODE_READ, 0);
        EXPECT_EQ(stream.GetSize(), c.reported);
    }
}

TEST(TGFileStream, WritingToAReadOnlyFileFails) {
    const TempDir temp;
    TGFileStream stream(temp.Write("ro.bin", "x").c_str(), TGFile::MODE_READ, 0);
    // The stream was opened for reading only, so Write stores 0 bytes and sets the stream's
    // file-error state.
    EXPECT_EQ(stream.Write("abc", 3), 0);
    EXPECT_EQ(stream.GetError(), TGStream::STATE_FILE_ERROR);
}

}  // namespace

}  // namespace tg_file_stream_test
