/*
 * Decodes UTF-8 strictly, one character at a time, and encodes a code point as UTF-16. DecodeUtf8
 * writes *at and *code only after every check has passed.
 */
#include "platform/Utf8.h"

namespace platform {

bool DecodeUtf8(std::string_view text, std::size_t* at, std::uint32_t* code) {
    if (*at >= text.size()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(text[*at]);
    if (lead < 0x80) {
        *code = lead;
        ++*at;
        return true;
    }
    // The lead byte sets how many continuation bytes follow, its payload bits and the smallest
    // value that length may carry; a stray continuation byte or a lead of 0xF8 and above is
    // refused.
    std::size_t extra = 0;
    std::uint32_t value = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    // The lead needs `extra` bytes after it: with 2 bytes left, a 3-byte lead (extra 2) fails.
    if (text.size() - *at <= extra) {
        return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[*at + k]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // The shortest form only: an overlong one could hide a character from checks on the bytes.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    *code = value;
    *at += extra + 1;
    return true;
}

void AppendUtf16(std::u16string& out, std::uint32_t code) {
    if (code >= 0x10000) {
        // Example: U+1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D, 0xDE00.
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

}  // namespace platform
