/*
 * Tests for TGBufferStream, a stream over a memory block or over an inner stream that it reads or
 * writes through a window of fixed capacity. A memory stream either borrows the caller's block or
 * owns one it allocates or is handed; the last constructor argument and a null pointer choose
 * which, and the allocation counters confirm that owned blocks are freed. Over an inner stream,
 * reads refill the window and writes hand it on when full, on Flush and at close. Errors are
 * reported through GetError, and a strict stream may throw TGStream::ReadFailed instead.
 */
#include "framework/files/TGBufferStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/files/TGFileStream.h"
#include "framework/memory/TGMemory.h"
#include "tests/support/TempDir.h"

namespace tg_buffer_stream_test {

namespace {

using namespace std::string_literals;
using halvorn::test::TempDir;

// Allocates a file stream on the heap for handing to a TGBufferStream.
TGFileStream* OpenFile(const std::string& name, uint32_t mode) { return new TGFileStream(name.c_str(), mode, 0); }

// The generator is seeded, so each test sees the same bytes on every run.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

TEST(TGBufferStream, ReadsAndWritesOnlyInTheirDirection) {
    char buffer[8] = {};
    TGBufferStream writer(sizeof buffer, buffer, TGBufferStream::DIRECTION_WRITE, false);
    char byte = 0;
    // Reading a write stream returns 0 and sets STATE_WRONG_DIRECTION; writing a read stream does
    // the same.
    EXPECT_EQ(writer.Read(&byte, 1), 0);
    EXPECT_EQ(writer.GetError(), TGStream::STATE_WRONG_DIRECTION);

    TGBufferStream reader(sizeof buffer, buffer, TGBufferStream::DIRECTION_READ, false);
    EXPECT_EQ(reader.Write("x", 1), 0);
    EXPECT_EQ(reader.GetError(), TGStream::STATE_WRONG_DIRECTION);

    // Both directions: a memory copy that is written and then read back.
    TGBufferStream both(16, nullptr, TGBufferStream::DIRECTION_READ_WRITE, true);
    // WriteInt returns the 4 bytes written.
    EXPECT_EQ(both.WriteInt(1234), 4);
    ASSERT_TRUE(both.Seek(0, TGStream::ORIGIN_BEGIN));
    EXPECT_EQ(both.ReadInt(), 1234);
    EXPECT_EQ(both.GetError(), TGStream::STATE_OK);
}

TEST(TGBufferStream, WritesBeyondABufferWithoutInnerStreamOverflow) {
    char buffer[8] = {};
    TGBufferStream stream(sizeof buffer, buffer, TGBufferStream::DIRECTION_WRITE, false);
    // 5 of the 8 bytes are used here, and the next 3 fill the block exactly.
    EXPECT_EQ(stream.Write("12345", 5), 5);
    EXPECT_EQ(stream.Tell(), 5);
    EXPECT_EQ(stream.Write("678", 3), 3);  // fills it exactly: no error
    EXPECT_EQ(stream.GetError(), TGStream::STATE_OK);
    EXPECT_EQ(stream.Tell(), 8);
    EXPECT_EQ(stream.Write("9", 1), 0);
    EXPECT_EQ(stream.GetError(), TGStream::STATE_OVERFLOW);

    TGBufferStream partial(sizeof buffer, buffer, TGBufferStream::DIRECTION_WRITE, false);
    // An oversized write stores what fits, 8 of 10, and still reports STATE_OVERFLOW.
    EXPECT_EQ(partial.Write("abcdefghij", 10), 8);
    EXPECT_EQ(partial.GetError(), TGStream::STATE_OVERFLOW);
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");

    // A null source, a zero length and a negative length each write nothing.
    EXPECT_EQ(partial.Write(nullptr, 3), 0);
    EXPECT_EQ(partial.Write("x", 0), 0);
    EXPECT_EQ(partial.Write("x", -5), 0);
}

TEST(TGBufferStream, ReadsUpToTheEndOfTheData) {
    std::string data = "abcdef";
    TGBufferStream stream(static_cast<int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    EXPECT_EQ(stream.GetSize(), 6);
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 4), 4);
    EXPECT_EQ(stream.GetSize(), 2);  // the bytes left
    EXPECT_FALSE(stream.IsAtEnd());
    // A short read returns the 2 bytes there are and sets STATE_END_OF_DATA.
    EXPECT_EQ(stream.Read(out, 4), 2);
    EXPECT_EQ(stream.GetError(), TGStream::STATE_END_OF_DATA);
    EXPECT_TRUE(stream.IsAtEnd());
    // A null target is reported as STATE_OVERFLOW, not as end of data.
    EXPECT_EQ(stream.Read(nullptr, 1), 0);
    EXPECT_EQ(stream.GetError(), TGStream::STATE_OVERFLOW);

    // A read buffer of its own has no data.
    TGBufferStream empty(16, nullptr, TGBufferStream::DIRECTION_READ, true);
    EXPECT_EQ(empty.Read(out, 1), 0);
    EXPECT_EQ(empty.GetError(), TGStream::STATE_END_OF_DATA);
}

TEST(TGBufferStream, SeeksWithinAMemoryBuffer) {
    struct Step {
        int32_t offset;
        int32_t origin;
        bool ok;
        int32_t position;
    };
    // Ten bytes: origins 0 and 1 must land on a byte; origin 2 counts back from the end.
    const Step steps[] = {
        {10, TGStream::ORIGIN_BEGIN, false, 0},
        {9, TGStream::ORIGIN_BEGIN, true, 9},
        {-9, TGStream::ORIGIN_CURRENT, true, 0},
        {-1, TGStream::ORIGIN_CURRENT, false, 0},
        {-1, TGStream::ORIGIN_BEGIN, false, 0},
        {0, TGStream::ORIGIN_END, true, 10},
        {10, TGStream::ORIGIN_END, true, 0},
        {11, TGStream::ORIGIN_END, false, 0},
        {-1, TGStream::ORIGIN_END, false, 0},
        {3, TGStream::ORIGIN_END, true, 7},
        {0, 3, false, 7},
    };
    std::string data = "0123456789";
    TGBufferStream stream(10, data.data(), TGBufferStream::DIRECTION_READ, false);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.origin);
        // The error is cleared before each step, so each check sees only that seek, and a failed
        // seek keeps its position. From the end a positive offset counts back: 3 gives 7, 10 gives
        // 0 and 11 fails. Origin 3 is no origin at all.
        stream.ClearError();
        EXPECT_EQ(stream.Seek(s.offset, s.origin), s.ok);
        EXPECT_EQ(stream.GetError(), s.ok ? TGStream::STATE_OK : TGStream::STATE_SEEK_FAILED);
        EXPECT_EQ(stream.Tell(), s.position);
    }
    ASSERT_TRUE(stream.Seek(0, TGStream::ORIGIN_END));
    EXPECT_TRUE(stream.IsAtEnd());
}

TEST(TGBufferStream, ReadBufferRefillsFromItsInnerStream) {
    std::string data = RandomBytes(100, 1);
    // The inner stream is a memory buffer too; the outer one holds 16 bytes at a time.
    auto* inner = new TGBufferStream(100, data.data(), TGBufferStream::DIRECTION_READ, false);
    // Tell counts the bytes handed to the caller (37), not what the 16-byte window has taken from
    // the inner stream.
    TGBufferStream stream(inner, 16, TGBufferStream::DIRECTION_READ);
    EXPECT_EQ(stream.GetCapacity(), 16);
    std::string read(100, '\0');
    EXPECT_EQ(stream.Read(read.data(), 37), 37);
    EXPECT_EQ(stream.Tell(), 37);
    EXPECT_EQ(stream.Read(read.data() + 37, 63), 63);
    EXPECT_EQ(read, data);
    EXPECT_EQ(stream.GetError(), TGStream::STATE_OK);
    EXPECT_TRUE(stream.IsAtEnd());
    char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_EQ(stream.GetError(), TGStream::STATE_END_OF_DATA);
}

TEST(TGBufferStream, ReadBufferOverACallersBufferStartsEmpty) {
    std::string data = "inner data";
    auto* inner =
        new TGBufferStream(static_cast<int32_t>(data.size()), data.data(), TGBufferStream::DIRECTION_READ, false);
    char pooled[4];
    std::memset(pooled, 'P', sizeof pooled);
    // The caller's block serves as the window, but its 'P' bytes are not taken as data. All 10
    // bytes come from the inner stream through refills of at most 4.
    TGBufferStream stream(inner, pooled, sizeof pooled, TGBufferStream::DIRECTION_READ, false);
    std::string read(10, '\0');
    EXPECT_EQ(stream.Read(read.data(), 10), 10);
    EXPECT_EQ(read, "inner data");
}

TEST(TGBufferStream, SeeksOverAFileInsideAndOutsideTheWindow) {
    const TempDir temp;
    const std::string data = RandomBytes(1000, 2);
    const std::string name = temp.Write("seek.bin", data);
    // A 64-byte window over a 1000-byte file.
    TGBufferStream stream(OpenFile(name, TGFile::MODE_READ), 64, TGBufferStream::DIRECTION_READ);
    auto byteAt = [&](int32_t position) { return data[static_cast<size_t>(position)]; };

    struct Step {
        int32_t offset;
        int32_t origin;
        int32_t position;  // where the next byte is read from
    };
    const Step steps[] = {
        {10, TGStream::ORIGIN_BEGIN, 10},                                         // fills the window 10..73
        {50, TGStream::ORIGIN_BEGIN, 50},                                         // inside it
        {5, TGStream::ORIGIN_CURRENT, 56},                                        // inside, after the read of byte 50
        {500, TGStream::ORIGIN_CURRENT, 557},                                     // beyond it, relative
        {-300, TGStream::ORIGIN_CURRENT, 258}, {-10, TGStream::ORIGIN_END, 990},  // the file's own end-relative seek
        {0, TGStream::ORIGIN_BEGIN, 0},
    };
    // Each ReadChar moves one byte, so a relative seek starts one past the listed position: 50 + 1
    // + 5 = 56, 56 + 1 + 500 = 557, 557 + 1 - 300 = 258. An end seek is handed to the file, where
    // -10 gives 990, unlike the memory buffer above, where 3 gives 7.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.origin);
        ASSERT_TRUE(stream.Seek(s.offset, s.origin));
        EXPECT_EQ(stream.Tell(), s.position);
        EXPECT_EQ(stream.ReadChar(), byteAt(s.position));
    }
    // From position 1, a seek back 5000 would land before the start. An unknown origin also fails.
    EXPECT_FALSE(stream.Seek(-5000, TGStream::ORIGIN_CURRENT));
    EXPECT_EQ(stream.GetError(), TGStream::STATE_SEEK_FAILED);
    EXPECT_FALSE(stream.Seek(0, 7));
}

TEST(TGBufferStream, WriteBufferEmptiesIntoItsInnerStream) {
    const TempDir temp;
    const std::string name = temp.File("out.bin");
    {
        // An 8-byte window over a new file.
        TGBufferStream stream(OpenFile(name, TGFile::MODE_WRITE), 8, TGBufferStream::DIRECTION_WRITE);
        EXPECT_EQ(stream.Write("abcde", 5), 5);
        EXPECT_EQ(TempDir::Read(name), "");  // still in the buffer
        EXPECT_EQ(stream.Tell(), 5);
        EXPECT_EQ(stream.Write("fgh", 3), 3);  // fills it exactly: handed on
        EXPECT_EQ(TempDir::Read(name), "abcdefgh");
        // 8 + 11 = 19 bytes. The two full windows, up to "p", reach the file and "qrs" waits in
        // the buffer.
        EXPECT_EQ(stream.Write("ijklmnopqrs", 11), 11);
        EXPECT_EQ(TempDir::Read(name), "abcdefghijklmnop");
        EXPECT_EQ(stream.Tell(), 19);
        // A write window cannot seek back.
        EXPECT_FALSE(stream.Seek(0, TGStream::ORIGIN_BEGIN));
        EXPECT_EQ(stream.GetError(), TGStream::STATE_SEEK_FAILED);
        stream.ClearError();
        EXPECT_TRUE(stream.Flush());
        EXPECT_EQ(TempDir::Read(name), "abcdefghijklmnopqrs");
        // Flush returns false when nothing is pending.
        EXPECT_FALSE(stream.Flush());  // nothing pending
        EXPECT_EQ(stream.Write("tu", 2), 2);
    }
    // Closing (here by destruction) hands on the rest.
    EXPECT_EQ(TempDir::Read(name), "abcdefghijklmnopqrstu");
}

// A READ_WRITE window is only a memory copy, so closing it writes nothing to the file.
TEST(TGBufferStream, ReadWriteCopyIsNeverWrittenToTheInnerStreamAtClose) {
    const TempDir temp;
    const std::string name = temp.File("copy.bin");
    {
        TGBufferStream stream(OpenFile(name, TGFile::MODE_WRITE), 8, TGBufferStream::DIRECTION_READ_WRITE);
        EXPECT_EQ(stream.Write("abc", 3), 3);
    }
    EXPECT_EQ(TempDir::Read(name), "");
}

// The file is copied in 1000-byte pieces through a 4096-byte window: 1048 full pieces and a last
// short one of 576 bytes, hence 1049 checks. The loop ends on the first short read.
TEST(TGBufferStream, CopiesAMegabyteFileThroughASmallBuffer) {
    const TempDir temp;
    const std::string data = RandomBytes(1 << 20, 3);
    const std::string source = temp.Write("source.bin", data);
    const std::string target = temp.File("target.bin");
    const uint32_t bytesBefore = TGGetAllocationStats().bytesInUse;
    {
        auto* file = OpenFile(source, TGFile::MODE_READ);
        TGBufferStream reader(file, 4096, TGBufferStream::DIRECTION_READ);
        TGFileStream writer(target.c_str(), TGFile::MODE_WRITE, 0);
        ASSERT_EQ(writer.GetError(), TGStream::STATE_OK);
        // Odd-sized pieces, so that refills fall inside them.
        char piece[1000];
        int32_t copied = 0;
        int32_t checks = 0;
        for (;;) {
            const int32_t got = reader.Read(piece, sizeof piece);
            if (got > 0) {
                ASSERT_EQ(writer.Write(piece, got), got);
            }
            copied += got;
            ASSERT_EQ(reader.Tell(), copied);
            // The file stands at the end of what the buffer holds: a whole number of refills.
            const int32_t filePosition = file->Tell();
            EXPECT_TRUE(filePosition % 4096 == 0 || filePosition == (1 << 20)) << filePosition;
            EXPECT_GE(filePosition, copied);
            EXPECT_LT(filePosition - copied, 4096);
            ++checks;
            if (got < static_cast<int32_t>(sizeof piece)) {
                break;
            }
        }
        EXPECT_EQ(copied, 1 << 20);
        EXPECT_EQ(checks, 1049);
        EXPECT_TRUE(reader.IsAtEnd());
        EXPECT_EQ(writer.GetError(), TGStream::STATE_OK);
    }
    EXPECT_EQ(TempDir::Read(target), data);
    // Once both streams are destroyed, no TGMalloc memory is left behind.
    EXPECT_EQ(TGGetAllocationStats().bytesInUse, bytesBefore);
}

TEST(TGBufferStream, OwnedBuffersAreFreedAndCallersBuffersAreNot) {
    const uint32_t before = TGGetAllocationStats().bytesInUse;
    {
        // A null block with false makes the stream allocate its own 1000 bytes.
        TGBufferStream own(1000, nullptr, TGBufferStream::DIRECTION_WRITE, false);
        EXPECT_GT(TGGetAllocationStats().bytesInUse, before);
        auto* given = static_cast<char*>(TGMalloc(64));
        // A block handed over with true is freed by the stream.
        TGBufferStream handedOver(64, given, TGBufferStream::DIRECTION_WRITE, true);
        // Reopening frees the first buffer.
        EXPECT_TRUE(own.Open(10, nullptr, TGBufferStream::DIRECTION_WRITE, false));
    }
    EXPECT_EQ(TGGetAllocationStats().bytesInUse, before);

    char local[4] = {'a', 'b', 'c', 'd'};
    {
        // A borrowed block survives Close. The stream then reads and sizes as empty, but the
        // caller's bytes stay as they were.
        TGBufferStream borrowed(4, local, TGBufferStream::DIRECTION_READ, false);
        borrowed.Close();
        char byte = 0;
        EXPECT_EQ(borrowed.Read(&byte, 1), 0);  // closed: no data left
        EXPECT_EQ(borrowed.GetSize(), 0);
    }
    EXPECT_EQ(local[0], 'a');
}

TEST(TGBufferStream, SizeAndEndFollowTheInnerStream) {
    const TempDir temp;
    const std::string name = temp.Write("f.bin", std::string(50, 'x'));
    TGBufferStream stream(OpenFile(name, TGFile::MODE_READ), 16, TGBufferStream::DIRECTION_READ);
    // Over an inner stream, GetSize reports the file's 50 bytes before anything is read.
    EXPECT_EQ(stream.GetSize(), 50);
    EXPECT_FALSE(stream.IsAtEnd());
    EXPECT_TRUE(stream.Seek(0, TGStream::ORIGIN_END));
    EXPECT_TRUE(stream.IsAtEnd());
    EXPECT_EQ(stream.Tell(), 50);
}

// Each file claims a string length that its bytes cannot back. Both read paths must give up
// without storing the claimed length and without leaking memory.
TEST(TGBufferStream, HostileLengthsFromAFileFailCleanly) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"length past the end",
         "\x00\x10\x00\x00"
         "abc"s},
        {"largest length",
         "\xFF\xFF\xFF\x7F"
         "abc"s},
        {"negative length",
         "\x00\x00\x00\x80"
         "abc"s},
        {"truncated length", "\x05\x00"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempDir temp;
        const std::string name = temp.Write("hostile.bin", c.bytes);
        const uint32_t before = TGGetAllocationStats().bytesInUse;
        // A lax stream reports failure through its return value and error state. A strict one may
        // throw ReadFailed instead, which carries fewer bytes read than asked.
        for (const bool strict : {false, true}) {
            TGBufferStream stream(OpenFile(name, TGFile::MODE_READ), 4, TGBufferStream::DIRECTION_READ);
            stream.SetStrict(strict);
            try {
                // ReadNewString gives nullptr rather than a partly filled allocation.
                EXPECT_EQ(stream.ReadNewString(), nullptr);
            } catch (const TGStream::ReadFailed& failed) {
                EXPECT_TRUE(strict);
                EXPECT_LT(failed.read, failed.asked);
            }
            // Back to the start, so ReadString sees the same length field.
            ASSERT_TRUE(stream.Seek(0, TGStream::ORIGIN_BEGIN));
            char text[8];
            std::memset(text, '#', sizeof text);
            try {
                // Nothing stored, or an error state: never the claimed length.
                const int32_t read = stream.ReadString(text, sizeof text);
                EXPECT_TRUE(read == 0 || stream.GetError() != TGStream::STATE_OK) << read;
                // At most the 3 text bytes in the file can be stored.
                EXPECT_LE(read, 3);
            } catch (const TGStream::ReadFailed& failed) {
                EXPECT_TRUE(strict);
                EXPECT_LT(failed.read, failed.asked);
            }
        }
        // Any allocation made for the claimed length has been released by now.
        EXPECT_EQ(TGGetAllocationStats().bytesInUse, before);
    }
}

}  // namespace

}  // namespace tg_buffer_stream_test
