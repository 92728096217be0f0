#pragma once
// SHA-256 as the network library uses it: the packet check, client puzzles and the shared secret.

#include <array>
#include <cstdint>
#include <span>

namespace HNet {

class Sha256 {
public:
    static constexpr std::uint32_t kDigestSize = 32;
    using Digest = std::array<std::uint8_t, kDigestSize>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void process(std::span<const std::uint8_t> bytes);
    // The digest of everything processed; the hasher starts over afterwards.
    Digest done();

    static Digest of(std::span<const std::uint8_t> bytes);

private:
    alignas(16) unsigned char state_[512];
};

}  // namespace HNet
