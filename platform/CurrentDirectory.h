#pragma once
// The process's current working directory, read the way the framework expects it.

#include <cstddef>
#include <span>

namespace platform {

// Copies the working directory and a terminating zero into `buffer`. Returns its length without
// the terminator when it fits; when it does not fit, returns the size needed including the
// terminator and leaves `buffer` unchanged; returns 0 when the directory cannot be read.
std::size_t GetCurrentDirectory(std::span<char> buffer);

}  // namespace platform
