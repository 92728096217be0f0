#pragma once
// Client puzzles: an initiator proves work before the accepting side commits resources. The server
// keeps a current and a previous random nonce, rotated every 30001 ms, and remembers which client
// nonces have already solved a puzzle for each of them.
//
// A solution s is valid for (client nonce, server nonce, difficulty d, client identity i) when
// SHA-256 of s (big-endian u32), i (big-endian u32), the client nonce and the server nonce begins
// with d zero bits.

#include <cstdint>
#include <unordered_set>

#include "net/Nonce.h"

namespace HNet {

class ClientPuzzleManager {
public:
    enum ErrorCode {
        Success = 0,
        InvalidSolution = 1,
        InvalidServerNonce = 2,
        InvalidClientNonce = 3,  // already used with this server nonce
        InvalidPuzzleDifficulty = 4,
    };
    static constexpr std::uint32_t kInitialPuzzleDifficulty = 17;
    static constexpr std::uint32_t kPuzzleRefreshTime = 30001;           // ms between nonce rotations
    static constexpr std::uint32_t kSolutionFragmentIterations = 50000;  // candidates per batch
    static constexpr std::uint32_t kMaxSolutionComputeFragment = 31;     // ms per solve call

    // Difficulty 17; current and previous nonces random.
    ClientPuzzleManager();

    // The first call records the time; from then on, once 30001 ms or more have passed since the
    // last rotation, the current nonce becomes the previous one (with its table of used client
    // nonces) and a new random current nonce starts with an empty table.
    void tick(std::uint32_t now);
    const Nonce& getCurrentNonce() const { return currentNonce_; }
    std::uint32_t getDifficulty() const { return difficulty_; }
    // For servers and tests that want other work factors.
    void setDifficulty(std::uint32_t difficulty) { difficulty_ = difficulty; }

    // Checks a solution; on success records the client nonce for that server nonce.
    ErrorCode checkSolution(std::uint32_t solution, const Nonce& clientNonce, const Nonce& serverNonce,
                            std::uint32_t difficulty, std::uint32_t clientIdentity);

    // Tests batches of 50000 candidates from *solution on while less than 31 ms of the
    // millisecond clock have passed. True with the solution stored; otherwise false with the next
    // untested candidate stored, to resume on the next call.
    static bool solve(std::uint32_t* solution, const Nonce& clientNonce, const Nonce& serverNonce,
                      std::uint32_t difficulty, std::uint32_t clientIdentity);
    // The puzzle rule for one candidate.
    static bool checkOneSolution(std::uint32_t solution, const Nonce& clientNonce, const Nonce& serverNonce,
                                 std::uint32_t difficulty, std::uint32_t clientIdentity);

private:
    std::uint32_t difficulty_ = kInitialPuzzleDifficulty;
    bool ticked_ = false;
    std::uint32_t lastRotation_ = 0;
    Nonce currentNonce_;
    Nonce previousNonce_;
    std::unordered_set<std::uint64_t> currentUsed_;
    std::unordered_set<std::uint64_t> previousUsed_;
};

}  // namespace HNet
