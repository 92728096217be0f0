/*
 * Tests for TGAsyncFileManager, which reads opened files into caller buffers through a fixed ring
 * of request slots that advance only when Step is called. A request goes from REQUEST_QUEUED to
 * REQUEST_READING on the Step that takes it. Each later Step reads one chunk until the request is
 * REQUEST_FINISHED. A file cannot be released while a request on it still waits. The last test
 * covers TGAsyncStream, a named memory stream whose load state the caller sets.
 */
#include "framework/files/TGAsyncFileManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/files/TGAsyncStream.h"
#include "tests/support/TempDir.h"

namespace tg_async_file_manager_test {

namespace {

using halvorn::test::TempDir;

// Fills a buffer with bytes that depend on both the low and high byte of the index, so a misplaced
// chunk shows up in the comparison.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>(i ^ (i >> 8));
    }
    return data;
}

class AsyncFixture : public ::testing::Test {
protected:
    // Writes the bytes to a file in the temporary directory and opens it, returning the file slot
    // or -1.
    std::int32_t Open(const std::string& name, const std::string& bytes) {
        return reader_.OpenFile(dir_.Write(name, bytes).c_str());
    }

    TempDir dir_;
    TGAsyncFileManager reader_;
};

TEST_F(AsyncFixture, ReadsInPiecesOneStepAtATime) {
    const std::string data = Pattern(200000);
    const std::int32_t file = Open("f.bin", data);
    ASSERT_GE(file, 0);
    EXPECT_EQ(reader_.GetFileSize(file), 200000);
    std::string buffer(200000, '\0');
    int callerValue = 0;
    const std::int32_t request = reader_.Enqueue(file, 0, 200000, buffer.data(), &callerValue);
    ASSERT_GE(request, 0);
    EXPECT_EQ(reader_.GetRequestState(request), TGAsyncFileManager::REQUEST_QUEUED);
    EXPECT_EQ(reader_.GetCallerValue(request), &callerValue);
    EXPECT_FALSE(reader_.ReleaseFile(file));  // a request on it is waiting

    reader_.Step();  // takes the request
    EXPECT_EQ(reader_.GetRequestState(request), TGAsyncFileManager::REQUEST_READING);
    EXPECT_EQ(reader_.GetBytesRead(request), 0);
    // Each Step after the first reads one chunk of 98304 bytes; the third reads only the last 3392
    // of the 200000.
    for (const std::int32_t expected : {98304, 196608, 200000}) {
        reader_.Step();
        EXPECT_EQ(reader_.GetBytesRead(request), expected);
    }
    EXPECT_EQ(reader_.GetRequestState(request), TGAsyncFileManager::REQUEST_FINISHED);
    EXPECT_EQ(buffer, data);
    EXPECT_TRUE(reader_.ReleaseFile(file));
    // A released slot reports -1 for its size.
    EXPECT_EQ(reader_.GetFileSize(file), -1);
}

// 900 + 500 runs past the 1000-byte file, so only 100 bytes are read. An offset past the end
// finishes with 0 bytes and leaves the buffer as it was.
TEST_F(AsyncFixture, OffsetsAndLengthsAreClampedToTheFile) {
    const std::string data = Pattern(1000);
    const std::int32_t file = Open("f.bin", data);
    std::string tail(1000, '\0');
    std::string none(10, '\0');
    const std::int32_t partial = reader_.Enqueue(file, 900, 500, tail.data(), nullptr);
    const std::int32_t beyond = reader_.Enqueue(file, 5000, 10, none.data(), nullptr);
    for (int i = 0; i < 6; ++i) {
        reader_.Step();
    }
    EXPECT_EQ(reader_.GetRequestState(partial), TGAsyncFileManager::REQUEST_FINISHED);
    EXPECT_EQ(reader_.GetBytesRead(partial), 100);
    EXPECT_EQ(tail.substr(0, 100), data.substr(900));
    EXPECT_EQ(reader_.GetRequestState(beyond), TGAsyncFileManager::REQUEST_FINISHED);
    EXPECT_EQ(reader_.GetBytesRead(beyond), 0);
    EXPECT_EQ(none, std::string(10, '\0'));
}

// Every slot is filled, so the next request is refused with -1.
TEST_F(AsyncFixture, RingHoldsThirtyTwoRequests) {
    const std::int32_t file = Open("f.bin", "abc");
    char buffer[3];
    for (int i = 0; i < TGAsyncFileManager::kRequestSlots; ++i) {
        EXPECT_GE(reader_.Enqueue(file, 0, 3, buffer, nullptr), 0) << i;
    }
    EXPECT_EQ(reader_.Enqueue(file, 0, 3, buffer, nullptr), -1);
    // Once the first has been read, its slot takes a new request.
    reader_.Step();
    // One Step takes the first request and the next reads its 3 bytes, which finishes it and frees
    // its slot.
    reader_.Step();
    EXPECT_GE(reader_.Enqueue(file, 0, 3, buffer, nullptr), 0);
    EXPECT_EQ(reader_.Enqueue(file, 0, 3, buffer, nullptr), -1);
    // File numbers outside 0..kFileSlots-1 are refused.
    EXPECT_EQ(reader_.Enqueue(-1, 0, 3, buffer, nullptr), -1);
    EXPECT_EQ(reader_.Enqueue(TGAsyncFileManager::kFileSlots, 0, 3, buffer, nullptr), -1);
}

TEST_F(AsyncFixture, BytesWithoutABufferAreRefused) {
    const std::int32_t file = Open("f.bin", "abc");
    // A nonzero length needs a buffer, but a zero length is accepted without one.
    EXPECT_EQ(reader_.Enqueue(file, 0, 3, nullptr, nullptr), -1);
    const std::int32_t empty = reader_.Enqueue(file, 0, 0, nullptr, nullptr);
    ASSERT_GE(empty, 0);
    reader_.Step();
    reader_.Step();
    EXPECT_EQ(reader_.GetRequestState(empty), TGAsyncFileManager::REQUEST_FINISHED);
    EXPECT_EQ(reader_.GetBytesRead(empty), 0);
}

TEST_F(AsyncFixture, RequestsOnClosedFilesFinishAtOnce) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Slot 5 was never opened, so the request finishes with no bytes and the buffer keeps its 'x'.
    const std::int32_t request = reader_.Enqueue(5, 0, 4, buffer, nullptr);
    reader_.Step();
    EXPECT_EQ(reader_.GetRequestState(request), TGAsyncFileManager::REQUEST_FINISHED);
    EXPECT_EQ(reader_.GetBytesRead(request), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(reader_.OpenFile(dir_.File("missing").c_str()), -1);
    EXPECT_EQ(reader_.OpenFile(nullptr), -1);
}

TEST_F(AsyncFixture, CancelledRequestsWriteNothingMore) {
    const std::string data = Pattern(300000);
    const std::int32_t file = Open("f.bin", data);
    std::string buffer(300000, '\0');
    const std::int32_t request = reader_.Enqueue(file, 0, 300000, buffer.data(), nullptr);
    // The first Step takes the request and the second reads one chunk. After Cancel the file can
    // be released, and later Steps write nothing into the buffer.
    reader_.Step();
    reader_.Step();
    reader_.Cancel(request);
    EXPECT_TRUE(reader_.ReleaseFile(file));
    reader_.Step();
    EXPECT_EQ(buffer.substr(TGAsyncFileManager::kChunkSize),
              std::string(300000 - TGAsyncFileManager::kChunkSize, '\0'));
}

// Read copies at most the allocated size, 4 of the 8 asked. A negative size fails and marks the
// stream LOAD_FAILED.
TEST(TGAsyncStreamTest, HoldsItsDataOnceAllocated) {
    TGAsyncStream stream("name.bin");
    EXPECT_EQ(stream.GetLoadState(), TGAsyncStream::LOAD_QUEUED);
    EXPECT_EQ(stream.GetName(), std::string("name.bin"));
    ASSERT_TRUE(stream.Allocate(4));
    std::memcpy(stream.GetData(), "abcd", 4);
    stream.SetLoadState(TGAsyncStream::LOAD_FINISHED);
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 8), 4);
    EXPECT_STREQ(out, "abcd");
    EXPECT_TRUE(stream.IsComplete());

    TGAsyncStream bad("x");
    EXPECT_FALSE(bad.Allocate(-1));
    EXPECT_EQ(bad.GetLoadState(), TGAsyncStream::LOAD_FAILED);
}

}  // namespace

}  // namespace tg_async_file_manager_test
