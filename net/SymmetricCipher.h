#pragma once
// The packet cipher: DES in 64-bit cipher-feedback mode, restarted for every packet from a counter
// block built from the initial vector and the packet's sequence numbers.

#include <array>
#include <cstdint>
#include <memory>

#include "net/ByteBuffer.h"
#include "net/Object.h"

namespace HNet {

class SymmetricCipher : public Object {
public:
    static constexpr std::uint32_t kKeySize = 8;
    static constexpr std::uint32_t kBlockSize = 8;

    // DES key schedule from the 8-byte key; the counter starts as the initial vector.
    SymmetricCipher(const std::uint8_t key[kKeySize], const std::uint8_t initVector[kBlockSize]);
    // 16 bytes: the key, then the initial vector. Key material of any other length (a shared
    // secret from the key exchange) is hashed with SHA-256 and the digest's first 16 bytes are
    // used the same way, so both peers of an exchange derive the same cipher.
    explicit SymmetricCipher(const ByteBuffer& keyMaterial);
    ~SymmetricCipher() override;

    // Counter = initial vector with a added to its first little-endian word and b to its second;
    // c and d do not enter the block. Restarts the feedback from the new counter.
    void setupCounter(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    // In place is allowed (in == out).
    void encrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count);
    void decrypt(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count);

private:
    void init(const std::uint8_t key[kKeySize], const std::uint8_t initVector[kBlockSize]);
    void restart();

    struct Schedule;
    std::unique_ptr<Schedule> schedule_;
    std::array<std::uint32_t, 2> initVector_{};
    std::array<std::uint32_t, 2> counter_{};
    std::array<std::uint8_t, kBlockSize> pad_{};
    std::uint32_t padIndex_ = 0;
};

}  // namespace HNet
