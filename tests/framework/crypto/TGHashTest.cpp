/*
 * Tests TGHash: Init picks a digest by exact name, ProcessStream feeds stream bytes from the
 * current position, and Done writes the result into a caller buffer of at least GetDigestSize
 * bytes. Hex and Digest turn that sequence into lowercase hex strings for comparison. The digests
 * of "" and "abc" are checked against fixed hex strings, and file digests against the md5sum,
 * sha1sum, sha256sum and sha512sum programs. The edge cases cover bad names, short buffers and
 * lengths that feed nothing.
 */
#include "framework/crypto/TGHash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "framework/files/TGFileStream.h"
#include "tests/support/TempDir.h"

namespace tg_hash_test {

namespace {

using halvorn::test::TempDir;

// Two lowercase digits per byte, high nibble first, the form the sum programs print.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// The digest of the stream's bytes from its position, `length` as ProcessStream takes it.
std::string Digest(const char* name, TGStream& stream, std::int32_t length = -1) {
    TGHash hash;
    // An unknown name gives a string no digest can equal, so the case fails on comparison instead
    // of writing into a buffer of size -1.
    if (!hash.Init(name)) {
        return "<no digest>";
    }
    hash.ProcessStream(&stream, length);
    // The output buffer is sized to the chosen digest, so Done is never refused for a short buffer
    // here.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(hash.GetDigestSize()));
    EXPECT_TRUE(hash.Done(out.data(), static_cast<std::int32_t>(out.size())));
    return Hex(out);
}

// Wraps the string in a read buffer stream and digests all of it.
std::string DigestOf(const char* name, std::string bytes) {
    TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ, false);
    return Digest(name, stream);
}

TEST(TGHashTest, StandardTestVectors) {
    struct Case {
        const char* digest;
        const char* message;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha512", "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417"
         "a81a538327af927da3e"},
        {"sha512", "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce"
         "80e2a9ac94fa54ca49f"},
    };
    for (const Case& c : cases) {
        // The digest name and message are printed with any mismatch.
        EXPECT_EQ(DigestOf(c.digest, c.message), c.expected) << c.digest << "(\"" << c.message << "\")";
    }
}

// The digests of a file equal those of the system's checksum programs.
TEST(TGHashTest, FilesMatchTheCoreutilsSums) {
    TempDir dir;
    // 200000 bytes computed from their index by a fixed formula, so every run hashes the same
    // data.
    std::string data(200000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    const std::string path = dir.Write("data.bin", data);
    // A file holding only the first 70000 bytes gives the sum programs the expected digest for the
    // length-limited read of the full file.
    const std::string head = dir.Write("head.bin", data.substr(0, 70000));
    for (const char* digest : {"md5", "sha1", "sha256", "sha512"}) {
        for (const auto& [file, length] : {std::pair{path, -1}, std::pair{path, 70000}}) {
            const std::string summed = length == -1 ? file : head;
            const std::string out = dir.File("sum.txt");
            // For example, sha256sum '<dir>/head.bin' > '<dir>/sum.txt'. The program must be on
            // the path and exit with 0.
            const std::string command = std::string(digest) + "sum '" + summed + "' > '" + out + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            // The program's line starts with the hex digest, followed by a space and the file
            // name.
            const std::string expected = TempDir::Read(out).substr(0, TempDir::Read(out).find(' '));
            // The full file is always opened, so the 70000 case tests the length limit and not a
            // shorter file.
            TGFileStream stream(file.c_str(), TGFile::MODE_READ, 0);
            EXPECT_EQ(Digest(digest, stream, length), expected) << digest << " " << length;
        }
    }
}

TEST(TGHashTest, EdgeCases) {
    TGHash hash;
    // Before any Init, both index and digest size are -1.
    EXPECT_EQ(hash.GetIndex(), -1);
    EXPECT_EQ(hash.GetDigestSize(), -1);
    EXPECT_FALSE(hash.Init("sha384"));
    EXPECT_EQ(hash.GetIndex(), -1);
    EXPECT_EQ(hash.GetDigestSize(), -1);
    EXPECT_FALSE(hash.Init("SHA1"));  // exact names only
    EXPECT_FALSE(hash.Init(nullptr));
    std::uint8_t out[64] = {};
    // Done fails while no digest is chosen.
    EXPECT_FALSE(hash.Done(out, 64));

    ASSERT_TRUE(hash.Init("sha1"));
    EXPECT_EQ(hash.GetDigestSize(), 20);
    std::vector<std::uint8_t> small(19, 0xAA);
    // A buffer one byte short of sha1's 20 is refused, and none of its bytes change.
    EXPECT_FALSE(hash.Done(small.data(), 19));
    EXPECT_EQ(small, std::vector<std::uint8_t>(19, 0xAA));  // nothing written

    // Lengths of 0 and below -1, and a null stream, feed nothing.
    std::string bytes = "abc";
    TGBufferStream stream(3, bytes.data(), TGBufferStream::DIRECTION_READ, false);
    hash.ProcessStream(&stream, 0);
    hash.ProcessStream(&stream, -2);
    hash.ProcessStream(nullptr, -1);
    std::vector<std::uint8_t> digest(20);
    ASSERT_TRUE(hash.Done(digest.data(), 20));
    // The result equals the sha1 of "abc" in the vectors above only if no byte was fed; here it
    // must equal the sha1 of nothing.
    EXPECT_EQ(Hex(digest), "da39a3ee5e6b4b0d3255bfef95601890afd80709");

    // The digests take the library's table in the order md5, sha1, sha256, sha512.
    struct Digest {
        const char* name;
        std::int32_t index;
        std::int32_t size;
    };
    // Each name maps to a fixed table index and digest size, for example sha256 to index 2 and 32
    // bytes.
    for (const Digest& d :
         {Digest{"md5", 0, 16}, Digest{"sha1", 1, 20}, Digest{"sha256", 2, 32}, Digest{"sha512", 3, 64}}) {
        ASSERT_TRUE(hash.Init(d.name));
        EXPECT_EQ(hash.GetIndex(), d.index) << d.name;
        EXPECT_EQ(hash.GetDigestSize(), d.size) << d.name;
    }
    // A null name leaves the chosen digest as it was; an unknown one clears it.
    EXPECT_FALSE(hash.Init(nullptr));
    // After the failed null Init the size is still 64, the sha512 chosen last.
    EXPECT_EQ(hash.GetDigestSize(), 64);
    EXPECT_FALSE(hash.Init("sha384"));
    EXPECT_EQ(hash.GetIndex(), -1);
}

}  // namespace

}  // namespace tg_hash_test
