#pragma once
// The one rule for a name that must stay a single element of a path (a file or folder name taken
// from a download, a settings file or the data): whatever it holds, joined to a folder it names an
// entry of that folder and nothing else.

#include <string_view>

namespace platform {

// True for a plain single name: not empty, not "." or "..", and without '/', '\' (a separator
// where the name may have come from), control characters (0 to 31) or DEL. Any other byte,
// UTF-8 included, is allowed.
bool IsPlainName(std::string_view name);

}  // namespace platform
