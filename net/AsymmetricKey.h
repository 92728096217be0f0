#pragma once
// An elliptic-curve key pair (or a peer's public key), the shared secret of two keys, and ECDSA
// signatures of a hash.
//
// Key blob, as it travels inside a byte buffer: byte 0 the kind (0 private, 1 public), bytes 1-4
// the key size in bytes as a big-endian number, then the cryptographic library's ECC export of
// that kind.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/Object.h"

namespace HNet {

class BitStream;

class AsymmetricKey : public Object {
public:
    enum BlobKind : std::uint8_t { PrivateBlob = 0, PublicBlob = 1 };
    static constexpr std::uint32_t kBlobHeaderSize = 5;
    static constexpr std::uint32_t kMaxBlobSize = 2048;

    // A new random key of `keySize` bytes (the curve is the library's for that size; 32 gives a
    // 256-bit curve). Invalid when the library has no curve of that size.
    explicit AsymmetricKey(std::uint32_t keySize);
    // Imports a blob. Invalid when the blob is short, of an unknown kind, not importable, of the
    // other kind than it says, or when its size field disagrees with the key.
    explicit AsymmetricKey(std::span<const std::uint8_t> blob);
    // Reads a byte buffer from the stream and imports it.
    explicit AsymmetricKey(BitStream& stream);
    ~AsymmetricKey() override;

    bool isValid() const { return valid_; }
    bool hasPrivateKey() const { return hasPrivateKey_; }
    std::uint32_t getKeySize() const { return keySize_; }
    // The public blob (empty when invalid).
    const ByteBuffer& getPublicKey() const { return publicKey_; }
    // The private blob (empty unless this key has its private part).
    const ByteBuffer& getPrivateKey() const { return privateKey_; }

    // SHA-256 of the ECC shared secret: 32 bytes. Null unless both keys are valid and of the same
    // size and this key has its private part.
    RefPtr<ByteBuffer> computeSharedSecret(const AsymmetricKey& peer) const;

    // An ECDSA signature of `hash` (the library's ASN.1 form); empty unless this key is valid and
    // has its private part. Draws from the process's generator: main thread only.
    std::vector<std::uint8_t> signHash(std::span<const std::uint8_t> hash) const;
    // True when `signature` is a well-formed ECDSA signature of `hash` made by this key's private
    // half; false for an invalid key or any malformed signature. Any thread once the library is set
    // up (a key has been made or imported).
    bool verifyHash(std::span<const std::uint8_t> hash, std::span<const std::uint8_t> signature) const;

private:
    void import(std::span<const std::uint8_t> blob);
    bool exportBlob(int kind, ByteBuffer& out) const;

    struct KeyRecord;
    std::unique_ptr<KeyRecord> key_;
    std::uint32_t keySize_ = 0;
    ByteBuffer privateKey_;
    ByteBuffer publicKey_;
    bool hasPrivateKey_ = false;
    bool valid_ = false;
};

}  // namespace HNet
