#pragma once
// Received events printed in the script's own syntax, for the server's record: a line of it can
// be pasted into a script.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gameserver {

// A byte form in script syntax: "0x800007 buffer wsz \"pilot\" wsz \"secret\"". Buffers print as
// wsz texts when they are whole NUL-terminated non-empty texts of printable characters, else as
// hex. A form that cannot be read prints as "malformed hex \"...\"".
std::string FormatEvent(std::span<const std::uint8_t> eventBytes);
// A text in script syntax: quoted, with \" \\ and \uXXXX escapes for everything not printable ASCII.
std::string QuoteText(std::u16string_view text);

}  // namespace gameserver
