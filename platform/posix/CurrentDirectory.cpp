#include "platform/CurrentDirectory.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::size_t GetCurrentDirectory(std::span<char> buffer) {
    // getcwd with no buffer sizes its own, so a directory longer than any fixed limit is still
    // measured correctly.
    char* const directory = getcwd(nullptr, 0);
    if (directory == nullptr) {
        return 0;
    }
    const std::size_t length = std::strlen(directory);
    std::size_t result = length + 1;
    if (length < buffer.size()) {
        std::memcpy(buffer.data(), directory, length + 1);
        result = length;
    }
    free(directory);
    return result;
}

}  // namespace platform
