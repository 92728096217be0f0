/*
 * Tests SgBufferedFile, which wraps a C stdio file with a read or write buffer of a caller-chosen
 * size, including zero. Each test makes files in a TempDir and drives Read, Write, Seek and Tell
 * across buffer-sized edge cases. It then compares the bytes with std::string copies, or with the
 * file once the object has been destroyed. Some checks look at the underlying FILE* through
 * GetFile, and two rely on the Linux paths /proc/self/fd and /dev/full.
 */
#include "engine/core/object/SgBufferedFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sg_buffered_file_test {

namespace {

using halvorn::test::TempDir;

// Byte i is (7i + i/251) mod 256, so i=1 gives 7 and i=251 gives 1758 mod 256 = 222. The i/251
// term keeps the sequence from repeating every 256 bytes, so a misplaced or repeated chunk shows
// up as a mismatch.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    }
    return bytes;
}

// Asks for count bytes and shrinks the result to what Read returned, so an empty string means
// nothing was read.
std::string ReadSome(SgBufferedFile& file, std::uint32_t count) {
    std::string out(count, '\0');
    out.resize(file.Read(out.data(), count));
    return out;
}

// Counts this process's open descriptors by listing /proc/self/fd; only differences between two
// counts are compared.
std::size_t OpenDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A file that fails to open leaves no FILE*, and every later call reports failure: zero bytes
// moved, a false Seek and -1 from Tell.
TEST(SgBufferedFileTest, MissingFileIsNotGoodAndDoesNothing) {
    TempDir dir;
    SgBufferedFile file(dir.File("missing.bin"), SgBufferedFile::READ, 10240);
    EXPECT_FALSE(file.IsGood());
    EXPECT_EQ(file.GetFile(), nullptr);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.Write(&byte, 1), 0u);
    EXPECT_FALSE(file.Seek(0, SgBufferedFile::FROM_START));
    EXPECT_EQ(file.Tell(), -1);
}

TEST(SgBufferedFileTest, SmallReadThenLargeReadDeliversTheFileInOrder) {
    TempDir dir;
    const std::string content = Pattern(30000);
    SgBufferedFile file(dir.Write("data.bin", content), SgBufferedFile::READ, 10240);
    ASSERT_TRUE(file.IsGood());
    std::string got = ReadSome(file, 3);
    got += ReadSome(file, 20000);  // drains the buffer, then bypasses it
    EXPECT_EQ(got, content.substr(0, 20003));
    EXPECT_EQ(file.Tell(), 20003);
    // 20003 of the 30000 bytes are already consumed, so asking for 10000 yields only the last
    // 9997, and the read after that yields nothing.
    EXPECT_EQ(ReadSome(file, 10000), content.substr(20003)) << "a short final read";
    EXPECT_EQ(ReadSome(file, 10), "");
    EXPECT_TRUE(file.IsGood()) << "the end of the file is not an error";
}

TEST(SgBufferedFileTest, ChunkedReadsAcrossTheBufferBoundary) {
    TempDir dir;
    const std::string content = Pattern(100);
    const std::string path = dir.Write("data.bin", content);
    // Buffer sizes cover none, one byte, 16 (against chunks of 16 and 17), exactly the file's 100
    // bytes and twice that, so reads end inside, at and past the buffer's end.
    for (const std::uint32_t bufferSize : {0u, 1u, 16u, 100u, 200u}) {
        for (const std::uint32_t chunk : {1u, 5u, 16u, 17u, 40u}) {
            SgBufferedFile file(path, SgBufferedFile::READ, bufferSize);
            std::string got;
            for (std::string part; !(part = ReadSome(file, chunk)).empty();) {
                got += part;
            }
            EXPECT_EQ(got, content) << "buffer " << bufferSize << ", chunk " << chunk;
        }
    }
}

TEST(SgBufferedFileTest, SeeksInsideTheBufferAndThroughTheFile) {
    TempDir dir;
    const std::string content = Pattern(100);
    SgBufferedFile file(dir.Write("data.bin", content), SgBufferedFile::READ, 16);
    ASSERT_EQ(ReadSome(file, 1), content.substr(0, 1));

    const long fileBefore = std::ftell(file.GetFile());
    EXPECT_TRUE(file.Seek(-1, SgBufferedFile::FROM_CURRENT));
    EXPECT_EQ(std::ftell(file.GetFile()), fileBefore) << "a move inside the buffer leaves the file alone";
    EXPECT_EQ(ReadSome(file, 4), content.substr(0, 4));

    struct Step {
        std::int64_t offset;
        std::int32_t origin;
        std::size_t expectedPosition;
    };
    // From position 4, with bytes 0 to 15 buffered: +20 lands at 24, past them, and the read there
    // leaves 24 to 39 buffered at position 25. Then -10 lands at 15, before that buffer, and the
    // read leaves 15 to 30 buffered at position 16. Finally +15 lands at 31, the first byte past
    // it.
    const Step steps[] = {
        {20, SgBufferedFile::FROM_CURRENT, 24},   // beyond the buffered bytes
        {-10, SgBufferedFile::FROM_CURRENT, 15},  // back before the refilled buffer
        {15, SgBufferedFile::FROM_CURRENT, 31},   // exactly at the end of the buffered bytes
        {50, SgBufferedFile::FROM_START, 50},    {-1, SgBufferedFile::FROM_END, 99},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(file.Seek(step.offset, step.origin)) << step.offset;
        EXPECT_EQ(file.Tell(), static_cast<std::int64_t>(step.expectedPosition));
        EXPECT_EQ(ReadSome(file, 1), content.substr(step.expectedPosition, 1)) << step.offset;
    }
}

TEST(SgBufferedFileTest, FailedSeeksMakeTheFileNotGood) {
    TempDir dir;
    const std::string path = dir.Write("data.bin", Pattern(10));
    // A negative offset from the start and an origin of 3 must both fail, and the failure sticks:
    // the file stays not good and Read returns nothing.
    for (const auto& [offset, origin] :
         {std::pair<std::int64_t, std::int32_t>{-5, SgBufferedFile::FROM_START}, {0, 3}}) {
        SgBufferedFile file(path, SgBufferedFile::READ, 4);
        EXPECT_FALSE(file.Seek(offset, origin));
        EXPECT_FALSE(file.IsGood());
        char byte = 0;
        EXPECT_EQ(file.Read(&byte, 1), 0u);
    }
}

TEST(SgBufferedFileTest, WritesThroughBufferAndDirectlyKeepOrder) {
    TempDir dir;
    const std::string content = Pattern(120);
    const std::string path = dir.File("out.bin");
    for (const std::uint32_t bufferSize : {0u, 16u, 1000u}) {
        {
            SgBufferedFile file(path, SgBufferedFile::WRITE, bufferSize);
            ASSERT_TRUE(file.IsGood());
            std::size_t offset = 0;
            // The sizes add up to 120. With the 16-byte buffer the 40- and 41-byte writes exceed
            // it, so the bytes still waiting must reach the file before them to keep order.
            for (const std::uint32_t size : {5u, 5u, 5u, 5u, 40u, 3u, 16u, 41u}) {
                EXPECT_EQ(file.Write(content.data() + offset, size), size);
                offset += size;
                EXPECT_EQ(file.Tell(), static_cast<std::int64_t>(offset));
            }
            EXPECT_EQ(offset, content.size());
        }
        EXPECT_EQ(TempDir::Read(path), content) << "buffer " << bufferSize;
    }

    {
        // APPEND reopens the same file without truncating it, and the 4 waiting bytes reach it
        // when the object is destroyed at the closing brace.
        SgBufferedFile file(path, SgBufferedFile::APPEND, 16);
        EXPECT_EQ(file.Write("tail", 4), 4u);
    }
    EXPECT_EQ(TempDir::Read(path), content + "tail");
}

TEST(SgBufferedFileTest, SeekWhileWritingWritesOutWaitingBytesFirst) {
    TempDir dir;
    const std::string path = dir.File("out.bin");
    {
        SgBufferedFile file(path, SgBufferedFile::WRITE, 64);
        // Ten bytes wait in the 64-byte buffer, and the seek to 2 must write them out first or
        // they would land at the new position. Then "ab" covers bytes 2 and 3, 4 + 3 gives 7, and
        // "X" replaces byte 7, so the file reads 01ab456X89 and Tell is 8.
        file.Write("0123456789", 10);
        EXPECT_TRUE(file.Seek(2, SgBufferedFile::FROM_START));
        file.Write("ab", 2);
        EXPECT_TRUE(file.Seek(3, SgBufferedFile::FROM_CURRENT));
        file.Write("X", 1);
        EXPECT_EQ(file.Tell(), 8);
    }
    EXPECT_EQ(TempDir::Read(path), "01ab456X89");
}

TEST(SgBufferedFileTest, ReadingAndWritingNeedTheMatchingMode) {
    TempDir dir;
    const std::string path = dir.Write("data.bin", "abcdef");
    {
        SgBufferedFile reader(path, SgBufferedFile::READ, 16);
        // A write on a reader is refused without disturbing the read position, so all six bytes
        // still come back.
        EXPECT_EQ(reader.Write("zz", 2), 0u);
        EXPECT_EQ(ReadSome(reader, 6), "abcdef");
    }
    SgBufferedFile writer(path, SgBufferedFile::WRITE, 16);
    writer.Write("xyz", 3);
    char bytes[8] = {};
    EXPECT_EQ(writer.Read(bytes, 8), 0u) << "waiting bytes must never be read back as buffered input";
}

TEST(SgBufferedFileTest, FileIsClosedEvenAfterItWentBad) {
    TempDir dir;
    const std::string path = dir.Write("data.bin", Pattern(10));
    const std::size_t before = OpenDescriptorCount();
    {
        // A unique_ptr makes the destructor run at the closing brace; after the failed seek the
        // object is not good, yet its descriptor must still be closed.
        auto file = std::make_unique<SgBufferedFile>(path, SgBufferedFile::READ, 4);
        EXPECT_EQ(OpenDescriptorCount(), before + 1);
        file->Seek(-100, SgBufferedFile::FROM_START);
        ASSERT_FALSE(file->IsGood());
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(SgBufferedFileTest, FailedWriteOfTheFullBufferReturnsZeroAndStopsWriting) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // A buffer larger than the C library's own, so that writing it out reaches the device at once.
    SgBufferedFile file("/dev/full", SgBufferedFile::WRITE, 64 * 1024);
    ASSERT_TRUE(file.IsGood());
    const std::string content = Pattern(70000);
    // These 10 bytes only enter the buffer, so the call succeeds even though the device rejects
    // writes.
    EXPECT_EQ(file.Write(content.data(), 10), 10u);
    // Filling the buffer up writes it out; that write fails on a full device.
    EXPECT_EQ(file.Write(content.data(), static_cast<std::uint32_t>(content.size())), 0u);
    EXPECT_FALSE(file.IsGood());
    EXPECT_EQ(file.Write(content.data(), 1), 0u);
}

}  // namespace

}  // namespace sg_buffered_file_test
