/*
 * Encodes a UTF-16 name as UTF-8 for use as a settings section name. A valid surrogate pair is
 * first joined into one code point, then the code point is written in one to four bytes depending
 * on its range.
 */
#include "game/screens/SettingsSection.h"

#include "framework/text/TGString.h"

std::string SettingsSectionName(const TGString& name) {
    std::string out;
    const std::int32_t length = name.GetLength();
    for (std::int32_t i = 0; i < length; ++i) {
        std::uint32_t c = name.GetAt(i);
        // A lone surrogate half is kept as its own code, so different names stay different.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
            const std::uint32_t low = name.GetAt(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
                // which takes the four-byte form.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Byte count by range: below 0x80 one byte, below 0x800 two, below 0x10000 three,
        // otherwise four.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
