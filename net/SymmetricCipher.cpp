/*
 * Runs DES in 64-bit cipher feedback over a byte stream. restart encrypts the counter block to
 * make the first pad. Each byte is XORed with a pad byte, and the ciphertext byte then replaces
 * that pad byte, so every eighth byte the pad, now the last ciphertext block, is encrypted again.
 * setupCounter rebuilds the counter from the stored initial vector, so each call starts a stream
 * that does not depend on earlier bytes.
 */
#include "net/SymmetricCipher.h"

#include "net/CryptoLibrary.h"
#include "platform/MessageDigest.h"

namespace HNet {

struct SymmetricCipher::Schedule {
    symmetric_key key{};
    void encryptBlock(std::array<std::uint8_t, kBlockSize>& block) {
        des_ecb_encrypt(block.data(), block.data(), &key);
    }
};

namespace {

// Example: the bytes 01 02 03 04 load as 0x04030201.
std::uint32_t LoadLe(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void StoreLe(std::uint32_t v, std::uint8_t* p) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace

SymmetricCipher::SymmetricCipher(const std::uint8_t key[kKeySize], const std::uint8_t initVector[kBlockSize]) {
    init(key, initVector);
}

SymmetricCipher::SymmetricCipher(const ByteBuffer& keyMaterial) {
    if (keyMaterial.getBufferSize() == kKeySize + kBlockSize) {
        init(keyMaterial.getBuffer(), keyMaterial.getBuffer() + kKeySize);
        return;
    }
    // Any length but 16, empty included, goes through SHA-256: digest bytes 0-7 become the key,
    // bytes 8-15 the initial vector, and bytes 16-31 are unused.
    const platform::MessageDigest::Sha256Digest digest = platform::MessageDigest::Sha256(keyMaterial.bytes());
    init(digest.data(), digest.data() + kKeySize);
}

SymmetricCipher::~SymmetricCipher() = default;

void SymmetricCipher::init(const std::uint8_t key[kKeySize], const std::uint8_t initVector[kBlockSize]) {
    schedule_ = std::make_unique<Schedule>();
    des_setup(key, static_cast<int>(kKeySize), 0, &schedule_->key);
    initVector_ = {LoadLe(initVector), LoadLe(initVector + 4)};
    counter_ = initVector_;
    restart();
}

void SymmetricCipher::restart() {
    StoreLe(counter_[0], pad_.data());
    StoreLe(counter_[1], pad_.data() + 4);
    schedule_->encryptBlock(pad_);
    padIndex_ = 0;
}

void SymmetricCipher::setupCounter(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // The additions wrap modulo 2^32.
    counter_[0] = initVector_[0] + a;
    counter_[1] = initVector_[1] + b;
    restart();
}

void SymmetricCipher::encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (padIndex_ == kBlockSize) {
            schedule_->encryptBlock(pad_);
            padIndex_ = 0;
        }
        const auto cipherByte = static_cast<std::uint8_t>(pad_[padIndex_] ^ in[i]);
        out[i] = cipherByte;
        pad_[padIndex_++] = cipherByte;
    }
}

void SymmetricCipher::decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (padIndex_ == kBlockSize) {
            schedule_->encryptBlock(pad_);
            padIndex_ = 0;
        }
        // The input byte is read before out[i] is written and is the byte fed back, which allows
        // in-place decryption and keeps the pad equal to the encrypting side's.
        const std::uint8_t cipherByte = in[i];
        out[i] = static_cast<std::uint8_t>(pad_[padIndex_] ^ cipherByte);
        pad_[padIndex_++] = cipherByte;
    }
}

}  // namespace HNet
