#pragma once
// Narrowing a file's permissions to its owner, for files that hold a user's private settings.

namespace platform {

// The regular file at `path` (a link at its last element is refused) becomes readable and
// writable by its owner only (mode 0600). False when it cannot be opened or changed.
bool MakeOwnerOnly(const char* path);

}  // namespace platform
