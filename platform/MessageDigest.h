#pragma once
// Message digests of the cryptography library (libtomcrypt): "md5", "sha1", "sha256" and
// "sha512", chosen by name. The programs' one wrapper of those digests: the network library's
// packet check, client puzzles and key derivation, and the framework's hash object, all use it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

class MessageDigest {
public:
    static constexpr std::int32_t kMaxDigestSize = 64;
    static constexpr std::int32_t kSha256Size = 32;
    using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

    // No digest chosen.
    MessageDigest() = default;
    MessageDigest(const MessageDigest&) = delete;
    MessageDigest& operator=(const MessageDigest&) = delete;

    // Registers the four digests with the library (once per process, from any thread), chooses
    // the one registered under exactly `name` and starts it. False for a null or unknown name,
    // which leaves no digest chosen.
    bool Start(const char* name);
    // The chosen digest's position in the library's table of digests; -1 while none is chosen.
    std::int32_t Index() const { return index_; }
    // The chosen digest's size in bytes (16, 20, 32 or 64); -1 while none is chosen.
    std::int32_t Size() const;
    // Feeds bytes to the chosen digest; nothing happens while none is chosen.
    void Process(std::span<const std::uint8_t> bytes);
    // Writes the digest of everything fed since Start into the first Size() bytes of `out`.
    // False, with nothing written, when no digest is chosen or `out` is shorter. The digest stays
    // chosen but must be started again before it is fed.
    bool Finish(std::span<std::uint8_t> out);

    // The SHA-256 of `bytes` (needs no Start: the digest is not looked up by name).
    static Sha256Digest Sha256(std::span<const std::uint8_t> bytes);

    // Room for the library's hash state, which holds any of the four digests.
    static constexpr std::size_t kStateBytes = 512;

private:
    std::int32_t index_ = -1;
    alignas(16) unsigned char state_[kStateBytes] = {};
};

}  // namespace platform
