#pragma once
// UTF-8 to UTF-16, the one decoder of the programs: typed text from the window, the string-table
// tool's sources and the test server's scripts all read UTF-8 through it. Strict: an overlong
// form, a surrogate, a value past U+10FFFF, a stray continuation byte or a sequence cut short is
// malformed; each caller decides what a malformed sequence means for its input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Decodes the character that starts at text[*at] into *code and moves *at past it. False, with
// *at and *code unchanged, for a malformed sequence or when *at is at the end.
bool DecodeUtf8(std::string_view text, std::size_t* at, std::uint32_t* code);

// Appends a character (at most U+10FFFF, not a surrogate) as one UTF-16 unit or a surrogate pair.
void AppendUtf16(std::u16string& out, std::uint32_t code);

}  // namespace platform
