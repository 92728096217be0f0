/*
 * Checks the networking crypto pieces against values worked out by hand. It covers the symmetric
 * cipher's feedback pad and counter restart against a single-block DES example. It covers packet
 * sealing, which encrypts past a clear header and appends truncated SHA-256 check bytes. It also
 * covers key agreement and blob parsing for asymmetric keys, the seeded random source, and the
 * client puzzle rule with its clock-driven nonce rotation. In the sealing cases, sender and
 * receiver have to call setupCounter with the same values before sealPacket and openPacket, or
 * opening fails.
 */
#include <gtest/gtest.h>

#include <tomcrypt.h>

#include <array>
#include <cstring>
#include <vector>

#include "net/AsymmetricKey.h"
#include "net/BitStream.h"
#include "net/ClientPuzzleManager.h"
#include "net/Nonce.h"
#include "net/Random.h"
#include "net/SymmetricCipher.h"
#include "platform/MessageDigest.h"

namespace crypto_test {

namespace {

using HNet::ByteBuffer;
using HNet::SymmetricCipher;

// The classic single-block DES example: key 133457799BBCDFF1, plaintext 0123456789ABCDEF gives
// 85E813540F0AB405.
constexpr std::uint8_t kDesKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
// Also serves as the initial vector in every cipher case below, so the first pad block is always
// kDesCipher.
constexpr std::uint8_t kDesPlain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
constexpr std::uint8_t kDesCipher[8] = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};

TEST(SymmetricCipher, FirstPadIsTheDesEncryptionOfTheInitialVector) {
    // With the initial vector equal to the published plaintext, the first pad block is the
    // published ciphertext, so encrypting zeros gives it back.
    SymmetricCipher cipher(kDesKey, kDesPlain);
    // Cipher text is plain XOR pad, so an all-zero plaintext exposes the pad itself.
    std::uint8_t out[8] = {};
    const std::uint8_t zeros[8] = {};
    cipher.encrypt(zeros, out, 8);
    EXPECT_EQ(std::memcmp(out, kDesCipher, 8), 0);
}

TEST(SymmetricCipher, CipherFeedbackMatchesAHandComputation) {
    // Block 0 is chosen so that its cipher text equals the initial vector; the feedback then
    // encrypts the initial vector again and block 1 (zeros) comes out as the published cipher text.
    std::uint8_t plain[16] = {};
    for (int i = 0; i < 8; ++i) {
        // Cipher block 0 = plain ^ E(IV) = (kDesPlain ^ kDesCipher) ^ kDesCipher = kDesPlain,
        // which is the IV again.
        plain[i] = static_cast<std::uint8_t>(kDesPlain[i] ^ kDesCipher[i]);
    }
    SymmetricCipher encryptor(kDesKey, kDesPlain);
    std::uint8_t sealed[16];
    encryptor.encrypt(plain, sealed, 16);
    EXPECT_EQ(std::memcmp(sealed, kDesPlain, 8), 0);
    EXPECT_EQ(std::memcmp(sealed + 8, kDesCipher, 8), 0);

    // Decryption, restarted from the counter, run in odd-sized pieces and in place.
    SymmetricCipher decryptor(kDesKey, kDesPlain);
    decryptor.setupCounter(0, 0, 5, 6);
    std::uint8_t buffer[16];
    std::memcpy(buffer, sealed, 16);
    // Splitting 16 bytes into 5 and 11 ends the first call mid-block, so the cipher must keep its
    // place inside a block between calls to match.
    decryptor.decrypt(buffer, buffer, 5);
    decryptor.decrypt(buffer + 5, buffer + 5, 11);
    EXPECT_EQ(std::memcmp(buffer, plain, 16), 0);
}

TEST(SymmetricCipher, CounterAddsToTheLittleEndianWordsOfTheInitialVector) {
    // IV words 0x67452301 and 0xEFCDAB89; a = 1 and b = 0x100 give bytes 02 23 45 67 89 AC CD EF.
    const std::uint8_t shifted[8] = {0x02, 0x23, 0x45, 0x67, 0x89, 0xAC, 0xCD, 0xEF};
    SymmetricCipher counted(kDesKey, kDesPlain);
    // Worked: word 0 is 0x67452301 + 1 = 0x67452302, written little-endian as 02 23 45 67; word 1
    // is 0xEFCDAB89 + 0x100 = 0xEFCDAC89, written as 89 AC CD EF.
    counted.setupCounter(1, 0x100, 0, 0);
    SymmetricCipher direct(kDesKey, shifted);
    const std::uint8_t text[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::uint8_t a[12];
    std::uint8_t b[12];
    counted.encrypt(text, a, 12);
    // Twelve bytes reach into a second block, so the feedback after the first block is compared as
    // well.
    direct.encrypt(text, b, 12);
    EXPECT_EQ(std::memcmp(a, b, 12), 0);
}

TEST(SymmetricCipher, KeyMaterialOfSixteenBytesIsKeyThenVectorOtherLengthsAreHashed) {
    std::uint8_t material[16];
    std::memcpy(material, kDesKey, 8);
    std::memcpy(material + 8, kDesPlain, 8);
    ByteBuffer sixteen(material, 16);
    SymmetricCipher fromBuffer(sixteen);
    std::uint8_t out[8];
    const std::uint8_t zeros[8] = {};
    // Zeros yield the first pad, which equals the DES example only if bytes 0..7 became the key
    // and bytes 8..15 the vector.
    fromBuffer.encrypt(zeros, out, 8);
    EXPECT_EQ(std::memcmp(out, kDesCipher, 8), 0);

    std::uint8_t secret[32];
    for (int i = 0; i < 32; ++i) {
        secret[i] = static_cast<std::uint8_t>(i * 7);
    }
    ByteBuffer secretBuffer(secret, 32);
    const platform::MessageDigest::Sha256Digest digest = platform::MessageDigest::Sha256(secretBuffer.bytes());
    SymmetricCipher derived(secretBuffer);
    // A 32-byte secret is not taken directly: its SHA-256 digest supplies the key (bytes 0..7) and
    // the vector (bytes 8..15), and equal pads on zeros confirm this split.
    SymmetricCipher expected(digest.data(), digest.data() + 8);
    std::uint8_t x[8];
    std::uint8_t y[8];
    derived.encrypt(zeros, x, 8);
    expected.encrypt(zeros, y, 8);
    EXPECT_EQ(std::memcmp(x, y, 8), 0);
}

TEST(SealedPacket, OpensWithThePeersCipherAndFailsAfterAnyOneBitFlip) {
    HNet::BitStream writer;
    writer.putInt(0xABCDEF, 24);  // a three-byte clear header
    writer.putString("position update");
    writer.putInt(12345, 17);
    SymmetricCipher sender(kDesKey, kDesPlain);
    sender.setupCounter(40, 7, 0, 0);
    // Five check bytes and three clear header bytes; the hand-worked layout below shows which
    // argument is which.
    ASSERT_TRUE(writer.sealPacket(5, 3, sender));
    // The sealed packet is the body followed by the five check bytes, so the body length is what
    // remains after taking them off.
    const std::uint32_t bodyBytes = writer.getBytePosition() - 5;
    const std::vector<std::uint8_t> packet(writer.getBuffer(), writer.getBuffer() + writer.getBytePosition());
    // 0xABCDEF was written least significant bit first, so byte 0 holds its low byte 0xEF.
    EXPECT_EQ(packet[0], 0xEF);  // the header stays in the clear

    // Layout by hand: decrypting from byte 3 gives the body, then the first 5 bytes of SHA-256 of
    // the body (clear header included).
    std::vector<std::uint8_t> clear = packet;
    SymmetricCipher check(kDesKey, kDesPlain);
    check.setupCounter(40, 7, 0, 0);
    check.decrypt(clear.data() + 3, clear.data() + 3, static_cast<std::uint32_t>(clear.size() - 3));
    const auto digest = platform::MessageDigest::Sha256({clear.data(), bodyBytes});
    EXPECT_EQ(std::memcmp(clear.data() + bodyBytes, digest.data(), 5), 0);
    HNet::BitStream body(clear.data(), bodyBytes);
    EXPECT_EQ(body.getInt(24), 0xABCDEFu);

    const auto open = [&](std::vector<std::uint8_t> bytes, std::uint32_t a, bool* intact) {
        HNet::BitStream reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
        SymmetricCipher receiver(kDesKey, kDesPlain);
        // Only the counter's first word varies between calls, so a = 41 stands for a receiver
        // expecting a different packet.
        receiver.setupCounter(a, 7, 0, 0);
        const bool opened = reader.openPacket(5, 3, receiver);
        if (opened && intact != nullptr) {
            char text[256];
            *intact = reader.getMaxReadBitPosition() == bodyBytes * 8 && reader.getInt(24) == 0xABCDEF &&
                      reader.getString(text) && std::strcmp(text, "position update") == 0 && reader.getInt(17) == 12345;
        }
        return opened;
    };
    bool intact = false;
    EXPECT_TRUE(open(packet, 40, &intact));
    EXPECT_TRUE(intact);
    EXPECT_FALSE(open(packet, 41, nullptr));  // another packet's counter
    // Covers every bit of the packet: header bits are covered by the digest, and body and check
    // bits change what decrypts.
    for (std::size_t bit = 0; bit < packet.size() * 8; ++bit) {
        std::vector<std::uint8_t> flipped = packet;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        ASSERT_FALSE(open(flipped, 40, nullptr)) << "bit " << bit;
    }
    // Seven bytes cannot hold the three clear header bytes plus the five check bytes.
    std::vector<std::uint8_t> shortPacket(packet.begin(), packet.begin() + 7);
    EXPECT_FALSE(open(shortPacket, 40, nullptr));

    // An empty packet: nothing to check with no check bytes, too short with five.
    HNet::BitStream empty(nullptr, 0, 0);
    SymmetricCipher cipher(kDesKey, kDesPlain);
    EXPECT_FALSE(empty.openPacket(5, 0, cipher));
    EXPECT_TRUE(empty.openPacket(0, 0, cipher));
}

TEST(AsymmetricKey, TwoKeysAgreeOnOneSecretAndAThirdDoesNot) {
    HNet::AsymmetricKey a(32);
    HNet::AsymmetricKey b(32);
    HNet::AsymmetricKey c(32);
    ASSERT_TRUE(a.isValid() && b.isValid() && c.isValid());
    EXPECT_EQ(a.getKeySize(), 32u);

    const HNet::RefPtr<ByteBuffer> ab = a.computeSharedSecret(b);
    const HNet::RefPtr<ByteBuffer> ba = b.computeSharedSecret(a);
    const HNet::RefPtr<ByteBuffer> ac = a.computeSharedSecret(c);
    ASSERT_TRUE(ab && ba && ac);
    EXPECT_EQ(ab->getBufferSize(), 32u);
    // Each side combines its own private part with the other's public part, and both arrive at the
    // same 32 bytes.
    EXPECT_TRUE(*ab == *ba);
    EXPECT_FALSE(*ab == *ac);

    // The peer's public blob, as it travels: kind 1, big-endian size 32, then the export.
    const ByteBuffer& blob = b.getPublicKey();
    ASSERT_GT(blob.getBufferSize(), 5u);
    EXPECT_EQ(blob.getBuffer()[0], 1);
    EXPECT_EQ(blob.getBuffer()[1], 0);
    EXPECT_EQ(blob.getBuffer()[4], 32);
    HNet::AsymmetricKey peer(blob.bytes());
    ASSERT_TRUE(peer.isValid());
    EXPECT_FALSE(peer.hasPrivateKey());
    const HNet::RefPtr<ByteBuffer> viaBlob = a.computeSharedSecret(peer);
    ASSERT_TRUE(viaBlob);
    EXPECT_TRUE(*viaBlob == *ab);
    EXPECT_FALSE(peer.computeSharedSecret(a));  // no private part

    // A private blob brings its public blob back.
    HNet::AsymmetricKey restored(a.getPrivateKey().bytes());
    ASSERT_TRUE(restored.isValid());
    EXPECT_TRUE(restored.hasPrivateKey());
    EXPECT_TRUE(restored.getPublicKey() == a.getPublicKey());

    // Through a bit stream as a byte buffer.
    HNet::BitStream stream;
    stream.putByteBuffer(blob);
    stream.setBitPosition(0);
    // Reads the size-prefixed byte buffer from the current position, which is reset to 0 so it
    // starts at the blob.
    HNet::AsymmetricKey fromStream(stream);
    EXPECT_TRUE(fromStream.isValid());
}

TEST(AsymmetricKey, MalformedBlobsGiveInvalidKeys) {
    HNet::AsymmetricKey key(32);
    const auto publicBlob = key.getPublicKey().bytes();
    std::vector<std::uint8_t> wrongKind(publicBlob.begin(), publicBlob.end());
    wrongKind[0] = 0;  // says private, holds a public export
    std::vector<std::uint8_t> wrongSize(publicBlob.begin(), publicBlob.end());
    // Byte 4 is the low byte of the big-endian size, so this declares 24 while the export was made
    // for 32.
    wrongSize[4] = 24;
    std::vector<std::uint8_t> unknownKind(publicBlob.begin(), publicBlob.end());
    unknownKind[0] = 7;
    std::vector<std::uint8_t> truncated(publicBlob.begin(), publicBlob.begin() + 20);
    std::vector<std::uint8_t> tiny = {1, 0, 0};
    for (const std::vector<std::uint8_t>* blob : {&wrongKind, &wrongSize, &unknownKind, &truncated, &tiny}) {
        HNet::AsymmetricKey bad{std::span<const std::uint8_t>(*blob)};
        EXPECT_FALSE(bad.isValid());
        // An invalid key yields a null secret rather than a partial one.
        EXPECT_FALSE(key.computeSharedSecret(bad));
    }
    HNet::AsymmetricKey smaller(24);
    ASSERT_TRUE(smaller.isValid());
    EXPECT_FALSE(key.computeSharedSecret(smaller));  // sizes differ
}

TEST(RandomSource, IsSeededAndStaysInRange) {
    // An unseeded generator always produces the same stream; ours must not.
    prng_state unseeded;
    yarrow_start(&unseeded);
    yarrow_ready(&unseeded);
    std::uint8_t fixed[16];
    // With no entropy added, this output is the same on every run.
    yarrow_read(fixed, 16, &unseeded);
    yarrow_done(&unseeded);
    std::uint8_t drawn[16];
    HNet::Random::readBytes(drawn, 16);
    // Differing from that fixed stream shows Random feeds entropy into its generator.
    EXPECT_NE(std::memcmp(fixed, drawn, 16), 0);

    for (int i = 0; i < 1000; ++i) {
        // Both ends of the range are inclusive, which the two bounds checks confirm.
        const std::uint32_t r = HNet::Random::readRange(127, 387);
        ASSERT_GE(r, 127u);
        ASSERT_LE(r, 387u);
        const float f = HNet::Random::readFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_FALSE(HNet::Nonce::random() == HNet::Nonce::random());
}

using HNet::ClientPuzzleManager;

TEST(ClientPuzzle, DifficultySeventeenSolvedInSlicesIsAcceptedOnce) {
    ClientPuzzleManager server;
    server.tick(1000);
    ASSERT_EQ(server.getDifficulty(), 17u);
    const HNet::Nonce client = HNet::Nonce::random();
    const HNet::Nonce serverNonce = server.getCurrentNonce();
    constexpr std::uint32_t kIdentity = 0x5EED1234;

    std::uint32_t solution = 0;
    int slices = 1;
    // A false return means this slice ended without an answer, and solution carries the search
    // onward to the next call; 3000 slices bound the loop.
    while (!ClientPuzzleManager::solve(&solution, client, serverNonce, 17, kIdentity)) {
        ASSERT_LT(++slices, 3000);
    }
    ASSERT_TRUE(ClientPuzzleManager::checkOneSolution(solution, client, serverNonce, 17, kIdentity));

    // Rejections for difficulty and server nonce do not use up the client nonce, since the same
    // solution still succeeds two calls later; only a success records it, so the repeat fails.
    EXPECT_EQ(server.checkSolution(solution, client, serverNonce, 16, kIdentity),
              ClientPuzzleManager::InvalidPuzzleDifficulty);
    EXPECT_EQ(server.checkSolution(solution, client, HNet::Nonce::random(), 17, kIdentity),
              ClientPuzzleManager::InvalidServerNonce);
    EXPECT_EQ(server.checkSolution(solution, client, serverNonce, 17, kIdentity), ClientPuzzleManager::Success);
    EXPECT_EQ(server.checkSolution(solution, client, serverNonce, 17, kIdentity),
              ClientPuzzleManager::InvalidClientNonce);
}

TEST(ClientPuzzle, RuleCountsLeadingZeroBitsOfTheHash) {
    const HNet::Nonce client{{1, 2, 3, 4, 5, 6, 7, 8}};
    const HNet::Nonce server{{9, 10, 11, 12, 13, 14, 15, 16}};
    // Recompute the digest by hand: s and identity big-endian, then both nonces.
    for (std::uint32_t s = 0; s < 64; ++s) {
        // Digest input, 24 bytes: s big-endian in bytes 0..3, identity 42 big-endian in 4..7,
        // client nonce in 8..15, server nonce in 16..23.
        std::uint8_t input[24] = {static_cast<std::uint8_t>(s >> 24),
                                  static_cast<std::uint8_t>(s >> 16),
                                  static_cast<std::uint8_t>(s >> 8),
                                  static_cast<std::uint8_t>(s),
                                  0,
                                  0,
                                  0,
                                  42};
        std::memcpy(input + 8, client.data.data(), 8);
        std::memcpy(input + 16, server.data.data(), 8);
        const auto digest = platform::MessageDigest::Sha256(input);
        std::uint32_t zeros = 0;
        // Counts leading zero bits from the top bit of byte 0 down; the 256 cap covers an all-zero
        // digest.
        while (zeros < 256 && ((digest[zeros / 8] >> (7 - zeros % 8)) & 1) == 0) {
            ++zeros;
        }
        for (std::uint32_t d = 0; d <= 12; ++d) {
            // A solution passes exactly when the zero count reaches the difficulty, so difficulty
            // 0 accepts every s.
            ASSERT_EQ(ClientPuzzleManager::checkOneSolution(s, client, server, d, 42), zeros >= d) << s << " " << d;
        }
    }
}

TEST(ClientPuzzle, PreviousNonceStaysValidForOneRotation) {
    ClientPuzzleManager server;
    server.setDifficulty(4);
    server.tick(5000);
    const HNet::Nonce first = server.getCurrentNonce();
    const auto solveFor = [&](const HNet::Nonce& client, const HNet::Nonce& nonce) {
        std::uint32_t s = 0;
        while (!ClientPuzzleManager::solve(&s, client, nonce, 4, 7)) {}
        return s;
    };
    const HNet::Nonce a = HNet::Nonce::random();
    const HNet::Nonce b = HNet::Nonce::random();
    const std::uint32_t sa = solveFor(a, first);
    const std::uint32_t sb = solveFor(b, first);

    // Rotation needs more than 30000 ms since the last one: 30000 keeps the nonce and 30001
    // replaces it.
    server.tick(5000 + 30000);
    EXPECT_EQ(server.getCurrentNonce(), first);  // not yet 30001 ms
    server.tick(5000 + 30001);
    EXPECT_FALSE(server.getCurrentNonce() == first);
    // After one rotation the old nonce is the previous nonce, and solutions for it are still
    // accepted.
    EXPECT_EQ(server.checkSolution(sa, a, first, 4, 7), ClientPuzzleManager::Success);
    server.tick(5000 + 60002);
    // At 60002 ms a second rotation has passed. sb was never checked before, so this rejection
    // comes from the nonce's age and not from a repeat.
    EXPECT_EQ(server.checkSolution(sb, b, first, 4, 7), ClientPuzzleManager::InvalidServerNonce);
}

TEST(ClientPuzzle, RotationFollowsTheClockAcrossItsWrap) {
    ClientPuzzleManager server;
    server.tick(0xFFFFF000u);
    const HNet::Nonce before = server.getCurrentNonce();
    // The sum wraps to 25905. Elapsed time must be taken as the unsigned difference (25905 −
    // 0xFFFFF000 mod 2^32 = 30001) for the rotation to happen.
    server.tick(0xFFFFF000u + 30001u);  // wraps past 2^32
    EXPECT_FALSE(server.getCurrentNonce() == before);
}

}  // namespace

}  // namespace crypto_test
