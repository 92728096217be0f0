#pragma once
// Opening a web address with the desktop's browser through "xdg-open".

namespace platform {

// True for an "http://" or "https://" address (scheme in any letter case) with a host and no
// blank or control character.
bool IsWebAddress(const char* address);

// Starts "xdg-open" with the address as its one argument (no shell), found in the folders of
// `searchPath` (colon-separated absolute folders; the PATH variable when null). Refuses addresses
// that are not web addresses. True when the program was started.
bool OpenWebAddress(const char* address, const char* searchPath = nullptr);

}  // namespace platform
