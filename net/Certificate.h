#pragma once
// A certificate as the handshake can carry it: a payload, a public key and a signature over the
// bytes before it. Parsing only; the signature is not checked here.

#include <cstdint>

#include "net/AsymmetricKey.h"
#include "net/ByteBuffer.h"

namespace HNet {

class BitStream;

class Certificate : public ByteBuffer {
public:
    // Reads the certificate bytes as a byte buffer from the stream, then parses them: payload
    // (byte buffer), public key (byte buffer), alignment to a byte, signature (byte buffer). Valid
    // when every field was read, the bytes end exactly after the signature and the key is valid.
    explicit Certificate(BitStream& stream);
    ~Certificate() override = default;

    bool isValid() const { return valid_; }
    const ByteBuffer& getPayload() const { return payload_; }
    RefPtr<AsymmetricKey> getPublicKey() const { return publicKey_; }
    const ByteBuffer& getSignature() const { return signature_; }
    // The bytes the signature covers (payload and key, up to the alignment).
    std::uint32_t getSignedByteCount() const { return signedByteCount_; }

private:
    void parse();

    ByteBuffer payload_;
    RefPtr<AsymmetricKey> publicKey_;
    ByteBuffer signature_;
    std::uint32_t signedByteCount_ = 0;
    bool valid_ = false;
};

}  // namespace HNet
