/*
 * Builds one yarrow generator for the process on first use and hands out its state, its index in
 * the library's PRNG table and its output. readBytes reaches the generator through
 * crypto::randomState, so the first read of any kind also seeds it. readU32, readRange and
 * readFloat all build on readBytes. The seed is 64 bytes from the system source, or, when that
 * fails, eight bytes of the high-precision timer.
 */
#include "net/Random.h"

#include <array>
#include <mutex>

#include "net/CryptoLibrary.h"
#include "net/NetLog.h"
#include "net/NetPlatform.h"
#include "platform/net/Winsock.h"

namespace HNet {

namespace {

// The generator's state and its index in the library's PRNG table; the index stays -1 until the
// one-time setup has run find_prng.
struct Generator {
    prng_state state{};
    int index = -1;
};

Generator& TheGenerator() {
    static Generator generator;
    static std::once_flag once;
    // call_once makes concurrent first callers wait until seeding has finished, so no caller reads
    // from a state that is not yet ready.
    std::call_once(once, [] {
        ltc_mp = ltm_desc;
        register_prng(&yarrow_desc);
        // Registering yarrow first is what lets find_prng return a valid index here.
        generator.index = find_prng("yarrow");
        yarrow_start(&generator.state);
        // Without entropy every run would draw the same nonces and keys.
        std::array<unsigned char, 64> seed{};
        if (!platform::net::ReadSystemRandom(seed.data(), seed.size())) {
            HNET_LOG("LogNetBase", "Random source: no system entropy; seeding from the timer.");
            // Only the first 8 seed bytes carry the timer, low byte first, and the other 56 stay
            // zero; e.g. t = 0x0102 gives seed[0] = 0x02 and seed[1] = 0x01.
            const std::uint64_t t = getHighPrecisionTimerValue();
            for (std::size_t i = 0; i < 8; ++i) {
                seed[i] = static_cast<unsigned char>(t >> (8 * i));
            }
        }
        yarrow_add_entropy(seed.data(), static_cast<unsigned long>(seed.size()), &generator.state);
        // Entropy is added before yarrow_ready so the generator is keyed from the seed.
        yarrow_ready(&generator.state);
    });
    return generator;
}

}  // namespace

namespace crypto {
prng_state* randomState() { return &TheGenerator().state; }
int randomIndex() { return TheGenerator().index; }
}  // namespace crypto

namespace Random {

// Loops because yarrow_read may return fewer bytes than asked; a zero return ends the loop and
// leaves the rest of the buffer as it was.
void readBytes(void* buffer, std::uint32_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const unsigned long got = yarrow_read(out, count, crypto::randomState());
        if (got == 0) {
            break;
        }
        out += got;
        count -= static_cast<std::uint32_t>(got);
    }
}

std::uint32_t readU32() {
    unsigned char bytes[4] = {};
    readBytes(bytes, 4);
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

std::uint32_t readRange(std::uint32_t min, std::uint32_t max) {
    if (max <= min) {
        return min;
    }
    // 64-bit width, because max - min + 1 overflows 32 bits for the full range: min 0 and max
    // 0xFFFFFFFF give 2^32, and the modulo then returns readU32 unchanged. Example: readRange(10,
    // 12) has width 3, and a draw of 7 gives 7 % 3 + 10 = 11.
    const std::uint64_t width = static_cast<std::uint64_t>(max - min) + 1;
    return static_cast<std::uint32_t>(readU32() % width) + min;
}

// The top 24 bits form an integer from 0 to 16777215, scaled by 2^-24; the largest result is
// 16777215/16777216.
float readFloat() {
    // 24 bits keep the result exactly representable and below 1.
    return static_cast<float>(readU32() >> 8) * (1.0f / 16777216.0f);
}

}  // namespace Random

}  // namespace HNet
