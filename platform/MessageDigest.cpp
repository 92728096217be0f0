/*
 * Wraps the cryptography library's table of digests: Start registers the four digests once, finds
 * one by name and starts its state inside the object, then Process feeds it and Finish ends it
 * through that table entry. Calls must come in that order, and a digest must be started again
 * after Finish. Sha256 keeps its own state on the stack and never touches the table.
 */
#include "platform/MessageDigest.h"

#include <mutex>

#include <tomcrypt.h>

namespace platform {

namespace {

// Every digest's state is built in place in state_, so the library's state type must fit in those
// bytes.
static_assert(sizeof(hash_state) <= MessageDigest::kStateBytes, "the hash state does not fit");

void RegisterDigests() {
    // call_once lets any thread call Start while the table is filled only once.
    static std::once_flag once;
    std::call_once(once, [] {
        register_hash(&md5_desc);
        register_hash(&sha1_desc);
        register_hash(&sha256_desc);
        register_hash(&sha512_desc);
    });
}

}  // namespace

bool MessageDigest::Start(const char* name) {
    // Cleared first, so any failure below leaves no digest chosen and Process and Finish do
    // nothing.
    index_ = -1;
    if (name == nullptr) {
        return false;
    }
    RegisterDigests();
    const int index = find_hash(name);
    if (index < 0 || hash_descriptor[index].init(reinterpret_cast<hash_state*>(state_)) != CRYPT_OK) {
        return false;
    }
    index_ = index;
    return true;
}

std::int32_t MessageDigest::Size() const {
    return index_ < 0 ? -1 : static_cast<std::int32_t>(hash_descriptor[index_].hashsize);
}

void MessageDigest::Process(std::span<const std::uint8_t> bytes) {
    if (index_ < 0 || bytes.empty()) {
        return;
    }
    hash_descriptor[index_].process(reinterpret_cast<hash_state*>(state_), bytes.data(), bytes.size());
}

bool MessageDigest::Finish(std::span<std::uint8_t> out) {
    const std::int32_t size = Size();
    // For "sha512" (64 bytes), a 32-byte `out` is refused here before done could write past it.
    if (size < 0 || out.size() < static_cast<std::size_t>(size)) {
        return false;
    }
    return hash_descriptor[index_].done(reinterpret_cast<hash_state*>(state_), out.data()) == CRYPT_OK;
}

MessageDigest::Sha256Digest MessageDigest::Sha256(std::span<const std::uint8_t> bytes) {
    // Every sealed or opened packet comes here: the digest's own functions are called directly,
    // with no search of the library's table by name.
    hash_state state;
    Sha256Digest out{};
    sha256_init(&state);
    if (!bytes.empty()) {
        sha256_process(&state, bytes.data(), bytes.size());
    }
    sha256_done(&state, out.data());
    return out;
}

}  // namespace platform
