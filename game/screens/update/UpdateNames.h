#pragma once
// The names an update may write: relative paths with '/' separators that stay below the folder
// they are joined to.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxUpdateNameLength = 240;

// True for a name of 1 to kMaxUpdateNameLength bytes made of '/'-separated elements, none empty,
// "." or "..", with no backslash, ':' or control character (bytes below 0x20 and 0x7F) anywhere;
// so no leading or doubled '/', no drive letter, no way out of the folder. Nor deeper than the
// updater installs: at most kMaxUpdateDepth folders (IsTooDeepUpdateName).
bool IsSafeUpdateName(std::string_view name);

// True for a name that lies in more folders than the updater installs (kMaxUpdateDepth of
// TGUpdateHandOver): an update that holds it could be downloaded but never installed.
bool IsTooDeepUpdateName(std::string_view name);

// The reason such a name is refused, for the packer's and the client's messages.
std::string TooDeepUpdateNameReason(std::string_view name);
