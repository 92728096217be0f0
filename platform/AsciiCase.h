#pragma once
// Letter case of ASCII text, the same in every locale: names of files, switches, archive entries
// and table keys compare this way. Bytes outside 'A'..'Z' and 'a'..'z' (UTF-8 sequences included)
// are never changed.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// 'A'..'Z' become 'a'..'z'; every other byte is returned as it is.
// The value of an ASCII hex digit ('0'..'9', 'a'..'f', 'A'..'F'); -1 for any other byte.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// 'a'..'z' become 'A'..'Z'; every other byte is returned as it is.
constexpr char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when both texts have the same length and equal bytes once ASCII letters are lowered.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Whether `text` begins with `prefix`, ASCII letters compared without case.
constexpr bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Lowers the ASCII letters of `text` in place from byte `from` on.
inline void LowerAsciiInPlace(std::string& text, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        text[i] = ToLowerAscii(text[i]);
    }
}

}  // namespace platform
