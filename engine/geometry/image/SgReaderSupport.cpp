#include "engine/geometry/image/SgReaderSupport.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

bool SgReaderSupport::SidesAllowed(std::uint64_t width, std::uint64_t height) {
    return width >= 1 && height >= 1 && width <= SgPixelData::kMaxSide && height <= SgPixelData::kMaxSide;
}

SgPointer<SgPixelData> SgReaderSupport::TargetFor(SgPixelData* reuse, std::uint32_t width, std::uint32_t height,
                                                  const SgPixelLayout& layout, std::uint32_t levelCount) {
    if (reuse != nullptr && reuse->HasShape(width, height, layout) &&
        (levelCount == 0 || reuse->GetLevelCount() == levelCount)) {
        reuse->MarkChanged();
        return SgPointer<SgPixelData>(reuse);
    }
    return SgPixelData::Create(width, height, layout, std::max<std::uint32_t>(levelCount, 1));
}

namespace {

// Four pixels are three little-endian words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3, to become
// R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3.
void SwapRedAndBlue24Words(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, from += 12, to += 12) {
        std::uint32_t a, b, c;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + 4, 4);
        std::memcpy(&c, from + 8, 4);
        // Each word is stored on its own: one 12-byte copy out of a stack array would make the
        // processor wait for the three stores to reach it.
        const std::uint32_t x = ((a >> 16) & 0xFFu) | (a & 0xFF00u) | ((a & 0xFFu) << 16) | ((b & 0xFF00u) << 16);
        const std::uint32_t y = (b & 0xFF0000FFu) | ((a >> 16) & 0xFF00u) | ((c & 0xFFu) << 16);
        const std::uint32_t z = ((b >> 16) & 0xFFu) | ((c >> 16) & 0xFF00u) | (c & 0xFF0000u) | ((c & 0xFF00u) << 16);
        std::memcpy(to, &x, 4);
        std::memcpy(to + 4, &y, 4);
        std::memcpy(to + 8, &z, 4);
    }
    for (; i < count; ++i, from += 3, to += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
    }
}

#if defined(__x86_64__)
// Sixteen bytes at a time with one byte shuffle: five whole pixels per shuffle. The sixteenth
// byte written is the next pixel's first, which the next shuffle writes again, so a shuffle is
// made only while sixteen bytes remain in both buffers. Four shuffles a step while twenty pixels
// and a byte remain: one a step keeps the processor busy with the loop rather than the bytes.
__attribute__((target("ssse3"))) void SwapRedAndBlue24Shuffle(const std::uint8_t* from, std::uint8_t* to,
                                                              std::size_t count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t i = 0;
    for (; (i + 20) * 3 + 1 <= count * 3; i += 20, from += 60, to += 60) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 15));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 30));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 45));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(a, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 15), _mm_shuffle_epi8(b, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 30), _mm_shuffle_epi8(c, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 45), _mm_shuffle_epi8(d, order));
    }
    for (; (i + 5) * 3 + 1 <= count * 3; i += 5, from += 15, to += 15) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(pixels, order));
    }
    SwapRedAndBlue24Words(from, to, count - i);
}

bool HasByteShuffle() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

}  // namespace

void SgReaderSupport::SwapRedAndBlue24(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
#if defined(__x86_64__)
    if (HasByteShuffle()) {
        SwapRedAndBlue24Shuffle(from, to, count);
        return;
    }
#endif
    SwapRedAndBlue24Words(from, to, count);
}

void SgReaderSupport::SwapRedAndBlue32(const std::uint8_t* from, std::uint8_t* to, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v;
        std::memcpy(&v, from + i * 4, 4);
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        std::memcpy(to + i * 4, &v, 4);
    }
}
