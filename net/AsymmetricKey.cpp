/*
 * Holds one elliptic-curve key through the crypto library's ecc_* calls, either made fresh or
 * imported from a blob, along with its exported private and public blobs. A blob is a kind byte,
 * then the key size in four big-endian bytes, then the library's export. KeyRecord frees the
 * library key only once it has been filled. valid_ is set only after the needed blobs exist.
 * computeSharedSecret turns the raw shared secret with a same-size peer into a SHA-256 digest.
 */
#include "net/AsymmetricKey.h"

#include <array>
#include <vector>

#include "net/BitStream.h"
#include "net/CryptoLibrary.h"
#include "net/NetLog.h"
#include "net/NetPlatform.h"
#include "platform/MessageDigest.h"

namespace HNet {

struct AsymmetricKey::KeyRecord {
    ecc_key key{};
    bool live = false;
    // The live flag keeps ecc_free from running on a key the library never filled.
    ~KeyRecord() {
        if (live) {
            ecc_free(&key);
        }
    }
};

AsymmetricKey::AsymmetricKey(std::uint32_t keySize) : key_(std::make_unique<KeyRecord>()) {
    // The result is discarded; the call is made only for its setup.
    crypto::randomState();  // sets up the math back end and the generator
    if (ecc_make_key(crypto::randomState(), crypto::randomIndex(), static_cast<int>(keySize), &key_->key) != CRYPT_OK) {
        return;
    }
    key_->live = true;
    keySize_ = static_cast<std::uint32_t>(ecc_get_size(&key_->key));
    hasPrivateKey_ = true;
    // keySize_ is set before the export, so both headers carry the size. The key counts as valid
    // only when both blobs export.
    valid_ = exportBlob(PK_PRIVATE, privateKey_) && exportBlob(PK_PUBLIC, publicKey_);
}

AsymmetricKey::AsymmetricKey(std::span<const std::uint8_t> blob) : key_(std::make_unique<KeyRecord>()) { import(blob); }

AsymmetricKey::AsymmetricKey(BitStream& stream) : key_(std::make_unique<KeyRecord>()) {
    ByteBuffer blob;
    if (stream.getByteBuffer(blob)) {
        import(blob.bytes());
    }
}

AsymmetricKey::~AsymmetricKey() = default;

void AsymmetricKey::import(std::span<const std::uint8_t> blob) {
    crypto::randomState();
    // The blob is rejected without change, leaving valid_ false, if it is shorter than the header,
    // larger than the export buffer, or has a kind byte above PublicBlob.
    if (blob.size() < kBlobHeaderSize || blob.size() > kMaxBlobSize || blob[0] > PublicBlob) {
        return;
    }
    const bool isPrivate = blob[0] == PrivateBlob;
    // The size is big-endian; for example, bytes 00 00 00 20 give 32.
    const std::uint32_t size =
        (std::uint32_t{blob[1]} << 24) | (std::uint32_t{blob[2]} << 16) | (std::uint32_t{blob[3]} << 8) | blob[4];
    if (ecc_import(blob.data() + kBlobHeaderSize, static_cast<unsigned long>(blob.size() - kBlobHeaderSize),
                   &key_->key) != CRYPT_OK) {
        return;
    }
    // live is set as soon as the import succeeds, so the destructor frees the key even if the
    // checks below reject it.
    key_->live = true;
    const int expectedType = isPrivate ? PK_PRIVATE : PK_PUBLIC;
    if (key_->key.type != expectedType || static_cast<std::uint32_t>(ecc_get_size(&key_->key)) != size) {
        return;
    }
    keySize_ = size;
    hasPrivateKey_ = isPrivate;
    if (isPrivate) {
        // The private blob is kept as given, and the public blob is derived from it by export.
        privateKey_.setBuffer(blob);
        valid_ = exportBlob(PK_PUBLIC, publicKey_);
    } else {
        publicKey_.setBuffer(blob);
        valid_ = true;
    }
}

bool AsymmetricKey::exportBlob(int kind, ByteBuffer& out) const {
    std::array<std::uint8_t, kMaxBlobSize> area{};
    // The library writes after the header's space; the header bytes are filled afterwards.
    unsigned long length = kMaxBlobSize - kBlobHeaderSize;
    if (ecc_export(area.data() + kBlobHeaderSize, &length, kind, &key_->key) != CRYPT_OK) {
        return false;
    }
    area[0] = kind == PK_PRIVATE ? PrivateBlob : PublicBlob;
    area[1] = static_cast<std::uint8_t>(keySize_ >> 24);
    area[2] = static_cast<std::uint8_t>(keySize_ >> 16);
    area[3] = static_cast<std::uint8_t>(keySize_ >> 8);
    area[4] = static_cast<std::uint8_t>(keySize_);
    out.setBuffer({area.data(), kBlobHeaderSize + length});
    return true;
}

RefPtr<ByteBuffer> AsymmetricKey::computeSharedSecret(const AsymmetricKey& peer) const {
    // A secret needs this key's private half, two valid keys and equal key sizes.
    if (!valid_ || !peer.valid_ || !hasPrivateKey_ || keySize_ != peer.keySize_) {
        return {};
    }
    std::array<std::uint8_t, kMaxBlobSize> secret{};
    unsigned long length = secret.size();
    const std::uint64_t start = getHighPrecisionTimerValue();
    if (ecc_shared_secret(&key_->key, &peer.key_->key, secret.data(), &length) != CRYPT_OK) {
        return {};
    }
    HNET_LOG("LogNetInterface", "Timer: %s Elapsed: %g ms", "secretSubKeyGen",
             getHighPrecisionMilliseconds(getHighPrecisionTimerValue() - start));
    // Hashing the raw secret with SHA-256 gives a 32-byte result whatever the key size.
    const platform::MessageDigest::Sha256Digest digest = platform::MessageDigest::Sha256({secret.data(), length});
    return RefPtr<ByteBuffer>(ByteBuffer::copyOf(digest));
}

}  // namespace HNet
