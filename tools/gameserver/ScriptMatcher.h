#pragma once
// Whether a received event's byte form matches a rule's pattern.

#include <cstdint>
#include <span>

#include "tools/gameserver/ServerScript.h"

namespace gameserver {

// Same id; then any payload, or the same class and payload bytes (a pattern ending in "..."
// matches every continuation). Bytes that are not one whole event match nothing.
bool MatchesPattern(const ScriptEvent& pattern, std::span<const std::uint8_t> eventBytes);

}  // namespace gameserver
