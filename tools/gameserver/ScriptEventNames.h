#pragma once
// The names a script may give the game's message ids instead of their numbers: the game's own
// constants without their "k" (RequestLogin for 0x800006, Login for 0x800007, ...). The
// connection's own news has no name: a server never sends it.

#include <cstdint>
#include <string_view>

namespace gameserver {

// The id of a message name (exact, case and all); false for any other word.
bool FindEventName(std::string_view name, std::uint32_t* eventId);

}  // namespace gameserver
