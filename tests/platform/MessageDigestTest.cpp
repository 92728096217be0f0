// The programs' one digest wrapper: the published SHA-256 of "abc", fed whole or in pieces, and
// what an unknown name or a short output does.

#include "platform/MessageDigest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace message_digest_test {

namespace {

using platform::MessageDigest;

// FIPS 180-2, appendix B.1.
constexpr MessageDigest::Sha256Digest kAbc = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                              0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                              0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};

TEST(MessageDigestTest, Sha256OfAbcIsThePublishedOneWholeOrInPieces) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(MessageDigest::Sha256(abc), kAbc);

    MessageDigest digest;
    ASSERT_TRUE(digest.Start("sha256"));
    EXPECT_EQ(digest.Size(), 32);
    digest.Process({abc, 1});
    digest.Process({});
    digest.Process({abc + 1, 2});
    MessageDigest::Sha256Digest out{};
    ASSERT_TRUE(digest.Finish(out));
    EXPECT_EQ(out, kAbc);
}

TEST(MessageDigestTest, AnUnknownNameChoosesNothingAndAShortOutputGetsNothing) {
    MessageDigest digest;
    EXPECT_FALSE(digest.Start("sha384"));
    EXPECT_FALSE(digest.Start(nullptr));
    EXPECT_EQ(digest.Index(), -1);
    EXPECT_EQ(digest.Size(), -1);
    std::array<std::uint8_t, 64> out{};
    EXPECT_FALSE(digest.Finish(out));

    ASSERT_TRUE(digest.Start("sha1"));
    std::array<std::uint8_t, 19> shortOut{};
    EXPECT_FALSE(digest.Finish(shortOut));
    EXPECT_EQ(shortOut, (std::array<std::uint8_t, 19>{}));
}

}  // namespace

}  // namespace message_digest_test
