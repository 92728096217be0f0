#pragma once
// The names an update may write: relative paths with '/' separators that stay below the folder
// they are joined to.

#include <cstddef>
#include <string_view>

inline constexpr std::size_t kMaxUpdateNameLength = 240;

// True for a name of 1 to kMaxUpdateNameLength bytes made of '/'-separated elements, none empty,
// "." or "..", with no backslash, ':' or control character (bytes below 0x20 and 0x7F) anywhere;
// so no leading or doubled '/', no drive letter, no way out of the folder.
bool IsSafeUpdateName(std::string_view name);
