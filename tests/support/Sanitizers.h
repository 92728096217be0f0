#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer. Tests that drive the software
// GL rasteriser or start the client program skip or shorten under them: llvmpipe is too slow and
// too noisy there, and the unsanitised build covers those paths.

namespace halvorn::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace halvorn::test
