#pragma once
// The event byte form of the script's events, both ways: building the bytes of a send (or of a
// pattern, to compare with), and splitting received bytes into class, id and payload for the
// matcher, the echo and the printer.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/gameserver/ServerScript.h"

namespace gameserver {

// The byte form of a script event (patterns: with literal values, the Rest item left out). False
// when it would be longer than kMaxEventBytes.
bool BuildEventBytes(const ScriptEvent& event, const BuildContext& context, std::vector<std::uint8_t>* out);

// A byte form taken apart: its class, id and payload (for a buffer its content after the size;
// for the others the bytes after the id).
struct EventForm {
    EventClass eventClass = EventClass::Bare;
    std::uint32_t eventId = 0;
    std::span<const std::uint8_t> payload;
};
// False when the bytes are not one whole event of a known class (the payload's own counts and
// sizes included).
bool SplitEventBytes(std::span<const std::uint8_t> eventBytes, EventForm* out);

// The event id of a byte form; false when it is shorter than the class byte and the id.
bool ReadEventId(std::span<const std::uint8_t> eventBytes, std::uint32_t* eventId);
// What the echo of a received event holds: a wstring's or string's text, an int's value.
BuildContext EchoOf(std::span<const std::uint8_t> eventBytes);

// A little-endian 32-bit value at `at` (the bytes must be there).
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at);
// 16-bit little-endian units; an odd last byte is left out.
std::u16string ReadUnits(std::span<const std::uint8_t> bytes);

}  // namespace gameserver
