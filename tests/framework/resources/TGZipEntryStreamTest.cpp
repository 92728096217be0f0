/*
 * Tests the stream that TGArchive::Open returns for a zip entry: reading across internal buffers,
 * seeking from each origin, empty entries, an archive that cannot be opened, damaged deflate data,
 * CRC mismatches found at the end of the entry, and refusal of compression methods other than
 * stored and deflated. ZipEntryFixture runs each parameterised test twice, with GetParam false
 * (stored) and true (deflated). Each test writes a fresh archive into its own temporary directory
 * with WriteZip. It then patches raw header bytes where a case needs damage and hands every opened
 * stream back through CloseStream.
 */
#include "framework/resources/TGZipEntryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data/TGBinaryImporter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/resources/TGArchive.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace tg_zip_entry_stream_test {

namespace {

using halvorn::test::TempDir;

// Fills size bytes with a pattern that changes with position, so a read from the wrong offset
// shows up as a mismatch; i = 1 gives 131 (0x83), and i = 512 gives low byte 0x01 because i >> 9
// becomes 1, which makes 512-byte blocks differ from each other.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>((i * 131) ^ (i >> 9));
    }
    return data;
}

// A stream on the one entry "e.bin" of a new archive, stored or deflated.
class ZipEntryFixture : public ::testing::TestWithParam<bool> {
protected:
    // data_ keeps the expected bytes for later comparisons; the archive is opened with the prefix
    // "/base/", so the entry is reached as "/base/e.bin".
    void Open(const std::string& data) {
        data_ = data;
        const std::string path = dir_.File("a.zip");
        ASSERT_TRUE(halvorn::test::WriteZip(path, {{"e.bin", data}}, GetParam()));
        archive_ = std::make_unique<TGArchive>(path.c_str(), false, "/base/");
        ASSERT_FALSE(archive_->HasFailed());
        stream_ = archive_->Open("/base/e.bin");
        ASSERT_NE(stream_, nullptr);
    }
    // Streams are returned to the archive that made them rather than deleted; TearDown runs before
    // archive_ is destroyed.
    void TearDown() override {
        if (stream_ != nullptr) {
            archive_->CloseStream(stream_);
        }
    }
    // The string is cut to the count Read actually returned, so a short read shows as a shorter
    // string; asking for 70000 bytes with 60000 left gives 60000 characters.
    std::string Read(std::int32_t count) {
        std::string out(static_cast<std::size_t>(count), '\0');
        out.resize(static_cast<std::size_t>(stream_->Read(out.data(), count)));
        return out;
    }

    TempDir dir_;
    std::string data_;
    std::unique_ptr<TGArchive> archive_;
    TGStream* stream_ = nullptr;
};

TEST_P(ZipEntryFixture, ReadsTheWholeEntryAcrossBuffers) {
    Open(Pattern(100000));
    EXPECT_EQ(stream_->GetSize(), 100000);
    EXPECT_EQ(stream_->Tell(), 0);
    EXPECT_FALSE(stream_->IsAtEnd());
    EXPECT_EQ(stream_->GetName(), std::string("/base/e.bin"));
    EXPECT_EQ(Read(40000), data_.substr(0, 40000));
    EXPECT_EQ(stream_->Tell(), 40000);
    // Only 60000 bytes remain after 40000, so the request for 70000 must stop exactly at the end
    // of the entry.
    EXPECT_EQ(Read(70000), data_.substr(40000));
    EXPECT_TRUE(stream_->IsAtEnd());
    EXPECT_EQ(Read(10), "");
    // The entry stream is read-only: a write returns 0 and records the wrong-direction state.
    EXPECT_EQ(stream_->Write("x", 1), 0);
    EXPECT_EQ(stream_->GetError(), TGStream::STATE_WRONG_DIRECTION);
}

TEST_P(ZipEntryFixture, SeeksForwardBackwardAndFromTheEnd) {
    Open(Pattern(100000));
    struct Step {
        std::int32_t offset;
        std::int32_t origin;
        std::int64_t expected;  // position after the seek, -1 when it must fail
    };
    // From the end, the offset counts backward: 1 gives 99999. Seeking to 100000 from the
    // beginning is expected to fail even though 0 from the end reaches the same position.
    const std::vector<Step> steps = {
        {70000, TGStream::ORIGIN_BEGIN, 70000},  // past the first buffers
        {-5, TGStream::ORIGIN_CURRENT, 69995},   // inside the buffer
        {100, TGStream::ORIGIN_BEGIN, 100},      // before the buffer: starts again
        {0, TGStream::ORIGIN_END, 100000},       // the end itself
        {100000, TGStream::ORIGIN_END, 0},
        {1, TGStream::ORIGIN_END, 99999},
        {100000, TGStream::ORIGIN_BEGIN, -1},
        {-1, TGStream::ORIGIN_BEGIN, -1},
        {100001, TGStream::ORIGIN_END, -1},
        {-1, TGStream::ORIGIN_END, -1},
        {5, 7, -1},
    };
    for (const Step& step : steps) {
        const std::int32_t before = stream_->Tell();
        // The error is cleared first so that the state checked afterwards comes from this seek
        // alone.
        stream_->ClearError();
        const bool sought = stream_->Seek(step.offset, step.origin);
        EXPECT_EQ(sought, step.expected >= 0) << step.offset << "/" << step.origin;
        if (step.expected < 0) {
            EXPECT_EQ(stream_->GetError(), TGStream::STATE_SEEK_FAILED);
            // A failed seek must leave the position where it was.
            EXPECT_EQ(stream_->Tell(), before);
            continue;
        }
        EXPECT_EQ(stream_->Tell(), step.expected);
        const auto at = static_cast<std::size_t>(step.expected);
        // At 100000, both the read and the substring are empty, so the end position is checked
        // too.
        EXPECT_EQ(Read(16), data_.substr(at, 16)) << step.offset << "/" << step.origin;
        // Reading 16 bytes moved the position. Seeking back makes the next relative step start
        // from the expected value: after 70000, the read leaves 70016, and this seek restores
        // 70000, so -5 gives 69995.
        stream_->Seek(static_cast<std::int32_t>(step.expected), TGStream::ORIGIN_BEGIN);
    }
}

TEST_P(ZipEntryFixture, EmptyEntries) {
    Open("");
    EXPECT_EQ(stream_->GetSize(), 0);
    EXPECT_TRUE(stream_->IsAtEnd());
    EXPECT_EQ(Read(5), "");
    // As with the 100000-byte entry, offset 0 from the beginning equals the size here and is
    // refused, while 0 from the end is accepted.
    EXPECT_FALSE(stream_->Seek(0, TGStream::ORIGIN_BEGIN));
    // Cleared so the failed seek's error does not carry over into the next check.
    stream_->ClearError();
    EXPECT_TRUE(stream_->Seek(0, TGStream::ORIGIN_END));
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, ZipEntryFixture, ::testing::Bool());

TEST(TGZipEntryStreamTest, ClosedAndUnopenableStreams) {
    // A stream built directly on a path that does not exist: Open fails, and the stream then
    // behaves as empty and at its end.
    TGZipEntryStream missing("/nonexistent/archive.zip", {}, "x");
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.GetError(), TGStream::STATE_FILE_ERROR);
    EXPECT_EQ(missing.GetSize(), 0);
    EXPECT_TRUE(missing.IsAtEnd());
    char byte = 0;
    EXPECT_EQ(missing.Read(&byte, 1), 0);
    EXPECT_FALSE(missing.Seek(0, TGStream::ORIGIN_BEGIN));
}

TEST(TGZipEntryStreamTest, CorruptDataIsAFileError) {
    TempDir dir;
    const std::string path = dir.File("a.zip");
    const std::string data = Pattern(50000);
    ASSERT_TRUE(halvorn::test::WriteZip(path, {{"e.bin", data}}, true));
    // Damage the compressed data behind the local header (30 bytes plus the name).
    std::string bytes = TempDir::Read(path);
    // The name "e.bin" is 5 bytes, so the entry data starts at byte 35 and this overwrite starts
    // five bytes into it.
    for (std::size_t i = 40; i < 400; ++i) {
        bytes[i] = static_cast<char>(0xFF);
    }
    dir.Write("a.zip", bytes);
    TGArchive archive(path.c_str(), false, "/");
    ASSERT_FALSE(archive.HasFailed());
    TGStream* stream = archive.Open("/e.bin");
    ASSERT_NE(stream, nullptr);
    std::string out(50000, '\0');
    const std::int32_t read = stream->Read(out.data(), 50000);
    // Damaged deflate data must end the read early with an error state rather than return a full
    // buffer.
    EXPECT_LT(read, 50000);
    EXPECT_NE(stream->GetError(), TGStream::STATE_OK);
    archive.CloseStream(stream);
}

// Bytes that no longer match the entry's CRC-32 (a flipped byte of a stored entry, or a recorded
// CRC that was changed) are a read error once the entry has been read to its end: the last piece
// is withheld, and the data-file readers refuse the entry.
TEST(TGZipEntryStreamTest, ChecksumMismatchIsAReadErrorAtTheEnd) {
    const std::string data = "<R><V>12</V></R>" + std::string(70000, ' ');
    // XORs the byte at offset from every occurrence of signature, so each local header and each
    // central directory record is changed the same way and they still agree with each other.
    const auto patchAll = [](std::string& bytes, const std::string& signature, std::size_t offset) {
        for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
            bytes[at + offset] ^= 0x5A;
        }
    };
    const struct {
        const char* name;
        bool compress;
        bool flipDataByte;
    } cases[] = {{"stored, one data byte flipped", false, true}, {"deflated, CRC changed", true, false}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.File("a.zip");
        ASSERT_TRUE(halvorn::test::WriteZip(path, {{"e.xml", data}}, c.compress));
        std::string bytes = TempDir::Read(path);
        if (c.flipDataByte) {
            // Byte 50035 is data byte 50000, a space past the 16-character XML prefix; XOR 0x20
            // turns it into a zero byte.
            bytes[30 + 5 + 50000] ^= 0x20;  // behind the local header and the name "e.xml"
        } else {
            patchAll(bytes, std::string("PK\x03\x04", 4), 14);  // local header CRC
            patchAll(bytes, std::string("PK\x01\x02", 4), 16);  // central directory CRC
        }
        dir.Write("a.zip", bytes);
        TGArchive archive(path.c_str(), false, "/");
        ASSERT_FALSE(archive.HasFailed()) << c.name;

        TGStream* stream = archive.Open("/e.xml");
        ASSERT_NE(stream, nullptr) << c.name;
        std::string out(data.size(), '\0');
        EXPECT_EQ(stream->Read(out.data(), 1000), 1000) << c.name;  // no error before the end
        EXPECT_EQ(stream->GetError(), TGStream::STATE_OK) << c.name;
        // The remaining request is 69016 bytes; the last piece is withheld, so fewer come back and
        // the stream is not at its end.
        const std::int32_t rest = stream->Read(out.data() + 1000, static_cast<std::int32_t>(data.size()) - 1000);
        EXPECT_LT(rest + 1000, static_cast<std::int32_t>(data.size())) << c.name;
        EXPECT_EQ(stream->GetError(), TGStream::STATE_FILE_ERROR) << c.name;
        EXPECT_FALSE(stream->IsAtEnd()) << c.name;
        // Once reported, the error persists: further reads return nothing.
        EXPECT_EQ(stream->Read(out.data(), 10), 0) << c.name;
        EXPECT_EQ(stream->GetError(), TGStream::STATE_FILE_ERROR) << c.name;
        // Seeking to the end decompresses the rest and meets the same error.
        stream->ClearError();
        EXPECT_FALSE(stream->Seek(0, TGStream::ORIGIN_END)) << c.name;
        EXPECT_EQ(stream->GetError(), TGStream::STATE_FILE_ERROR) << c.name;
        archive.CloseStream(stream);

        // Each importer gets a freshly opened stream, so its refusal comes from the checksum and
        // not from a position left by earlier reads.
        stream = archive.Open("/e.xml");
        ASSERT_NE(stream, nullptr);
        TGXMLImporter xml;
        xml.SetConversion(TGXMLImporter::Conversion::OFF);
        EXPECT_FALSE(xml.OpenStream(*stream, nullptr)) << c.name;
        archive.CloseStream(stream);
        stream = archive.Open("/e.xml");
        ASSERT_NE(stream, nullptr);
        TGBinaryImporter twin;
        EXPECT_FALSE(twin.OpenStream(*stream)) << c.name;
        archive.CloseStream(stream);
    }
    // The undamaged entry reads whole and parses.
    TempDir dir;
    const std::string path = dir.File("a.zip");
    ASSERT_TRUE(halvorn::test::WriteZip(path, {{"e.xml", data}}, true));
    TGArchive archive(path.c_str(), false, "/");
    TGStream* stream = archive.Open("/e.xml");
    ASSERT_NE(stream, nullptr);
    TGXMLImporter xml;
    xml.SetConversion(TGXMLImporter::Conversion::OFF);
    EXPECT_TRUE(xml.OpenStream(*stream, nullptr));
    archive.CloseStream(stream);
}

// The zip library lets an entry of a method it cannot decode through as stored bytes (bzip2, 12);
// only stored and deflated entries open, so nothing hands out compressed bytes as the file.
TEST(TGZipEntryStreamTest, EntriesOfOtherMethodsDoNotOpen) {
    // Writes the 16-bit method little-endian at offset 8 of each local header and offset 10 of
    // each central directory record; 12 becomes bytes 0x0C 0x00.
    const auto patchMethods = [](std::string& bytes, std::uint16_t method) {
        for (const auto& [signature, offset] :
             {std::pair<std::string, std::size_t>{std::string("PK\x03\x04", 4), 8},
              std::pair<std::string, std::size_t>{std::string("PK\x01\x02", 4), 10}}) {
            for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
                bytes[at + offset] = static_cast<char>(method & 0xFF);
                bytes[at + offset + 1] = static_cast<char>(method >> 8);
            }
        }
    };
    for (const std::uint16_t method : {std::uint16_t{12}, std::uint16_t{14}, std::uint16_t{99}}) {
        TempDir dir;
        const std::string path = dir.File("a.zip");
        // The entry is stored, so its bytes sit in the archive unchanged and would come back as
        // file content if the stream let them through.
        ASSERT_TRUE(halvorn::test::WriteZip(path, {{"e.bin", "BZh91AY&SY as if compressed"}}, false));
        std::string bytes = TempDir::Read(path);
        patchMethods(bytes, method);
        dir.Write("a.zip", bytes);
        TGArchive archive(path.c_str(), false, "/");
        // The archive itself still opens; only opening the entry is refused.
        ASSERT_FALSE(archive.HasFailed()) << method;
        EXPECT_EQ(archive.Open("/e.bin"), nullptr) << method;
    }
}

}  // namespace

}  // namespace tg_zip_entry_stream_test
