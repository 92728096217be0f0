/*
 * Issues and checks proof-of-work puzzles: a server rotates its nonces with tick, and
 * checkSolution accepts an answer against either live nonce while refusing a client nonce reused
 * with the same server nonce. A client calls solve repeatedly until it succeeds. Both sides apply
 * checkOneSolution as the rule.
 */
#include "net/ClientPuzzleManager.h"

#include <array>
#include <utility>

#include "net/NetPlatform.h"
#include "platform/MessageDigest.h"

namespace HNet {

ClientPuzzleManager::ClientPuzzleManager() : currentNonce_(Nonce::random()), previousNonce_(Nonce::random()) {}

void ClientPuzzleManager::tick(std::uint32_t now) {
    if (!ticked_) {
        ticked_ = true;
        lastRotation_ = now;
        return;
    }
    // Unsigned subtraction keeps the interval right when the millisecond clock wraps.
    if (now - lastRotation_ < kPuzzleRefreshTime) {
        return;
    }
    lastRotation_ = now;
    previousNonce_ = currentNonce_;
    // After the swap the current table holds the old previous nonce's entries, which clear drops
    // along with that nonce.
    std::swap(previousUsed_, currentUsed_);
    currentUsed_.clear();
    currentNonce_ = Nonce::random();
}

bool ClientPuzzleManager::checkOneSolution(std::uint32_t solution, const Nonce& clientNonce, const Nonce& serverNonce,
                                           std::uint32_t difficulty, std::uint32_t clientIdentity) {
    // Bytes 0-3 hold the solution and 4-7 the identity, most significant byte first, then the
    // client nonce at 8 and the server nonce at 16.
    std::array<std::uint8_t, 24> input{};
    for (int i = 0; i < 4; ++i) {
        input[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(solution >> (24 - 8 * i));
        input[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(clientIdentity >> (24 - 8 * i));
    }
    std::copy(clientNonce.data.begin(), clientNonce.data.end(), input.begin() + 8);
    std::copy(serverNonce.data.begin(), serverNonce.data.end(), input.begin() + 16);
    const platform::MessageDigest::Sha256Digest digest = platform::MessageDigest::Sha256(input);
    if (difficulty > platform::MessageDigest::kSha256Size * 8) {
        return false;
    }
    std::uint32_t index = 0;
    // Whole zero bytes are checked first, then the leftover bits. Example: difficulty 17 needs
    // bytes 0 and 1 zero, leaving 1, so the mask is 0x80 and byte 2's top bit must be clear;
    // difficulty 16 stops at 8 and masks all of byte 1.
    while (difficulty > 8) {
        if (digest[index++] != 0) {
            return false;
        }
        difficulty -= 8;
    }
    if (difficulty == 0) {
        return true;
    }
    const auto mask = static_cast<std::uint8_t>(0xFFu << (8 - difficulty));
    return (digest[index] & mask) == 0;
}

bool ClientPuzzleManager::solve(std::uint32_t* solution, const Nonce& clientNonce, const Nonce& serverNonce,
                                std::uint32_t difficulty, std::uint32_t clientIdentity) {
    const std::uint32_t start = getRealMilliseconds();
    std::uint32_t candidate = *solution;
    do {
        for (std::uint32_t i = 0; i < kSolutionFragmentIterations; ++i, ++candidate) {
            if (checkOneSolution(candidate, clientNonce, serverNonce, difficulty, clientIdentity)) {
                *solution = candidate;
                return true;
            }
        }
    } while (getRealMilliseconds() - start < kMaxSolutionComputeFragment);
    *solution = candidate;
    return false;
}

ClientPuzzleManager::ErrorCode ClientPuzzleManager::checkSolution(std::uint32_t solution, const Nonce& clientNonce,
                                                                  const Nonce& serverNonce, std::uint32_t difficulty,
                                                                  std::uint32_t clientIdentity) {
    if (difficulty != difficulty_) {
        return InvalidPuzzleDifficulty;
    }
    std::unordered_set<std::uint64_t>* used = nullptr;
    if (serverNonce == currentNonce_) {
        used = &currentUsed_;
    } else if (serverNonce == previousNonce_) {
        used = &previousUsed_;
    } else {
        return InvalidServerNonce;
    }
    // Cheap checks come before the hash, and the client nonce is recorded only after a correct
    // solution, so a wrong answer does not use it up.
    if (used->contains(clientNonce.asU64())) {
        return InvalidClientNonce;
    }
    if (!checkOneSolution(solution, clientNonce, serverNonce, difficulty, clientIdentity)) {
        return InvalidSolution;
    }
    used->insert(clientNonce.asU64());
    return Success;
}

}  // namespace HNet
