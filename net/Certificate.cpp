/*
 * Reads the certificate's bytes into this buffer, then parses them through a second stream over
 * those same bytes; a failed first read leaves valid_ false and parse unrun.
 */
#include "net/Certificate.h"

#include "net/BitStream.h"

namespace HNet {

Certificate::Certificate(BitStream& stream) {
    if (stream.getByteBuffer(*this)) {
        parse();
    }
}

void Certificate::parse() {
    BitStream reader(data_, size_, 0);
    reader.getByteBuffer(payload_);
    publicKey_ = new AsymmetricKey(reader);
    reader.alignToByte();
    signedByteCount_ = reader.getBytePosition();
    reader.getByteBuffer(signature_);
    valid_ = reader.isValid() && reader.getBitPosition() == size_ * 8 && publicKey_->isValid();
}

}  // namespace HNet
