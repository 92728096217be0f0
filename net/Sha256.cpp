/*
 * Wraps libtomcrypt's SHA-256 in a class whose state lives in a fixed 512-byte buffer. Both the
 * constructor and done initialise that state, so one object can hash several messages in turn.
 */
#include "net/Sha256.h"

#include <tomcrypt.h>

namespace HNet {

// The reinterpret_casts below rely on hash_state fitting in state_.
static_assert(sizeof(hash_state) <= 512, "hash state does not fit");

Sha256::Sha256() { sha256_init(reinterpret_cast<hash_state*>(state_)); }

Sha256::~Sha256() = default;

void Sha256::process(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) {
        sha256_process(reinterpret_cast<hash_state*>(state_), bytes.data(), static_cast<unsigned long>(bytes.size()));
    }
}

Sha256::Digest Sha256::done() {
    Digest digest{};
    sha256_done(reinterpret_cast<hash_state*>(state_), digest.data());
    sha256_init(reinterpret_cast<hash_state*>(state_));
    return digest;
}

Sha256::Digest Sha256::of(std::span<const std::uint8_t> bytes) {
    Sha256 hasher;
    hasher.process(bytes);
    return hasher.done();
}

}  // namespace HNet
